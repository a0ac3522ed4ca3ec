/*
 * Counts items, seconds and points per calendar day and derives day streaks from them. Date
 * helpers turn clock readings into keys and back; the recording routines hand a key and an amount
 * to AddToEntry, and the readers go through EntryValue. Streaks rest on IsDateActive, which
 * compares a day's items with the threshold, and they step between days by converting keys to
 * dates. Changes exist only in the returned log, so a caller has to keep that one, and
 * MergeActivityLog joins it with a log that was stored in the meantime.
 */
#include "Kova.Games.DailyActivity.h"

#include <algorithm>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Bounds the walk back in CalculateCurrentStreak. With a threshold of 0 or less a day without an
// entry also counts as complete, so the walk would find no day to stop at. The streak starts at 1
// and is compared before each step, so the largest result is 10001.
constexpr int32_t kMaxStreakWalk = 10000;

// A decimal number with an optional sign, 0 for anything else.
int ParseNumber(std::string_view text) {
  size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  // An empty text or a lone sign has no digits; leaving here also keeps the last line from reading
  // text[0] of an empty view.
  if (i == text.size()) return 0;
  int value = 0;
  for (size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return 0;
    // DateKeyToDate passes at most four characters, so the value stays within 9999; longer input
    // would need an overflow check here.
    value = value * 10 + (text[j] - '0');
  }
  return text[0] == '-' ? -value : value;
}

// Kept within the Integer range: a damaged log may already hold extreme counts.
int32_t AddClamped(int32_t a, int32_t b) {
  // The sum is formed in 64 bits because a 32-bit one could overflow before the clamp sees it:
  // 2147483647 plus 1 stays 2147483647.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

// A copy of the log with AAmount added to one counter of the key's entry,
// which is appended with zeros when missing.
TDailyActivityLog AddToEntry(const TDailyActivityLog& log, const std::string& key, int32_t amount,
                             int32_t TDailyActivityEntry::*counter) {
  TDailyActivityLog result = log;
  const int32_t index = FindEntryIndex(result.Entries, key);
  if (index < 0) {
    TDailyActivityEntry entry;
    entry.DateKey = key;
    // The first amount may be negative, since RecordPoints and MergeActivityLog pass such amounts
    // on.
    entry.*counter = amount;
    result.Entries.push_back(entry);
  } else {
    int32_t& value = result.Entries[static_cast<size_t>(index)].*counter;
    value = AddClamped(value, amount);
  }
  return result;
}

// A day without an entry reads as 0, the same as a recorded zero. MergeActivityLog relies on this:
// a day absent from the base counts with its whole amount as change.
int32_t EntryValue(const TDailyActivityLog& log, const std::string& key, int32_t TDailyActivityEntry::*counter) {
  const int32_t index = FindEntryIndex(log.Entries, key);
  return index < 0 ? 0 : log.Entries[static_cast<size_t>(index)].*counter;
}

// With a window of 2 hours, 01:59 is inside and 02:00 is outside; with 0 hours no time is inside.
bool InGraceWindow(const TDailyActivityConfig& config, TDateTime time) {
  return DecodeDateTime(time).Hour < config.GraceWindowHours;
}

}  // namespace

TDailyActivityLog CreateDailyActivityLog() {
  KOVA_TRACK();
  return {};
}

TDailyActivityConfig CreateDefaultConfig() {
  KOVA_TRACK();
  return {100, 2};
}

std::string DateToKey(TDateTime ADate) {
  KOVA_TRACK();
  const TDateTimeParts p = DecodeDateTime(ADate);
  // The zero padding gives each part a fixed place, which DateKeyToDate needs for cutting the key
  // and CalculateLongestStreak needs for text order to be date order.
  return Format("%04d-%02d-%02d", p.Year, p.Month, p.Day);
}

std::string GetTodayDateKey() {
  KOVA_TRACK();
  return DateToKey(Today());
}

std::string GetYesterdayDateKey() {
  KOVA_TRACK();
  return DateToKey(Today() - 1);
}

std::string GetEffectiveDateKey(const TDailyActivityConfig& AConfig) {
  KOVA_TRACK();
  return InGraceWindow(AConfig, Now()) ? GetYesterdayDateKey() : GetTodayDateKey();
}

