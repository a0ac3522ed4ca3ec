#pragma once
// The records of a learner's daily activity and the storage that keeps them.
// A day is named by its date key, the local calendar date as "yyyy-mm-dd";
// the log holds at most one entry per key, in the order the days were first
// recorded, and the longest run of complete days ever seen. Where the log is
// kept is up to the storage behind IDailyActivityStorage; it is held by
// shared_ptr and freed with its last holder.
#include <cstdint>
#include <string>
#include <vector>

namespace Kova {

struct TDailyActivityEntry {
  std::string DateKey;
  int32_t ItemsCompleted = 0;
  int32_t SecondsSpent = 0;
  int32_t PointsEarned = 0;  // may be negative
  bool operator==(const TDailyActivityEntry&) const = default;
};

struct TDailyActivityLog {
  std::vector<TDailyActivityEntry> Entries;
  int32_t LongestStreak = 0;
  bool operator==(const TDailyActivityLog&) const = default;
};

struct TDailyActivityConfig {
  int32_t Threshold = 0;         // items that make a day complete
  int32_t GraceWindowHours = 0;  // hours after midnight in which the day before still counts
};

class IDailyActivityStorage {
public:
  virtual ~IDailyActivityStorage() = default;
  // The stored log, or an empty one when nothing is stored.
  virtual TDailyActivityLog LoadActivityLog() = 0;
  // Replaces the stored log with ALog.
  virtual void SaveActivityLog(const TDailyActivityLog& ALog) = 0;
  virtual bool HasSavedData() = 0;
  virtual void ClearData() = 0;
};

}  // namespace Kova
