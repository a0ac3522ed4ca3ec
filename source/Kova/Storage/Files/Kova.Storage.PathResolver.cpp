/*
 * Resolves a path kind from the override map, falling back on the virtual GetDefaultPath when the
 * kind has no entry. The setters change the map under the same mutex. It is recursive, so a
 * GetDefaultPath that calls back into its resolver on the same thread does not deadlock.
 */
#include "Kova.Storage.PathResolver.h"

#include "Kova.Dev.Logger.h"
#include "zorit.tracking.h"

namespace Kova {

std::string TKovaPathResolver::ResolvePath(TStoragePathType APathType) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  const auto found = FOverrides.find(APathType);
  if (found != FOverrides.end()) return found->second;
  return GetDefaultPath(APathType);
}

void TKovaPathResolver::SetOverride(TStoragePathType APathType, const std::string& APath) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FOverrides[APathType] = APath;
  DevLogger->Log("TKovaPathResolver.SetOverride: " + StoragePathTypeName(APathType) + " -> " + APath, LogFileStore);
}

void TKovaPathResolver::ClearOverride(TStoragePathType APathType) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FOverrides.erase(APathType);
  DevLogger->Log("TKovaPathResolver.ClearOverride: " + StoragePathTypeName(APathType), LogFileStore);
}

}  // namespace Kova
