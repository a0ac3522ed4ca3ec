/*
 * Makes the program's storage object and, behind it, one file system. Seven folder getters go
 * straight to GetFileSystem, which builds on first use from the application name, a platform path
 * resolver and the configuration; the home and bundle root folders are made and cached here.
 * Overrides are written to the configuration first, so they count whether they come before or
 * after the build.
 */
#include "Kova.Storage.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Storage.Factory.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.PathResolver.h"
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Set and read on the main thread during start-up.
TStorage* gStorage = nullptr;
}  // namespace

std::atomic<TAppNameFunction> AppNameFunction{nullptr};
std::atomic<TStorageOwnerFunction> StorageOwnerFunction{nullptr};

TStorage::TStorage(TKovaObject* AOwner) : TKovaComponent(AOwner) { KOVA_TRACK(); }

// Made on demand because an override may come before the build. Both callers hold FLock.
TStorageConfigRef TStorage::EnsureConfig() {
  KOVA_TRACK();
  if (!FConfig) FConfig = std::make_shared<TStorageConfig>();
  return FConfig;
}

TKovaFileSystem* TStorage::GetFileSystem() {
  KOVA_TRACK();
  FInitialized = true;
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (FFileSystem) return FFileSystem;
  // Loaded once, so that the null test and the call use the same pointer even if another function
  // is set in between.
  const TAppNameFunction appNameFunction = AppNameFunction.load();
  const std::string appName = appNameFunction ? appNameFunction() : std::string();
  // Checked before anything is built, so a call made after the name is set can still build.
  if (appName.empty())
    throw Exception(
        "Storage cannot initialize: Runtime.AppName not set. Set Runtime.AppName after calling TXxxRuntime.Start.");
  EnsureConfig()->SetAppName(appName);
  FFileSystem = New<TKovaFileSystem>(this, TStorageFactory::CreatePlatformPathResolver(), "");
  // Replays the overrides that were set before there was a file system.
  FConfig->ApplyTo(FFileSystem);
  if (!TExtendedPathHelper::IsLongPathsEnabled())
    DevLogger->Log("Warning: Long path support not fully enabled. " + TExtendedPathHelper::GetLongPathSupportStatus(),
                   LogFileStore);
  return FFileSystem;
}

TSmartFolder* TStorage::GetAppDocuments() {
  KOVA_TRACK();
  return GetFileSystem()->GetAppDocuments();
}

TSmartFolder* TStorage::GetAppSupport() {
  KOVA_TRACK();
  return GetFileSystem()->GetAppSupport();
}

TSmartFolder* TStorage::GetTemp() {
  KOVA_TRACK();
  return GetFileSystem()->GetTemp();
}

TSmartFolder* TStorage::GetCache() {
  KOVA_TRACK();
  return GetFileSystem()->GetCache();
}

TSmartFolder* TStorage::GetUserData() {
  KOVA_TRACK();
  return GetFileSystem()->GetUserData();
}

TSmartFolder* TStorage::GetAppResources() {
  KOVA_TRACK();
  return GetFileSystem()->GetAppResources();
}

TSmartFolder* TStorage::GetDeployedAssets() {
  KOVA_TRACK();
  return GetFileSystem()->GetDeployedAssets();
}

// ACache refers to one of the cached members, so the caller must hold FLock. The member is set
// last: if a step before it raises, the next call starts again.
TSmartFolder* TStorage::CachedLocalFolder(TSmartFolder*& ACache, const std::string& APath) {
  KOVA_TRACK();
  if (!ACache) {
    TSmartFolder* folder = GetFileSystem()->CreateSmartFolder(this, APath);
    folder->SetAutoCreate(false);
    ACache = folder;
  }
  return ACache;
}

TSmartFolder* TStorage::GetHomeFolder() {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return CachedLocalFolder(FCachedHomeFolder, HomeFolderPath());
}

TSmartFolder* TStorage::GetAppBundleRoot() {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // GetFileSystem takes FLock again while it is held here, which is why the mutex must be
  // recursive.
  return CachedLocalFolder(FCachedAppBundleRoot, GetFileSystem()->GetAppBundleRootPath());
}

void TStorage::SetPathOverride(TStoragePathType APathType, const std::string& APath, bool AUseAppFolder) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  EnsureConfig()->SetUseAppFolder(AUseAppFolder)->UseSyncFolderFor(APathType, APath);
  // Without a file system the override just waits in the configuration.
  if (FFileSystem) FConfig->ApplyTo(FFileSystem);
}

void TStorage::SetAppSupportPath(const std::string& APath, bool AUseAppFolder) {
  KOVA_TRACK();
  SetPathOverride(sptSupport, APath, AUseAppFolder);
}

void TStorage::SetUserDataPath(const std::string& APath, bool AUseAppFolder) {
  KOVA_TRACK();
  SetPathOverride(sptUserData, APath, AUseAppFolder);
}

void TStorage::BeforeDestruction() {
  KOVA_TRACK();
  {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // The members are cleared before the folders are freed, so none is left pointing at a freed
    // folder. The block ends before the base class's step, which therefore runs without the lock.
    TSmartFolder* bundleRoot = FCachedAppBundleRoot;
    TSmartFolder* home = FCachedHomeFolder;
    FCachedAppBundleRoot = nullptr;
    FCachedHomeFolder = nullptr;
    FreeObject(bundleRoot);
    FreeObject(home);
    FFileSystem = nullptr;  // freed with the other owned objects
    FConfig.reset();
  }
  // A later Storage() call makes a new object instead of reaching a freed one.
  if (gStorage == this) gStorage = nullptr;
  TKovaComponent::BeforeDestruction();
}

TStorage& Storage() {
  KOVA_TRACK();
  if (!gStorage) {
    const TStorageOwnerFunction owner = StorageOwnerFunction.load();
    // If making the object raises, gStorage stays null and a later call tries again.
    gStorage = New<TStorage>(owner ? &owner() : nullptr);
  }
  return *gStorage;
}

TStorage* ExistingStorage() {
  KOVA_TRACK();
  return gStorage;
}

}  // namespace Kova
