#pragma once
// TStorage: the program's one storage object, reached through Storage(). It
// builds the file system on first need, named after the application name
// (which must be set by then), replays its configuration onto it, hands out
// the well-known smart folders and lets start-up code point path kinds at
// other folders. The file system is built once; overrides set later are
// applied to it in place and replace the seven folders the file system hands
// out, so no caller may keep one of those across an override.
// Storage() makes the object on its first call, owned by the started runtime;
// when the storage object is destroyed the accessor forgets it.
// FLock (re-entrant) serialises building, overrides, the two folders cached
// here and destruction.
#include <atomic>
#include <mutex>
#include <string>

#include "Kova.Core.Component.h"
#include "Kova.Core.Units.h"
#include "Kova.Storage.Config.h"
#include "Kova.Storage.Factory.h"
#include "Kova.Storage.Types.h"

namespace Kova {

class TKovaFileSystem;
class TSmartFolder;

// Where the storage finds the application above it: the name it builds the
// file system under, and the owner of the storage object. The runtime's unit
// points both at the started runtime (its AppName, and the runtime itself;
// both raise while none is started). Tests point AppNameFunction at their own
// function to run without a started runtime. Without a name function the
// name is empty; without an owner function Storage() has no owner to give,
// which the object model refuses.
using TAppNameFunction = std::string (*)();
extern std::atomic<TAppNameFunction> AppNameFunction;
using TStorageOwnerFunction = TKovaObject& (*)();
extern std::atomic<TStorageOwnerFunction> StorageOwnerFunction;

class TStorage : public TKovaComponent {
public:
  explicit TStorage(TKovaObject* AOwner);

  // Raises "Storage cannot initialize: Runtime.AppName not set. ..." while the
  // application name is empty; nothing is built then.
  TKovaFileSystem* GetFileSystem();

  TSmartFolder* GetAppDocuments();
  TSmartFolder* GetAppSupport();
  TSmartFolder* GetTemp();
  TSmartFolder* GetCache();
  TSmartFolder* GetUserData();
  TSmartFolder* GetAppResources();
  TSmartFolder* GetDeployedAssets();
  // The user's home folder (Windows: the roaming application-data folder);
  // never created by a file request.
  TSmartFolder* GetHomeFolder();
  // The program's folder; never created by a file request.
  TSmartFolder* GetAppBundleRoot();

  // The flag is one for all kinds: the last call decides it.
  void SetPathOverride(TStoragePathType APathType, const std::string& APath, bool AUseAppFolder);
  void SetAppSupportPath(const std::string& APath, bool AUseAppFolder);
  void SetUserDataPath(const std::string& APath, bool AUseAppFolder);

  bool Initialized() const { return FInitialized; }
  // The configuration; nil until the first build or override.
  TStorageConfigRef Config() const { return FConfig; }

protected:
  void BeforeDestruction() override;

private:
  TStorageConfigRef EnsureConfig();
  TSmartFolder* CachedLocalFolder(TSmartFolder*& ACache, const std::string& APath);

  TKovaFileSystem* FFileSystem = nullptr;
  TStorageConfigRef FConfig;
  std::recursive_mutex FLock;
  std::atomic<bool> FInitialized{false};
  TSmartFolder* FCachedHomeFolder = nullptr;
  TSmartFolder* FCachedAppBundleRoot = nullptr;
};

// The storage object; made on the first call with the runtime as owner.
// Raises the runtime's "Runtime not started. ..." before the runtime exists.
TStorage& Storage();
// The storage object if one exists; never makes one (for code that runs while
// the program ends, after the storage may be gone).
TStorage* ExistingStorage();

// The storage's unit: the factory's registry is built as the program starts
// and dropped as it ends. The program hands StorageUnit to InitializeUnits,
// before the runtime's unit.
inline constexpr TUnit StorageUnit{&TStorageFactory::Initialize, &TStorageFactory::Finalize};

}  // namespace Kova
