#pragma once
// IStorageConfig: the settings the storage global replays onto its file
// system: application and company name, the UseAppFolder flag and an ordered
// list of per-kind folder overrides (a kind may occur more than once; the last
// pair of a kind wins when replayed). Reference-counted: TStorageConfig is
// made with std::make_shared. Changing calls return the configuration itself
// so that they can be chained. The offline flag and the cache size are kept
// for callers and used by nothing else.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kova.Storage.Types.h"

namespace Kova {

class TKovaFileSystem;
class IStorageConfig;
using TStorageConfigRef = std::shared_ptr<IStorageConfig>;

class IStorageConfig {
public:
  virtual ~IStorageConfig() = default;
  virtual std::string GetAppName() = 0;
  virtual std::string GetCompanyName() = 0;
  virtual bool GetUseAppFolder() = 0;
  virtual TStorageConfigRef SetAppName(const std::string& AValue) = 0;
  virtual TStorageConfigRef SetCompanyName(const std::string& AValue) = 0;
  virtual TStorageConfigRef SetUseAppFolder(bool AValue) = 0;
  // Appends one override pair.
  virtual TStorageConfigRef UseSyncFolderFor(TStoragePathType APathType, const std::string& APath) = 0;
  // Removes every pair of the kind; others keep their order.
  virtual TStorageConfigRef UseLocalFor(TStoragePathType APathType) = 0;
  virtual TStorageConfigRef EnableOfflineMode() = 0;
  virtual TStorageConfigRef SetCacheSize(int64_t ABytes) = 0;
  // Sets the names and the flag, then applies every pair, first to last.
  virtual void ApplyTo(TKovaFileSystem* AFileSystem) = 0;
};

class TStorageConfig : public IStorageConfig, public std::enable_shared_from_this<TStorageConfig> {
public:
  using TPathOverride = std::pair<TStoragePathType, std::string>;

  std::string GetAppName() override;
  std::string GetCompanyName() override;
  bool GetUseAppFolder() override;
  TStorageConfigRef SetAppName(const std::string& AValue) override;
  TStorageConfigRef SetCompanyName(const std::string& AValue) override;
  TStorageConfigRef SetUseAppFolder(bool AValue) override;
  TStorageConfigRef UseSyncFolderFor(TStoragePathType APathType, const std::string& APath) override;
  TStorageConfigRef UseLocalFor(TStoragePathType APathType) override;
  TStorageConfigRef EnableOfflineMode() override;
  TStorageConfigRef SetCacheSize(int64_t ABytes) override;
  void ApplyTo(TKovaFileSystem* AFileSystem) override;

  bool OfflineMode() const { return FOfflineMode; }
  int64_t CacheSize() const { return FCacheSize; }
  const std::vector<TPathOverride>& PathOverrides() const { return FPathOverrides; }

private:
  std::string FAppName;
  std::string FCompanyName;
  bool FUseAppFolder = true;
  bool FOfflineMode = false;
  int64_t FCacheSize = 100 * 1048576;
  std::vector<TPathOverride> FPathOverrides;
};

}  // namespace Kova
