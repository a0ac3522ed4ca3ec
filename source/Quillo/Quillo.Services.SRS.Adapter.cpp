// TQuilloSRSAdapter: creation, the session, card requests and their results,
// shutdown. Answers are in .Answers.cpp, the daily-activity file in
// .ActivityStorage.cpp.
#include "Quillo.Services.SRS.Adapter.h"

#include <algorithm>
#include <mutex>

#include "Kova.Core.Logging.h"
#include "Kova.Games.DailyActivity.h"
#include "Kova.Platform.Counter.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Config.h"
#include "Kova.SRS.Subsystem.h"
#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

TSRSSubsystemFactory SRSSubsystemOverride;

namespace {

// How often a destruction that waits for the worker says so in the log.
constexpr uint32_t WorkWaitLogIntervalMs = 1000;

// The process-wide generator that shuffles answers, seeded from the clock on
// first use. Adapters may shuffle on their workers at the same time.
TBuiltFlashcard ShuffledFlashcard(const TSRSCardInfo& ACard, const std::vector<TSRSCardInfo>& ADistractors,
                                  TSRSQueryType ACardType) {
  KOVA_TRACK();
  // One generator serves the whole process, and drawing from it changes its state, so the lock is
  // held for the entire build. Without it, two workers shuffling at once would race on that state.
  static std::mutex lock;
  static std::mt19937 random(static_cast<uint32_t>(NowUtcMillis()));
  std::lock_guard<std::mutex> guard(lock);
  return BuildFlashcard(ACard, ADistractors, ACardType, random);
}

}  // namespace

TBuiltFlashcard BuildFlashcard(const TSRSCardInfo& ACard, const std::vector<TSRSCardInfo>& ADistractors,
                               TSRSQueryType ACardType, std::mt19937& ARandom) {
  KOVA_TRACK();
  // The right answer goes in first, at a known place, and the shuffle below moves it. The id
  // travels with the text, so the two stay paired through the swaps.
  std::vector<TAnswerOption> options{{ACard.Answer.Text, ACard.Id}};
  for (const TSRSCardInfo& distractor : ADistractors) options.push_back({distractor.Answer.Text, distractor.Id});
  // With four options i runs 3, 2, 1, and j may equal i, which leaves that option where it is.
  // With no distractors the loop does not run and the single answer stands.
  for (int i = static_cast<int>(options.size()) - 1; i >= 1; --i) {
    const int j = std::uniform_int_distribution<int>(0, i)(ARandom);
    std::swap(options[i], options[j]);
  }
  TBuiltFlashcard built;
  built.Card.WordId = ACard.Id;
  built.Card.Question = ACard.Prompt.Text;
  built.Card.Rank = ACard.Rank;
  built.Card.CardType = ACardType;
  // The empty element shifts the ids to 1-based indexes while Card.Answers stays 0-based: the
  // option at k = 0 is Answers[0] but AnswerIds[1], and CorrectIndex would be 1 for it.
  // SubmitAnswer and RecordWrongAnswer look the chosen id up by the 1-based index.
  built.AnswerIds.push_back("");
  for (size_t k = 0; k < options.size(); ++k) {
    built.Card.Answers.push_back(options[k].Text);
    built.AnswerIds.push_back(options[k].Id);
    if (SameText(options[k].Id, ACard.Id)) built.Card.CorrectIndex = static_cast<int32_t>(k + 1);
  }
  return built;
}

