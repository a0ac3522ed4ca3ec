#pragma once
// TKovaFolder: one folder path (stored with the platform's separators and
// without a trailing one) that hands out file objects for names in it.
// TSmartFolder: a folder that creates itself on disk at its first file request
// (AutoCreate, once per object), adds its default extension to names without
// one, and hands out sub-folders of its kind.
// File and sub-folder objects belong to the folder that hands them out and go
// with it. A folder keeps one object per path: asking again for the same name
// (or, for sub-folders, the same path and settings) returns the object made
// before, so repeated requests do not pile up objects. Callers only borrow what
// a folder hands out: their Free leaves it alone for the other holders. It
// finds them by path in a map, so a listing of thousands of files costs no more
// per file than one of a few; a file that moves stands for its new path.
// SmartFolderLogFiles: the local log sink's way into a smart folder.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.Platform.Encoding.h"
#include "Kova.Storage.Core.h"

namespace Kova {

class TKovaFile;
class TKovaFileSystem;
struct TLogFileCalls;

class TKovaFolder : public TKovaObject {
public:
  // Without file operations the folder makes its own.
  TKovaFolder(TKovaObject* AOwner, TKovaFileSystem* AFileSystem, const std::string& APath,
              std::shared_ptr<IFileOperations> AFileOps = nullptr);

  const std::string& GetPath() const { return FPath; }
  std::string GetName();
  bool Exists();
  // The file object of the name inside; no disk access.
  TKovaFile* GetFile(const std::string& AName);
  // A file object per listed path (extended-length form), in listing order.
  std::vector<TKovaFile*> GetFiles(const std::string& AMask);
  // Creates the folder with its missing parents unless it exists.
  TKovaFolder* CreateFolder();

protected:
  // Takes a file it handed out off its map.
  void RemoveObject(TKovaObject* AObject) override;

  TKovaFileSystem* FFileSystem;
  std::string FPath;
  std::shared_ptr<IFileOperations> FFileOps;

private:
  friend class TKovaFile;

  TKovaFile* FileFor(const std::string& APath);
  // Called by a file this folder owns once it moved from AOldPath.
  void FileMoved(TKovaFile* AFile, const std::string& AOldPath);

  // The files handed out, by path; under the owned-object list's lock.
  std::unordered_map<std::string, TKovaFile*> FFiles;
};

class TSmartFolder : public TKovaFolder {
public:
  TSmartFolder(TKovaObject* AOwner, TKovaFileSystem* AFileSystem, const std::string& APath,
               std::shared_ptr<IFileOperations> AFileOps = nullptr);

  bool GetAutoCreate() const { return FAutoCreate; }
  void SetAutoCreate(bool AValue) { FAutoCreate = AValue; }
  const std::string& GetDefaultFileExtension() const { return FDefaultFileExtension; }
  // With its dot, such as ".json".
  void SetDefaultFileExtension(const std::string& AValue) { FDefaultFileExtension = AValue; }
  const TEncoding* GetDefaultEncoding() const { return FDefaultEncoding; }
  // Shared, not owned.
  void SetDefaultEncoding(const TEncoding* AValue) { FDefaultEncoding = AValue; }

  // A sub-folder with this folder's AutoCreate, extension and encoding.
  TSmartFolder* Join(const std::string& ASubPath);
  TSmartFolder* GetItem(const std::string& ASubPath);
  // Creates the folder on the first request (AutoCreate), adds the default
  // extension to a name without one, then as TKovaFolder::GetFile.
  TKovaFile* GetFile(const std::string& AName);

protected:
  // Takes a sub-folder it handed out off its map.
  void RemoveObject(TKovaObject* AObject) override;

private:
  // The sub-folders handed out, by path (one per set of settings); under the
  // owned-object list's lock.
  std::unordered_multimap<std::string, TSmartFolder*> FFolders;
  bool FAutoCreate = true;
  bool FExistsValidated = false;
  std::string FDefaultFileExtension;
  const TEncoding* FDefaultEncoding;
};

// The calls the local log sink reaches its folder with, for its slot: the
// folder given is a TSmartFolder (anything else raises EArgumentException);
// files are opened with TKovaFile::OpenForAppend and flushed with
// TStreamUtils::FlushToDisk.
const TLogFileCalls& SmartFolderLogFiles();

}  // namespace Kova
