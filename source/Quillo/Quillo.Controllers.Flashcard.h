#pragma once
// TFlashcardController: the play flow between the study-session adapter (the
// session, the card on show, the game phase) and the flashcard screen (every
// control). It redraws the screen on each state change of the adapter, turns a
// click on an answer into a sound and an adapter call, asks for the next card
// when the feedback overlay ends, and answers the end of the session with an
// alert and the home tab. Questions are spoken with male and female voices in
// turn.
//  - At the end of a session the card shows in words why it ended, with no
//    answer buttons; the alert and the home tab follow only when the session
//    gave at least one card, so a session that had none to give leaves the
//    words on the play screen. Start begins the next session.
//  - Answers count only in the question phases (showing a question or
//    calibrating); an answer already greyed out does nothing at all. The
//    keys and clicks waiting when its first card comes are dropped: they
//    were made before any card was seen.
//  - The adapter's events point here from construction to destruction; the
//    screen's feedback-complete handler stays set after it. An adapter
//    already gone (at shutdown it goes first) is left alone.
// Main thread only; the adapter raises its events on the main thread, and a
// state change can run nested inside an answer click.
#include <string>

#include "Kova.Core.KovaObject.h"
#include "Quillo.Services.Card.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "Quillo.UI.FlashcardScreen.h"

namespace Kova {
class TKovaSoundBank;
class TKovaTTSSpeaker;
}  // namespace Kova

namespace Quillo {

// Answer variants "a | b|c" as the learner reads them: "a, b, c".
std::string FormatAnswerCaption(const std::string& AText);
// The card's texts; with fewer than three answers the answer captions stay
// empty, and a correct index outside the answers leaves the correct answer empty.
TFlashcardViewModel CardToViewModel(const TQuilloCard& ACard);

class TFlashcardController : public Kova::TKovaObject {
public:
  // ASpeaker may be nil; an empty ATargetLanguage means no speech.
  TFlashcardController(Kova::TKovaObject* AOwner, TFlashcardScreen* AScreen, TQuilloSRSAdapter* ASRSAdapter,
                       Kova::TKovaSoundBank* ASoundBank, Kova::TKovaTTSSpeaker* ASpeaker,
                       const std::string& ATargetLanguage);

  // Starts a session; the first card comes with a later state change.
  void Start();
  // The last session started has ended.
  bool SessionEnded() const { return FSessionEnded; }
  // A click on an answer button (the Sender's Tag is the answer, 1..3).
  void HandleButtonClick(Kova::TCoreObject* Sender);

protected:
  void BeforeDestruction() override;

private:
  void HandleStateChanged(Kova::TCoreObject* Sender);
  void HandleSessionEnded(Kova::TCoreObject* Sender, TSessionEndReason AReason);
  void HandleFeedbackComplete(Kova::TCoreObject* Sender);
  void UpdateScreenFromSession();
  TStatsUpdate BuildStats() const;
  std::string BuildDevInfo(const TQuilloCard& ACard) const;
  void SpeakQuestion(const TQuilloCard& ACard);
  // Selects the home tab; the result handler of the session-end alerts.
  static void ShowHome();

  TFlashcardScreen* FScreen;
  TQuilloSRSAdapter* FSRSAdapter;
  TQuilloSRSAdapter::TWeakAdapter FSRSAdapterAlive;
  Kova::TKovaSoundBank* FSoundBank;
  Kova::TKovaTTSSpeaker* FSpeaker;
  std::string FTargetLanguage;
  bool FUseFemaleVoice = false;
  TFlashcardViewModel FCurrentVM;
  // Of the last session started: whether it showed a card, whether it ended.
  bool FCardGiven = false;
  // Whether any session showed one.
  bool FFirstCardGiven = false;
  bool FSessionEnded = false;
};

}  // namespace Quillo
