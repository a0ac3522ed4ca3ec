#pragma once
// Daily activity: items, seconds and points per local calendar day, complete
// days and day streaks. Plain routines over value records: a changing routine
// returns a new log and leaves its argument alone; none touches storage or
// holds state. "Today" and the hour come from the process clock.
// Grace window: in the first GraceWindowHours hours after midnight, activity
// first completes the day before, and the current streak may still be
// counted from that day.
// A key that cannot be read as a real day ("2026-3-1", "2026-13-01",
// "2026-04-31") stands for today and raises nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "Kova.Games.DailyActivity.Interfaces.h"
#include "Kova.Platform.DateTime.h"

namespace Kova {

TDailyActivityLog CreateDailyActivityLog();
// Threshold 100, grace window 2 hours.
TDailyActivityConfig CreateDefaultConfig();

// The key of ADate's day.
std::string DateToKey(TDateTime ADate);
std::string GetTodayDateKey();
std::string GetYesterdayDateKey();
// Yesterday's key inside the grace window, else today's.
std::string GetEffectiveDateKey(const TDailyActivityConfig& AConfig);
// Inside the grace window yesterday's key until yesterday is complete; today's otherwise.
std::string GetRecordingDateKey(const TDailyActivityLog& ALog, const TDailyActivityConfig& AConfig);
// The same for activity done at ALocalTime.
std::string GetRecordingDateKeyAt(const TDailyActivityLog& ALog, const TDailyActivityConfig& AConfig,
                                  TDateTime ALocalTime);
// The day of a key; characters 5 and 8 are not checked.
TDateTime DateKeyToDate(const std::string& AKey);
std::string GetPreviousDateKey(const std::string& AKey);
// Index of the entry with exactly that key, -1 when none.
int32_t FindEntryIndex(const std::vector<TDailyActivityEntry>& AEntries, const std::string& AKey);

// Amounts of 0 or less change nothing.
TDailyActivityLog RecordActivity(const TDailyActivityLog& ALog, const std::string& AKey, int32_t AItems);
int32_t GetActivityCount(const TDailyActivityLog& ALog, const std::string& AKey);
int32_t GetTodayProgress(const TDailyActivityLog& ALog);
bool IsDateActive(const TDailyActivityLog& ALog, const std::string& AKey, int32_t AThreshold);
TDailyActivityLog RecordSeconds(const TDailyActivityLog& ALog, const std::string& AKey, int32_t ASeconds);
int32_t GetSecondsSpent(const TDailyActivityLog& ALog, const std::string& AKey);
// Negative points are taken; 0 changes nothing.
TDailyActivityLog RecordPoints(const TDailyActivityLog& ALog, const std::string& AKey, int32_t APoints);
int32_t GetPointsEarned(const TDailyActivityLog& ALog, const std::string& AKey);
int32_t GetTodayPoints(const TDailyActivityLog& ALog);

// Complete days in a row up to today, or up to yesterday inside the grace window.
int32_t CalculateCurrentStreak(const TDailyActivityLog& ALog, const TDailyActivityConfig& AConfig);
// The longest run of consecutive complete days among the entries.
int32_t CalculateLongestStreak(const TDailyActivityLog& ALog, int32_t AThreshold);
// Raises the stored longest streak to the entries' one; never lowers it.
TDailyActivityLog UpdateLongestStreak(const TDailyActivityLog& ALog, int32_t AThreshold);

// AStored with the change that turned ABase into AChanged: each day's items,
// seconds and points move by as much as AChanged's differ from ABase's (a
// day missing is appended), and the longest streak is the larger one. So
// two writers that each began from an older copy of a stored log lose none of
// each other's counts. When AStored is still ABase, the result is AChanged.
TDailyActivityLog MergeActivityLog(const TDailyActivityLog& AStored, const TDailyActivityLog& ABase,
                                   const TDailyActivityLog& AChanged);

}  // namespace Kova
