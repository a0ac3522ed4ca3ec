#pragma once
// IFileOperations: the one seam between the file store and the platform's file
// system; TStandardFileOperations implements it on the local disk. Both are
// reference-counted (held by std::shared_ptr) and keep no state, so any thread
// may call them.
// - Paths reach the platform in the form of TExtendedPathHelper::ToExtendedPath.
// - Missing entries: FileExists, DirectoryExists and GetFileSize answer by their
//   result; reads, copies, moves, dates and attributes raise
//   EFileNotFoundException, recursive folder deletion and listings
//   EDirectoryNotFoundException; every other failure is the platform's
//   EInOutError. CreateDirectory and a plain DeleteDirectory report nothing.
// - Whole-file writes create missing parent folders, write a temporary file
//   beside the target, flush it to disk and then put it in place of the target
//   in one step: a failed or interrupted write leaves the old file as it was.
// - Text is UTF-8 inside the program. Writes put the encoding's preamble first
//   (none for the default, UTF8NoBOM); reads skip the preamble of their
//   encoding (the UTF-8 byte-order mark by default). Line ends stay as given.
// - Listings leave out, and log, paths holding control characters.
#include <memory>
#include <string>
#include <vector>

#include "Kova.Platform.Encoding.h"
#include "Kova.Storage.Types.h"

