/*
 * Supplies the platform suffix and joins stamp, application, device and suffix into a log file's
 * base name.
 */
#include "Kova.Dev.LogTypes.h"

#include "Kova.Dev.DateText.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

std::string GetPlatformLogSuffix() {
  KOVA_TRACK();
  return "Win64";
}

std::string BuildLogFileBaseName(const std::string& AppName, const std::string& DeviceInfo,
                                 const std::string& PlatformSuffix) {
  KOVA_TRACK();
  const std::string stamp = GetCurrentDateTimeMillisZuluFileSafe();
  // Leaves out the device together with its space, so no double space appears.
  if (DeviceInfo.empty()) return Format("%s %s-%s", stamp, AppName, PlatformSuffix);
  return Format("%s %s %s-%s", stamp, AppName, DeviceInfo, PlatformSuffix);
}

}  // namespace Kova