TQuilloSRSAdapter::TQuilloSRSAdapter(TKovaObject* AOwner, ISRSStorageAdapter* AStorageAdapter,
                                     const std::string& AUserId, const std::string& ADeckId,
                                     std::shared_ptr<IDailyActivityStorage> AActivityStorage)
    : TCoreThreadedService(AOwner, 1) {
  KOVA_TRACK();
  if (!AStorageAdapter) throw EArgumentException("TQuilloSRSAdapter.Create: StorageAdapter is nil");
  if (AUserId.empty()) throw EArgumentException("TQuilloSRSAdapter.Create: UserId is empty");
  if (ADeckId.empty()) throw EArgumentException("TQuilloSRSAdapter.Create: DeckId is empty");
  FSubsystem = SRSSubsystemOverride ? SRSSubsystemOverride(this, AStorageAdapter)
                                    : New<TSRSSubsystem>(this, AStorageAdapter);
  FSubsystem->SetConfig(New<TSRSConfig>(this));
  FUserId = AUserId;
  FDeckId = ADeckId;
  FActivityStorage = std::move(AActivityStorage);
  FStreaks = CreateStreakTracker();
  FActivityConfig = CreateDefaultConfig();
  FDailyActivityLog = FActivityStorage ? FActivityStorage->LoadActivityLog() : CreateDailyActivityLog();
  // No card is on show yet. This phase takes no answers but lets ProceedToNextCard ask for a card.
  FGamePhase = gpShowingFeedback;
  FLastInteractionTicks = PerformanceCounter();
  // The adapter holds the owning reference and work items get weak ones, so resetting this member
  // in BeforeDestruction is what expires them.
  FLiveness = std::make_shared<TQuilloSRSAdapter*>(this);
}

void TQuilloSRSAdapter::StartNewSession() {
  KOVA_TRACK();
  if (!FSubsystem) throw Exception("TQuilloSRSAdapter.StartNewSession: FSubsystem is nil - adapter not initialized");
  // A failed fetch or a repeated session end leaves this flag set. It has to be cleared here, or
  // RequestNextCard below would return without asking for a card.
  FIsRequestingCard = false;
  FSubsystem->StartSession(FUserId, FDeckId);
  FSubsystem->SetDeviceInfo("desktop", "Windows");
  FLastSelectedIndex = 0;
  FStreaks = CreateStreakTracker();
  FDisplayCounts.clear();
  // Restarts the time-spent clock, so the pause before the session is not counted with its first
  // answer.
  FLastInteractionTicks = PerformanceCounter();
  FSessionEndedFired = false;
  RequestNextCard();
}

void TQuilloSRSAdapter::ProceedToNextCard() {
  KOVA_TRACK();
  // While a question is being asked this does nothing, so an unanswered card cannot be skipped. A
  // wrong answer leaves the phase alone, so the card must still be answered correctly first.
  if (FGamePhase == gpShowingFeedback || FGamePhase == gpShowingHeatmap) RequestNextCard();
}

void TQuilloSRSAdapter::RunInBackground(TWorkProc AProc, const std::string& AName, TWorkUrgency AUrgency) {
  KOVA_TRACK();
  RunAsync(std::move(AProc), AName, AUrgency);
}

int32_t TQuilloSRSAdapter::GetDisplayCount(const std::string& AWordId) const {
  KOVA_TRACK();
  const auto found = FDisplayCounts.find(AWordId);
  return found == FDisplayCounts.end() ? 0 : found->second;
}

TSRSSessionStats TQuilloSRSAdapter::GetSessionStats() const {
  KOVA_TRACK();
  if (!FSubsystem) throw Exception("TQuilloSRSAdapter.GetSessionStats: FSubsystem is nil - adapter not initialized");
  return FSubsystem->GetSessionStats();
}

TQuilloSRSAdapter::TWorkContext TQuilloSRSAdapter::CaptureWork() const {
  KOVA_TRACK();
  // The ids are copied so that the worker never reads the adapter's own fields. The facade is a
  // bare pointer, which stays usable because DoShutdown waits for the running item.
  return {SharedState(), FLiveness, FSubsystem, FUserId, FDeckId};
}

void TQuilloSRSAdapter::Post(const TWorkContext& AWork, std::function<void(TQuilloSRSAdapter&)> AApply) {
  KOVA_TRACK();
  // Only the weak token is captured, so a waiting result does not keep the token alive. The lock
  // is tried on the main thread just before the call: the first dereference gives the adapter's
  // pointer, the second the adapter.
  AWork.State->RunOnMainThread([adapter = AWork.Adapter, apply = std::move(AApply)] {
    if (const TLiveness alive = adapter.lock()) apply(**alive);
  });
}

