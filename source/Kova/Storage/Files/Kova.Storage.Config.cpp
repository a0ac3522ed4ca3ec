/*
 * Collects settings through chained calls and replays them onto a file system in ApplyTo. Each
 * changing call ends in shared_from_this, which throws std::bad_weak_ptr unless a std::shared_ptr
 * already owns the object. No lock guards the fields, so threads that share a configuration must
 * take turns.
 */
#include "Kova.Storage.Config.h"

#include "Kova.Storage.FileSystem.h"
#include "zorit.tracking.h"

namespace Kova {

std::string TStorageConfig::GetAppName() {
  KOVA_TRACK();
  return FAppName;
}

std::string TStorageConfig::GetCompanyName() {
  KOVA_TRACK();
  return FCompanyName;
}

bool TStorageConfig::GetUseAppFolder() {
  KOVA_TRACK();
  return FUseAppFolder;
}

TStorageConfigRef TStorageConfig::SetAppName(const std::string& AValue) {
  KOVA_TRACK();
  FAppName = AValue;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::SetCompanyName(const std::string& AValue) {
  KOVA_TRACK();
  FCompanyName = AValue;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::SetUseAppFolder(bool AValue) {
  KOVA_TRACK();
  FUseAppFolder = AValue;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::UseSyncFolderFor(TStoragePathType APathType, const std::string& APath) {
  KOVA_TRACK();
  // An earlier pair of the same kind is not replaced: calls with "a" and then "b" keep both, and
  // ApplyTo hands over "b" last.
  FPathOverrides.emplace_back(APathType, APath);
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::UseLocalFor(TStoragePathType APathType) {
  KOVA_TRACK();
  // Takes out repeated pairs of the kind in one pass; a kind without a pair changes nothing.
  std::erase_if(FPathOverrides, [&](const TPathOverride& pair) { return pair.first == APathType; });
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::EnableOfflineMode() {
  KOVA_TRACK();
  FOfflineMode = true;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::SetCacheSize(int64_t ABytes) {
  KOVA_TRACK();
  FCacheSize = ABytes;
  return shared_from_this();
}

void TStorageConfig::ApplyTo(TKovaFileSystem* AFileSystem) {
  KOVA_TRACK();
  AFileSystem->AppName(FAppName);
  AFileSystem->CompanyName(FCompanyName);
  AFileSystem->UseAppFolder(FUseAppFolder);
  for (const TPathOverride& pair : FPathOverrides) AFileSystem->ApplyPathOverride(pair.first, pair.second);
}

}  // namespace Kova
