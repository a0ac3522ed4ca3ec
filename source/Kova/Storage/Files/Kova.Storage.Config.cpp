#include "Kova.Storage.Config.h"

#include "Kova.Storage.FileSystem.h"
#include "zorit.tracking.h"

namespace Kova {

std::string TStorageConfig::GetAppName() {
  KOVA_TRACK_CHECKED("TStorageConfig.GetAppName");
  return FAppName;
}

std::string TStorageConfig::GetCompanyName() {
  KOVA_TRACK_CHECKED("TStorageConfig.GetCompanyName");
  return FCompanyName;
}

bool TStorageConfig::GetUseAppFolder() {
  KOVA_TRACK_CHECKED("TStorageConfig.GetUseAppFolder");
  return FUseAppFolder;
}

TStorageConfigRef TStorageConfig::SetAppName(const std::string& AValue) {
  KOVA_TRACK_CHECKED("TStorageConfig.SetAppName");
  FAppName = AValue;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::SetCompanyName(const std::string& AValue) {
  KOVA_TRACK_CHECKED("TStorageConfig.SetCompanyName");
  FCompanyName = AValue;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::SetUseAppFolder(bool AValue) {
  KOVA_TRACK_CHECKED("TStorageConfig.SetUseAppFolder");
  FUseAppFolder = AValue;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::UseSyncFolderFor(TStoragePathType APathType, const std::string& APath) {
  KOVA_TRACK_CHECKED("TStorageConfig.UseSyncFolderFor");
  FPathOverrides.emplace_back(APathType, APath);
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::UseLocalFor(TStoragePathType APathType) {
  KOVA_TRACK_CHECKED("TStorageConfig.UseLocalFor");
  std::erase_if(FPathOverrides, [&](const TPathOverride& pair) { return pair.first == APathType; });
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::EnableOfflineMode() {
  KOVA_TRACK_CHECKED("TStorageConfig.EnableOfflineMode");
  FOfflineMode = true;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::SetCacheSize(int64_t ABytes) {
  KOVA_TRACK_CHECKED("TStorageConfig.SetCacheSize");
  FCacheSize = ABytes;
  return shared_from_this();
}

void TStorageConfig::ApplyTo(TKovaFileSystem* AFileSystem) {
  KOVA_TRACK_CHECKED("TStorageConfig.ApplyTo");
  AFileSystem->AppName(FAppName);
  AFileSystem->CompanyName(FCompanyName);
  AFileSystem->UseAppFolder(FUseAppFolder);
  for (const TPathOverride& pair : FPathOverrides) AFileSystem->ApplyPathOverride(pair.first, pair.second);
}

}  // namespace Kova
