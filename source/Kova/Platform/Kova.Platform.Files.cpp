// The parts of the file layer that do not depend on the platform.
#include "Kova.Platform.Files.h"

#include <atomic>
#include <random>

#include "Kova.Platform.Strings.h"

namespace Kova::PlatformFiles {

void WriteReplacing(const std::string& temporary, const std::string& target, const TWriteProc& write,
                    const TReplaceProc& replace) {
  try {
    write(temporary);
    replace(temporary, target);
  } catch (...) {
    try {
      if (FileExists(temporary)) DeleteFile(temporary);
    } catch (...) {
      // The write's own failure is the one to report.
    }
    throw;
  }
}

std::string TemporaryPathBeside(const std::string& target) {
  static const uint32_t processTag = std::random_device{}();
  static std::atomic<uint64_t> counter{0};
  return Format("%s.%08x-%llu.tmp", target, processTag, static_cast<unsigned long long>(++counter));
}

}  // namespace Kova::PlatformFiles
