#include "zorit.timing.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "Kova.Dev.DateText.h"
#include "Kova.Platform.Counter.h"
#include "Kova.Platform.Encoding.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "zorit.crashreport.h"
#include "zorit.tracking.h"

namespace Zorit {

namespace {

constexpr int kMaxProbes = 32;
constexpr int kMaxPathLength = 259;
const char kNoTimingData[] = "(no timing data)";

struct TTimingThreadState {
  int32_t Depth;
  TTimingTable* Table;
  TTrackedName Names[kMaxTrackedDepth];
  int64_t Start[kMaxTrackedDepth];
  int64_t Child[kMaxTrackedDepth];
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

// Written once at start-up on the main thread.
char16_t gMarkdownPath[kMaxPathLength + 1];
char16_t gJsonPath[kMaxPathLength + 1];
bool gPathsInitialized = false;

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

TTimingTable* ThreadTable(TTimingThreadState& t) {
  if (!t.Table) {
    t.Table = new TTimingTable();
    std::lock_guard<std::mutex> lock(gTablesLock);
    gTables.push_back(t.Table);
  }
  return t.Table;
}

// The rate is first asked for here, by a report, rather than at unit start:
// natively it is measured over 2 ms.
double TicksToMicroseconds(int64_t ticks) {
  const int64_t frequency = Kova::PerformanceFrequency();
  if (ticks <= 0 || frequency <= 0) return 0;
  return static_cast<double>(ticks) * 1000000.0 / static_cast<double>(frequency);
}

double SortValue(const TTimingReportItem& item, uint8_t sortKey) {
  switch (sortKey) {
    case tsInclusive: return item.InclusiveUs;
    case tsCalls: return static_cast<double>(item.CallCount);
    case tsMax: return item.MaxUs;
    default: return item.ExclusiveUs;
  }
}

const char* SortLabel(uint8_t sortKey) {
  switch (sortKey) {
    case tsInclusive: return "incl";
    case tsCalls: return "calls";
    case tsMax: return "max";
    default: return "excl";
  }
}

void StorePath(char16_t (&target)[kMaxPathLength + 1], const std::string& path) {
  std::memset(target, 0, sizeof target);
  const std::u16string wide = Kova::Utf8ToUtf16(path);
  std::copy_n(wide.begin(), std::min<size_t>(wide.size(), kMaxPathLength), target);
}

std::filesystem::path PathOf(const char16_t* path) { return std::filesystem::path(std::u16string(path)); }

// Writes beside the report and puts it in place, so a failed write leaves the
// old report whole.
void WriteReportFile(const char16_t* path, const std::string& text) {
  const std::string target = Kova::Utf16ToUtf8(path);
  try {
    Kova::PlatformFiles::WriteReplacing(target + ".tmp", target, [&](const std::string& temporary) {
      Kova::PlatformFiles::WriteFileFlushed(temporary, Kova::TEncoding::UTF8().GetPreamble() + text);
    });
  } catch (...) {
    throw Kova::Exception(Kova::Format("Cannot write file \"%s\"", target));
  }
}

}  // namespace

void TimingEnter(TTrackedName name) noexcept {
  TTimingThreadState& t = gThread;
  const int32_t index = t.Depth++;
  // A negative depth counts like one past the end: nothing is stored.
  if (!gTimingEnabled.load(std::memory_order_relaxed) || index >= kMaxTrackedDepth || index < 0) return;
  t.Names[index] = name;
  t.Start[index] = Kova::PerformanceCounter();
  t.Child[index] = 0;
}

void TimingLeave() noexcept {
  TTimingThreadState& t = gThread;
  const int32_t index = --t.Depth;
  // An unmatched leave, even while timing is off, must not leave the depth
  // negative for the next enter.
  if (index < 0) {
    t.Depth = 0;
    return;
  }
  if (!gTimingEnabled.load(std::memory_order_relaxed) || index >= kMaxTrackedDepth) return;
  const int64_t elapsed = Kova::PerformanceCounter() - t.Start[index];
  if (elapsed < 0) return;
  const int64_t exclusive = std::max<int64_t>(elapsed - t.Child[index], 0);
  if (index > 0) t.Child[index - 1] += elapsed;
  RecordTiming(*ThreadTable(t), t.Names[index], elapsed, exclusive);
}

void RecordTiming(TTimingTable& table, TTrackedName method, int64_t inclusiveTicks, int64_t exclusiveTicks) noexcept {
  if (!method) return;
  TTimingEntry* entry = FindSlot(table, method);
  if (!entry) return;
  if (entry->Method) {
    entry->InclusiveTicks += inclusiveTicks;
    entry->ExclusiveTicks += exclusiveTicks;
    ++entry->Calls;
    entry->MaxTicks = std::max(entry->MaxTicks, inclusiveTicks);
    return;
  }
  *entry = {method, inclusiveTicks, exclusiveTicks, 1, inclusiveTicks};
  gHasData.store(true, std::memory_order_relaxed);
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
    entry->InclusiveTicks += from.InclusiveTicks;
    entry->ExclusiveTicks += from.ExclusiveTicks;
    entry->Calls += from.Calls;
    entry->MaxTicks = std::max(entry->MaxTicks, from.MaxTicks);
  }
}

void FlushThreadTiming() noexcept {
  TTimingTable* table = gThread.Table;
  if (!table) return;
  {
    std::lock_guard<std::mutex> lock(gMergeLock);
    MergeTable(gGlobalTable, *table);
  }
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

std::string FormatTimingTable(const TTimingTable& table, int32_t topN, uint8_t sortKey) {
  if (topN <= 0) return kNoTimingData;
  TTimingReportItems items = TimingReportItems(table);
  if (items.empty()) return kNoTimingData;
  const size_t count = items.size();
  const size_t size = std::min(static_cast<size_t>(topN), count);
  for (size_t p = 0; p < size; ++p)
    for (size_t j = p + 1; j < count; ++j)
      if (SortValue(items[j], sortKey) > SortValue(items[p], sortKey)) std::swap(items[j], items[p]);

  const bool byInclusive = sortKey == tsInclusive;
  std::string text = Kova::Format("Top %d by %s (%d methods tracked)\r\n\r\n", static_cast<int>(size),
                                  SortLabel(sortKey), static_cast<int>(count));
  for (size_t i = 0; i < size; ++i) {
    const TTimingReportItem& item = items[i];
    const double primary = byInclusive ? item.InclusiveUs : item.ExclusiveUs;
    const double secondary = byInclusive ? item.ExclusiveUs : item.InclusiveUs;
    if (i > 0) text += "\r\n";
    text += Kova::Format("%s (%lld", Kova::FormatDuration(primary), static_cast<long long>(item.CallCount));
    text += "x-" + Kova::FormatDuration(primary / static_cast<double>(item.CallCount)) + ") " + item.MethodName;
    text += Kova::Format(" | %s %s | max %s\r\n", byInclusive ? "excl" : "incl", Kova::FormatDuration(secondary),
                         Kova::FormatDuration(item.MaxUs));
  }
  return text;
}

std::string GetTimingTable(int32_t topN, uint8_t sortKey) { return FormatTimingTable(*SnapshotTimingTable(), topN, sortKey); }

std::string BuildProfilerMarkdown(const TTimingTable& table) {
  std::string text = "# Zorit Profiler Report\r\n\r\n";
  text += "Generated: " + Kova::GetCurrentDateTimeZulu() + "\r\n";
  text += Kova::Format("Methods tracked: %d\r\n\r\n", static_cast<int>(TimingReportItems(table).size()));
  text += "## Top 100 by Exclusive Time\r\n\r\n```\r\n" + FormatTimingTable(table, 100, tsExclusive) + "```\r\n\r\n";
  text += "## Top 100 by Inclusive Time\r\n\r\n```\r\n" + FormatTimingTable(table, 100, tsInclusive) + "```\r\n";
  return text;
}

std::string BuildProfilerJson(const TTimingTable& table) {
  const TTimingReportItems items = TimingReportItems(table);
  std::string text = "{\"generated_at\":\"" + Kova::GetCurrentDateTimeZulu() +
                     "\",\"method_count\":" + std::to_string(items.size()) + ",\"methods\":[";
  for (size_t i = 0; i < items.size(); ++i) {
    const TTimingReportItem& item = items[i];
    if (i > 0) text += ',';
    text += "{\"method\":\"" + JsonEscape(item.MethodName) + "\",\"calls\":" + std::to_string(item.CallCount);
    text += ",\"incl_us\":" + Kova::FormatFixedInvariant(item.InclusiveUs, 1);
    text += ",\"excl_us\":" + Kova::FormatFixedInvariant(item.ExclusiveUs, 1);
    text += ",\"avg_us\":" + Kova::FormatFixedInvariant(item.InclusiveUs / static_cast<double>(item.CallCount), 1);
    text += ",\"max_us\":" + Kova::FormatFixedInvariant(item.MaxUs, 1) + "}";
  }
  return text + "]}";
}

void SetProfilerReportPaths(const std::string& markdownPath, const std::string& jsonPath) {
  StorePath(gMarkdownPath, markdownPath);
  StorePath(gJsonPath, jsonPath);
  gPathsInitialized = true;
  for (const char16_t* path : {gMarkdownPath, gJsonPath}) {
    if (!*path) continue;
    std::error_code ignored;  // a folder that cannot be made fails the write later
    std::filesystem::create_directories(PathOf(path).parent_path(), ignored);
  }
}

void WriteProfilerReport() {
  FlushThreadTiming();
  if (!gMarkdownPath[0] && !gJsonPath[0])
    throw Kova::Exception(
        Kova::Format("WriteProfilerReport: paths empty (initialized=%s)", gPathsInitialized ? "True" : "False"));
  if (!HasTimingData()) throw Kova::Exception("WriteProfilerReport: no timing data collected (GHasData is false)");
  const std::unique_ptr<TTimingTable> snapshot = SnapshotTimingTable();
  if (gMarkdownPath[0]) WriteReportFile(gMarkdownPath, BuildProfilerMarkdown(*snapshot));
  if (gJsonPath[0]) WriteReportFile(gJsonPath, BuildProfilerJson(*snapshot));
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
  gThread.Table = nullptr;
  {
    std::lock_guard<std::mutex> lock(gTablesLock);
    std::erase(gTables, table);
  }
  delete table;
}

}  // namespace Zorit
