/*
 * Tests the functions that record items, seconds and points per day in a log keyed by date text,
 * and those that work out streaks, merge logs and store them. Recording hands back a new log, so
 * the tests chain calls by assigning each result to the log they pass next. Where the result
 * depends on today, a TLocalDayClock is created first and stays in scope during the calls. A day
 * counts towards a streak once its items reach the threshold, and shortly after midnight the grace
 * window lets the day before stand in for today.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SRSTestSupport.h"

#include "Kova.Games.DailyActivity.h"

namespace Kova {
namespace {

using Testing::TLocalDayClock;

TDateTime Day(int year, int month, int day) { return EncodeDateTime({year, month, day}); }

// A log whose listed days have the given items.
TDailyActivityLog WithItems(const std::vector<std::pair<std::string, int32_t>>& days) {
  TDailyActivityLog log = CreateDailyActivityLog();
  // The entries follow the order of the list, and a repeated key adds to its earlier entry. A day
  // listed with 0 items gets no entry at all, because RecordActivity ignores such amounts.
  for (const auto& [key, items] : days) log = RecordActivity(log, key, items);
  return log;
}

TEST(DailyActivity, DefaultsAndEmptyLog) {
  const TDailyActivityConfig config = CreateDefaultConfig();
  EXPECT_EQ(config.Threshold, 100);
  EXPECT_EQ(config.GraceWindowHours, 2);
  EXPECT_EQ(CreateDailyActivityLog(), TDailyActivityLog{});
}

TEST(DailyActivity, RecordingAddsToTheDaysEntry) {
  TDailyActivityLog log = CreateDailyActivityLog();
  log = RecordActivity(log, "2026-03-02", 30);
  log = RecordSeconds(log, "2026-03-01", 60);
  log = RecordActivity(log, "2026-03-02", 20);
  // Points may go below zero, unlike items and seconds, where an amount of zero or less changes
  // nothing.
  log = RecordPoints(log, "2026-03-03", -3);
  log = RecordPoints(log, "2026-03-01", 7);
  // The amounts below use a day not yet in the log, so a stray empty entry for 2026-03-04 would
  // show up as a difference.
  const TDailyActivityLog before = log;
  for (const int32_t amount : {0, -5}) {
    EXPECT_EQ(RecordActivity(log, "2026-03-04", amount), before) << amount;
    EXPECT_EQ(RecordSeconds(log, "2026-03-04", amount), before) << amount;
  }
  EXPECT_EQ(RecordPoints(log, "2026-03-04", 0), before);

  // Entries stand in the order in which their days were first recorded, not by date. The two item
  // counts 30 and 20 add up to 50, and the seconds and points of 2026-03-01 share one entry.
  const std::vector<TDailyActivityEntry> expected = {
      {"2026-03-02", 50, 0, 0}, {"2026-03-01", 0, 60, 7}, {"2026-03-03", 0, 0, -3}};
  EXPECT_EQ(log.Entries, expected);
  EXPECT_EQ(GetActivityCount(log, "2026-03-02"), 50);
  EXPECT_EQ(GetSecondsSpent(log, "2026-03-01"), 60);
  EXPECT_EQ(GetPointsEarned(log, "2026-03-03"), -3);
  EXPECT_EQ(GetActivityCount(log, "2026-03-09"), 0);
  EXPECT_EQ(FindEntryIndex(log.Entries, "2026-03-01"), 1);
  // Keys are compared as text, so the same date without its leading zeros is not found and gives
  // -1.
  EXPECT_EQ(FindEntryIndex(log.Entries, "2026-3-1"), -1);

  // A damaged log's extreme count stays within the Integer range.
  log.Entries[0].ItemsCompleted = INT32_MAX - 1;
  // The sum would pass INT32_MAX by 4 and is held at the limit instead of wrapping round to a
  // negative count.
  EXPECT_EQ(GetActivityCount(RecordActivity(log, "2026-03-02", 5), "2026-03-02"), INT32_MAX);
}

TEST(DailyActivity, TodaysProgressAndPoints) {
  const TLocalDayClock clock(Day(2026, 3, 4), 0, 30);
  TDailyActivityLog log = WithItems({{"2026-03-03", 80}, {"2026-03-04", 12}});
  log = RecordPoints(log, "2026-03-04", 40);
  // At 00:30 the grace window is open, but these functions go by the calendar date and ignore it.
  EXPECT_EQ(GetTodayDateKey(), "2026-03-04");
  EXPECT_EQ(GetYesterdayDateKey(), "2026-03-03");
  EXPECT_EQ(GetTodayProgress(log), 12);
  EXPECT_EQ(GetTodayPoints(log), 40);
}

TEST(DailyActivity, RecordingKeyAroundTheGraceWindow) {
  const TDailyActivityConfig config = CreateDefaultConfig();
  // The effective day depends on the hour alone: yesterday before 2:00, today from 2:00 on. The
  // recording day is yesterday only while that window is open and yesterday is still short of 100
  // items, so at 1:30 a count of 60 records to yesterday and 100 to today.
  const struct { int hour, minute; int32_t yesterdayItems; const char* effective; const char* recording; } cases[] = {
      {1, 30, 60, "2026-03-03", "2026-03-03"},  {1, 30, 100, "2026-03-03", "2026-03-04"},
      {0, 0, 0, "2026-03-03", "2026-03-03"},    {1, 59, 99, "2026-03-03", "2026-03-03"},
      {2, 0, 60, "2026-03-04", "2026-03-04"},   {10, 0, 60, "2026-03-04", "2026-03-04"},
      {23, 59, 0, "2026-03-04", "2026-03-04"},
  };
  for (const auto& c : cases) {
    const TLocalDayClock clock(Day(2026, 3, 4), c.hour, c.minute);
    // With 0 items the log is empty, so a missing entry for yesterday must count as an unfinished
    // day.
    const TDailyActivityLog log = WithItems({{"2026-03-03", c.yesterdayItems}});
    EXPECT_EQ(GetEffectiveDateKey(config), c.effective) << c.hour << ":" << c.minute;
    EXPECT_EQ(GetRecordingDateKey(log, config), c.recording) << c.hour << ":" << c.minute << " " << c.yesterdayItems;
  }
  // Without a grace window activity always goes to today.
  const TLocalDayClock clock(Day(2026, 3, 4), 0, 30);
  // The second value is the window in hours. With the default of 2, this empty log at 00:30 would
  // give yesterday.
  EXPECT_EQ(GetRecordingDateKey(CreateDailyActivityLog(), {100, 0}), "2026-03-04");
}

TEST(DailyActivity, CurrentStreakAroundTheGraceWindow) {
  const TDailyActivityConfig config = CreateDefaultConfig();
  const std::vector<std::pair<std::string, int32_t>> firstThree = {
      {"2026-03-01", 100}, {"2026-03-02", 150}, {"2026-03-03", 100}};
  const auto with = [&](std::vector<std::pair<std::string, int32_t>> more) {
    // The three complete days go in front, so the extra days of a case come last in the log.
    more.insert(more.begin(), firstThree.begin(), firstThree.end());
    return WithItems(more);
  };
  // The walk goes back from today if today is complete. If not, it may start from yesterday, but
  // only inside the grace window: the same three days give 3 at 1:00 and 0 at 10:00, even with 99
  // items today. With 1, 3 and 4 March complete, the missing 2 March stops it at 2.
  const struct {
    const char* name;
    TDateTime day;
    int hour;
    TDailyActivityLog log;
    TDailyActivityConfig config;
    int32_t streak;
  } cases[] = {
      {"today complete", Day(2026, 3, 4), 10, with({{"2026-03-04", 100}}), config, 4},
      {"in the window, nothing yet today", Day(2026, 3, 4), 1, with({}), config, 3},
      {"in the window, today complete", Day(2026, 3, 4), 1, with({{"2026-03-04", 100}}), config, 4},
      {"after the window, nothing yet today", Day(2026, 3, 4), 10, with({{"2026-03-04", 99}}), config, 0},
      {"no grace window", Day(2026, 3, 4), 1, with({}), TDailyActivityConfig{100, 0}, 0},
      {"a gap ends the walk", Day(2026, 3, 4), 10,
       WithItems({{"2026-03-01", 100}, {"2026-03-03", 100}, {"2026-03-04", 100}}), config, 2},
      {"across the month", Day(2026, 3, 1), 10,
       WithItems({{"2026-02-27", 100}, {"2026-02-28", 100}, {"2026-03-01", 100}}), config, 3},
      {"lower threshold", Day(2026, 3, 4), 10, with({{"2026-03-04", 20}}), TDailyActivityConfig{20, 2}, 4},
      {"empty log", Day(2026, 3, 4), 1, CreateDailyActivityLog(), config, 0},
  };
  for (const auto& c : cases) {
    const TLocalDayClock clock(c.day, c.hour);
    EXPECT_EQ(CalculateCurrentStreak(c.log, c.config), c.streak) << c.name;
  }
}

TEST(DailyActivity, LongestStreak) {
  // The first case is out of date order on purpose: 30 January to 1 February make a run of 3, and
  // 3 February stands apart because 2 February is missing. The result must not depend on the order
  // of the entries.
  const struct { const char* name; std::vector<std::pair<std::string, int32_t>> days; int32_t longest; } cases[] = {
      {"across a month boundary",
       {{"2026-02-03", 100}, {"2026-01-30", 100}, {"2026-01-31", 100}, {"2026-02-01", 100}},
       3},
      {"a day below the threshold breaks the run",
       {{"2026-01-30", 100}, {"2026-01-31", 99}, {"2026-02-01", 100}},
       1},
      {"leap day", {{"2024-02-28", 100}, {"2024-02-29", 100}, {"2024-03-01", 100}}, 3},
      {"across the year", {{"2025-12-31", 100}, {"2026-01-01", 100}}, 2},
      {"nothing complete", {{"2026-01-30", 5}}, 0},
      {"no entries", {}, 0},
      // A damaged key is no real day: it does not run on into the day after 30 April + 1.
      {"a key naming no real day", {{"2026-04-31", 100}, {"2026-05-02", 100}}, 1},
  };
  // Keys that name no real day are read as today, so the clock is fixed to keep the damaged-key
  // case the same on any date.
  const TLocalDayClock clock(Day(2026, 3, 4));
  for (const auto& c : cases) EXPECT_EQ(CalculateLongestStreak(WithItems(c.days), 100), c.longest) << c.name;
}

TEST(DailyActivity, UpdateLongestStreakNeverLowersIt) {
  // Five days in a row, so the stored value 12 must stay and the stored value 2 must rise to 5.
  TDailyActivityLog log = WithItems({{"2026-01-01", 100}, {"2026-01-02", 100}, {"2026-01-03", 100},
                                     {"2026-01-04", 100}, {"2026-01-05", 100}});
  log.LongestStreak = 12;
  EXPECT_EQ(UpdateLongestStreak(log, 100).LongestStreak, 12);
  log.LongestStreak = 2;
  const TDailyActivityLog updated = UpdateLongestStreak(log, 100);
  EXPECT_EQ(updated.LongestStreak, 5);
  // Only the streak may change; the entries come back as they were.
  EXPECT_EQ(updated.Entries, log.Entries);
}

// Two writers began from the same stored log (Base); the other one stored
// its change first; this one's change (Changed) is merged into what is stored.
TEST(DailyActivity, AMergeKeepsTheCountsOfAWriterThatStoredMeanwhile) {
  TDailyActivityLog base;
  base.Entries = {{"2026-03-01", 10, 60, 50}, {"2026-03-02", 3, 20, 15}};
  base.LongestStreak = 2;
  const auto changed = [&](const std::vector<TDailyActivityEntry>& AEntries, int32_t ALongest) {
    TDailyActivityLog log;
    log.Entries = AEntries;
    log.LongestStreak = ALongest;
    return log;
  };
  // Each field becomes stored plus what this writer changed since base. For 2026-03-02 in the
  // second case, items are 4 + (5 - 3) = 6, seconds 25 + (29 - 20) = 34 and points 20 + (14 - 15)
  // = 19. New days follow the stored ones, and the higher streak wins. If stored still equals
  // base, changed is taken exactly, including a removed day or a lower streak. In the emptied case
  // 12 - 10 leaves 2 items, and the unchanged 2026-03-02 is not brought back.
  const struct {
    const char* name;
    TDailyActivityLog stored, changed, merged;
  } cases[] = {
      {"nobody else wrote: the change as it is", base,
       changed({{"2026-03-02", 1, 0, 0}}, 1), changed({{"2026-03-02", 1, 0, 0}}, 1)},
      {"both added to the same day",
       changed({{"2026-03-01", 10, 60, 50}, {"2026-03-02", 4, 25, 20}}, 2),
       changed({{"2026-03-01", 10, 60, 50}, {"2026-03-02", 5, 29, 14}}, 2),
       changed({{"2026-03-01", 10, 60, 50}, {"2026-03-02", 6, 34, 19}}, 2)},
      {"each began a new day, the other's first",
       changed({{"2026-03-01", 10, 60, 50}, {"2026-03-02", 3, 20, 15}, {"2026-03-04", 1, 5, 5}}, 2),
       changed({{"2026-03-01", 10, 60, 50}, {"2026-03-02", 3, 20, 15}, {"2026-03-03", 2, 9, -2}}, 3),
       changed({{"2026-03-01", 10, 60, 50}, {"2026-03-02", 3, 20, 15}, {"2026-03-04", 1, 5, 5},
                {"2026-03-03", 2, 9, -2}}, 3)},
      {"the stored streak is higher and stays",
       changed({{"2026-03-01", 10, 60, 50}, {"2026-03-02", 3, 20, 15}}, 7),
       changed({{"2026-03-01", 11, 60, 45}, {"2026-03-02", 3, 20, 15}}, 2),
       changed({{"2026-03-01", 11, 60, 45}, {"2026-03-02", 3, 20, 15}}, 7)},
      {"the file was emptied meanwhile: only this writer's change is kept", TDailyActivityLog{},
       changed({{"2026-03-01", 12, 60, 50}, {"2026-03-02", 3, 20, 15}}, 2),
       changed({{"2026-03-01", 2, 0, 0}}, 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(MergeActivityLog(c.stored, base, c.changed), c.merged) << c.name;
}

TEST(DailyActivity, DateKeysThatCannotBeReadStandForToday) {
  const TDateTime today = Day(2026, 3, 4);
  // One o'clock lies inside the default grace window, yet an unreadable key stands for the
  // calendar day and carries no time of day.
  const TLocalDayClock clock(today, 1);
  // The digits must fill their fixed places, but the separators are not checked, so slashes work
  // as well. Year 1 is the lowest accepted.
  const struct { const char* key; TDateTime date; } cases[] = {
      {"2026-03-01", Day(2026, 3, 1)}, {"2026/03/01", Day(2026, 3, 1)}, {"2024-02-29", Day(2024, 2, 29)},
      {"0001-01-01", Day(1, 1, 1)},    {"2026-3-1", today},             {"2026-13-01", today},
      {"2026-00-10", today},           {"2026-01-32", today},           {"0000-01-01", today},
      {"abcd-01-01", today},           {"2026-0x-01", today},           {"", today},
      // Right shape, but no such day: unreadable, not an error.
      {"2026-04-31", today},           {"2026-02-29", today},           {"2026-06-31", today},
  };
  for (const auto& c : cases) EXPECT_EQ(DateKeyToDate(c.key), c.date) << c.key;

  // An unreadable key is first taken as today, 4 March, so the day before it is 2026-03-03.
  const struct { const char* key; const char* previous; } previous[] = {
      {"2026-03-01", "2026-02-28"}, {"2024-03-01", "2024-02-29"}, {"2026-01-01", "2025-12-31"},
      {"2026-04-31", "2026-03-03"}, {"garbage", "2026-03-03"},
  };
  for (const auto& c : previous) EXPECT_EQ(GetPreviousDateKey(c.key), c.previous) << c.key;

  // A damaged key in a stored log leaves every streak routine working.
  const TDailyActivityLog log = WithItems({{"2026-04-31", 100}, {"2026-03-03", 100}, {"2026-03-02", 100}});
  // Today has no items, but at 1:00 the walk may start from 3 March and finds 2 March as well.
  EXPECT_EQ(CalculateCurrentStreak(log, CreateDefaultConfig()), 2);
  // If the damaged key were counted as today, it would join 2 and 3 March into a run of 3.
  EXPECT_EQ(CalculateLongestStreak(log, 100), 2);
}

// The product keeps the log in a file of its own; this stands in for it.
class TMemoryActivityStorage : public IDailyActivityStorage {
public:
  TDailyActivityLog LoadActivityLog() override { return FLog.value_or(CreateDailyActivityLog()); }
  void SaveActivityLog(const TDailyActivityLog& ALog) override { FLog = ALog; }
  bool HasSavedData() override { return FLog.has_value(); }
  void ClearData() override { FLog.reset(); }

private:
  // Being optional keeps "nothing saved" apart from a saved log that is empty: after saving an
  // empty log HasSavedData is true.
  std::optional<TDailyActivityLog> FLog;
};

TEST(DailyActivity, ALogGoesThroughItsStorageWhole) {
  const TLocalDayClock clock(Day(2026, 3, 4), 0, 30);
  const std::shared_ptr<IDailyActivityStorage> storage = std::make_shared<TMemoryActivityStorage>();
  const TDailyActivityConfig config = CreateDefaultConfig();
  EXPECT_FALSE(storage->HasSavedData());

  TDailyActivityLog log = storage->LoadActivityLog();
  // The recording day has to be asked for again before each call, because this one brings
  // yesterday up to the threshold and so moves the next to today.
  log = RecordActivity(log, GetRecordingDateKey(log, config), 100);  // completes yesterday
  log = RecordActivity(log, GetRecordingDateKey(log, config), 5);    // then counts for today
  log = UpdateLongestStreak(log, config.Threshold);
  storage->SaveActivityLog(log);

  const TDailyActivityLog loaded = storage->LoadActivityLog();
  EXPECT_TRUE(storage->HasSavedData());
  EXPECT_EQ(loaded, log);
  EXPECT_EQ(loaded.Entries, (std::vector<TDailyActivityEntry>{{"2026-03-03", 100, 0, 0}, {"2026-03-04", 5, 0, 0}}));
  // Only yesterday is complete; today's 5 items are below the threshold of 100.
  EXPECT_EQ(loaded.LongestStreak, 1);
  // The grace window is still open at 00:30, so the streak counts from yesterday although today is
  // unfinished.
  EXPECT_EQ(CalculateCurrentStreak(loaded, config), 1);

  storage->ClearData();
  EXPECT_FALSE(storage->HasSavedData());
  EXPECT_EQ(storage->LoadActivityLog(), CreateDailyActivityLog());
}

}  // namespace
}  // namespace Kova
