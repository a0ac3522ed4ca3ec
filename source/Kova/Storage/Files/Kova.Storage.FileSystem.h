#pragma once
// TKovaFileSystem: turns path kinds into the folders the program works in and
// makes the file store's objects, all sharing its one IFileOperations.
// - Documents, support, temp, cache and user data are application-specific:
//   with UseAppFolder on, the company and application segments (each only when
//   not empty) are joined to the resolved folder. Resources, the program folder
//   and the deployed assets are used as resolved.
// - Without a resolver every path is empty.
// - The seven folder getters hand out one cached smart folder per kind, owned
//   by the file system and made on first request (no disk access then); the
//   resources and deployed-assets folders never create themselves.
//   ApplyPathOverride frees and re-creates all seven: a folder obtained earlier
//   must not be used after an override.
// - Objects made by CreateFile, CreateFolder and CreateSmartFolder belong to
//   the owner passed in and must not outlive the file system.
// It takes no lock: settings change during start-up on the main thread.
#include <memory>
#include <string>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.Storage.Core.h"
#include "Kova.Storage.Types.h"

namespace Kova {

class TKovaFile;
class TKovaFolder;
class TSmartFolder;

class TKovaFileSystem : public TKovaObject {
public:
  TKovaFileSystem(TKovaObject* AOwner, std::shared_ptr<IPathResolver> APathResolver, const std::string& AAppName);

  std::string GetAppDocumentsPath();
  std::string GetAppSupportPath();
  std::string GetTempPath();
  std::string GetCachePath();
  std::string GetUserDataPath();
  std::string GetAppResourcesPath();
  std::string GetAppBundleRootPath();
  std::string GetDeployedAssetsPath();

  TSmartFolder* GetAppDocuments();
  TSmartFolder* GetAppSupport();
  TSmartFolder* GetTemp();
  TSmartFolder* GetCache();
  TSmartFolder* GetUserData();
  TSmartFolder* GetAppResources();
  TSmartFolder* GetDeployedAssets();

  // Sets the resolver's override of the kind and rebuilds the cached folders;
  // does nothing without a resolver.
  void ApplyPathOverride(TStoragePathType APathType, const std::string& APath);
  void InvalidateCachedFolders();
  std::string BuildAppSpecificPath(const std::string& ABasePath);

  bool FileExists(const std::string& APath);
  void DeleteFile(const std::string& APath);
  void CopyFile(const std::string& ASource, const std::string& ADest);

  TKovaFile* CreateFile(TKovaObject* AOwner, const std::string& APath);
  TKovaFolder* CreateFolder(TKovaObject* AOwner, const std::string& APath);
  TSmartFolder* CreateSmartFolder(TKovaObject* AOwner, const std::string& APath);

  const std::string& AppName() const { return FAppName; }
  void AppName(const std::string& AValue) { FAppName = AValue; }
  const std::string& CompanyName() const { return FCompanyName; }
  void CompanyName(const std::string& AValue) { FCompanyName = AValue; }
  bool UseAppFolder() const { return FUseAppFolder; }
  void UseAppFolder(bool AValue) { FUseAppFolder = AValue; }
  const std::shared_ptr<IFileOperations>& FileOps() const { return FFileOps; }

  // The drives of the machine, as the disk utilities list them.
  virtual std::vector<TDiskItem> GetAvailableDisks();

protected:
  void BeforeDestruction() override;

private:
  // The kinds with a cached folder, in the order they are rebuilt.
  enum TCachedKind : uint8_t { ckDocuments, ckSupport, ckTemp, ckCache, ckUserData, ckResources, ckDeployedAssets };
  static constexpr int kCachedKinds = 7;

  std::string ResolvedPath(TStoragePathType APathType);
  std::string AppSpecificPath(TStoragePathType APathType);
  std::string CachedKindPath(TCachedKind AKind);
  TSmartFolder* CachedFolder(TCachedKind AKind);

  std::shared_ptr<IPathResolver> FPathResolver;
  std::shared_ptr<IFileOperations> FFileOps;
  std::string FAppName;
  std::string FCompanyName;
  bool FUseAppFolder = true;
  TSmartFolder* FCachedFolders[kCachedKinds] = {};
};

}  // namespace Kova
