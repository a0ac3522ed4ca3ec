/*
 * Compares two tallies of the same days, the stored log's and one rebuilt from the answers, and
 * adds only the shortfall. CatchUpActivityLog calculates without touching storage;
 * CatchUpDailyActivity puts the load and the save around it. Answers must come oldest first,
 * because both the day they fall on and the choice of a day's last ones depend on their order.
 */
#include "Quillo.Services.SRS.ActivityCatchUp.h"

#include <map>
#include <vector>

#include "Kova.Games.DailyActivity.h"
#include "Kova.Platform.DateTime.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

namespace {

TDateTime LocalTimeOf(TDateTime AUtc) {
  KOVA_TRACK();
  // A TDateTime counts days, hence the division: 7200 seconds add 1/12 of a day. The offset is
  // asked for the answer's own moment, so summer and winter answers each get theirs.
  return AUtc + Clock().UtcOffsetSeconds(DateTimeToUnixMillis(AUtc)) / 86400.0;
}

// The answers by the day they count for, each day's in time order.
std::map<std::string, std::vector<const TSRSEventOutline*>> AnswersByDay(std::span<const TSRSEventOutline> AAnswers,
                                                                         const TDailyActivityConfig& AConfig) {
  KOVA_TRACK();
  std::map<std::string, std::vector<const TSRSEventOutline*>> days;
  // The grace window looks at the day before only: two days are enough.
  TDailyActivityLog counted;
  for (const TSRSEventOutline& answer : AAnswers) {
    const std::string key = GetRecordingDateKeyAt(counted, AConfig, LocalTimeOf(answer.TimestampUTC));
    // Counted before the next answer is placed, since that one's day can hang on how complete the
    // day before is.
    counted = RecordActivity(counted, key, 1);
    if (counted.Entries.size() > 2) counted.Entries.erase(counted.Entries.begin());
    // Points into the caller's span, which must outlive the map.
    days[key].push_back(&answer);
  }
  return days;
}

}  // namespace

TDailyActivityLog CatchUpActivityLog(const TDailyActivityLog& ALog, std::span<const TSRSEventOutline> AAnswers,
                                     const TDailyActivityConfig& AConfig) {
  KOVA_TRACK();
  TDailyActivityLog result = ALog;
  bool added = false;
  for (const auto& [key, answers] : AnswersByDay(AAnswers, AConfig)) {
    // With 10 answers and 7 items in the file, 3 are missing and the loop below takes the last 3.
    // A negative result means that the file knows more, and the day is skipped.
    const int64_t missing = static_cast<int64_t>(answers.size()) - GetActivityCount(ALog, key);
    if (missing <= 0) continue;
    int32_t points = 0;
    int32_t seconds = 0;
    for (auto answer = answers.end() - missing; answer != answers.end(); ++answer) {
      if ((*answer)->Correct) points += PointsForAttempt(1);
      seconds += CountedSeconds((*answer)->ResponseTimeMs);
    }
    result = RecordActivity(result, key, static_cast<int32_t>(missing));
    result = RecordPoints(result, key, points);
    result = RecordSeconds(result, key, seconds);
    added = true;
  }
  // A file the database adds nothing to stays as it is, its longest streak too.
  return added ? UpdateLongestStreak(result, AConfig.Threshold) : result;
}

bool CatchUpDailyActivity(IDailyActivityStorage& AStorage, std::span<const TSRSEventOutline> AAnswers,
                          const TDailyActivityConfig& AConfig) {
  KOVA_TRACK();
  const TDailyActivityLog stored = AStorage.LoadActivityLog();
  const TDailyActivityLog caughtUp = CatchUpActivityLog(stored, AAnswers, AConfig);
  // An unchanged log is not written, so a repeated start leaves the file alone.
  if (caughtUp == stored) return false;
  AStorage.SaveActivityLog(caughtUp);
  return true;
}

}  // namespace Quillo
