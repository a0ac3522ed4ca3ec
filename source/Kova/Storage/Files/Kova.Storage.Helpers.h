#pragma once
// TStorageHelpers::DeviceId: the stable id of this installation, kept as the
// whole text of "device.id" in the application-support folder. A missing or
// damaged file (anything but one compact id, surrounding blanks aside) is
// replaced by a new random id, which later calls and runs then return. Read
// and write errors of the file layer pass unchanged. No lock: two first calls
// at once may each store an id, and the later write wins.
#include <string>

namespace Kova {

class TStorageHelpers {
public:
  TStorageHelpers() = delete;
  static std::string DeviceId();
};

}  // namespace Kova
