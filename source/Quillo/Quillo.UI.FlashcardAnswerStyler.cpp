/*
 * Turns pointer states into button and caption colours, with the elimination flags as the gate.
 * Idle, hover and pressed pass through StyleLive, which drops them for an eliminated answer, while
 * dimming goes straight to Paint. Paint indexes the arrays without a check, so its callers test
 * the answer number first.
 */
#include "Quillo.UI.FlashcardAnswerStyler.h"

#include <algorithm>

#include "Kova.Platform.Math.h"
#include "Kova.View.Layout.h"
#include "Kova.View.LabelUnit.h"
#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

TFlashcardAnswerStyler::TFlashcardAnswerStyler(TKovaObject* AOwner, TKovaLayout* ALayout1, TKovaLayout* ALayout2,
                                               TKovaLayout* ALayout3, TKovaLabel* ALabel1, TKovaLabel* ALabel2,
                                               TKovaLabel* ALabel3)
    : TKovaObject(AOwner), FLayouts{ALayout1, ALayout2, ALayout3}, FLabels{ALabel1, ALabel2, ALabel3} {
  KOVA_TRACK();
}

void TFlashcardAnswerStyler::StyleIdle(int AIndex) {
  KOVA_TRACK();
  StyleLive(AIndex, kAnswerIdle);
}

void TFlashcardAnswerStyler::StyleHover(int AIndex) {
  KOVA_TRACK();
  StyleLive(AIndex, kAnswerHover);
}

void TFlashcardAnswerStyler::StylePressed(int AIndex) {
  KOVA_TRACK();
  StyleLive(AIndex, kAnswerPressed);
}

void TFlashcardAnswerStyler::StyleDimmed(int AIndex) {
  KOVA_TRACK();
  if (IsAnswerIndex(AIndex)) Paint(AIndex, kAnswerDimmed);
}

void TFlashcardAnswerStyler::Eliminate(int AIndex, KovaPoints AAnswerHeight, KovaPoints AAnswerFontSize) {
  KOVA_TRACK();
  if (!IsAnswerIndex(AIndex)) return;
  FEliminated[AIndex - 1] = true;
  StyleDimmed(AIndex);
  // At an answer height of 72 the button moves in by 3.6 at the left and top and loses 7.2 of its
  // width. Position and width are read from the button, so it must stand at its full placement
  // when this runs.
  const KovaPoints shrink = AAnswerHeight * 0.1;
  if (TKovaLayout* button = FLayouts[AIndex - 1])
    button->SetBounds(button->Leading() + shrink / 2, button->Top() + shrink / 2, button->Width() - shrink,
                      AAnswerHeight - shrink);
  if (TKovaLabel* caption = FLabels[AIndex - 1])
    caption->Font()->SetSize(static_cast<KovaPoints>(RoundHalfEven(AAnswerFontSize * 0.9)));
}

void TFlashcardAnswerStyler::ResetAll() {
  KOVA_TRACK();
  for (int index = 1; index <= AnswerCount; ++index) {
    // The flag goes first: StyleIdle would skip an answer still marked as eliminated.
    FEliminated[index - 1] = false;
    StyleIdle(index);
  }
}

bool TFlashcardAnswerStyler::IsEliminated(int AIndex) const {
  KOVA_TRACK();
  return IsAnswerIndex(AIndex) && FEliminated[AIndex - 1];
}

int TFlashcardAnswerStyler::VisibleCount() const {
  KOVA_TRACK();
  return static_cast<int>(std::count(FEliminated.begin(), FEliminated.end(), false));
}

void TFlashcardAnswerStyler::StyleLive(int AIndex, const TAnswerStyle& AStyle) {
  KOVA_TRACK();
  if (IsAnswerIndex(AIndex) && !FEliminated[AIndex - 1]) Paint(AIndex, AStyle);
}

void TFlashcardAnswerStyler::Paint(int AIndex, const TAnswerStyle& AStyle) {
  KOVA_TRACK();
  if (TKovaLayout* button = FLayouts[AIndex - 1]) button->SetColor(AStyle.Button);
  if (TKovaLabel* caption = FLabels[AIndex - 1]) caption->Font()->SetColor(AStyle.Caption);
}

}  // namespace Quillo
