#pragma once
// TQuilloPlayScreen: the "play" tab ("quillo.play"). It hosts the flashcard
// screen, opens the study's databases the first time it is shown (what a
// long start says shows as the flashcard screen's notice), then makes
// the flashcard controller once and starts its session, and routes the
// learner's input to it: clicks on the answers, the keys 1, 2 and 3 (also on
// the number pad), and size changes. Shown again after a session ended, it starts the next session.
//  - Only an appearance on a shown stage opens the databases and starts.
//    The keys and clicks made while they opened are dropped then.
//  - A failed database load raises from the appearance that tried it; later
//    appearances send the learner to the developer tab, once per screen.
//  - While shown it holds the theater's size, content-area and key handlers
//    and its own and the card's click and resize handlers. Disappearing gives
//    back only those still its own: another screen's handler stays.
//  - Answer keys count only in a question phase and without modifier keys or
//    mouse buttons held; a key that answers (even a greyed answer) is consumed.
//  - An answer asks for immersive mode; a tap beside the answers leaves it.
// Main thread only.
#include <cstdint>

#include "Kova.Core.Types.h"
#include "Quillo.UI.Controls.h"

namespace Quillo {

class TFlashcardController;
class TFlashcardScreen;

class TQuilloPlayScreen : public TQuilloScreenBase {
public:
  static constexpr const char* Route = "quillo.play";

  using TQuilloScreenBase::TQuilloScreenBase;

  TFlashcardScreen* FlashcardScreen() const { return FFlashcardScreen; }
  TFlashcardController* Controller() const { return FController; }

  void BuildUI() override;
  void OnScreenWillAppear() override;
  void OnScreenDidAppear() override;
  void OnScreenWillDisappear() override;

private:
  // A handler bound to this screen, so that disappearing can tell its own
  // handlers from another screen's.
  template <class... TArgs>
  struct TOwnHandler {
    TQuilloPlayScreen* Screen;
    void (TQuilloPlayScreen::*Method)(TArgs...);
    void operator()(TArgs... AArgs) const { (Screen->*Method)(AArgs...); }
  };
  using TOwnNotify = TOwnHandler<Kova::TCoreObject*>;
  using TOwnSizeHandler = TOwnHandler<Kova::TCoreObject*, Kova::KovaPoints, Kova::KovaPoints>;
  using TOwnKeyHandler = TOwnHandler<Kova::TCoreObject*, uint16_t&, Kova::TShiftState>;

  // Whether AHandler is one of this screen's.
  template <class THandler, class TEvent>
  bool IsOwn(const TEvent& AHandler) const {
    const auto* own = AHandler.template target<THandler>();
    return own && own->Screen == this;
  }
  TOwnNotify Notify(void (TQuilloPlayScreen::*AMethod)(Kova::TCoreObject*)) { return {this, AMethod}; }

  void ShowDatabaseError(const std::string& AMessage);
  void AttachHandlers();
  void DetachHandlers();
  void HandleWindowSizeChanged(Kova::TCoreObject* Sender, Kova::KovaPoints AWidth, Kova::KovaPoints AHeight);
  void HandleContentAreaChanged(Kova::TCoreObject* Sender);
  void HandleScreenResize(Kova::TCoreObject* Sender);
  void HandleAnswerClick(Kova::TCoreObject* Sender);
  void HandleBackgroundTap(Kova::TCoreObject* Sender);
  void HandleWindowKeyDown(Kova::TCoreObject* Sender, uint16_t& AKey, Kova::TShiftState AShift);

  TFlashcardScreen* FFlashcardScreen = nullptr;
  TFlashcardController* FController = nullptr;
  bool FStarted = false;
  bool FErrorShown = false;
};

}  // namespace Quillo
