#include "Kova.Storage.Config.h"

#include "Kova.Storage.FileSystem.h"
#include "zorit.tracking.h"

namespace Kova {

std::string TStorageConfig::GetAppName() {
  KOVA_TRACK("TStorageConfig.GetAppName");
  return FAppName;
}

std::string TStorageConfig::GetCompanyName() {
  KOVA_TRACK("TStorageConfig.GetCompanyName");
  return FCompanyName;
}

bool TStorageConfig::GetUseAppFolder() {
  KOVA_TRACK("TStorageConfig.GetUseAppFolder");
  return FUseAppFolder;
}

TStorageConfigRef TStorageConfig::SetAppName(const std::string& AValue) {
  KOVA_TRACK("TStorageConfig.SetAppName");
  FAppName = AValue;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::SetCompanyName(const std::string& AValue) {
  KOVA_TRACK("TStorageConfig.SetCompanyName");
  FCompanyName = AValue;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::SetUseAppFolder(bool AValue) {
  KOVA_TRACK("TStorageConfig.SetUseAppFolder");
  FUseAppFolder = AValue;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::UseSyncFolderFor(TStoragePathType APathType, const std::string& APath) {
  KOVA_TRACK("TStorageConfig.UseSyncFolderFor");
  FPathOverrides.emplace_back(APathType, APath);
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::UseLocalFor(TStoragePathType APathType) {
  KOVA_TRACK("TStorageConfig.UseLocalFor");
  std::erase_if(FPathOverrides, [&](const TPathOverride& pair) { return pair.first == APathType; });
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::EnableOfflineMode() {
  KOVA_TRACK("TStorageConfig.EnableOfflineMode");
  FOfflineMode = true;
  return shared_from_this();
}

TStorageConfigRef TStorageConfig::SetCacheSize(int64_t ABytes) {
  KOVA_TRACK("TStorageConfig.SetCacheSize");
  FCacheSize = ABytes;
  return shared_from_this();
}

void TStorageConfig::ApplyTo(TKovaFileSystem* AFileSystem) {
  KOVA_TRACK("TStorageConfig.ApplyTo");
  AFileSystem->AppName(FAppName);
  AFileSystem->CompanyName(FCompanyName);
  AFileSystem->UseAppFolder(FUseAppFolder);
  for (const TPathOverride& pair : FPathOverrides) AFileSystem->ApplyPathOverride(pair.first, pair.second);
}

}  // namespace Kova
