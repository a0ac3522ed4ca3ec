/*
 * Carries out the file layer's calls on Windows through the wide Win32 functions, converting each
 * path with ToWide on the way in and names with FromWide on the way out. Most failures leave as
 * EInOutError through RaiseLastError, which reads the thread's last error, so nothing may come
 * between a failed call and that read. TFileStream raises EFileStreamError when opening or writing
 * fails, and the existence tests, size query and folder creation answer quietly instead.
 * Attributes, times and 64-bit sizes are translated by small helpers shared by the single-file
 * calls and the listings.
 */
#include "Kova.Platform.Windows.h"

#include <algorithm>
#include <limits>

#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"

namespace Kova {

namespace {

// Call it directly after the failed Win32 call: another call in between may overwrite the last
// error. The code is copied first for the same reason, since building the message may itself call
// the system.
[[noreturn]] void RaiseLastError() {
  const DWORD error = GetLastError();
  throw EInOutError(SystemErrorMessage(error), static_cast<int>(error));
}

// Closes a handle when the scope ends.
class THandle {
public:
  // Takes ownership of the handle. INVALID_HANDLE_VALUE is accepted and never closed, so callers
  // can wrap the result of CreateFileW first and test Get() afterwards. It does not fit calls that
  // report failure with a null handle, such as OpenProcess.
  explicit THandle(HANDLE handle) : FHandle(handle) {}
  ~THandle() {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }
  // A copy would close the same handle a second time, perhaps after the system had given its value
  // to another file.
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Get() const { return FHandle; }

private:
  HANDLE FHandle;
};

// Writes at the handle's current file pointer, which each WriteFile moves on. Empty input makes no
// call. On failure the chunks already written stay in the file, and removing them is up to the
// caller, as TFileStream::Write does.
void WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile counts in 32 bits, so a larger size must be split before the cast: 2.5 GiB goes
    // out as 1 GiB, 1 GiB and 0.5 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) RaiseLastError();
    bytes.remove_prefix(written);
  }
}