void TQuilloSRSAdapter::RequestNextCard() {
  KOVA_TRACK();
  if (FIsRequestingCard) return;
  if (!FSubsystem) throw Exception("TQuilloSRSAdapter.RequestNextCard: FSubsystem is nil - adapter not initialized");
  // The flag and the phase are set before the work is queued: a second request is dropped, and
  // SubmitAnswer and RecordWrongAnswer refuse picks on the old card while the next is fetched.
  FIsRequestingCard = true;
  FGamePhase = gpShowingFeedback;
  RunAsync([work = CaptureWork()] { FetchNextCard(work); }, "SRS.GetNextCard");
}

void TQuilloSRSAdapter::FetchNextCard(const TWorkContext& AWork) {
  KOVA_TRACK();
  // Checked between engine calls because DoShutdown waits for the running item; an early return
  // shortens that wait.
  const auto stop = [&] { return AWork.State->ShouldStop(); };
  TSRSSubsystem& engine = *AWork.Subsystem;
  try {
    if (stop()) return;
    const TSRSNextCardResult next = engine.GetNextCard(AWork.UserId, AWork.DeckId);
    if (stop()) return;
    if (next.Status != ncsHasCard) {
      Post(AWork, [status = next.Status](TQuilloSRSAdapter& adapter) { adapter.HandleSessionEndState(status); });
      return;
    }
    const TSRSCardInfo card = engine.GetCardDefinition(AWork.DeckId, next.CardId);
    std::vector<TSRSCardInfo> distractors;
    for (const std::string& id : next.DistractorIds) {
      if (stop()) return;
      distractors.push_back(engine.GetCardDefinition(AWork.DeckId, id));
    }
    if (stop()) return;
    // The card and its figures are gathered here and posted as one result, so the main thread
    // makes no engine calls and the screen never sees a new card with old counts.
    TCardResult result;
    result.Built = ShuffledFlashcard(card, distractors, next.CardType);
    result.CardId = next.CardId;
    result.Progress = engine.GetBandProgress(AWork.UserId, AWork.DeckId);
    result.Mastered = engine.GetMasteredCount(AWork.UserId, AWork.DeckId, MasteredStage);
    result.Due = engine.GetCardsDueToday(AWork.UserId, AWork.DeckId);
    if (stop()) return;
    Post(AWork, [result](TQuilloSRSAdapter& adapter) { adapter.ApplyCardResult(result); });
  } catch (const ESRSNoCardsAvailable& e) {
    LogSRSException(AWork, "GetNextCard", "", e);
    Post(AWork, [](TQuilloSRSAdapter& adapter) { adapter.HandlePlacementEmpty(); });
  } catch (const std::exception& e) {
    // The pool reports it on the main thread; the request flag stays set.
    LogSRSException(AWork, "GetNextCard", "", e);
    throw;
  }
}

void TQuilloSRSAdapter::ApplyCardResult(const TCardResult& AResult) {
  KOVA_TRACK();
  FCurrentCard = AResult.Built.Card;
  FCurrentCardId = AResult.CardId;
  FAnswerCardIds = AResult.Built.AnswerIds;
  FBandProgress = AResult.Progress;
  // The response time starts when the card is applied on the main thread, so queueing and fetching
  // are not charged to the learner.
  FCardDisplayTicks = PerformanceCounter();
  FLastSelectedIndex = 0;
  FFirstAttemptRecorded = false;
  FMasteredCount = AResult.Mastered;
  FCardsDueCount = AResult.Due;
  // AskingPhase reads FBandProgress, so the new progress must already be stored above.
  FGamePhase = AskingPhase();
  TrackDisplayCount(FCurrentCard.WordId);
  FIsRequestingCard = false;
  // Comes last, so the listener finds the card, phase and counts all updated.
  FireStateChanged();
}

