#pragma once
// The timing profiler's tables and reports, made from the records of
// zorit.timing with the logger's texts for durations and times.
#include <cstdint>
#include <string>

#include "zorit.timing.h"

namespace Zorit {

// "Top <n> by <label> (<count> methods tracked)" and one line per method, or
// "(no timing data)".
std::string GetTimingTable(int32_t topN, uint8_t sortKey);

// Keeps at most 259 characters of each path and creates their folders; an
// empty path is not written.
void SetProfilerReportPaths(const std::string& markdownPath, const std::string& jsonPath);
// Flushes the calling thread, then replaces both reports (UTF-8 with a
// byte-order mark). Raises when no path is set, when nothing was recorded,
// and when a file cannot be written; a failed write leaves the old file.
void WriteProfilerReport();

// Steps of the above, over a given table.
std::string FormatTimingTable(const TTimingTable& table, int32_t topN, uint8_t sortKey);
std::string BuildProfilerMarkdown(const TTimingTable& table);
std::string BuildProfilerJson(const TTimingTable& table);

}  // namespace Zorit