// Attribute words as the store numbers them, from and to FILE_ATTRIBUTE_*.
constexpr struct {
  // A bit position, not a mask: GetAttributes and SetAttributes shift 1 by it. faSymLink has no
  // row, so a link shows here as faReparsePoint.
  TFileAttribute Attribute;
  DWORD Native;
} kAttributeMap[] = {
    {faReadOnly, FILE_ATTRIBUTE_READONLY},
    {faHidden, FILE_ATTRIBUTE_HIDDEN},
    {faSystem, FILE_ATTRIBUTE_SYSTEM},
    {faDirectory, FILE_ATTRIBUTE_DIRECTORY},
    {faArchive, FILE_ATTRIBUTE_ARCHIVE},
    {faDevice, FILE_ATTRIBUTE_DEVICE},
    {faNormal, FILE_ATTRIBUTE_NORMAL},
    {faTemporary, FILE_ATTRIBUTE_TEMPORARY},
    {faSparseFile, FILE_ATTRIBUTE_SPARSE_FILE},
    {faReparsePoint, FILE_ATTRIBUTE_REPARSE_POINT},
    {faCompressed, FILE_ATTRIBUTE_COMPRESSED},
    {faOffline, FILE_ATTRIBUTE_OFFLINE},
    {faNotContentIndexed, FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
    {faEncrypted, FILE_ATTRIBUTE_ENCRYPTED},
};

// Attributes of what a link points to, as FindFirstFile would not give them.
bool TargetAttributes(const std::string& path, DWORD& attributes) {
  // Opening without FILE_FLAG_OPEN_REPARSE_POINT makes the system follow the link. Access 0 is
  // enough to query attributes, and the backup flag is needed to open a folder at all.
  THandle file(CreateFileW(ToWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (file.Get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.Get(), &info)) return false;
  attributes = info.dwFileAttributes;
  return true;
}

bool PathAttributes(const std::string& path, DWORD& attributes) {
  // This call describes a link itself, not its target, hence the second look for reparse points. A
  // link whose target cannot be opened therefore counts as absent in FileExists and
  // DirectoryExists.
  attributes = GetFileAttributesW(ToWide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return TargetAttributes(path, attributes);
  return true;
}

constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;  // 100 ns ticks from 1601 to 1970

int64_t FileTimeToUnixMillis(const FILETIME& time) {
  // The low half is unsigned, so widening it adds no sign bits that would spoil the high half.
  const int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // One millisecond is 10000 ticks, and the division drops the rest towards zero: 15999 ticks
  // after the epoch give 1, 15999 before it give -1.
  return (ticks - kFileTimeUnixEpoch) / 10000;
}

FILETIME UnixMillisToFileTime(int64_t millis) {
  // The reverse of FileTimeToUnixMillis: 1000 ms becomes 116444736010000000 ticks, which converts
  // back to exactly 1000.
  const uint64_t ticks = static_cast<uint64_t>(millis * 10000 + kFileTimeUnixEpoch);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// The root that a folder chain cannot go above: "\\?\C:\", "\\?\UNC\server\share",
// "C:\" or "\\server\share".
size_t RootLength(const std::string& path) {
  // start is where the drive or server name begins. The prefixes are tested from longest to
  // shortest, because a path beginning with "\\?\UNC\" also matches the two shorter ones.
  size_t start = 0;
  bool unc = false;
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) {
    start = 8;
    unc = true;
  } else if (path.rfind("\\\\?\\", 0) == 0) {
    start = 4;
  } else if (path.rfind("\\\\", 0) == 0) {
    start = 2;
    unc = true;
  }
  if (unc) {
    // Skips the server, then the share, and returns the index of the separator after the share:
    // "\\server\share\a" gives 14. Without such a separator the whole path is the root.
    size_t end = path.find('\\', start);
    if (end != std::string::npos) end = path.find('\\', end + 1);
    return end == std::string::npos ? path.size() : end;
  }
  // A drive root includes its backslash: "C:\a" gives 3 and "\\?\C:\a" gives 7. A relative path
  // falls through to 0.
  if (path.size() >= start + 3 && path[start + 1] == ':') return start + 3;
  return start;
}

}  // namespace

std::unique_ptr<TFileStream> TFileStream::OpenForAppend(const std::string& path) {
  // OPEN_ALWAYS keeps existing content, where CREATE_ALWAYS would empty the file. Sharing only
  // reads makes another open for writing fail while this stream lives, which the rollback in Write
  // depends on.
  HANDLE handle = CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw EFileStreamError("Cannot open file \"" + path + "\". " + SystemErrorMessage(GetLastError()));
  LARGE_INTEGER zero{};
  // A newly opened handle points at byte 0, so without this move the first write would overwrite
  // the start of the file.
  if (!SetFilePointerEx(handle, zero, nullptr, FILE_END)) {
    // Saved before CloseHandle, which may change the last error.
    const DWORD error = GetLastError();
    CloseHandle(handle);
    throw EFileStreamError("Cannot open file \"" + path + "\". " + SystemErrorMessage(error));
  }
  return std::unique_ptr<TFileStream>(new TFileStream(reinterpret_cast<intptr_t>(handle)));
}

TFileStream::~TFileStream() { CloseHandle(reinterpret_cast<HANDLE>(FHandle)); }

void TFileStream::Write(std::string_view data) {
  const auto handle = reinterpret_cast<HANDLE>(FHandle);
  // The length to return to if the write fails. Size() gives -1 when it cannot tell, and the
  // rollback is then skipped rather than cutting at a wrong place.
  const int64_t before = Size();
  try {
    WriteAll(handle, data);
  } catch (const EInOutError& e) {
    // A full disk can take a part of the bytes: cut them off again, so the
    // file holds no half record for the next write to run into.
    LARGE_INTEGER end{};
    // SetEndOfFile cuts at the file pointer, so the pointer must move first. That also leaves it
    // at the restored end, where the next write continues.
    end.QuadPart = before;
    if (before >= 0 && SetFilePointerEx(handle, end, nullptr, FILE_BEGIN)) SetEndOfFile(handle);
    throw EFileStreamError(e.Message);
  }
}

int64_t TFileStream::Position() const {
  LARGE_INTEGER zero{}, position{};
  if (!SetFilePointerEx(reinterpret_cast<HANDLE>(FHandle), zero, &position, FILE_CURRENT)) return -1;
  return position.QuadPart;
}

int64_t TFileStream::Size() const {
  LARGE_INTEGER size{};
  return GetFileSizeEx(reinterpret_cast<HANDLE>(FHandle), &size) ? size.QuadPart : -1;
}

void TFileStream::FlushToDisk() {
  // Raises EInOutError, unlike opening and writing, which raise EFileStreamError.
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(FHandle))) RaiseLastError();
}

