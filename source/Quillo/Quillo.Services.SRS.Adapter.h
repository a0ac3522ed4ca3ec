#pragma once
// TQuilloSRSAdapter: the study session as the flashcard screen sees it. It
// owns the engine's facade, runs every engine call that can take time on its
// one worker, in the order queued, and applies the results on the main thread:
// the card on show with its shuffled answers, the game phase, points, time
// spent, the daily activity and the answer streak. Only the first attempt at a
// card reaches the engine ("SRS.RecordAnswer" when right, "SRS.RecordWrongAnswer"
// when wrong); both are finished before the application's shutdown flag is set.
// Response times and time spent are read from the performance counter, so a
// change of the wall clock moves neither; the day an answer counts for comes
// from the wall clock.
// Work and posted results reach the adapter only through a liveness token: a
// result that arrives once destruction began does nothing. Destruction waits
// for the item running on the worker, which may be inside the facade.
// A daily-activity save that fails stops neither the answer nor the session:
// its error is raised again from the main thread's message loop, where the
// application's exception handling reports it. An answer the engine could not
// record (a full disk) is reported the same way; its card, while still asked,
// is shown afresh, and its next attempt is the first one the engine gets.
//
// TQuilloDailyActivityStorage keeps a learner's daily activity in
// "quillo.daily-activity.<learner id>.json" in UsersFolder.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Games.DailyActivity.Interfaces.h"
#include "Kova.Games.Streaks.h"
#include "Kova.SRS.Types.h"
#include "Quillo.Services.Card.h"
#include "Quillo.Services.SRS.Interfaces.h"

namespace Kova {
class ISRSStorageAdapter;
class TSRSSubsystem;
class TKovaFile;
}  // namespace Kova

namespace Quillo {

enum TSessionEndReason : uint8_t { serNoCardsDue, serAllMastered, serDeckEmpty, serPlacementEmpty };

using TSessionEndEvent = std::function<void(Kova::TCoreObject* Sender, TSessionEndReason AReason)>;

class TQuilloDailyActivityStorage : public Kova::IDailyActivityStorage {
public:
  // Raises EArgumentException for an empty learner id.
  explicit TQuilloDailyActivityStorage(const std::string& AUserId);

  // An empty log when the file is missing; raises for a file that is not JSON,
  // not an object, or whose entries are not objects with the four keys, each
  // of its kind (the error then names the file, which stays as it is).
  Kova::TDailyActivityLog LoadActivityLog() override;
  // Replaces the whole file in one step; a failed write leaves the old one.
  // The file is read again first, and ALog's change since the log this
  // storage last loaded or saved is added to what it holds: counts another
  // writer stored meanwhile are kept.
  void SaveActivityLog(const Kova::TDailyActivityLog& ALog) override;
  bool HasSavedData() override;
  void ClearData() override;

private:
  Kova::TKovaFile* GetStorageFile() const;
  Kova::TDailyActivityLog ReadActivityLog() const;

  std::string FUserId;
  // The log as this storage last loaded or saved it.
  Kova::TDailyActivityLog FBase;
};

// The card on show and its answer ids by 1-based answer index (element 0 empty).
struct TBuiltFlashcard {
  TQuilloCard Card;
  std::vector<std::string> AnswerIds;
};

// The correct card's answer and the distractors' answers, shuffled by ARandom
// (Fisher-Yates); CorrectIndex is the last answer whose id matches the card's
// id without regard to case, 0 when none does.
TBuiltFlashcard BuildFlashcard(const Kova::TSRSCardInfo& ACard, const std::vector<Kova::TSRSCardInfo>& ADistractors,
                               Kova::TSRSQueryType ACardType, std::mt19937& ARandom);

// What a right answer earns at its 1-based attempt: 5 at the first, 1 at the
// second, 0 after.
int32_t PointsForAttempt(int32_t AAttemptNumber);
// The seconds a pause of AMilliseconds adds to the day's time: rounded,
// halves to even; 0 below 1 and above 30.
int32_t CountedSeconds(double AMilliseconds);

// Makes the facade a new adapter owns over its storage adapter; empty: the
// engine's own. Tests put a stand-in here; set and read on the main thread.
using TSRSSubsystemFactory = std::function<Kova::TSRSSubsystem*(Kova::TKovaObject* AOwner, Kova::ISRSStorageAdapter*)>;
extern TSRSSubsystemFactory SRSSubsystemOverride;

class TQuilloSRSAdapter : public Kova::TCoreThreadedService {
public:
  // Loads the daily activity from AActivityStorage (may be nil); its errors pass.
  TQuilloSRSAdapter(Kova::TKovaObject* AOwner, Kova::ISRSStorageAdapter* AStorageAdapter, const std::string& AUserId,
                    const std::string& ADeckId, std::shared_ptr<Kova::IDailyActivityStorage> AActivityStorage);

  // Starts a session on the engine and asks for its first card.
  void StartNewSession();
  // Asks for the next card in the feedback and heatmap phases; elsewhere nothing.
  void ProceedToNextCard();
  // Queues AProc on the worker, behind the engine work queued before it.
  void RunInBackground(Kova::TWorkProc AProc, const std::string& AName, Kova::TWorkUrgency AUrgency = Kova::wuNormal);

  // A right answer; AAttemptNumber 1 gives 5 points, 2 gives 1, any other 0.
  void SelectAnswer(int32_t AIndex, int32_t AAttemptNumber);
  // A wrong answer: time, maybe 3 points taken, the streak broken; the phase stays.
  void RecordWrongAnswer(int32_t ASelectedIndex);