std::string GetRecordingDateKey(const TDailyActivityLog& ALog, const TDailyActivityConfig& AConfig) {
  KOVA_TRACK();
  return GetRecordingDateKeyAt(ALog, AConfig, Now());
}

std::string GetRecordingDateKeyAt(const TDailyActivityLog& ALog, const TDailyActivityConfig& AConfig,
                                  TDateTime ALocalTime) {
  KOVA_TRACK();
  if (InGraceWindow(AConfig, ALocalTime)) {
    std::string dayBefore = DateToKey(DateOf(ALocalTime) - 1);
    // With a threshold of 100 and 40 items on 2026-03-01, activity at 01:30 on 2026-03-02 still
    // goes to 2026-03-01; once that day holds 100, it goes to 2026-03-02.
    if (!IsDateActive(ALog, dayBefore, AConfig.Threshold)) return dayBefore;
  }
  return DateToKey(ALocalTime);
}

TDateTime DateKeyToDate(const std::string& AKey) {
  KOVA_TRACK();
  if (AKey.size() != 10) return Today();
  const std::string_view key(AKey);
  TDateTimeParts parts;
  parts.Year = ParseNumber(key.substr(0, 4));
  parts.Month = ParseNumber(key.substr(5, 2));
  parts.Day = ParseNumber(key.substr(8, 2));
  // ParseNumber gives 0 for unreadable parts, so the lower bounds reject those too.
  if (parts.Year <= 0 || parts.Month < 1 || parts.Month > 12 || parts.Day < 1 || parts.Day > 31) return Today();
  // A key from a damaged file may name a day the month does not have; it is
  // as unreadable as any other, rather than a failure every caller would meet.
  const TDateTime date = EncodeDateTime(parts);
  // "2026-04-31" passes the range check above, so only decoding the encoded date again shows that
  // the day does not exist.
  const TDateTimeParts back = DecodeDateTime(date);
  if (back.Month != parts.Month || back.Day != parts.Day) return Today();
  return date;
}

std::string GetPreviousDateKey(const std::string& AKey) {
  KOVA_TRACK();
  // Subtracting from a date rather than from the text handles month ends: "2026-03-01" gives
  // "2026-02-28".
  return DateToKey(DateKeyToDate(AKey) - 1);
}

int32_t FindEntryIndex(const std::vector<TDailyActivityEntry>& AEntries, const std::string& AKey) {
  KOVA_TRACK();
  for (size_t i = 0; i < AEntries.size(); ++i)
    if (AEntries[i].DateKey == AKey) return static_cast<int32_t>(i);
  return -1;
}

TDailyActivityLog RecordActivity(const TDailyActivityLog& ALog, const std::string& AKey, int32_t AItems) {
  KOVA_TRACK();
  if (AItems <= 0) return ALog;
  return AddToEntry(ALog, AKey, AItems, &TDailyActivityEntry::ItemsCompleted);
}

int32_t GetActivityCount(const TDailyActivityLog& ALog, const std::string& AKey) {
  KOVA_TRACK();
  return EntryValue(ALog, AKey, &TDailyActivityEntry::ItemsCompleted);
}

int32_t GetTodayProgress(const TDailyActivityLog& ALog) {
  KOVA_TRACK();
  return GetActivityCount(ALog, GetTodayDateKey());
}

bool IsDateActive(const TDailyActivityLog& ALog, const std::string& AKey, int32_t AThreshold) {
  KOVA_TRACK();
  return GetActivityCount(ALog, AKey) >= AThreshold;
}

TDailyActivityLog RecordSeconds(const TDailyActivityLog& ALog, const std::string& AKey, int32_t ASeconds) {
  KOVA_TRACK();
  if (ASeconds <= 0) return ALog;
  return AddToEntry(ALog, AKey, ASeconds, &TDailyActivityEntry::SecondsSpent);
}

int32_t GetSecondsSpent(const TDailyActivityLog& ALog, const std::string& AKey) {
  KOVA_TRACK();
  return EntryValue(ALog, AKey, &TDailyActivityEntry::SecondsSpent);
}