namespace PlatformFiles {

bool FileExists(const std::string& path) {
  DWORD attributes;
  return PathAttributes(path, attributes) && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  DWORD attributes;
  return PathAttributes(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFile(const std::string& path) {
  // The huge length never runs out in practice; the read loop stops at the end of the file.
  return ReadFileRange(path, 0, std::numeric_limits<int64_t>::max());
}

std::string ReadFileRange(const std::string& path, int64_t offset, int64_t length) {
  THandle file(CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) RaiseLastError();
  std::string content;
  char buffer[65536];
  // A length of 100000 takes a read of 65536 bytes and one of 34464. A length of zero or less
  // returns an empty string, though a missing file has already raised by then.
  while (length > 0) {
    // The offset rides with each read: no file pointer to keep.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<int64_t>(length, sizeof buffer));
    // The leading :: selects the Win32 function instead of PlatformFiles::ReadFile.
    if (!::ReadFile(file.Get(), buffer, want, &got, &at)) {
      // With an explicit offset, reading at or past the end fails with this code instead of
      // succeeding with 0 bytes. It is the normal end of the loop, not an error.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      RaiseLastError();
    }
    if (got == 0) break;
    content.append(buffer, got);
    offset += got;
    length -= got;
  }
  return content;
}

void WriteFileFlushed(const std::string& path, std::string_view bytes) {
  // Share mode 0 keeps others from opening the file until it is complete. If a later step fails,
  // the partial file stays; when the path is the temporary one of WriteReplacing, its guard
  // deletes it.
  THandle file(CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) RaiseLastError();
  WriteAll(file.Get(), bytes);
  if (!FlushFileBuffers(file.Get())) RaiseLastError();
}

void ReplaceFile(const std::string& source, const std::string& target) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
  // TemporaryPathBeside meets this by naming a file in the target's own folder.
  if (!MoveFileExW(ToWide(source).c_str(), ToWide(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    RaiseLastError();
}

void DeleteFile(const std::string& path) {
  if (!DeleteFileW(ToWide(path).c_str())) RaiseLastError();
}

void CopyFile(const std::string& source, const std::string& target) {
  if (!CopyFileW(ToWide(source).c_str(), ToWide(target).c_str(), FALSE)) RaiseLastError();
}

// A folder's handle takes a flush of its entries when opened for writing,
// which needs the backup flag.
void SyncFolder(const std::string& folder) {
  THandle handle(CreateFileW(ToWide(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.Get() != INVALID_HANDLE_VALUE) FlushFileBuffers(handle.Get());
}

void MoveFile(const std::string& source, const std::string& target) {
  if (!MoveFileExW(ToWide(source).c_str(), ToWide(target).c_str(), MOVEFILE_COPY_ALLOWED)) RaiseLastError();
}

bool GetFileStamp(const std::string& path, TFileStamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Describes a link itself, not its target. LastWriteUtcMillis raises from the last error this
  // call leaves, so do nothing after a failure that could change it.
  if (!GetFileAttributesExW(ToWide(path).c_str(), GetFileExInfoStandard, &data)) return false;
  stamp = {(static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
           FileTimeToUnixMillis(data.ftLastWriteTime)};
  return true;
}

int64_t FileSize(const std::string& path) {
  TFileStamp stamp;
  return GetFileStamp(path, stamp) ? stamp.Size : -1;
}

int64_t LastWriteUtcMillis(const std::string& path) {
  TFileStamp stamp;
  if (!GetFileStamp(path, stamp)) RaiseLastError();
  return stamp.LastWriteUtcMillis;
}

void SetLastWriteUtcMillis(const std::string& path, int64_t utcMillis) {
  // The right to write attributes is enough to set times, so this also works on a read-only file,
  // which would refuse GENERIC_WRITE. The backup flag admits folders.
  THandle file(CreateFileW(ToWide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) RaiseLastError();
  const FILETIME written = UnixMillisToFileTime(utcMillis);
  if (!SetFileTime(file.Get(), nullptr, nullptr, &written)) RaiseLastError();
}

uint32_t GetAttributes(const std::string& path) {
  const DWORD native = GetFileAttributesW(ToWide(path).c_str());
  if (native == INVALID_FILE_ATTRIBUTES) RaiseLastError();
  uint32_t bits = 0;
  // A hidden file with the archive flag has native 0x22 and yields bits 1 and 4, that is 18.
  for (const auto& entry : kAttributeMap)
    if (native & entry.Native) bits |= 1u << entry.Attribute;
  return bits;
}

// Only these can be set; the system refuses the others or sets them its own way.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY |
                                      FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

void SetAttributes(const std::string& path, uint32_t attributes) {
  DWORD native = 0;
  for (const auto& entry : kAttributeMap)
    if (attributes & (1u << entry.Attribute)) native |= entry.Native;
  native &= kSettableAttributes;
  // Zero stands for no attributes here and is passed as FILE_ATTRIBUTE_NORMAL. A word holding only
  // faDirectory ends up so too, because the mask removes it.
  if (!SetFileAttributesW(ToWide(path).c_str(), native ? native : FILE_ATTRIBUTE_NORMAL)) RaiseLastError();
}

void CreateDirectories(const std::string& path) {
  std::string folder = path;
  while (folder.size() > RootLength(folder) && folder.back() == '\\') folder.pop_back();
  // Ends the recursion at the nearest folder that exists.
  if (folder.empty() || DirectoryExists(folder)) return;
  const size_t delim = folder.find_last_of('\\');
  // Parents come first, since CreateDirectoryW makes only the last level. For "C:\a\b" the
  // delimiter at 4 is past the root length 3, so "C:\a\" is handled first; there the delimiter at
  // 2 is inside the root and the recursion stops.
  if (delim != std::string::npos && delim >= RootLength(folder)) CreateDirectories(folder.substr(0, delim + 1));
  CreateDirectoryW(ToWide(folder).c_str(), nullptr);
}

bool RemoveDirectory(const std::string& path) { return RemoveDirectoryW(ToWide(path).c_str()) != 0; }

// Works depth first, because RemoveDirectoryW takes only empty folders. The first failure raises
// and leaves what has not yet been deleted.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(ToWide(path + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) RaiseLastError();
  {
    // The search must be closed before the folder itself is removed below, as an open search
    // handle holds the folder. The guard also closes it when a child raises.
    TScopeGuard closeFind([find] { FindClose(find); });
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::string child = path + "\\" + FromWide(name);
      const bool folder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      const bool link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      // DeleteFileW refuses read-only files. A failure to clear the flag is not checked here; the
      // deletion that follows reports it.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(ToWide(child).c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      // Recursing into a linked folder would empty its target. A link goes to the next branch,
      // where RemoveDirectoryW or DeleteFileW removes only the link itself.
      if (folder && !link)
        RemoveTree(child);
      else if (folder ? !RemoveDirectoryW(ToWide(child).c_str()) : !DeleteFileW(ToWide(child).c_str()))
        RaiseLastError();
    } while (FindNextFileW(find, &entry));
  }
  if (!RemoveDirectoryW(ToWide(path).c_str())) RaiseLastError();
}

namespace {

// Calls AOnEntry(entry) for each entry of the folder that the mask matches.
template <class TOnEntry>
void EachFound(const std::string& folder, const std::string& mask, TOnEntry&& AOnEntry) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileExW(ToWide(folder + "\\" + mask).c_str(), FindExInfoBasic, &entry,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    // No match for the mask is an empty result. A missing folder gives a different code and
    // raises.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return;
    RaiseLastError();
  }
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    AOnEntry(entry);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

bool IsFolderEntry(const WIN32_FIND_DATAW& AEntry) { return (AEntry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

}  // namespace

std::vector<std::string> ListFolder(const std::string& folder, const std::string& mask, bool directories) {
  std::vector<std::string> names;
  EachFound(folder, mask, [&](const WIN32_FIND_DATAW& AEntry) {
    // directories selects one kind: true keeps only folders, false only the rest. A link is judged
    // by its own entry, not by its target.
    if (IsFolderEntry(AEntry) == directories) names.push_back(FromWide(AEntry.cFileName));
  });
  return names;
}

std::vector<TListedFile> ListFilesStamped(const std::string& folder, const std::string& mask) {
  std::vector<TListedFile> files;
  // The listing holds each file's size and last write: no file is looked at again.
  EachFound(folder, mask, [&](const WIN32_FIND_DATAW& AEntry) {
    if (IsFolderEntry(AEntry)) return;
    files.push_back({FromWide(AEntry.cFileName),
                     {(static_cast<int64_t>(AEntry.nFileSizeHigh) << 32) | AEntry.nFileSizeLow,
                      FileTimeToUnixMillis(AEntry.ftLastWriteTime)}});
  });
  return files;
}

std::string FullPath(const std::string& path) {
  const std::wstring wide = ToWide(path);
  // With no buffer the call returns the size needed including the terminating null; the second
  // call returns the length without it, so the resize drops that null.
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) RaiseLastError();
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0) RaiseLastError();
  full.resize(size);
  return FromWide(full);
}

// Expects the code in EInOutError::Error; the default 0 answers false.
bool IsDiskFull(int error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

bool IsReadOnlyDisk(int error) { return error == ERROR_WRITE_PROTECT; }

bool IsWriteDenied(int error) { return error == ERROR_ACCESS_DENIED; }

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessRuns(uint32_t id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  // One the caller may not open still runs.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  // A process that has ended can still be opened while someone holds a handle to it, so opening
  // alone does not prove that it runs. IsLeftover relies on this answer before it calls another
  // process's temporary file abandoned.
  const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

// The system's file locks name no owner.
std::vector<TProcessName> LockingProcesses(const std::string&) { return {}; }

}  // namespace PlatformFiles

}  // namespace Kova
