#pragma once
// TStorageFactory: the class-level registry of named factories for file
// systems and path resolvers (names compared in lower case; a later
// registration under the same name replaces the earlier one), and the one
// place where the platform's path resolver is made. The registry is built as
// the program starts (StorageUnit), or on first use if that comes earlier,
// with the file systems "standard" and "platform" and the resolver "windows"
// (on Windows) or "posix"; it is dropped as the program ends.
#include <functional>
#include <memory>
#include <string>

#include "Kova.Storage.Types.h"

namespace Kova {

class TKovaObject;
class TKovaFileSystem;

using TFileSystemFactory = std::function<TKovaFileSystem*(TKovaObject* AOwner)>;
using TPathResolverFactory = std::function<std::shared_ptr<IPathResolver>()>;

class TStorageFactory {
public:
  TStorageFactory() = delete;

  // Builds the registry once; later calls do nothing.
  static void Initialize();
  // Drops the registry; the next registration builds it anew.
  static void Finalize();
  static void RegisterImplementation(const std::string& AName, TFileSystemFactory AFactory);
  static void RegisterPathResolver(const std::string& AName, TPathResolverFactory AFactory);
  // The factories under a name; empty when none is registered.
  static TFileSystemFactory FindImplementation(const std::string& AName);
  static TPathResolverFactory FindPathResolver(const std::string& AName);
  static std::shared_ptr<IPathResolver> CreatePlatformPathResolver();
};

}  // namespace Kova
