/*
 * Keeps one process-wide registry of factories by lower-case name and makes the platform's path
 * resolver. Registrations and lookups both call Initialize first, so the built-in entries are
 * there whichever comes first. One lock guards the maps and the flag, and lookups hand out copies
 * of the factories.
 */
#include "Kova.Storage.Factory.h"

#include <map>
#include <mutex>

#include "Kova.Platform.Strings.h"
#include "Kova.Storage.FileSystem.h"
#ifdef _WIN32
#include "Kova.Storage.Platform.Win.PathResolver.h"
#else
#include "Kova.Storage.Platform.Posix.PathResolver.h"
#endif
#include "zorit.tracking.h"

namespace Kova {

namespace {

struct TRegistry {
  // Recursive, because Initialize holds it while its own registrations take it again on the same
  // thread.
  std::recursive_mutex Lock;
  bool Initialized = false;
  std::string DefaultName;
  std::map<std::string, TFileSystemFactory> Implementations;
  std::map<std::string, TPathResolverFactory> PathResolvers;
};

TRegistry& Registry() {
  // Built on the first call, which the language makes thread-safe, so it can be used while other
  // static objects are still being set up.
  static TRegistry registry;
  return registry;
}

TKovaFileSystem* NewPlatformFileSystem(TKovaObject* AOwner) {
  return New<TKovaFileSystem>(AOwner, TStorageFactory::CreatePlatformPathResolver(), "");
}

template <class Factory>
void Register(std::map<std::string, Factory> TRegistry::*AFactories, const std::string& AName, Factory AFactory) {
  // The built-in entries go in before the caller's, so a caller who registers "standard" replaces
  // the built-in one instead of being overwritten by it later.
  TStorageFactory::Initialize();
  TRegistry& registry = Registry();
  std::lock_guard<std::recursive_mutex> lock(registry.Lock);
  (registry.*AFactories)[LowerCase(AName)] = std::move(AFactory);
}

template <class Factory>
Factory Find(const std::map<std::string, Factory>& AFactories, const std::string& AName) {
  const auto found = AFactories.find(LowerCase(AName));
  // An unknown name gives an empty function, which the caller must test before calling it. A found
  // one is copied, so it can run after the lock is released and even after its entry is replaced.
  return found == AFactories.end() ? Factory() : found->second;
}

}  // namespace

void TStorageFactory::Initialize() {
  KOVA_TRACK();
  TRegistry& registry = Registry();
  std::lock_guard<std::recursive_mutex> lock(registry.Lock);
  if (registry.Initialized) return;
  registry.DefaultName = "standard";
  // Set before the registrations below, since each of them comes back to Initialize through
  // Register; with the flag still false that would recurse without end.
  registry.Initialized = true;
  RegisterImplementation("standard", NewPlatformFileSystem);
  RegisterImplementation("platform", NewPlatformFileSystem);
#ifdef _WIN32
  RegisterPathResolver("windows", [] { return std::make_shared<TWindowsPathResolver>(); });
#else
  RegisterPathResolver("posix", [] { return std::make_shared<TPosixPathResolver>(); });
#endif
}

void TStorageFactory::Finalize() {
  KOVA_TRACK();
  TRegistry& registry = Registry();
  std::lock_guard<std::recursive_mutex> lock(registry.Lock);
  registry.Implementations.clear();
  registry.PathResolvers.clear();
  registry.DefaultName.clear();
  // The next lookup or registration puts the built-in entries back, but those added by callers are
  // gone until they register again.
  registry.Initialized = false;
}

void TStorageFactory::RegisterImplementation(const std::string& AName, TFileSystemFactory AFactory) {
  KOVA_TRACK();
  Register(&TRegistry::Implementations, AName, std::move(AFactory));
}

void TStorageFactory::RegisterPathResolver(const std::string& AName, TPathResolverFactory AFactory) {
  KOVA_TRACK();
  Register(&TRegistry::PathResolvers, AName, std::move(AFactory));
}

TFileSystemFactory TStorageFactory::FindImplementation(const std::string& AName) {
  KOVA_TRACK();
  Initialize();
  std::lock_guard<std::recursive_mutex> lock(Registry().Lock);
  return Find(Registry().Implementations, AName);
}

TPathResolverFactory TStorageFactory::FindPathResolver(const std::string& AName) {
  KOVA_TRACK();
  Initialize();
  std::lock_guard<std::recursive_mutex> lock(Registry().Lock);
  return Find(Registry().PathResolvers, AName);
}

std::shared_ptr<IPathResolver> TStorageFactory::CreatePlatformPathResolver() {
  KOVA_TRACK();
#ifdef _WIN32
  return std::make_shared<TWindowsPathResolver>();
#else
  return std::make_shared<TPosixPathResolver>();
#endif
}

}  // namespace Kova