TQuilloGamePhase TQuilloSRSAdapter::AskingPhase() const {
  KOVA_TRACK();
  return FBandProgress.PlacementStatus == psInProgress ? gpCalibrating : gpShowingQuestion;
}

void TQuilloSRSAdapter::HandleSessionEndState(TSRSNextCardStatus AStatus) {
  KOVA_TRACK();
  // Once per session: a second end leaves the request flag set, so later
  // requests are dropped until the next session.
  if (FSessionEndedFired) return;
  FSessionEndedFired = true;
  TSessionEndReason reason = serNoCardsDue;
  if (AStatus == ncsAllMastered) reason = serAllMastered;
  if (AStatus == ncsDeckEmpty) reason = serDeckEmpty;
  // With no card id kept, a late failure report for the last answer finds no match in
  // HandleAnswerNotRecorded.
  FCurrentCardId.clear();
  FAnswerCardIds.clear();
  FLastSelectedIndex = 0;
  FGamePhase = gpShowingHeatmap;
  FIsRequestingCard = false;
  // Fired after the state is settled, because a handler may call StartNewSession at once. Clearing
  // the request flag after that would undo the one the new session has just set.
  if (OnSessionEnded) OnSessionEnded(this, reason);
}

void TQuilloSRSAdapter::HandlePlacementEmpty() {
  KOVA_TRACK();
  // The phase stays at feedback and FSessionEndedFired is not touched, so ProceedToNextCard can
  // ask again and the event can fire again.
  FIsRequestingCard = false;
  if (OnSessionEnded) OnSessionEnded(this, serPlacementEmpty);
}

void TQuilloSRSAdapter::FireStateChanged() {
  KOVA_TRACK();
  if (ShouldStop()) return;
  if (FOnStateChanged) FOnStateChanged(this);
}

void TQuilloSRSAdapter::TrackDisplayCount(const std::string& AWordId) {
  KOVA_TRACK();
  // A word not seen before starts at 0, so its first showing counts as 1. StartNewSession empties
  // the map, which makes the counts per session.
  ++FDisplayCounts[AWordId];
}

void TQuilloSRSAdapter::LogSRSException(const TWorkContext& AWork, const std::string& AOperation,
                                        const std::string& ACardId, const std::exception& E) {
  KOVA_TRACK();
  // The ids come from the work context, not the adapter, because this also runs on the worker.
  LogText(Format("SRS exception in %s: %s (%s) user=%s deck=%s card=%s", AOperation, ExceptionMessage(E),
                 ExceptionClassName(E), AWork.UserId, AWork.DeckId, ACardId),
          LogSRSAdapter);
}

void TQuilloSRSAdapter::DoShutdown() {
  KOVA_TRACK();
  // The handlers go first so that nothing calls back into the screens during shutdown. Clearing
  // FSubsystem stops new engine work from this object, but a queued item has its own copy of the
  // pointer, hence the wait below.
  FOnStateChanged = nullptr;
  OnSessionEnded = nullptr;
  FSubsystem = nullptr;
  TCoreThreadedService::DoShutdown();
  // The facade goes with the owned objects, and the item on the worker may be
  // inside it: that item ends first, however long it takes. Items that start
  // from now on see the shutdown and leave the facade alone.
  const std::shared_ptr<TThreadedServiceState> state = SharedState();
  // Each timed-out wait writes a log line and waits again; there is no upper limit.
  while (!state->WaitForRunningWork(WorkWaitLogIntervalMs))
    LogText("TQuilloSRSAdapter.DoShutdown: waiting for the engine call on the worker", LogSRSAdapter);
}

void TQuilloSRSAdapter::BeforeDestruction() {
  KOVA_TRACK();
  // Expires the token before anything is torn down, so results still waiting on the main thread's
  // queue do nothing.
  FLiveness.reset();
  FDisplayCounts.clear();
  FActivityStorage.reset();
  TCoreThreadedService::BeforeDestruction();
}

}  // namespace Quillo