namespace Kova {

// A file's size and last-write time (local), taken together.
struct TFileSizeAndDate {
  int64_t Size = 0;
  TDateTime ModifiedDate = 0;
};

// A file a listing found: its path (as GetFiles gives it), its name, and its
// size and last-write time (local).
struct TStampedFile {
  std::string Path;
  std::string Name;
  TFileSizeAndDate Stamp;
};

class IFileOperations {
public:
  virtual ~IFileOperations() = default;
  virtual bool FileExists(const std::string& APath) = 0;
  virtual std::string ReadTextFile(const std::string& APath, const TEncoding* AEncoding = nullptr) = 0;
  virtual void WriteTextFile(const std::string& APath, const std::string& AContent,
                             const TEncoding* AEncoding = nullptr) = 0;
  virtual TBytes ReadBinaryFile(const std::string& APath) = 0;
  // Up to ALength bytes from AOffset on; fewer where the file ends first.
  virtual TBytes ReadBinaryRange(const std::string& APath, int64_t AOffset, int64_t ALength) = 0;
  virtual void WriteBinaryFile(const std::string& APath, const TBytes& AContent) = 0;
  virtual void DeleteFile(const std::string& APath) = 0;
  virtual void CopyFile(const std::string& ASource, const std::string& ADest) = 0;
  virtual void MoveFile(const std::string& ASource, const std::string& ADest) = 0;
  // Asks for the folder's renames and creations to be on the disk; reports nothing.
  virtual void SyncFolder(const std::string& APath) = 0;
  virtual int64_t GetFileSize(const std::string& APath) = 0;
  // Local times.
  virtual TDateTime GetFileModifiedDate(const std::string& APath) = 0;
  // What the two calls above give, which by default it asks for in turn.
  virtual TFileSizeAndDate GetFileSizeAndModifiedDate(const std::string& APath);
  virtual void SetFileModifiedDate(const std::string& APath, TDateTime ADate) = 0;
  virtual bool IsReadOnly(const std::string& APath) = 0;
  virtual void SetReadOnly(const std::string& APath, bool AValue) = 0;
  virtual bool IsHidden(const std::string& APath) = 0;
  virtual void SetHidden(const std::string& APath, bool AValue) = 0;
  virtual bool IsSystem(const std::string& APath) = 0;
  virtual void SetSystem(const std::string& APath, bool AValue) = 0;
  virtual TKovaFileAttributes GetAttributes(const std::string& APath) = 0;
  // Exactly the given attributes; all others are cleared.
  virtual void SetAttributes(const std::string& APath, TKovaFileAttributes AAttributes) = 0;
  virtual TFileAttributes GetPlatformAttributes(const std::string& APath) = 0;
  virtual void SetPlatformAttributes(const std::string& APath, TFileAttributes AAttributes) = 0;
  virtual bool DirectoryExists(const std::string& APath) = 0;
  virtual void CreateDirectory(const std::string& APath) = 0;
  virtual void DeleteDirectory(const std::string& APath, bool ARecursive) = 0;
  // Full paths (extended-length form) of the entries directly in the folder
  // whose names match the mask (* and ?).
  virtual std::vector<std::string> GetFiles(const std::string& APath, const std::string& AMask) = 0;
  virtual std::vector<std::string> GetDirectories(const std::string& APath, const std::string& AMask) = 0;
  // GetFiles with each file's stamp; a file gone meanwhile is left out. By
  // default GetFileSizeAndModifiedDate looks at each file in turn.
  virtual std::vector<TStampedFile> GetStampedFiles(const std::string& APath, const std::string& AMask);
  virtual std::string GetParentDirectory(const std::string& APath) = 0;
  virtual std::string CombinePath(const std::string& ABase, const std::string& AName) = 0;
  virtual std::string GetFileName(const std::string& APath) = 0;
  // With its dot; "." for a name ending in a dot; empty when there is none.
  virtual std::string GetFileExtension(const std::string& APath) = 0;
  virtual std::string GetFileNameWithoutExtension(const std::string& APath) = 0;
  virtual std::string ExpandPath(const std::string& APath) = 0;
  virtual bool IsAbsolutePath(const std::string& APath) = 0;
};

class TStandardFileOperations : public IFileOperations {
public:
  bool FileExists(const std::string& APath) override;
  std::string ReadTextFile(const std::string& APath, const TEncoding* AEncoding = nullptr) override;
  void WriteTextFile(const std::string& APath, const std::string& AContent,
                     const TEncoding* AEncoding = nullptr) override;
  TBytes ReadBinaryFile(const std::string& APath) override;
  TBytes ReadBinaryRange(const std::string& APath, int64_t AOffset, int64_t ALength) override;
  void WriteBinaryFile(const std::string& APath, const TBytes& AContent) override;
  void DeleteFile(const std::string& APath) override;
  void CopyFile(const std::string& ASource, const std::string& ADest) override;
  void MoveFile(const std::string& ASource, const std::string& ADest) override;
  void SyncFolder(const std::string& APath) override;
  int64_t GetFileSize(const std::string& APath) override;
  TDateTime GetFileModifiedDate(const std::string& APath) override;
  // One look at the file.
  TFileSizeAndDate GetFileSizeAndModifiedDate(const std::string& APath) override;
  void SetFileModifiedDate(const std::string& APath, TDateTime ADate) override;
  bool IsReadOnly(const std::string& APath) override;
  void SetReadOnly(const std::string& APath, bool AValue) override;
  bool IsHidden(const std::string& APath) override;
  void SetHidden(const std::string& APath, bool AValue) override;
  bool IsSystem(const std::string& APath) override;
  void SetSystem(const std::string& APath, bool AValue) override;
  TKovaFileAttributes GetAttributes(const std::string& APath) override;
  void SetAttributes(const std::string& APath, TKovaFileAttributes AAttributes) override;
  TFileAttributes GetPlatformAttributes(const std::string& APath) override;
  void SetPlatformAttributes(const std::string& APath, TFileAttributes AAttributes) override;
  bool DirectoryExists(const std::string& APath) override;
  void CreateDirectory(const std::string& APath) override;
  void DeleteDirectory(const std::string& APath, bool ARecursive) override;
  std::vector<std::string> GetFiles(const std::string& APath, const std::string& AMask) override;
  std::vector<std::string> GetDirectories(const std::string& APath, const std::string& AMask) override;
  // Taken with the listing where the system lists them together, else one look by name each.
  std::vector<TStampedFile> GetStampedFiles(const std::string& APath, const std::string& AMask) override;
  std::string GetParentDirectory(const std::string& APath) override;
  std::string CombinePath(const std::string& ABase, const std::string& AName) override;
  std::string GetFileName(const std::string& APath) override;
  std::string GetFileExtension(const std::string& APath) override;
  std::string GetFileNameWithoutExtension(const std::string& APath) override;
  std::string ExpandPath(const std::string& APath) override;
  bool IsAbsolutePath(const std::string& APath) override;

protected:
  // The two steps of a whole-file write, apart so that a test can make one fail.
  virtual void WriteFlushed(const std::string& APath, std::string_view ABytes);
  virtual void ReplaceWith(const std::string& ASource, const std::string& ATarget);

private:
  void WriteWholeFile(const std::string& APath, std::string_view ABytes);
  std::string ReadWholeFile(const std::string& APath);
  // The extended form of a path that must name an existing file or folder.
  std::string ExistingEntry(const std::string& APath);
  void ChangeAttribute(const std::string& APath, TFileAttribute AAttribute, bool AValue);
  std::vector<std::string> List(const std::string& APath, const std::string& AMask, bool ADirectories,
                                const char* AContext);
  // The extended form of a folder to list with a mask; raises as a listing does.
  std::string ListedFolder(const std::string& APath, const std::string& AMask);
};

// The given file operations, or new standard ones when none are given.
std::shared_ptr<IFileOperations> FileOperationsOrStandard(std::shared_ptr<IFileOperations> AFileOps);
// The shared UTF-8 encoding without byte-order mark; text writes default to it.
const TEncoding* UTF8NoBOM();
// The path without one trailing separator.
std::string RemoveTrailingPathDelimiter(const std::string& APath);
// A character below 32 or equal to 127.
bool PathContainsControlCharacters(const std::string& APath);
// CR, LF and tab written as \r, \n and \t.
std::string EscapePathForLog(const std::string& APath);
// False, and logged, for a listed path holding control characters.
bool IsSafeListedPath(const std::string& APath, const std::string& AParent, const std::string& AContextName);
// The paths without those holding control characters, each left-out one logged.
std::vector<std::string> FilterUnsafePaths(const std::vector<std::string>& APaths, const std::string& AParent,
                                           const std::string& AContextName);

}  // namespace Kova
