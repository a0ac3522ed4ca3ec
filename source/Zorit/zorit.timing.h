#pragma once
// The timing profiler. Its enter and leave procedures sit in the tracking
// hooks' callback slots and time every tracked call of every thread: per
// thread a stack of 256 start times, and a table of inclusive and exclusive
// ticks per method name (keyed by pointer) without locks. A flush merges the
// calling thread's table into the process-wide one under the merge lock;
// tables and reports show the process-wide data plus the calling thread's
// unflushed data. A thread's table stays allocated until the process ends;
// what a thread has not flushed when it ends is not seen.
// The tables and reports made from these records are written with the
// logger's texts, which sit above the kit: zorit.timing.report holds them.
// Tables are fixed open-addressing arrays of 2048 entries, probed at most 32
// slots; a method that finds no place is dropped without notice.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zorit.threadstate.h"

namespace Zorit {

struct TTimingEntry {
  TTrackedName Method;  // nullptr: free slot
  int64_t InclusiveTicks;
  int64_t ExclusiveTicks;
  int64_t Calls;
  int64_t MaxTicks;
};

constexpr int kTimingTableSize = 2048;

struct TTimingTable {
  TTimingEntry Entries[kTimingTableSize];
};

struct TTimingReportItem {
  std::string MethodName;
  double InclusiveUs = 0;
  double ExclusiveUs = 0;
  int64_t CallCount = 0;
  double MaxUs = 0;
};
using TTimingReportItems = std::vector<TTimingReportItem>;

// Sort keys of GetTimingTable.
enum TTimingSortKey : uint8_t { tsExclusive, tsInclusive, tsCalls, tsMax };

// The three callbacks.
void TimingEnter(TTrackedName name) noexcept;
void TimingLeave() noexcept;
void FlushThreadTiming() noexcept;

void SetTimingEnabled(bool enabled);
bool IsTimingEnabled();
bool HasTimingData();

// Steps of the tables and reports, over a given table.
void RecordTiming(TTimingTable& table, TTrackedName method, int64_t inclusiveTicks, int64_t exclusiveTicks) noexcept;
void MergeTable(TTimingTable& target, const TTimingTable& source) noexcept;
// The process-wide table plus the calling thread's unflushed data.
std::unique_ptr<TTimingTable> SnapshotTimingTable();
// Entries with calls, in slot order, times in microseconds.
TTimingReportItems TimingReportItems(const TTimingTable& table);

// Unit start: timing on, callbacks installed. Unit end: callbacks removed,
// the finalising thread's table freed.
void InitializeTimingUnit();
void FinalizeTimingUnit();

}  // namespace Zorit
