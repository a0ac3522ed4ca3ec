#include "zorit.timing.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Kova.Platform.Counter.h"
#include "zorit.tracking.h"

namespace Zorit {

namespace {

constexpr int kMaxProbes = 32;

struct TTimingThreadState {
  int32_t Depth;
  TTimingTable* Table;
  TTrackedName Names[kMaxTrackedDepth];
  int64_t Start[kMaxTrackedDepth];
  // The child ticks of the call at depth i are at i + 1; the outermost
  // calls add theirs to entry 0, which nothing reads, so a leave adds to
  // its caller's without a test.
  int64_t Child[kMaxTrackedDepth + 1];
  // The table's entry the last call left at each depth went to: a loop
  // calls the same method at the same depth, whose leave then makes no
  // search. Emptied whenever the table is zeroed or freed, so an entry here
  // always holds a method.
  TTimingEntry* LastEntries[kMaxTrackedDepth];
};

// Plain data, zero at thread start: reached without a guard on every call.
thread_local TTimingThreadState gThread;

// Every thread's table. A table outlives its thread (the thread may record
// until its very end, after any clean-up of ours could run), so it is kept
// here rather than lost; the list itself is never freed.
std::mutex gTablesLock;
std::vector<TTimingTable*>& gTables = *new std::vector<TTimingTable*>;  // guarded by gTablesLock

// Read on every call by every thread; relaxed atomics in place of plain flags.
std::atomic<bool> gTimingEnabled{false};
std::atomic<bool> gHasData{false};
std::mutex gMergeLock;
TTimingTable gGlobalTable;  // guarded by gMergeLock

uint32_t TimingSlot(TTrackedName key) {
  return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ULL) >> 53);
}

// The entry holding the key, else the first free one within 32 slots, else nullptr.
TTimingEntry* FindSlot(TTimingTable& table, TTrackedName key) {
  uint32_t slot = TimingSlot(key);
  for (int probe = 0; probe < kMaxProbes; ++probe) {
    TTimingEntry& entry = table.Entries[slot];
    if (entry.Method == key || !entry.Method) return &entry;
    slot = (slot + 1) & (kTimingTableSize - 1);
  }
  return nullptr;
}

// Adds the figures of calls to the entry that holds their method.
inline void AddToEntry(TTimingEntry& entry, int64_t inclusiveTicks, int64_t exclusiveTicks, int64_t calls,
                       int64_t maxTicks) noexcept {
  entry.InclusiveTicks += inclusiveTicks;
  entry.ExclusiveTicks += exclusiveTicks;
  entry.Calls += calls;
  entry.MaxTicks = std::max(entry.MaxTicks, maxTicks);
}

// Inlined into the leave callback; RecordTiming is the same step for callers.
// The entry that holds the method now, or nullptr.
inline TTimingEntry* AddTiming(TTimingTable& table, TTrackedName method, int64_t inclusiveTicks,
                               int64_t exclusiveTicks) noexcept {
  if (!method) return nullptr;
  TTimingEntry* entry = FindSlot(table, method);
  if (!entry) return nullptr;
  if (entry->Method) {
    AddToEntry(*entry, inclusiveTicks, exclusiveTicks, 1, inclusiveTicks);
    return entry;
  }
  *entry = {method, inclusiveTicks, exclusiveTicks, 1, inclusiveTicks};
  gHasData.store(true, std::memory_order_relaxed);
  return entry;
}

// Before the thread's table is zeroed or freed.
void ForgetLastEntries(TTimingThreadState& t) noexcept {
  std::fill(std::begin(t.LastEntries), std::end(t.LastEntries), nullptr);
}

// Once per thread, reached from the leave callback by a tail call: a call
// that returned there would make every leave save registers.
[[gnu::noinline]] void RecordInNewThreadTable(TTimingThreadState& t, TTrackedName method, int64_t inclusiveTicks,
                                              int64_t exclusiveTicks) noexcept {
  t.Table = new TTimingTable();
  {
    std::lock_guard<std::mutex> lock(gTablesLock);
    gTables.push_back(t.Table);
  }
  AddTiming(*t.Table, method, inclusiveTicks, exclusiveTicks);
}

// The rate is first asked for here, by a report, rather than at unit start:
// natively it is measured over 2 ms.
double TicksToMicroseconds(int64_t ticks) {
  const int64_t frequency = Kova::PerformanceFrequency();
  if (ticks <= 0 || frequency <= 0) return 0;
  return static_cast<double>(ticks) * 1000000.0 / static_cast<double>(frequency);
}

}  // namespace

void TimingEnter(TTrackedName name) noexcept {
  TTimingThreadState& t = gThread;
  const int32_t index = t.Depth++;
  // A negative depth counts like one past the end: nothing is stored.
  if (!gTimingEnabled.load(std::memory_order_relaxed) || index >= kMaxTrackedDepth || index < 0) return;
  t.Names[index] = name;
  t.Child[index + 1] = 0;
  t.Start[index] = Kova::PerformanceCounter();
}

