#pragma once
// TStorageHelpers::DeviceId: the stable id of this installation, kept as the
// whole text of "device.id" in the application-support folder. A missing or
// damaged file (anything but one compact id, surrounding blanks aside) is
// replaced by a new random id, which later calls and runs then return. Read
// and write errors of the file layer pass unchanged. Each call first removes
// what a killed write of the file left beside it; calls take turns, so that
// this never meets a write of another call.
// TStorageHelpers::RemoveWriteLeftovers: removes the temporary files that
// whole-file writes of a target left beside it when they were cut short; only
// those (PlatformFiles::TemporaryNameMask) whose process no longer runs, so a
// write under way in another process keeps its file. Best effort: what cannot
// be listed or removed now stays for the next time. The caller makes sure that
// no write of the target in this process is under way.
#include <string>

namespace Kova {

class IFileOperations;

class TStorageHelpers {
public:
  TStorageHelpers() = delete;
  static std::string DeviceId();
  static void RemoveWriteLeftovers(IFileOperations& AFileOps, const std::string& ATarget);
};

}  // namespace Kova
