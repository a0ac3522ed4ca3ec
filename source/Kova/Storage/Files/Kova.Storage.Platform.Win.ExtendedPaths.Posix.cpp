/*
 * Makes a path full without adding a prefix, and reports long paths as enabled without asking the
 * system.
 */
#include "Kova.Platform.Files.h"
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"
#include "zorit.tracking.h"

namespace Kova {

std::string TExtendedPathHelper::ToExtendedPath(const std::string& APath) {
  KOVA_TRACK();
  if (APath.empty()) return {};
  return PlatformFiles::FullPath(APath);
}

bool TExtendedPathHelper::IsRegistryLongPathsEnabled() {
  KOVA_TRACK();
  return true;
}

}  // namespace Kova
