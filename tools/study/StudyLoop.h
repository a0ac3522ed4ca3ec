#pragma once
// TStudyLoop: one learner studying over TStudyStores with scripted answers on
// a settable clock. The script (right or wrong, which wrong option, response
// times) follows from the seed alone; the cards come from the engine, whose
// choices also hang on its random session ids. The loop's fixed clock is the
// process clock from construction to destruction (then the system clock
// again), so one loop at a time per process.
// - NextCard asks for the next card, starting a session on the first call.
// - Answer picks the right option or a wrong one by the script, lets a
//   response time pass on the clock and records the answer.
// - Run answers a plan: a number of answers per session with an idle gap
//   after each (longer than the session time-out, so the session rotates),
//   a number of sessions per day, then the next morning. A day without a
//   card to study also moves on to the next morning.
#include <cstdint>
#include <functional>
#include <string>

#include "Kova.Platform.DateTime.h"
#include "Kova.SRS.Types.h"

namespace Kova {

class TStudyStores;

struct TStudyPlan {
  int32_t Answers = 100;
  int32_t AnswersPerSession = 25;
  int32_t SessionsPerDay = 2;
  double CorrectRatio = 0.8;
  int64_t IdleGapMs = 10 * 60 * 1000;
  // Local time of day at which each next day's study starts.
  int32_t MorningHour = 8;
};

// One recorded answer.
struct TStudyAnswer {
  std::string CardId;
  std::string ChosenAnswerId;
  bool Correct = false;
  int32_t ResponseTimeMs = 0;
  // The event's time: the clock while the answer was recorded.
  TDateTime TimestampUTC = 0;
  TSRSAnswerResult Result;
};

// The two engine calls of the loop, for a wrapper that times them.
enum class TStudyCall { NextCard, Answer };
using TStudyCallWrapper = std::function<void(TStudyCall ACall, const std::function<void()>& AMake)>;

class TStudyLoop {
public:
  static constexpr const char* DefaultUserId = "StudyLoopLearner000001";

  TStudyLoop(TStudyStores& AStores, const std::string& AUserId, int64_t AStartUtcMillis, uint64_t ASeed);
  ~TStudyLoop();
  TStudyLoop(const TStudyLoop&) = delete;
  TStudyLoop& operator=(const TStudyLoop&) = delete;

  TSRSNextCardResult NextCard();
  // ACard must be the last card NextCard handed out.
  TStudyAnswer Answer(const TSRSNextCardResult& ACard, double ACorrectRatio = 0.8);
  // Answers APlan.Answers cards, or fewer when the deck has none left to
  // study; AOnAnswer (may be empty) sees each answer once it is recorded.
  // Returns the number of answers.
  int32_t Run(const TStudyPlan& APlan, const std::function<void(const TStudyAnswer&)>& AOnAnswer = {});

  void Idle(int64_t AMillis) { FClock.Advance(AMillis); }
  // The clock to the next local day at AHour.
  void NextMorning(int32_t AHour);
  TFixedClock& Clock() { return FClock; }
  // Every GetNextCard (with the session start before the first) and every
  // RecordAnswer from here on runs inside AWrapper, which must call AMake once.
  void SetCallWrapper(TStudyCallWrapper AWrapper) { FCallWrapper = std::move(AWrapper); }
  const std::string& UserId() const { return FUserId; }

private:
  void Make(TStudyCall ACall, const std::function<void()>& AMake);
  uint64_t NextRandom();
  // A number in [0, ACount).
  int32_t Pick(int32_t ACount) { return static_cast<int32_t>(NextRandom() % static_cast<uint64_t>(ACount)); }

  TStudyStores& FStores;
  std::string FUserId;
  TFixedClock FClock;
  uint64_t FState;
  bool FSessionStarted = false;
  TStudyCallWrapper FCallWrapper;
};

}  // namespace Kova
