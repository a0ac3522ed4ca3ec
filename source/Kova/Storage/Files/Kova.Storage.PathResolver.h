#pragma once
// TKovaPathResolver: a path resolver that keeps per-kind overrides under its
// own lock and leaves the defaults to a platform subclass. An override wins,
// exactly as stored (an empty one resolves to an empty path); the default is
// computed while the lock is held, so one resolver serves one call at a time.
// Resolvers are reference-counted: create them with std::make_shared.
#include <map>
#include <mutex>
#include <string>

#include "Kova.Storage.Types.h"

namespace Kova {

class TKovaPathResolver : public IPathResolver {
public:
  std::string ResolvePath(TStoragePathType APathType) override;
  void SetOverride(TStoragePathType APathType, const std::string& APath) override;
  void ClearOverride(TStoragePathType APathType) override;

protected:
  // The platform's folder of a kind; empty for a value outside the kinds.
  virtual std::string GetDefaultPath(TStoragePathType APathType) = 0;

private:
  std::map<TStoragePathType, std::string> FOverrides;
  std::recursive_mutex FLock;
};

// The user's home folder: on Windows the roaming application-data folder.
std::string HomeFolderPath();

}  // namespace Kova
