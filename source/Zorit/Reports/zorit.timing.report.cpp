/*
 * Turns a snapshot of the method timings into a ranked text table, a Markdown report and a JSON
 * report. SetProfilerReportPaths stores the two targets and makes their folders;
 * WriteProfilerReport then flushes the thread's timings, takes a snapshot and writes a file for
 * each path that is not empty. The Markdown embeds the table that GetTimingTable also returns,
 * while the JSON keeps the order of the item list. The paths live in file-level buffers, so they
 * must be set before a report is written.
 */
#include "zorit.timing.report.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Kova.Dev.DateText.h"
#include "Kova.Platform.Encoding.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "zorit.crashreport.h"

namespace Zorit {

namespace {

constexpr int kMaxPathLength = 259;
const char kNoTimingData[] = "(no timing data)";

// Written once at start-up on the main thread.
char16_t gMarkdownPath[kMaxPathLength + 1];
// Both buffers start zeroed, and a zero first unit means that this report is not wanted.
char16_t gJsonPath[kMaxPathLength + 1];
bool gPathsInitialized = false;

// A key without a case ranks by exclusive time; SortLabel falls back the same way, so the heading
// matches the order.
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
  // Clears the rest of a longer earlier path. At most kMaxPathLength units are copied, so the last
  // one stays zero and ends the text.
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
    // Whatever failed, the caller gets one exception that names the final target, not the
    // temporary file.
    throw Kova::Exception(Kova::Format("Cannot write file \"%s\"", target));
  }
}

}  // namespace

std::string FormatTimingTable(const TTimingTable& table, int32_t topN, uint8_t sortKey) {
  // Has to precede the cast to size_t below, where a negative topN would turn into a huge number
  // and list every method.
  if (topN <= 0) return kNoTimingData;
  TTimingReportItems items = TimingReportItems(table);
  if (items.empty()) return kNoTimingData;
  const size_t count = items.size();
  const size_t size = std::min(static_cast<size_t>(topN), count);
  // A selection sort that stops once the first size places are settled. With values 3, 9, 5 and
  // size 2, the first pass gives 9, 3, 5 and the second 9, 5, 3.
  for (size_t p = 0; p < size; ++p)
    for (size_t j = p + 1; j < count; ++j)
      if (SortValue(items[j], sortKey) > SortValue(items[p], sortKey)) std::swap(items[j], items[p]);

  // Only the inclusive key puts inclusive time first in a row. Sorted by calls or max, rows still
  // lead with exclusive time.
  const bool byInclusive = sortKey == tsInclusive;
  std::string text = Kova::Format("Top %d by %s (%d methods tracked)\r\n\r\n", static_cast<int>(size),
                                  SortLabel(sortKey), static_cast<int>(count));
  for (size_t i = 0; i < size; ++i) {
    const TTimingReportItem& item = items[i];
    const double primary = byInclusive ? item.InclusiveUs : item.ExclusiveUs;
    const double secondary = byInclusive ? item.ExclusiveUs : item.InclusiveUs;
    if (i > 0) text += "\r\n";
    text += Kova::Format("%s (%lld", Kova::FormatDuration(primary), static_cast<long long>(item.CallCount));
    // The average is taken from the leading time: 1200 over 4 calls shows "4x-" followed by the
    // duration of 300.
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
    // The average here is inclusive time per call, unlike the table's, which follows its sort key:
    // 1500 over 4 calls gives 375.0.
    text += ",\"avg_us\":" + Kova::FormatFixedInvariant(item.InclusiveUs / static_cast<double>(item.CallCount), 1);
    text += ",\"max_us\":" + Kova::FormatFixedInvariant(item.MaxUs, 1) + "}";
  }
  return text + "]}";
}

void SetProfilerReportPaths(const std::string& markdownPath, const std::string& jsonPath) {
  StorePath(gMarkdownPath, markdownPath);
  StorePath(gJsonPath, jsonPath);
  // Set even when both paths are empty. It only feeds the error text in WriteProfilerReport, where
  // it tells empty paths from paths that were not set.
  gPathsInitialized = true;
  for (const char16_t* path : {gMarkdownPath, gJsonPath}) {
    if (!*path) continue;
    std::error_code ignored;  // a folder that cannot be made fails the write later
    std::filesystem::create_directories(PathOf(path).parent_path(), ignored);
  }
}

void WriteProfilerReport() {
  // Comes before the check for data and the snapshot, so that the calling thread's own pending
  // timings can count in both.
  FlushThreadTiming();
  if (!gMarkdownPath[0] && !gJsonPath[0])
    throw Kova::Exception(
        Kova::Format("WriteProfilerReport: paths empty (initialized=%s)", Kova::BoolToStr(gPathsInitialized)));
  if (!HasTimingData()) throw Kova::Exception("WriteProfilerReport: no timing data collected (GHasData is false)");
  // One snapshot serves both files, so they describe the same calls even if timing goes on
  // meanwhile.
  const std::unique_ptr<TTimingTable> snapshot = SnapshotTimingTable();
  // A failure here raises, and the JSON report is then not attempted.
  if (gMarkdownPath[0]) WriteReportFile(gMarkdownPath, BuildProfilerMarkdown(*snapshot));
  if (gJsonPath[0]) WriteReportFile(gJsonPath, BuildProfilerJson(*snapshot));
}

}  // namespace Zorit
