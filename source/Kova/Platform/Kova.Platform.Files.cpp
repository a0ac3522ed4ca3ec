// The parts of the file layer that do not depend on the platform.
#include "Kova.Platform.Files.h"

#include <atomic>
#include <charconv>

#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"

namespace Kova::PlatformFiles {

void WriteReplacing(const std::string& temporary, const std::string& target, const TWriteProc& write,
                    const TReplaceProc& replace) {
  TScopeGuard dropTemporary([&] {
    if (FileExists(temporary)) DeleteFile(temporary);
  });
  write(temporary);
  replace(temporary, target);
  dropTemporary.Disarm();
}

namespace {

// Where the name begins: after the last separator.
size_t NameStart(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathDelimiter(path[i - 1])) return i;
  return 0;
}

// "~kova.<FNV-1a of the target's name>.": what ties a temporary file to its
// target in a few characters, whatever the target's name is.
std::string TemporaryPrefix(const std::string& target) {
  uint32_t hash = 2166136261u;
  for (size_t i = NameStart(target); i < target.size(); ++i)
    hash = (hash ^ static_cast<uint8_t>(target[i])) * 16777619u;
  return Format("~kova.%08x.", hash);
}

}  // namespace

std::string TemporaryPathBeside(const std::string& target) {
  // The process id: unique among running writers, and it tells a sweep
  // whether the writer still runs.
  static const uint32_t processTag = CurrentProcessId();
  static std::atomic<uint64_t> counter{0};
  return target.substr(0, NameStart(target)) + TemporaryPrefix(target) +
         Format("%08x-%llu.tmp", processTag, static_cast<unsigned long long>(++counter));
}

bool IsLeftover(const std::string& temporary) {
  // "<TemporaryPrefix><8 hex of the process>-<n>.tmp"; any target's prefix is as long.
  const std::string name = temporary.substr(NameStart(temporary));
  const size_t tagAt = TemporaryPrefix(std::string()).size();
  if (name.size() < tagAt + 10 || name.compare(0, 6, "~kova.") != 0 || name[tagAt + 8] != '-') return false;
  uint32_t process = 0;
  const char* end = name.data() + tagAt + 8;
  const auto [stop, error] = std::from_chars(name.data() + tagAt, end, process, 16);
  // This process's own: its caller knows that no write of it is under way.
  return error == std::errc() && stop == end && (process == CurrentProcessId() || !ProcessRuns(process));
}

std::string TemporaryNameMask(const std::string& target) {
  return TemporaryPrefix(target) + std::string(8, '?') + "-*.tmp";
}

}  // namespace Kova::PlatformFiles
