/*
 * Reports long-path support as a yes or no and as a line of advice. Both ask
 * IsRegistryLongPathsEnabled anew at each call, and an exception raised there passes through to
 * the caller.
 */
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"

#include "zorit.tracking.h"

namespace Kova {

bool TExtendedPathHelper::IsLongPathsEnabled() {
  KOVA_TRACK();
  return IsRegistryLongPathsEnabled();
}

std::string TExtendedPathHelper::GetLongPathSupportStatus() {
  KOVA_TRACK();
  if (IsRegistryLongPathsEnabled())
    return "Registry LongPathsEnabled=1 (enabled). Ensure app manifest declares longPathAware=true.";
  return "Registry LongPathsEnabled=0 or not set (disabled). Enable via: reg add "
         "\"HKLM\\SYSTEM\\CurrentControlSet\\Control\\FileSystem\" /v LongPathsEnabled /t REG_DWORD /d 1";
}

}  // namespace Kova