  TQuilloCard GetCurrentCard() const { return FCurrentCard; }
  TQuilloGamePhase GetGamePhase() const { return FGamePhase; }
  int32_t GetLastSelectedIndex() const { return FLastSelectedIndex; }
  int32_t GetDisplayCount(const std::string& AWordId) const;
  int32_t GetMasteredCount() const { return FMasteredCount; }
  int32_t GetCardsDueToday() const { return FCardsDueCount; }
  Kova::TSRSSessionStats GetSessionStats() const;
  int32_t GetDailyStreak() const;
  // Items and points of the day the last answer counted for while that is
  // the effective day (the day before within the grace window after
  // midnight, else today); otherwise of the day answers now count for. In the
  // window answers count for the day before until it is complete: the answer
  // completing it leaves the bar on that day, the next one moves it to today.
  int32_t GetTodayProgress() const;
  int32_t GetDailyThreshold() const { return FActivityConfig.Threshold; }
  int32_t GetTodayPoints() const;
  Kova::TSRSBandProgress GetBandProgress() const { return FBandProgress; }
  Kova::TStreakTracker GetStreaks() const { return FStreaks; }
  Kova::TDailyActivityLog GetDailyActivityLog() const { return FDailyActivityLog; }
  const Kova::TNotifyEvent& GetOnStateChanged() const { return FOnStateChanged; }
  void SetOnStateChanged(Kova::TNotifyEvent AValue) { FOnStateChanged = std::move(AValue); }

  TSessionEndEvent OnSessionEnded;

  // What lets an object that outlives the adapter at shutdown (it is made
  // after the screens, so it goes before them) tell that it is gone: it
  // expires as the adapter's destruction begins.
  using TWeakAdapter = std::weak_ptr<TQuilloSRSAdapter*>;
  TWeakAdapter Liveness() const { return FLiveness; }

protected:
  void DoShutdown() override;
  void BeforeDestruction() override;

private:
  // Cards at this stage or above count as mastered.
  static constexpr int32_t MasteredStage = 4;

  // What a work item reaches of the adapter: nothing once destruction began.
  using TLiveness = std::shared_ptr<TQuilloSRSAdapter*>;
  // Everything a work item needs, captured on the main thread when queued.
  struct TWorkContext {
    std::shared_ptr<Kova::TThreadedServiceState> State;
    TWeakAdapter Adapter;
    Kova::TSRSSubsystem* Subsystem;
    std::string UserId;
    std::string DeckId;
  };
  struct TCardResult {
    TBuiltFlashcard Built;
    std::string CardId;
    Kova::TSRSBandProgress Progress;
    int32_t Mastered = 0;
    int32_t Due = 0;
  };

  TWorkContext CaptureWork() const;
  // On the worker: runs AApply on the adapter on the main thread, if it still lives then.
  static void Post(const TWorkContext& AWork, std::function<void(TQuilloSRSAdapter&)> AApply);
  static void FetchNextCard(const TWorkContext& AWork);
  static void RecordOnEngine(const TWorkContext& AWork, const std::string& ACardId, const std::string& AChosenId,
                             int32_t AResponseTimeMs, bool ARight);

  void RequestNextCard();
  void ApplyCardResult(const TCardResult& AResult);
  void HandleSessionEndState(Kova::TSRSNextCardStatus AStatus);
  void HandlePlacementEmpty();
  void SubmitAnswer(int32_t AIndex, int32_t AAttemptNumber);
  void QueueAnswer(const std::string& AName, const std::string& AChosenId, int32_t AResponseTimeMs, bool ARight);
  // An answer the engine could not record: the card, if still on show, is asked again as it was before.
  void HandleAnswerNotRecorded(const std::string& ACardId);
  // The phase a card on show is asked in: calibrating while the placement runs.
  TQuilloGamePhase AskingPhase() const;
  void FireStateChanged();
  void TrackDisplayCount(const std::string& AWordId);
  int32_t GetResponseTimeMs() const;
  // A pick's figures, each on FAnsweredDayKey.
  void RecordElapsedSeconds();
  void RecordDailyActivity(int32_t APoints);
  void RecordWrongPoints();
  void SaveDailyActivity();
  std::string GetRecordingKey() const;
  std::string GetShownDayKey() const;
  static void LogSRSException(const TWorkContext& AWork, const std::string& AOperation, const std::string& ACardId,
                              const std::exception& E);

  Kova::TSRSSubsystem* FSubsystem = nullptr;
  std::string FUserId;
  std::string FDeckId;
  TQuilloCard FCurrentCard;
  Kova::TSRSBandProgress FBandProgress;
  TQuilloGamePhase FGamePhase = gpShowingFeedback;
  int32_t FLastSelectedIndex = 0;
  int64_t FCardDisplayTicks = 0;  // performance counter
  std::map<std::string, int32_t> FDisplayCounts;
  int32_t FMasteredCount = 0;
  int32_t FCardsDueCount = 0;
  Kova::TNotifyEvent FOnStateChanged;
  std::string FCurrentCardId;
  std::vector<std::string> FAnswerCardIds;
  bool FIsRequestingCard = false;
  bool FFirstAttemptRecorded = false;
  Kova::TStreakTracker FStreaks;
  Kova::TDailyActivityLog FDailyActivityLog;
  std::shared_ptr<Kova::IDailyActivityStorage> FActivityStorage;
  Kova::TDailyActivityConfig FActivityConfig;
  int64_t FLastInteractionTicks = 0;  // performance counter
  bool FSessionEndedFired = false;
  Kova::TSRSAnswerResult FLastAnswerResult;
  // Set while an answer changed the daily activity; one save per answer.
  bool FActivityChanged = false;
  // The day the last answer counted for, fixed as it is picked: all its
  // figures go to that day. Empty before the first.
  std::string FAnsweredDayKey;
  TLiveness FLiveness;
};

}  // namespace Quillo
