/*
 * Turns the adapter's current card into a view model and hands it to the screen together with the
 * statistics. Control runs in a circle: a state change redraws the screen, a right click goes to
 * SelectAnswer, the state change nested in that call puts up the overlay, and the overlay's end
 * asks the adapter for the next card. A wrong click leaves the circle where it is and only records
 * the answer and greys it out. Cards are fetched from the adapter whenever they are needed;
 * FCurrentVM keeps just the texts last shown.
 */
#include "Quillo.Controllers.Flashcard.h"

#include <utility>

#include "Kova.Dev.DateText.h"
#include "Kova.Feedback.Manager.h"
#include "Kova.Games.Streaks.h"
#include "Kova.Media.SoundBank.h"
#include "Kova.Media.TTS.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Layout.h"
#include "Kova.View.Theater.h"
#include "QuilloRuntime.h"
#include "zorit.sdk.h"
#include "zorit.tracking.h"

using namespace Kova;

namespace Quillo {

namespace {

// Handed to ShowFeedback. The next card is asked for when the screen reports the overlay complete,
// so this also sets the pace between cards.
constexpr int FeedbackMs = 500;
constexpr int AnswerButtonDelayMs = 500;
// From the third showing of a card in a session its buttons come late, so the
// learner recalls before he reads the choices.
constexpr int32_t ShowingsBeforeDelay = 2;
constexpr double PitchStep = 0.03;
constexpr double MaxPitch = 1.5;

// The search goes on behind the inserted text, so a replacement that contains AFrom is not
// replaced again. AFrom must not be empty: it would match at every position and the loop would not
// end.
std::string ReplaceAll(std::string AText, const std::string& AFrom, const std::string& ATo) {
  for (size_t at = AText.find(AFrom); at != std::string::npos; at = AText.find(AFrom, at + ATo.size()))
    AText.replace(at, AFrom.size(), ATo);
  return AText;
}

// What the learner is told at a session's end; without a title it is a
// success message, otherwise an alert.
struct TSessionEndText {
  TSessionEndReason Reason;
  const char* Title;
  const char* Message;
};

// A reason without a row here ends quietly: HandleSessionEnded then only takes down the overlay
// and the pending buttons, and SessionEnded does not turn true.
constexpr TSessionEndText SessionEndTexts[] = {
    {serNoCardsDue, "Done for today", "No more cards due. Check back tomorrow!"},
    {serAllMastered, nullptr, "All cards mastered!"},
    {serDeckEmpty, "Deck is empty", "This deck has no cards yet."},
    {serPlacementEmpty, "No cards available", "Try a different deck."},
};

// Nil for a reason without words.
const TSessionEndText* FindSessionEndText(TSessionEndReason AReason) {
  KOVA_TRACK();
  for (const TSessionEndText& text : SessionEndTexts)
    if (text.Reason == AReason) return &text;
  // Callers must test for this; the pointers returned above lead into the constant table and stay
  // valid for the whole run.
  return nullptr;
}

}  // namespace

std::string FormatAnswerCaption(const std::string& AText) {
  KOVA_TRACK();
  // The spaced separator has to go first: "a | b|c" becomes "a|b|c" and then "a, b, c". Replacing
  // the bare bar at once would turn "a | b" into "a ,  b".
  return ReplaceAll(ReplaceAll(AText, " | ", "|"), "|", ", ");
}

TFlashcardViewModel CardToViewModel(const TQuilloCard& ACard) {
  KOVA_TRACK();
  TFlashcardViewModel vm;
  vm.Question = ACard.Question;
  // Captions are filled all together or not at all, and a fourth answer gets none. The correct
  // answer below is checked against the list by itself, so a card with two answers and
  // CorrectIndex 2 still gets Answers[1].
  if (ACard.Answers.size() >= 3) {
    vm.Answer1 = FormatAnswerCaption(ACard.Answers[0]);
    vm.Answer2 = FormatAnswerCaption(ACard.Answers[1]);
    vm.Answer3 = FormatAnswerCaption(ACard.Answers[2]);
  }
  // A card without a matching answer shows no correct one rather than a stranger's.
  if (ACard.CorrectIndex >= 1 && static_cast<size_t>(ACard.CorrectIndex) <= ACard.Answers.size())
    vm.CorrectAnswer = FormatAnswerCaption(ACard.Answers[ACard.CorrectIndex - 1]);
  return vm;
}

TFlashcardController::TFlashcardController(TKovaObject* AOwner, TFlashcardScreen* AScreen,
                                           TQuilloSRSAdapter* ASRSAdapter, TKovaSoundBank* ASoundBank,
                                           TKovaTTSSpeaker* ASpeaker, const std::string& ATargetLanguage)
    : TKovaObject(AOwner),
      FScreen(AScreen),
      FSRSAdapter(ASRSAdapter),
      FSoundBank(ASoundBank),
      FSpeaker(ASpeaker),
      FTargetLanguage(ATargetLanguage) {
  KOVA_TRACK();
  if (FSRSAdapter) {
    // Taken while the adapter surely exists. The raw pointer does not turn null when the adapter
    // goes, so BeforeDestruction asks this handle first.
    FSRSAdapterAlive = FSRSAdapter->Liveness();
    FSRSAdapter->SetOnStateChanged([this](TCoreObject* Sender) { HandleStateChanged(Sender); });
    FSRSAdapter->OnSessionEnded = [this](TCoreObject* Sender, TSessionEndReason AReason) {
      HandleSessionEnded(Sender, AReason);
    };
  }
  if (FScreen) FScreen->SetOnFeedbackComplete([this](TCoreObject* Sender) { HandleFeedbackComplete(Sender); });
}

void TFlashcardController::BeforeDestruction() {
  KOVA_TRACK();
  if (FSRSAdapter && !FSRSAdapterAlive.expired()) {
    // Both handlers capture this controller, so they must be taken off before it is gone.
    FSRSAdapter->SetOnStateChanged(nullptr);
    FSRSAdapter->OnSessionEnded = nullptr;
  }
  TKovaObject::BeforeDestruction();
}

void TFlashcardController::Start() {
  KOVA_TRACK();
  // Both flags are cleared before the call, so that whatever the adapter raises from then on
  // counts for the new session. FFirstCardGiven stays, as it covers all sessions.
  FCardGiven = false;
  FSessionEnded = false;
  FSRSAdapter->StartNewSession();
}

void TFlashcardController::HandleButtonClick(TCoreObject* Sender) {
  KOVA_TRACK();
  auto* button = dynamic_cast<TKovaLayout*>(Sender);
  // A Sender that is nil or no layout ends here. So does a second click after the right answer,
  // once the adapter has left the question phase.
  if (!button || !IsQuestionPhase(FSRSAdapter->GetGamePhase())) return;
  const int index = static_cast<int>(button->Tag);
  if (FScreen->IsAnswerEliminated(index)) return;
  const TQuilloCard card = FSRSAdapter->GetCurrentCard();
  // Comes before both branches, since each of them plays a sound.
  QuilloRuntime()->EnsureSoundsLoaded();
  if (index == card.CorrectIndex) {
    // Read before SelectAnswer, so the pitch follows the streak as it stood before this answer was
    // handed over.
    const TStreakTracker streaks = FSRSAdapter->GetStreaks();
    const double pitch = GetStreakPitch(streaks.Current, streaks.LastCorrectTime, PitchStep, MaxPitch);
    FSoundBank->PlayWithPitch("correct", 1.0f, static_cast<float>(pitch));
    // Three visible answers give attempt 1, two give 2 and one gives 3. It must be worked out
    // before SelectAnswer, whose nested state change redraws the screen.
    const int attempt = 4 - FScreen->GetVisibleAnswerCount();
    // The adapter shows the feedback before this returns.
    FSRSAdapter->SelectAnswer(index, attempt);
    return;
  }
  FSoundBank->Play("wrong", 1.0f);
  // Recorded before the block below, so that BuildStats reads figures that already include this
  // answer.
  FSRSAdapter->RecordWrongAnswer(index);
  FScreen->WhileHeld([&] {
    FScreen->EliminateAnswer(index);
    FScreen->UpdateStats(BuildStats());
  });
}

void TFlashcardController::HandleStateChanged(TCoreObject*) {
  KOVA_TRACK();
  const TQuilloGamePhase phase = FSRSAdapter->GetGamePhase();
  if (IsQuestionPhase(phase)) {
    // The keys and clicks of the start were meant for no card.
    if (!std::exchange(FFirstCardGiven, true))
      if (TTheater* theater = Runtime().GetTheater()) theater->DropQueuedInput();
    // Tells HandleSessionEnded that the learner was given something to answer, so the end is
    // announced and the home tab follows.
    FCardGiven = true;
  }
  // The card, its bar and the overlay change in one frame.
  FScreen->WhileHeld([&] {
    // Must come before the overlay is shown, because it refills FCurrentVM, from which
    // ShowFeedback takes its texts.
    UpdateScreenFromSession();
    if (phase != gpShowingFeedback)
      FScreen->HideFeedback();
    else if (!FScreen->IsOverlayVisible())
      // A second change while the overlay shows keeps its 500 ms running.
      FScreen->ShowFeedback(FCurrentVM, FeedbackMs);
  });
}

void TFlashcardController::UpdateScreenFromSession() {
  KOVA_TRACK();
  const TQuilloCard card = FSRSAdapter->GetCurrentCard();
  const TQuilloGamePhase phase = FSRSAdapter->GetGamePhase();
  // Answers count from 1, so 0 means that none has been selected yet. A redraw after a selection
  // is no new card and leaves the greyed-out answers and the button delay alone.
  const bool newCard = IsQuestionPhase(phase) && FSRSAdapter->GetLastSelectedIndex() == 0;
  FCurrentVM = CardToViewModel(card);
  FScreen->DisplayCard(FCurrentVM);
  if (IsQuestionPhase(FSRSAdapter->GetGamePhase())) SpeakQuestion(card);
  FScreen->UpdateStats(BuildStats());
  FScreen->SetCalibrationIndicator(phase == gpCalibrating);
  if (newCard) {
    FScreen->UpdateDevInfo(BuildDevInfo(card));
    FScreen->ResetEliminatedAnswers();
    if (FSRSAdapter->GetDisplayCount(card.WordId) > ShowingsBeforeDelay)
      FScreen->ShowAnswerButtonsWithDelay(AnswerButtonDelayMs);
  }
}

// The voice changes only when a question was really spoken, so a controller without speaker or
// language leaves the turn as it is. The first question gets the male voice.
void TFlashcardController::SpeakQuestion(const TQuilloCard& ACard) {
  KOVA_TRACK();
  if (!FSpeaker || FTargetLanguage.empty()) return;
  FSpeaker->Speak(ACard.Question, FTargetLanguage, FUseFemaleVoice ? vgFemale : vgMale);
  FUseFemaleVoice = !FUseFemaleVoice;
}

// Reads the adapter afresh at each call and keeps nothing, so callers must make their change
// first. Progress 7 with a threshold of 20 reads "7/20"; nothing here caps the first number.
TStatsUpdate TFlashcardController::BuildStats() const {
  KOVA_TRACK();
  TStatsUpdate stats;
  stats.StreakCaption = std::to_string(FSRSAdapter->GetDailyStreak());
  stats.PointsCaption = std::to_string(FSRSAdapter->GetTodayPoints());
  stats.ProgressCaption = Format("%d/%d", FSRSAdapter->GetTodayProgress(), FSRSAdapter->GetDailyThreshold());
  return stats;
}

// A band spans a hundred ranks: rank 100 gives 99 / 100 + 1 = 1, rank 101 gives 2. The Fail figure
// is derived, so 10 samples with 7 correct show 3. The arguments must keep the order and types of
// the placeholders.
std::string TFlashcardController::BuildDevInfo(const TQuilloCard& ACard) const {
  KOVA_TRACK();
  const TSRSBandProgress band = FSRSAdapter->GetBandProgress();
  const TSRSSessionStats stats = FSRSAdapter->GetSessionStats();
  // Division truncates toward zero, so rank 0 still lands in band 1.
  const int32_t cardBand = (ACard.Rank - 1) / 100 + 1;
  return Format(
             "Rank:%d, CardBand:%d, Band:%d/%d, Sampling:%s, Pass:%d, Fail:%d, FrontierBand:%d, Type:%s, Due:%d, "
             "Done:%d, New:%d, Correct:%d, Wrong:%d, AvgRT:%dms, Mastered:%d, Mem:%s",
             ACard.Rank, cardBand, band.CurrentBand, band.TotalBands,
             band.PlacementStatus == psInProgress ? "Y" : "N", band.BandCorrectCount,
             band.BandSamplesDone - band.BandCorrectCount, band.FrontierBand, SRSQueryTypeToLabel(ACard.CardType),
             FSRSAdapter->GetCardsDueToday(), stats.CardsDone, stats.NewCardsIntroduced, stats.CorrectCount,
             stats.WrongCount, stats.AverageResponseTimeMs, FSRSAdapter->GetMasteredCount(),
             FormatBytes(Zorit::TZorit::GetProcessMemory())) +
         ", v" + std::to_string(Runtime().AppVersion);
}

// Closes the circle of a card: what comes next, another card or the session's end, reaches the
// controller through the adapter's events.
void TFlashcardController::HandleFeedbackComplete(TCoreObject*) {
  KOVA_TRACK();
  FSRSAdapter->ProceedToNextCard();
}

// Static and working through the runtime alone, so the alert's handler captures nothing and can
// still run when the controller is gone.
void TFlashcardController::ShowHome() {
  KOVA_TRACK();
  Runtime().GetNavigation()->SelectDestination("home");
}

void TFlashcardController::HandleSessionEnded(TCoreObject*, TSessionEndReason AReason) {
  KOVA_TRACK();
  const TSessionEndText* text = FindSessionEndText(AReason);
  FScreen->WhileHeld([&] {
    // These two run even for a reason without words; a delay left running could bring the answer
    // buttons back after the session has ended.
    FScreen->HideFeedback();
    FScreen->CancelAnswerButtonDelay();
    if (!text) return;
    // The card says why there is nothing to answer, over the learner's values.
    TFlashcardViewModel words;
    // A local view model with empty answers, so FCurrentVM keeps the last card's texts.
    words.Question = text->Message;
    FScreen->DisplayCard(words);
    FScreen->HideAnswerButtons();
    FScreen->UpdateStats(BuildStats());
  });
  if (!text) return;
  // Set before the check for a given card, so that a session that had none to give also reports
  // its end.
  FSessionEnded = true;
  if (!FCardGiven) return;
  TKovaFeedback* feedback = Runtime().GetFeedback();
  // A success message does not hold up the way home; an alert does, as the home tab waits for its
  // result handler.
  if (!text->Title) {
    feedback->ShowSuccess(text->Message);
    ShowHome();
    return;
  }
  feedback->ShowAlert(text->Title, text->Message, {abOK}, [](TAlertButton) { ShowHome(); });
}

}  // namespace Quillo
