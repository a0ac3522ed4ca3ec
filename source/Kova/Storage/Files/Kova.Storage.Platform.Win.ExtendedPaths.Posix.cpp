#include "Kova.Platform.Files.h"
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"
#include "zorit.tracking.h"

namespace Kova {

std::string TExtendedPathHelper::ToExtendedPath(const std::string& APath) {
  KOVA_TRACK_CHECKED("TExtendedPathHelper.ToExtendedPath");
  if (APath.empty()) return {};
  return PlatformFiles::FullPath(APath);
}

bool TExtendedPathHelper::IsRegistryLongPathsEnabled() {
  KOVA_TRACK_CHECKED("TExtendedPathHelper.IsRegistryLongPathsEnabled");
  return true;
}

}  // namespace Kova
