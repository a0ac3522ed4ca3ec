#pragma once
// The operating system's file system, below the file store: whole-file reads,
// flushed writes, replace, copy, move, delete, sizes, times, attributes,
// folders, listings and the full form of a path, plus a file stream for
// appending. Paths arrive in the form the platform takes (on Windows the store
// hands over extended-length paths). Every failure raises one of the
// exceptions below; their wording is the platform's. Like the other platform
// helpers these report nothing to the tracking hooks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Kova.Platform.Exception.h"

namespace Kova {

// A failed file-system call; the message is the system's text for the error.
class EInOutError : public Exception {
public:
  explicit EInOutError(std::string AMessage, int AError = 0) : Exception(std::move(AMessage)), Error(AError) {}
  // The system's code of the failed call (errno; on Windows the last error),
  // which tells a full or read-only disk; 0 when there is none.
  int Error;
};
class EFileNotFoundException : public Exception {
public:
  using Exception::Exception;
};
class EDirectoryNotFoundException : public Exception {
public:
  using Exception::Exception;
};
class EArgumentException : public Exception {
public:
  using Exception::Exception;
};
// A file stream that cannot be opened or written.
class EFileStreamError : public Exception {
public:
  using Exception::Exception;
};

// The platform's file attributes, as bit positions of an attribute word. The
// first five are the ones the store exposes platform-neutrally.
enum TFileAttribute : uint8_t {
  faReadOnly, faHidden, faSystem, faDirectory, faArchive, faDevice, faNormal, faTemporary, faSparseFile,
  faReparsePoint, faCompressed, faOffline, faNotContentIndexed, faEncrypted, faSymLink
};

// A stream of bytes the caller writes to.
class TStream {
public:
  virtual ~TStream() = default;
  virtual void Write(std::string_view data) = 0;
  virtual int64_t Position() const = 0;
  virtual int64_t Size() const = 0;
};

// An open file; closed when the object goes.
class TFileStream : public TStream {
public:
  // Opens for writing at the end, creating a missing file; other processes may
  // read meanwhile. Elsewhere they may append too, each write landing whole at
  // the end; on Windows they may not write. Raises EFileStreamError.
  static std::unique_ptr<TFileStream> OpenForAppend(const std::string& path);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // A write that fails (a full disk) is cut off again: the file keeps the
  // size it had before it. So no other writer may append meanwhile.
  void Write(std::string_view data) override;
  int64_t Position() const override;
  int64_t Size() const override;
  // Makes the system write what it holds of the file to the disk.
  void FlushToDisk();

private:
  explicit TFileStream(intptr_t handle) : FHandle(handle) {}
  intptr_t FHandle;
};

namespace PlatformFiles {

// The character that separates folders in the platform's paths.
#ifdef _WIN32
inline constexpr char PathDelim = '\\';
#else
inline constexpr char PathDelim = '/';
#endif
// True for every character the platform accepts as a separator.
constexpr bool IsPathDelimiter(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// A file (not a folder) is there, links followed.
bool FileExists(const std::string& path);
// A folder is there, links followed.
bool DirectoryExists(const std::string& path);
std::string ReadFile(const std::string& path);
// Up to length bytes from offset on: fewer where the file ends first, none
// past its end. For one line of a big file.
std::string ReadFileRange(const std::string& path, int64_t offset, int64_t length);
// Creates or truncates the file, writes the bytes and has them on disk before
// it returns.
void WriteFileFlushed(const std::string& path, std::string_view bytes);
// Puts source in place of target in one step (an existing target is replaced),
// written through to disk.
void ReplaceFile(const std::string& source, const std::string& target);

// Gives target new content so that it is always either the old file or the
// whole new one, also when the process dies half-way: write fills the
// temporary file, which then replaces target. On any failure the temporary
// file is removed, target stays as it was and the failure passes on.
using TWriteProc = std::function<void(const std::string& temporary)>;
using TReplaceProc = std::function<void(const std::string& source, const std::string& target)>;
void WriteReplacing(const std::string& temporary, const std::string& target, const TWriteProc& write,
                    const TReplaceProc& replace = ReplaceFile);
// A name beside target that no other write of this process uses:
// "~kova.<8 hex of target's name>.<8 hex of the process>-<n>.tmp". It is short,
// so a target name near the platform's limit still has one.
std::string TemporaryPathBeside(const std::string& target);
// The mask (* and ?) of every name TemporaryPathBeside gives for target, in
// any process: how an owner finds what a killed write of its file left.
std::string TemporaryNameMask(const std::string& target);
// True for a TemporaryPathBeside name of this process or of one that no
// longer runs: no write of another process can still come to it. False for a
// name of another form.
bool IsLeftover(const std::string& temporary);
// This process, and whether the process of an id runs.
uint32_t CurrentProcessId();
bool ProcessRuns(uint32_t id);
// A process, and the name of the program it runs (empty when the system
// does not tell).
struct TProcessName {
  uint32_t Id;
  std::string Name;
};
// The other processes that hold a lock on a part of the file, writers
// first; empty where the system does not tell who locks (Windows).
std::vector<TProcessName> LockingProcesses(const std::string& path);
void DeleteFile(const std::string& path);
// Replaces an existing target. A full disk fails as such (the code
// IsDiskFull tells), also when it took a part of the copy.
void CopyFile(const std::string& source, const std::string& target);
// Fails when the target exists; across volumes it copies and deletes.
void MoveFile(const std::string& source, const std::string& target);
// Asks the system to put the folder's entries (renames, creations) on the
// disk; failures are not reported.
void SyncFolder(const std::string& folder);
// Size and last-write time of an entry, from one look at it.
struct TFileStamp {
  int64_t Size = 0;
  int64_t LastWriteUtcMillis = 0;
};
// False when the entry cannot be looked at (the system's error stays set).
bool GetFileStamp(const std::string& path, TFileStamp& stamp);
// Bytes of the entry at the path; -1 when there is none.
int64_t FileSize(const std::string& path);
int64_t LastWriteUtcMillis(const std::string& path);
// Leaves the creation and access times alone.
void SetLastWriteUtcMillis(const std::string& path, int64_t utcMillis);
// Attribute words: bit n is the TFileAttribute of ordinal n.
uint32_t GetAttributes(const std::string& path);
void SetAttributes(const std::string& path, uint32_t attributes);
// Creates the folder and its missing parents; failures are not reported.
void CreateDirectories(const std::string& path);
// Removes an empty folder; false when it cannot.
bool RemoveDirectory(const std::string& path);
// Removes a folder with everything in it; links are removed, not followed.
void RemoveTree(const std::string& path);
// Names (not paths) of the files, or of the folders, directly in the folder
// that match a mask of * and ?; "." and ".." are never listed.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& mask, bool directories);
// A file a listing found, with its stamp.
struct TListedFile {
  std::string Name;
  TFileStamp Stamp;
};
// ListFolder's files with their stamps: taken with the listing where the
// system lists them together (Windows), else looked at by name beside it. A
// file gone between the two is left out.
std::vector<TListedFile> ListFilesStamped(const std::string& folder, const std::string& mask);
// The absolute form, with "." and ".." segments resolved.
std::string FullPath(const std::string& path);
// A failed file call's system error code (errno; on Windows the last error)
// says the disk, or the user's share of it, is full.
bool IsDiskFull(int error);
// A failed file call's system error code says the disk (or its mount) takes
// no writes, or that the user may not write there.
bool IsReadOnlyDisk(int error);
bool IsWriteDenied(int error);

}  // namespace PlatformFiles

}  // namespace Kova