TDailyActivityLog RecordPoints(const TDailyActivityLog& ALog, const std::string& AKey, int32_t APoints) {
  KOVA_TRACK();
  if (APoints == 0) return ALog;
  return AddToEntry(ALog, AKey, APoints, &TDailyActivityEntry::PointsEarned);
}

int32_t GetPointsEarned(const TDailyActivityLog& ALog, const std::string& AKey) {
  KOVA_TRACK();
  return EntryValue(ALog, AKey, &TDailyActivityEntry::PointsEarned);
}

int32_t GetTodayPoints(const TDailyActivityLog& ALog) {
  KOVA_TRACK();
  return GetPointsEarned(ALog, GetTodayDateKey());
}

int32_t CalculateCurrentStreak(const TDailyActivityLog& ALog, const TDailyActivityConfig& AConfig) {
  KOVA_TRACK();
  std::string key;
  // A complete today is counted first, even inside the grace window. Otherwise the run may start
  // at the effective day: at 01:00 on 2026-03-05, with the 2nd to the 4th complete, the result is
  // 3. Outside the window that day is today again, which gives 0.
  if (IsDateActive(ALog, GetTodayDateKey(), AConfig.Threshold))
    key = GetYesterdayDateKey();
  else if (const std::string effective = GetEffectiveDateKey(AConfig); IsDateActive(ALog, effective, AConfig.Threshold))
    key = GetPreviousDateKey(effective);
  else
    return 0;
  int32_t streak = 1;
  while (IsDateActive(ALog, key, AConfig.Threshold) && streak <= kMaxStreakWalk) {
    ++streak;
    key = GetPreviousDateKey(key);
  }
  return streak;
}

int32_t CalculateLongestStreak(const TDailyActivityLog& ALog, int32_t AThreshold) {
  KOVA_TRACK();
  std::vector<std::string> keys;
  for (const TDailyActivityEntry& entry : ALog.Entries)
    if (entry.ItemsCompleted >= AThreshold) keys.push_back(entry.DateKey);
  if (keys.empty()) return 0;
  std::sort(keys.begin(), keys.end());
  int32_t longest = 1;
  int32_t run = 1;
  for (size_t i = 1; i < keys.size(); ++i) {
    // The next key is computed through a date, so runs cross month ends. Complete days 1, 2 and 4
    // of a month give runs of 2 and 1, hence 2. Equal neighbours would break a run, so this counts
    // on one entry per key.
    if (keys[i] == DateToKey(DateKeyToDate(keys[i - 1]) + 1)) {
      ++run;
      longest = std::max(longest, run);
    } else {
      run = 1;
    }
  }
  return longest;
}

TDailyActivityLog UpdateLongestStreak(const TDailyActivityLog& ALog, int32_t AThreshold) {
  KOVA_TRACK();
  TDailyActivityLog result = ALog;
  // The stored value takes part in the maximum, so a record survives even when its entries are no
  // longer in the log.
  result.LongestStreak = std::max(result.LongestStreak, CalculateLongestStreak(ALog, AThreshold));
  return result;
}

TDailyActivityLog MergeActivityLog(const TDailyActivityLog& AStored, const TDailyActivityLog& ABase,
                                   const TDailyActivityLog& AChanged) {
  KOVA_TRACK();
  // Nobody else has written since the base was read, so the changed log is taken whole, including
  // its longest streak.
  if (AStored == ABase) return AChanged;
  TDailyActivityLog result = AStored;
  for (const TDailyActivityEntry& entry : AChanged.Entries)
    for (int32_t TDailyActivityEntry::*counter :
         {&TDailyActivityEntry::ItemsCompleted, &TDailyActivityEntry::SecondsSpent, &TDailyActivityEntry::PointsEarned}) {
      // Only the difference is applied: base 10, changed 12 and stored 15 give a change of 2 and a
      // result of 17. Days that AChanged lacks keep their stored counts.
      const int32_t change = entry.*counter - EntryValue(ABase, entry.DateKey, counter);
      if (change != 0)
        result = AddToEntry(result, entry.DateKey, change, counter);
    }
  // The merged entries are not searched for a new run, as no threshold is known here;
  // UpdateLongestStreak does that.
  result.LongestStreak = std::max(AStored.LongestStreak, AChanged.LongestStreak);
  return result;
}

}  // namespace Kova
