/*
 * Turns the platform's storage places into paths and folder objects, and makes files and folders
 * that share one set of file operations. Paths for documents, support, temp, cache and user data
 * get the company and app names added, while resources, bundle root and deployed assets come back
 * as the resolver gives them. The folder getters go through CachedFolder, which makes each folder
 * on first use and keeps it in FCachedFolders. A path override empties and refills that cache, so
 * folder pointers must be fetched again after it.
 */
#include "Kova.Storage.FileSystem.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.DiskUtils.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaFileSystem::TKovaFileSystem(TKovaObject* AOwner, std::shared_ptr<IPathResolver> APathResolver,
                                 const std::string& AAppName)
    : TKovaObject(AOwner),
      FPathResolver(std::move(APathResolver)),
      FFileOps(std::make_shared<TStandardFileOperations>()),
      FAppName(AAppName) {
  KOVA_TRACK();
}

void TKovaFileSystem::BeforeDestruction() {
  KOVA_TRACK();
  // Frees the folders while the path resolver and file operations are still there, before the base
  // class goes on with the destruction.
  InvalidateCachedFolders();
  TKovaObject::BeforeDestruction();
}

std::string TKovaFileSystem::ResolvedPath(TStoragePathType APathType) {
  KOVA_TRACK();
  return FPathResolver ? FPathResolver->ResolvePath(APathType) : std::string();
}

std::string TKovaFileSystem::AppSpecificPath(TStoragePathType APathType) {
  KOVA_TRACK();
  // Without a resolver the result stays empty; adding the names to an empty base would make a
  // relative path that looks usable.
  return FPathResolver ? BuildAppSpecificPath(FPathResolver->ResolvePath(APathType)) : std::string();
}

std::string TKovaFileSystem::GetAppDocumentsPath() {
  KOVA_TRACK();
  return AppSpecificPath(sptDocuments);
}

std::string TKovaFileSystem::GetAppSupportPath() {
  KOVA_TRACK();
  return AppSpecificPath(sptSupport);
}

std::string TKovaFileSystem::GetTempPath() {
  KOVA_TRACK();
  return AppSpecificPath(sptTemp);
}

std::string TKovaFileSystem::GetCachePath() {
  KOVA_TRACK();
  return AppSpecificPath(sptCache);
}

std::string TKovaFileSystem::GetUserDataPath() {
  KOVA_TRACK();
  return AppSpecificPath(sptUserData);
}

std::string TKovaFileSystem::GetAppResourcesPath() {
  KOVA_TRACK();
  return ResolvedPath(sptResources);
}

std::string TKovaFileSystem::GetAppBundleRootPath() {
  KOVA_TRACK();
  return ResolvedPath(sptAppBundleRoot);
}

std::string TKovaFileSystem::GetDeployedAssetsPath() {
  KOVA_TRACK();
  return ResolvedPath(sptDeployedAssets);
}

// Goes through the public path getters, so a cached folder has the same path that its getter
// reports at that moment.
std::string TKovaFileSystem::CachedKindPath(TCachedKind AKind) {
  KOVA_TRACK();
  switch (AKind) {
    case ckDocuments: return GetAppDocumentsPath();
    case ckSupport: return GetAppSupportPath();
    case ckTemp: return GetTempPath();
    case ckCache: return GetCachePath();
    case ckUserData: return GetUserDataPath();
    case ckResources: return GetAppResourcesPath();
    case ckDeployedAssets: return GetDeployedAssetsPath();
  }
  return {};
}

TSmartFolder* TKovaFileSystem::CachedFolder(TCachedKind AKind) {
  KOVA_TRACK();
  // A reference to the array slot, so the assignment below fills the cache itself.
  TSmartFolder*& cached = FCachedFolders[AKind];
  if (!cached) {
    TSmartFolder* folder = CreateSmartFolder(this, CachedKindPath(AKind));
    // Shipped folders are read, never made.
    folder->SetAutoCreate(AKind != ckResources && AKind != ckDeployedAssets);
    // Stored only after the folder is made and set up; if either step throws, the slot stays null
    // and the next call tries again.
    cached = folder;
  }
  return cached;
}

