/*
 * Hands out file and sub-folder objects for paths below a folder, making each on its first request
 * and finding it again in a map afterwards. File requests, single or listed, end in FileFor;
 * sub-folder requests end in Join. Both look up, create and record under FOwnershipLock, so two
 * threads asking for one path get one object. FileMoved and RemoveObject keep the maps in step
 * when an object changes its path or leaves its owner.
 */
#include "Kova.Storage.Folder.h"

#include "Kova.Dev.LogManager.Local.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.FileSystem.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// The platform's separators only, without a trailing one.
std::string NormalisedFolderPath(std::string path) {
  // Converted before the trailing separator is cut, so that "logs" and "logs/" end as the same
  // text and thus the same map key in Join.
  for (char& c : path)
    if (PlatformFiles::IsPathDelimiter(c)) c = PlatformFiles::PathDelim;
  return RemoveTrailingPathDelimiter(path);
}

}  // namespace

TKovaFolder::TKovaFolder(TKovaObject* AOwner, TKovaFileSystem* AFileSystem, const std::string& APath,
                         std::shared_ptr<IFileOperations> AFileOps)
    : TKovaObject(AOwner),
      FFileSystem(AFileSystem),
      FPath(NormalisedFolderPath(APath)),
      FFileOps(FileOperationsOrStandard(std::move(AFileOps))) {
  KOVA_TRACK();
}

std::string TKovaFolder::GetName() {
  KOVA_TRACK();
  return FFileOps->GetFileName(FPath);
}

bool TKovaFolder::Exists() {
  KOVA_TRACK();
  return FFileOps->DirectoryExists(FPath);
}

TKovaFile* TKovaFolder::GetFile(const std::string& AName) {
  KOVA_TRACK();
  return FileFor(FFileOps->CombinePath(FPath, AName));
}

std::vector<TKovaFile*> TKovaFolder::GetFiles(const std::string& AMask) {
  KOVA_TRACK();
  std::vector<TKovaFile*> files;
  for (const std::string& path : FFileOps->GetFiles(FPath, AMask)) files.push_back(FileFor(path));
  return files;
}

TKovaFolder* TKovaFolder::CreateFolder() {
  KOVA_TRACK();
  if (!Exists()) FFileOps->CreateDirectory(FPath);
  return this;
}

// One file object per path, so that asking again costs no memory.
TKovaFile* TKovaFolder::FileFor(const std::string& APath) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  // Keys match as exact text: two spellings of one path, such as a different letter case, give two
  // objects.
  if (const auto known = FFiles.find(APath); known != FFiles.end()) return known->second;
  TKovaFile* file = FFileSystem ? FFileSystem->CreateFile(this, APath) : New<TKovaFile>(this, nullptr, APath, FFileOps);
  // Marked as shared before anyone gets it, since several callers may hold the same pointer.
  ShareOwned(file);
  FFiles.emplace(APath, file);
  return file;
}

void TKovaFolder::FileMoved(TKovaFile* AFile, const std::string& AOldPath) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  const auto known = FFiles.find(AOldPath);
  // The entry may stand for another object. If A moves to a path B already holds, A is left
  // without an entry, and A's next move must not take B's.
  if (known == FFiles.end() || known->second != AFile) return;
  // Erased before the insertion below, which may rehash the map and make the iterator invalid.
  FFiles.erase(known);
  // An object already made for the new path keeps standing for it.
  FFiles.emplace(AFile->GetPath(), AFile);
}

void TKovaFolder::RemoveObject(TKovaObject* AObject) {
  KOVA_TRACK();
  {
    std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
    if (auto* file = dynamic_cast<TKovaFile*>(AObject))
      if (const auto known = FFiles.find(file->GetPath()); known != FFiles.end() && known->second == file)
        FFiles.erase(known);
  }
  TKovaObject::RemoveObject(AObject);
}

TSmartFolder::TSmartFolder(TKovaObject* AOwner, TKovaFileSystem* AFileSystem, const std::string& APath,
                           std::shared_ptr<IFileOperations> AFileOps)
    : TKovaFolder(AOwner, AFileSystem, APath, std::move(AFileOps)), FDefaultEncoding(UTF8NoBOM()) {
  KOVA_TRACK();
}

TSmartFolder* TSmartFolder::Join(const std::string& ASubPath) {
  KOVA_TRACK();
  const std::string path = NormalisedFolderPath(FFileOps->CombinePath(FPath, ASubPath));
  // Compares the settings as they are now: after a change of this folder's extension from ".json"
  // to ".txt", the same sub-path gives a second object, and the first keeps ".json".
  const auto sameKind = [&](TSmartFolder& folder) {
    return folder.FAutoCreate == FAutoCreate && folder.FDefaultFileExtension == FDefaultFileExtension &&
           folder.FDefaultEncoding == FDefaultEncoding;
  };
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  for (auto [known, end] = FFolders.equal_range(path); known != end; ++known)
    if (sameKind(*known->second)) return known->second;
  TSmartFolder* folder = New<TSmartFolder>(this, FFileSystem, path, FFileOps);
  // FExistsValidated is not copied: the sub-folder has yet to check its own path on disk.
  folder->FAutoCreate = FAutoCreate;
  folder->FDefaultFileExtension = FDefaultFileExtension;
  folder->FDefaultEncoding = FDefaultEncoding;
  ShareOwned(folder);
  FFolders.emplace(path, folder);
  return folder;
}

void TSmartFolder::RemoveObject(TKovaObject* AObject) {
  KOVA_TRACK();
  {
    std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
    if (auto* folder = dynamic_cast<TSmartFolder*>(AObject))
      for (auto [known, end] = FFolders.equal_range(folder->GetPath()); known != end; ++known)
        if (known->second == folder) {
          FFolders.erase(known);
          // The erased iterator cannot be advanced, and a folder has one entry at most.
          break;
        }
  }
  TKovaFolder::RemoveObject(AObject);
}

TSmartFolder* TSmartFolder::GetItem(const std::string& ASubPath) {
  KOVA_TRACK();
  return Join(ASubPath);
}

// Not virtual: a call through a TKovaFolder pointer neither creates the folder nor adds the
// extension.
TKovaFile* TSmartFolder::GetFile(const std::string& AName) {
  KOVA_TRACK();
  if (FAutoCreate && !FExistsValidated) {
    if (!Exists()) CreateFolder();
    // Set only once the folder is there, so a creation that throws is tried again at the next
    // request. A folder deleted later is not made again by this object.
    FExistsValidated = true;
  }
  std::string name = AName;
  // With ".json" as default, "settings" becomes "settings.json" while "settings.txt" stays.
  if (!FDefaultFileExtension.empty() && FFileOps->GetFileExtension(name).empty()) name += FDefaultFileExtension;
  return TKovaFolder::GetFile(name);
}

const TLogFileCalls& SmartFolderLogFiles() {
  KOVA_TRACK();
  static constexpr TLogFileCalls calls{
      [](TCoreObject* AFolder, const std::string& AFileName, std::string& APath) -> std::unique_ptr<TStream> {
        auto* folder = dynamic_cast<TSmartFolder*>(AFolder);
        // A null folder ends here too, as the cast then gives null.
        if (!folder) throw EArgumentException("The log folder is not a smart folder");
        TKovaFile* file = folder->GetFile(AFileName);
        std::unique_ptr<TStream> stream = file->OpenForAppend();
        APath = file->GetPath();
        return stream;
      },
      &TStreamUtils::FlushToDisk};
  return calls;
}

}  // namespace Kova
