#pragma once
// TFlashcardOverlay: the green panel laid over the card's answer buttons after
// a correct answer, with the question above and the correct answer below it
// in white, one tenth larger than on the card.
//  - Show sets the texts, shows the panel in front of its siblings and starts
//    a one-shot timer; when it runs out, OnComplete is called once with the
//    overlay as sender. The panel stays until Hide, which also stops a timer
//    still running, so a hidden overlay reports nothing. A Show while the
//    timer runs keeps its schedule.
//  - UpdatePosition places the panel and centres the two texts in it
//    vertically; a panel lower than the texts puts the question at its top.
// The overlay object belongs to its owner (the flashcard screen); its three
// controls to the control owner given (the play screen). Sizes are rounded
// half to even. Main thread only; the timer fires on the main thread.
#include <string>

#include "Kova.Core.Timer.h"
#include "Kova.View.Control.h"

namespace Kova {
class TKovaLabel;
class TKovaLayout;
}  // namespace Kova

namespace Quillo {

// The panel's rectangle in its parent and the card's current sizes.
struct TOverlayBounds {
  Kova::KovaPoints Leading = 0;
  Kova::KovaPoints Top = 0;
  Kova::KovaPoints Width = 0;
  Kova::KovaPoints Height = 0;
  Kova::KovaPoints QuestionHeight = 0;
  Kova::KovaPoints AnswerHeight = 0;
  Kova::KovaPoints QuestionFontSize = 0;
  Kova::KovaPoints AnswerFontSize = 0;
};

class TFlashcardOverlay : public Kova::TKovaObject {
public:
  static constexpr Kova::TAlphaColor PanelColor = 0xFF5A9A3D;
  // Its texts are this much larger than the card's, between side paddings of SidePadding.
  static constexpr Kova::KovaPoints TextGrowth = 1.1;
  static constexpr Kova::KovaPoints SidePadding = 20;

  TFlashcardOverlay(Kova::TKovaObject* AOwner, Kova::TKovaComponent* AControlOwner, Kova::TKovaControl* AParent);

  void UpdatePosition(const TOverlayBounds& ABounds);
  void Show(const std::string& AQuestion, const std::string& AAnswer, int ADelayMs);
  void Hide();
  bool IsVisible() const;

  Kova::TNotifyEvent OnComplete;

private:
  void TimerTick();

  Kova::TKovaLayout* FOverlay = nullptr;
  Kova::TKovaLabel* FFrontLabel = nullptr;
  Kova::TKovaLabel* FBackLabel = nullptr;
  Kova::TKovaTimer* FTimer = nullptr;
};

}  // namespace Quillo
