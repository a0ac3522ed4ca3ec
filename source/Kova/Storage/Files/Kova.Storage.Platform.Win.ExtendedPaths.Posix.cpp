#include "Kova.Platform.Files.h"
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"
#include "zorit.tracking.h"

namespace Kova {

std::string TExtendedPathHelper::ToExtendedPath(const std::string& APath) {
  KOVA_TRACK("TExtendedPathHelper.ToExtendedPath");
  if (APath.empty()) return {};
  return PlatformFiles::FullPath(APath);
}

bool TExtendedPathHelper::IsRegistryLongPathsEnabled() {
  KOVA_TRACK("TExtendedPathHelper.IsRegistryLongPathsEnabled");
  return true;
}

}  // namespace Kova
