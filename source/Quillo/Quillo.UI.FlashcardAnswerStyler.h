#pragma once
// TFlashcardAnswerStyler: the colours of the three answer buttons of the card
// and the answers a wrong pick eliminated. Answers are 1 to 3; any other
// index is ignored, and IsEliminated answers false for it.
//  - Idle, hover and pressed colour an answer that is not eliminated; dimmed
//    colours any answer.
//  - Eliminate marks the answer, dims it, shrinks its button by a tenth of the
//    answer height in width and height about its centre, and sets its caption
//    to nine tenths of the answer font, rounded half to even. The button
//    stays visible; the screen's next placement restores size and font.
//  - ResetAll clears every elimination and paints all three idle.
// The buttons and captions are the screen's; the styler holds them only.
// Main thread only.
#include <array>
#include <cstdint>

#include "Kova.Core.KovaObject.h"
#include "Kova.View.Types.h"

namespace Kova {
class TKovaLabel;
class TKovaLayout;
}  // namespace Kova

namespace Quillo {

struct TAnswerStyle {
  Kova::TAlphaColor Button;
  Kova::TAlphaColor Caption;
};

constexpr TAnswerStyle kAnswerIdle{0xFFF8F2E8, 0xFF6B5A4A};
constexpr TAnswerStyle kAnswerHover{0xFFDBEAFE, 0xFF1D4ED8};
constexpr TAnswerStyle kAnswerPressed{0xFFBFDBFE, 0xFF1E40AF};
constexpr TAnswerStyle kAnswerDimmed{0xFFF0E4D4, 0xFFD4C4B0};

class TFlashcardAnswerStyler : public Kova::TKovaObject {
public:
  static constexpr int AnswerCount = 3;

  TFlashcardAnswerStyler(Kova::TKovaObject* AOwner, Kova::TKovaLayout* ALayout1, Kova::TKovaLayout* ALayout2,
                         Kova::TKovaLayout* ALayout3, Kova::TKovaLabel* ALabel1, Kova::TKovaLabel* ALabel2,
                         Kova::TKovaLabel* ALabel3);

  void StyleIdle(int AIndex);
  void StyleHover(int AIndex);
  void StylePressed(int AIndex);
  void StyleDimmed(int AIndex);
  void Eliminate(int AIndex, Kova::KovaPoints AAnswerHeight, Kova::KovaPoints AAnswerFontSize);
  void ResetAll();
  bool IsEliminated(int AIndex) const;
  // Answers not eliminated, 0 to 3.
  int VisibleCount() const;

private:
  static bool IsAnswerIndex(int AIndex) { return AIndex >= 1 && AIndex <= AnswerCount; }
  // Paints an answer that is not eliminated.
  void StyleLive(int AIndex, const TAnswerStyle& AStyle);
  void Paint(int AIndex, const TAnswerStyle& AStyle);

  std::array<Kova::TKovaLayout*, AnswerCount> FLayouts;
  std::array<Kova::TKovaLabel*, AnswerCount> FLabels;
  std::array<bool, AnswerCount> FEliminated{};
};

}  // namespace Quillo
