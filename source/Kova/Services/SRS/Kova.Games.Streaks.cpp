#include "Kova.Games.Streaks.h"

#include <algorithm>

#include "zorit.tracking.h"

namespace Kova {

namespace {

constexpr int64_t kIdleLimitMillis = 4000;
constexpr double kBasePitch = 0.8;

// Compared in whole milliseconds: the difference of two day numbers times
// 86400 is not exact, and exactly 4 seconds must not yet break the run.
bool RunTimedOut(TDateTime lastCorrectTime) {
  return lastCorrectTime > 0 && DateTimeToUnixMillis(Now()) - DateTimeToUnixMillis(lastCorrectTime) > kIdleLimitMillis;
}

}  // namespace

TStreakTracker CreateStreakTracker() {
  KOVA_TRACK();
  return {};
}

TStreakTracker UpdateStreak(const TStreakTracker& ATracker, bool ACorrect) {
  KOVA_TRACK();
  TStreakTracker result = ATracker;
  result.LastCorrect = ACorrect;
  result.TotalAttempts += 1;
  if (!ACorrect) {
    result.Current = 0;
    return result;
  }
  if (RunTimedOut(result.LastCorrectTime)) result.Current = 0;
  result.Current += 1;
  result.TotalCorrect += 1;
  result.LastCorrectTime = Now();
  result.Best = std::max(result.Best, result.Current);
  return result;
}

double GetStreakPitch(int32_t ACurrentRun, TDateTime ALastCorrectTime, double AStep, double AMaxPitch) {
  KOVA_TRACK();
  if (RunTimedOut(ALastCorrectTime)) return kBasePitch;
  return std::min(ACurrentRun * AStep + kBasePitch, AMaxPitch);
}

}  // namespace Kova