void TimingLeave() noexcept {
  // The counter is read before anything else is held, so that reading it
  // through a call saves no registers.
  const bool timed = gTimingEnabled.load(std::memory_order_relaxed);
  const int64_t now = timed ? Kova::PerformanceCounter() : 0;
  TTimingThreadState& t = gThread;
  const int32_t index = --t.Depth;
  // An unmatched leave, even while timing is off, must not leave the depth
  // negative for the next enter.
  if (index < 0) {
    t.Depth = 0;
    return;
  }
  if (!timed || index >= kMaxTrackedDepth) return;
  const int64_t elapsed = now - t.Start[index];
  if (elapsed < 0) return;
  const int64_t exclusive = std::max<int64_t>(elapsed - t.Child[index + 1], 0);
  t.Child[index] += elapsed;
  TTimingEntry* const last = t.LastEntries[index];
  if (last && last->Method == t.Names[index]) [[likely]]
    return AddToEntry(*last, elapsed, exclusive, 1, elapsed);
  if (!t.Table) [[unlikely]]
    return RecordInNewThreadTable(t, t.Names[index], elapsed, exclusive);
  t.LastEntries[index] = AddTiming(*t.Table, t.Names[index], elapsed, exclusive);
}

void RecordTiming(TTimingTable& table, TTrackedName method, int64_t inclusiveTicks, int64_t exclusiveTicks) noexcept {
  AddTiming(table, method, inclusiveTicks, exclusiveTicks);
}

void MergeTable(TTimingTable& target, const TTimingTable& source) noexcept {
  for (const TTimingEntry& from : source.Entries) {
    if (!from.Method) continue;
    TTimingEntry* entry = FindSlot(target, from.Method);
    if (!entry) continue;
    if (!entry->Method) {
      *entry = from;
      continue;
    }
    AddToEntry(*entry, from.InclusiveTicks, from.ExclusiveTicks, from.Calls, from.MaxTicks);
  }
}

void FlushThreadTiming() noexcept {
  TTimingTable* table = gThread.Table;
  if (!table) return;
  {
    std::lock_guard<std::mutex> lock(gMergeLock);
    MergeTable(gGlobalTable, *table);
  }
  ForgetLastEntries(gThread);
  std::memset(static_cast<void*>(table), 0, sizeof *table);
}

void SetTimingEnabled(bool enabled) { gTimingEnabled.store(enabled, std::memory_order_relaxed); }

bool IsTimingEnabled() { return gTimingEnabled.load(std::memory_order_relaxed); }

bool HasTimingData() { return gHasData.load(std::memory_order_relaxed); }

std::unique_ptr<TTimingTable> SnapshotTimingTable() {
  auto snapshot = std::make_unique<TTimingTable>();
  {
    std::lock_guard<std::mutex> lock(gMergeLock);
    *snapshot = gGlobalTable;
  }
  if (gThread.Table) MergeTable(*snapshot, *gThread.Table);
  return snapshot;
}

TTimingReportItems TimingReportItems(const TTimingTable& table) {
  TTimingReportItems items;
  for (const TTimingEntry& entry : table.Entries) {
    if (!entry.Method || entry.Calls <= 0) continue;
    items.push_back({entry.Method, TicksToMicroseconds(entry.InclusiveTicks), TicksToMicroseconds(entry.ExclusiveTicks),
                     entry.Calls, TicksToMicroseconds(entry.MaxTicks)});
  }
  return items;
}

void InitializeTimingUnit() {
  {
    std::lock_guard<std::mutex> lock(gMergeLock);
    std::memset(static_cast<void*>(&gGlobalTable), 0, sizeof gGlobalTable);
  }
  gTimingEnabled.store(true, std::memory_order_relaxed);
  TrackEnterCallback.store(&TimingEnter, std::memory_order_relaxed);
  TrackLeaveCallback.store(&TimingLeave, std::memory_order_relaxed);
  TrackFlushCallback.store(&FlushThreadTiming, std::memory_order_relaxed);
  static const bool exitFlushRegistered = std::atexit(FlushThreadTiming) == 0;
  (void)exitFlushRegistered;
}

void FinalizeTimingUnit() {
  TrackEnterCallback.store(nullptr, std::memory_order_relaxed);
  TrackLeaveCallback.store(nullptr, std::memory_order_relaxed);
  TrackFlushCallback.store(nullptr, std::memory_order_relaxed);
  TTimingTable* const table = gThread.Table;
  if (!table) return;
  ForgetLastEntries(gThread);
  gThread.Table = nullptr;
  {
    std::lock_guard<std::mutex> lock(gTablesLock);
    std::erase(gTables, table);
  }
  delete table;
}

}  // namespace Zorit
