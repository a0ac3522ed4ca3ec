/*
 * Holds the platform answers that need no system call: the fixed platform and target names, the
 * wording of a version line, and the correction of the registered Windows name. The last two work
 * only on the values passed in, so they can be called with made-up ones.
 */
#include "kova.core.platforminfo.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// First build of Windows 11, which kept the product name of Windows 10.
constexpr int kFirstWindows11Build = 22000;
}  // namespace

std::string TPlatformInfo::PlatformName() {
  KOVA_TRACK();
  return "Windows";
}

std::string TPlatformInfo::Target() {
  KOVA_TRACK();
  return "Win64";
}

std::string TPlatformInfo::FormatOSVersion(const TOSVersionValues& AValues) {
  KOVA_TRACK();
  const char* edition = AValues.Is64Bit ? "64-bit Edition" : "32-bit Edition";
  if (!AValues.DisplayVersion.empty())
    return Format("%s (Version %s, OS Build %d.%d, %s)", AValues.Name, AValues.DisplayVersion, AValues.Build,
                  AValues.UpdateRevision, edition);
  if (AValues.ServicePackMajor > 0)
    return Format("%s Service Pack %d (Version %d.%d, Build %d, %s)", AValues.Name, AValues.ServicePackMajor,
                  AValues.Major, AValues.Minor, AValues.Build, edition);
  return Format("%s (Version %d.%d, Build %d, %s)", AValues.Name, AValues.Major, AValues.Minor, AValues.Build,
                edition);
}

std::string TPlatformInfo::WindowsProductName(const std::string& ARegisteredName, int ABuild) {
  KOVA_TRACK();
  if (ARegisteredName.empty()) return "Windows";
  std::string name = ARegisteredName;
  const auto pos = name.find("Windows 10");
  // "Windows 10 Pro" with build 22631 becomes "Windows 11 Pro": the two digits start 8 characters
  // into the match, and the text around them is kept.
  if (pos != std::string::npos && ABuild >= kFirstWindows11Build) name.replace(pos + 8, 2, "11");
  return name;
}

}  // namespace Kova
