#include <limits.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "kova.core.platforminfo.h"
#include "zorit.tracking.h"

namespace Kova {

// The kernel in the plain form: "Linux (Version 6.1, Build 0, 64-bit Edition)"
// for release 6.1.0.
std::string TPlatformInfo::OSVersion() {
  KOVA_TRACK();
  TOSVersionValues values;
  values.Name = "Unknown";
  utsname system{};
  if (uname(&system) == 0) {
    values.Name = system.sysname;
    std::sscanf(system.release, "%d.%d.%d", &values.Major, &values.Minor, &values.Build);
    values.Is64Bit = std::string_view(system.machine).find("64") != std::string_view::npos;
  }
  return FormatOSVersion(values);
}

// Host names are not held to Windows' 15 characters here.
std::string TPlatformInfo::DeviceName() {
  KOVA_TRACK();
  char buffer[HOST_NAME_MAX + 1] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return "Unknown";
  return buffer;
}

}  // namespace Kova
