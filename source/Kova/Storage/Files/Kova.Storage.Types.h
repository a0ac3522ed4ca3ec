#pragma once
// The file store's shared vocabulary: the eleven path kinds, the interface of
// a path resolver (reference-counted: held by std::shared_ptr), and the file
// attributes, platform-neutral and the platform's full set, and the handler
// of text lines.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kova.Core.Types.h"
#include "Kova.Platform.Files.h"

namespace Kova {

enum TStoragePathType : uint8_t {
  sptDocuments, sptSupport, sptTemp, sptCache, sptExternal, sptUserData, sptSharedData, sptBackups, sptResources,
  sptAppBundleRoot, sptDeployedAssets
};

// The kind's name as written in code ("sptSupport"); empty for other values.
std::string StoragePathTypeName(TStoragePathType AType);

// Turns a path kind into a folder: an override set for the kind wins over the
// platform's default. Callable from any thread.
class IPathResolver {
public:
  virtual ~IPathResolver() = default;
  virtual std::string ResolvePath(TStoragePathType APathType) = 0;
  virtual void SetOverride(TStoragePathType APathType, const std::string& APath) = 0;
  virtual void ClearOverride(TStoragePathType APathType) = 0;
};

enum TKovaFileAttribute : uint8_t { kfaReadOnly, kfaHidden, kfaSystem, kfaDirectory, kfaArchive };
using TKovaFileAttributes = TSet<TKovaFileAttribute, uint8_t>;
// The platform's full set; its first five members are the neutral ones.
using TFileAttributes = TSet<TFileAttribute, uint32_t>;

// Receives one line of a text file and its number, counted from 1.
using TTextLineHandler = std::function<void(const std::string& ALine, int32_t ALineNumber)>;

}  // namespace Kova
