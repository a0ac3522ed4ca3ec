/*
 * Builds a hidden panel with two stacked labels and a stopped timer, then places, shows and hides
 * them as the card screen asks. UpdatePosition sizes everything from the card's current measures,
 * Show fills the texts and starts the timer, and TimerTick reports its end. The panel pointer is
 * tested before the labels and the timer are touched.
 */
#include "Quillo.UI.FlashcardOverlay.h"

#include <algorithm>

#include "Kova.Platform.Math.h"
#include "Quillo.UI.Controls.h"
#include "Quillo.UI.Fonts.h"
#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

namespace {

constexpr uint32_t kDefaultDelayMs = 500;

KovaPoints Rounded(KovaPoints AValue) { return static_cast<KovaPoints>(RoundHalfEven(AValue)); }

// A white, centred text line at the top of the panel, its size fitted to it.
TKovaLabel* NewOverlayLabel(TKovaComponent* AOwner, const std::string& AName, TKovaLayout* AParent,
                            TTextLayout ALayout, KovaPoints AFontSize, TFontWeight AWeight) {
  KOVA_TRACK();
  TKovaLabel* label = TQuilloControls::NewLabel(AOwner);
  label->Name(AName);
  label->SetParent(AParent);
  label->SetHeight(50);
  label->SetAlign(alTop);
  label->SetAlignment(taCenter);
  label->SetLayout(ALayout);
  label->Font()->SetName(TQuilloFonts::TextFamily);
  label->Font()->SetSize(AFontSize);
  label->Font()->SetWeight(AWeight);
  label->Font()->SetColor(0xFFFFFFFF);
  label->UIKit().SetFlexibleFontSize(true);
  return label;
}

}  // namespace

TFlashcardOverlay::TFlashcardOverlay(TKovaObject* AOwner, TKovaComponent* AControlOwner, TKovaControl* AParent)
    : TKovaObject(AOwner) {
  KOVA_TRACK();
  FOverlay = TQuilloControls::NewLayout(AControlOwner, 0, 0, 10, 10);
  FOverlay->Name("SuccessOverlay");
  FOverlay->SetParent(AParent);
  FOverlay->SetColor(PanelColor);
  FOverlay->SetBorderRadius(14);
  FOverlay->Padding().Leading = SidePadding;
  FOverlay->Padding().Trailing = SidePadding;
  FOverlay->SetVisible(false);

  // The question stands at the bottom of its box and the answer at the top of the box below, so
  // the two lines stay close, parted by the answer's top margin of 4.
  FFrontLabel = NewOverlayLabel(AControlOwner, "SuccessFrontLabel", FOverlay, tlBottom, 28, fwExtraBold);
  FBackLabel = NewOverlayLabel(AControlOwner, "SuccessBackLabel", FOverlay, tlTop, 22, fwBold);
  FBackLabel->Margins().SetTop(4);

  FTimer = TQuilloControls::NewStoppedTimer(this, kDefaultDelayMs, [this] { TimerTick(); });
}

void TFlashcardOverlay::UpdatePosition(const TOverlayBounds& ABounds) {
  KOVA_TRACK();
  if (!FOverlay) return;
  FOverlay->SetBounds(ABounds.Leading, ABounds.Top, ABounds.Width, ABounds.Height);
  if (FFrontLabel) {
    const KovaPoints backMargin = FBackLabel ? FBackLabel->Margins().Top() : 0;
    // With a panel of 200, a question of 60, the margin of 4 and an answer of 72, the content is
    // 136 and the question starts at 32. A panel of 120 would give -8, which becomes 0.
    const KovaPoints content = ABounds.QuestionHeight + backMargin + ABounds.AnswerHeight;
    FFrontLabel->Margins().SetTop(std::max<KovaPoints>(Rounded((ABounds.Height - content) / 2), 0));
    FFrontLabel->SetHeight(Rounded(ABounds.QuestionHeight));
    FFrontLabel->Font()->SetSize(Rounded(ABounds.QuestionFontSize * TextGrowth));
  }
  if (FBackLabel) {
    FBackLabel->SetHeight(Rounded(ABounds.AnswerHeight));
    FBackLabel->Font()->SetSize(Rounded(ABounds.AnswerFontSize * TextGrowth));
  }
  if (FOverlay->Visible()) TQuilloControls::BringToFront(FOverlay);
}

void TFlashcardOverlay::Show(const std::string& AQuestion, const std::string& AAnswer, int ADelayMs) {
  KOVA_TRACK();
  if (!FOverlay) return;
  FFrontLabel->SetCaption(AQuestion);
  FBackLabel->SetCaption(AAnswer);
  FOverlay->SetVisible(true);
  TQuilloControls::BringToFront(FOverlay);
  // A negative delay becomes 0 before the cast, which would otherwise turn it into a huge unsigned
  // interval.
  FTimer->Interval(static_cast<uint32_t>(std::max(ADelayMs, 0)));
  FTimer->Enabled(true);
}

void TFlashcardOverlay::Hide() {
  KOVA_TRACK();
  if (!FOverlay) return;
  FTimer->Enabled(false);
  FOverlay->SetVisible(false);
}

bool TFlashcardOverlay::IsVisible() const {
  KOVA_TRACK();
  return FOverlay && FOverlay->Visible();
}

void TFlashcardOverlay::TimerTick() {
  KOVA_TRACK();
  // Stopped before the callback, so it fires once and a Show made from within OnComplete can start
  // the timer again.
  FTimer->Enabled(false);
  if (OnComplete) OnComplete(this);
}

}  // namespace Quillo