TSmartFolder* TKovaFileSystem::GetAppDocuments() {
  KOVA_TRACK();
  return CachedFolder(ckDocuments);
}

TSmartFolder* TKovaFileSystem::GetAppSupport() {
  KOVA_TRACK();
  return CachedFolder(ckSupport);
}

TSmartFolder* TKovaFileSystem::GetTemp() {
  KOVA_TRACK();
  return CachedFolder(ckTemp);
}

TSmartFolder* TKovaFileSystem::GetCache() {
  KOVA_TRACK();
  return CachedFolder(ckCache);
}

TSmartFolder* TKovaFileSystem::GetUserData() {
  KOVA_TRACK();
  return CachedFolder(ckUserData);
}

TSmartFolder* TKovaFileSystem::GetAppResources() {
  KOVA_TRACK();
  return CachedFolder(ckResources);
}

TSmartFolder* TKovaFileSystem::GetDeployedAssets() {
  KOVA_TRACK();
  return CachedFolder(ckDeployedAssets);
}

void TKovaFileSystem::ApplyPathOverride(TStoragePathType APathType, const std::string& APath) {
  KOVA_TRACK();
  // Without a resolver there is nothing to override, and the cached folders stay as they are.
  if (!FPathResolver) return;
  FPathResolver->SetOverride(APathType, APath);
  // The cached folders were made with the old paths. All of them are dropped and made again, not
  // just the one for APathType, so none keeps a path from before the change.
  InvalidateCachedFolders();
  for (int kind = 0; kind < kCachedKinds; ++kind) CachedFolder(static_cast<TCachedKind>(kind));
  if (!APath.empty())
    DevLogger->Log(Format("Path override applied: %s -> %s", StoragePathTypeName(APathType), APath), LogFileStore);
}

void TKovaFileSystem::InvalidateCachedFolders() {
  KOVA_TRACK();
  for (TSmartFolder*& cached : FCachedFolders) {
    TSmartFolder* folder = cached;
    // Emptied before the folder is freed, so the slot does not point to a freed object at any
    // time. Slots not yet used pass through here as null.
    cached = nullptr;
    FreeObject(folder);
  }
}

std::string TKovaFileSystem::BuildAppSpecificPath(const std::string& ABasePath) {
  KOVA_TRACK();
  // With the app folder off, both names are left out, not only the app's.
  if (!FUseAppFolder) return ABasePath;
  std::string result = ABasePath;
  // The company comes outside the app: a base "/data" with company "Co" and app "App" leads to
  // "/data/Co/App", and without a company to "/data/App".
  if (!FCompanyName.empty()) result = FFileOps->CombinePath(result, FCompanyName);
  if (!FAppName.empty()) result = FFileOps->CombinePath(result, FAppName);
  return result;
}

bool TKovaFileSystem::FileExists(const std::string& APath) {
  KOVA_TRACK();
  return FFileOps->FileExists(APath);
}

void TKovaFileSystem::DeleteFile(const std::string& APath) {
  KOVA_TRACK();
  FFileOps->DeleteFile(APath);
}

void TKovaFileSystem::CopyFile(const std::string& ASource, const std::string& ADest) {
  KOVA_TRACK();
  FFileOps->CopyFile(ASource, ADest);
}

TKovaFile* TKovaFileSystem::CreateFile(TKovaObject* AOwner, const std::string& APath) {
  KOVA_TRACK();
  // AOwner decides the file's lifetime. The file keeps this file system as a plain pointer and
  // shares FFileOps, so it works through the same operations as the direct calls above.
  return New<TKovaFile>(AOwner, this, APath, FFileOps);
}

TKovaFolder* TKovaFileSystem::CreateFolder(TKovaObject* AOwner, const std::string& APath) {
  KOVA_TRACK();
  return New<TKovaFolder>(AOwner, this, APath, FFileOps);
}

TSmartFolder* TKovaFileSystem::CreateSmartFolder(TKovaObject* AOwner, const std::string& APath) {
  KOVA_TRACK();
  return New<TSmartFolder>(AOwner, this, APath, FFileOps);
}

std::vector<TDiskItem> TKovaFileSystem::GetAvailableDisks() {
  KOVA_TRACK();
  return TDiskUtils::GetAvailableDisks();
}

}  // namespace Kova
