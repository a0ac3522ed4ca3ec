#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

#include "Kova.Platform.Files.h"

namespace Kova {

namespace {

[[noreturn]] void RaiseErrno(int error) { throw EInOutError(std::strerror(error), error); }

// Closes a descriptor when the scope ends.
class TDescriptor {
public:
  explicit TDescriptor(int fd) : FFd(fd) {}
  ~TDescriptor() {
    if (FFd >= 0) close(FFd);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return FFd; }

private:
  int FFd;
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

std::string ParentOf(const std::string& path) {
  const size_t delim = path.find_last_of('/');
  if (delim == std::string::npos) return {};
  return delim == 0 ? "/" : path.substr(0, delim);
}

// Windows' wildcards: * any run, ? any one character; everything else literal.
bool MatchesMask(std::string_view name, std::string_view mask) {
  size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool StatPath(const std::string& path, struct stat& info) { return stat(path.c_str(), &info) == 0; }

PlatformFiles::TFileStamp StampOf(const struct stat& info) {
  return {info.st_size, static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000};
}

// False when the file could not be cut back (its first ASize bytes stay).
bool CutBackTo(int fd, int64_t ASize) { return ASize >= 0 && ftruncate(fd, ASize) == 0; }

}  // namespace

std::unique_ptr<TFileStream> TFileStream::OpenForAppend(const std::string& path) {
  // Every write goes to the end the file has then, so writers in other
  // processes never write over each other's lines; the seek only makes
  // Position tell the size the file had at the open.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw EFileStreamError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  if (lseek(fd, 0, SEEK_END) < 0) {
    const int error = errno;
    close(fd);
    throw EFileStreamError("Cannot open file \"" + path + "\". " + std::strerror(error));
  }
  return std::unique_ptr<TFileStream>(new TFileStream(fd));
}

TFileStream::~TFileStream() { close(static_cast<int>(FHandle)); }

void TFileStream::Write(std::string_view data) {
  const int fd = static_cast<int>(FHandle);
  const int64_t before = Size();
  try {
    WriteAll(fd, data);
  } catch (const EInOutError& e) {
    // A full disk can take a part of the bytes: cut them off again, so the
    // file holds no half record for the next write to run into.
    CutBackTo(fd, before);
    throw EFileStreamError(e.Message);
  }
}

int64_t TFileStream::Position() const { return lseek(static_cast<int>(FHandle), 0, SEEK_CUR); }

int64_t TFileStream::Size() const {
  struct stat info {};
  return fstat(static_cast<int>(FHandle), &info) == 0 ? info.st_size : -1;
}

void TFileStream::FlushToDisk() {
  if (fsync(static_cast<int>(FHandle)) != 0) RaiseErrno(errno);
}

namespace PlatformFiles {

bool FileExists(const std::string& path) {
  struct stat info {};
  return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

std::string ReadFile(const std::string& path) {
  return ReadFileRange(path, 0, std::numeric_limits<int64_t>::max());
}

std::string ReadFileRange(const std::string& path, int64_t offset, int64_t length) {
  TDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) RaiseErrno(errno);
  std::string content;
  char buffer[65536];
  while (length > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(length, sizeof buffer));
    const ssize_t got = pread(fd.Get(), buffer, want, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
    offset += got;
    length -= got;
  }
  return content;
}

void WriteFileFlushed(const std::string& path, std::string_view bytes) {
  TDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.Get() < 0) RaiseErrno(errno);
  WriteAll(fd.Get(), bytes);
  if (fsync(fd.Get()) != 0) RaiseErrno(errno);
}

void ReplaceFile(const std::string& source, const std::string& target) {
  if (rename(source.c_str(), target.c_str()) != 0) RaiseErrno(errno);
  SyncFolder(ParentOf(target));
}

void DeleteFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) RaiseErrno(errno);
}

void CopyFile(const std::string& source, const std::string& target) {
  TDescriptor from(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (from.Get() < 0) RaiseErrno(errno);
  struct stat info {};
  if (fstat(from.Get(), &info) != 0) RaiseErrno(errno);
  TDescriptor to(open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, info.st_mode & 07777));
  if (to.Get() < 0) RaiseErrno(errno);
  // Cut only once it is known not to be the source itself.
  struct stat old {};
  if (fstat(to.Get(), &old) != 0) RaiseErrno(errno);
  if (old.st_dev == info.st_dev && old.st_ino == info.st_ino) RaiseErrno(EEXIST);
  if (ftruncate(to.Get(), 0) != 0 || fchmod(to.Get(), info.st_mode & 07777) != 0) RaiseErrno(errno);
  // A disk that fills up takes a part of what is sent; only the next send
  // says why it took no more.
  for (off_t offset = 0; offset < info.st_size;) {
    const ssize_t sent = sendfile(to.Get(), from.Get(), &offset, static_cast<size_t>(info.st_size - offset));
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) RaiseErrno(errno);
    if (sent == 0) break;  // the source got shorter meanwhile
  }
}

void SyncFolder(const std::string& folder) {
  TDescriptor fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (fd.Get() >= 0) fsync(fd.Get());
}

void MoveFile(const std::string& source, const std::string& target) {
  struct stat info {};
  if (lstat(target.c_str(), &info) == 0) RaiseErrno(EEXIST);
  if (rename(source.c_str(), target.c_str()) == 0) return;
  if (errno != EXDEV) RaiseErrno(errno);
  CopyFile(source, target);
  DeleteFile(source);
}

bool GetFileStamp(const std::string& path, TFileStamp& stamp) {
  struct stat info {};
  if (!StatPath(path, info)) return false;
  stamp = StampOf(info);
  return true;
}

int64_t FileSize(const std::string& path) {
  TFileStamp stamp;
  return GetFileStamp(path, stamp) ? stamp.Size : -1;
}

int64_t LastWriteUtcMillis(const std::string& path) {
  TFileStamp stamp;
  if (!GetFileStamp(path, stamp)) RaiseErrno(errno);
  return stamp.LastWriteUtcMillis;
}

void SetLastWriteUtcMillis(const std::string& path, int64_t utcMillis) {
  int64_t seconds = utcMillis / 1000;
  int64_t millis = utcMillis % 1000;
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), static_cast<long>(millis * 1000000)}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) RaiseErrno(errno);
}

// Read-only is a missing owner write permission, hidden a leading dot; the
// other Windows attributes have no counterpart here.
uint32_t GetAttributes(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) RaiseErrno(errno);
  uint32_t bits = 0;
  const bool isLink = S_ISLNK(info.st_mode);
  if (isLink) {
    bits |= 1u << faSymLink;
    stat(path.c_str(), &info);
  }
  if (!(info.st_mode & S_IWUSR)) bits |= 1u << faReadOnly;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() > 1 && name[0] == '.' && name != "..") bits |= 1u << faHidden;
  if (S_ISDIR(info.st_mode)) bits |= 1u << faDirectory;
  if (!bits) bits |= 1u << faNormal;
  return bits;
}

void SetAttributes(const std::string& path, uint32_t attributes) {
  struct stat info {};
  if (!StatPath(path, info)) RaiseErrno(errno);
  mode_t mode = info.st_mode & 07777;
  if (attributes & (1u << faReadOnly))
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else
    mode |= S_IWUSR;
  if (chmod(path.c_str(), mode) != 0) RaiseErrno(errno);
}

void CreateDirectories(const std::string& path) {
  if (path.empty() || DirectoryExists(path)) return;
  const std::string parent = ParentOf(path);
  if (!parent.empty() && parent != path) CreateDirectories(parent);
  mkdir(path.c_str(), 0755);
}

bool RemoveDirectory(const std::string& path) { return rmdir(path.c_str()) == 0; }

void RemoveTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) throw EInOutError(error.message());
}

namespace {

// Calls AOnEntry(entry, name) for each entry of the folder that the mask matches.
template <class TOnEntry>
void EachListed(const std::string& folder, const std::string& mask, TOnEntry&& AOnEntry) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) RaiseErrno(errno);
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (mask != "*" && !MatchesMask(name, mask)) continue;
    AOnEntry(dirfd(dir.get()), *entry, name);
  }
}

}  // namespace

std::vector<std::string> ListFolder(const std::string& folder, const std::string& mask, bool directories) {
  std::vector<std::string> names;
  EachListed(folder, mask, [&](int, const dirent& AEntry, const std::string& AName) {
    // The listing's own kind where it gives one; a link or an unknown kind
    // costs a stat, which follows links.
    const bool folderEntry = AEntry.d_type == DT_DIR   ? true
                             : AEntry.d_type == DT_REG ? false
                                                       : DirectoryExists(folder + '/' + AName);
    if (folderEntry == directories) names.push_back(AName);
  });
  return names;
}

std::vector<TListedFile> ListFilesStamped(const std::string& folder, const std::string& mask) {
  std::vector<TListedFile> files;
  EachListed(folder, mask, [&](int ADir, const dirent&, const std::string& AName) {
    // One look by name in the open folder, following links as GetFileStamp does.
    struct stat info {};
    if (fstatat(ADir, AName.c_str(), &info, 0) != 0 || S_ISDIR(info.st_mode)) return;
    files.push_back({AName, StampOf(info)});
  });
  return files;
}

std::string FullPath(const std::string& path) {
  std::filesystem::path full(path);
  if (!full.is_absolute()) full = std::filesystem::current_path() / full;
  std::string result = full.lexically_normal().string();
  // A kept trailing separator of a folder is not part of its name.
  if (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

bool IsReadOnlyDisk(int error) { return error == EROFS; }

bool IsWriteDenied(int error) { return error == EACCES || error == EPERM; }

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

std::vector<TProcessName> LockingProcesses(const std::string& path) {
  struct stat info {};
  if (!StatPath(path, info)) return {};
  // The system lists every lock, one a line: "1: POSIX ADVISORY WRITE <pid>
  // <major>:<minor>:<inode> <start> <end>" (waiting ones marked "->").
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::vector<uint32_t> writers, readers;
  std::istringstream lines(ReadFile("/proc/locks"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, at;
    uint32_t id = 0;
    if (!(fields >> number >> kind) || kind == "->" || !(fields >> mode >> access >> id >> at)) continue;
    if (at != file || id == CurrentProcessId() || id == 0) continue;
    std::vector<uint32_t>& found = access == "WRITE" ? writers : readers;
    if (std::find(found.begin(), found.end(), id) == found.end()) found.push_back(id);
  }
  std::vector<TProcessName> processes;
  for (const std::vector<uint32_t>* found : {&writers, &readers})
    for (const uint32_t id : *found) {
      if (std::any_of(processes.begin(), processes.end(), [&](const TProcessName& p) { return p.Id == id; })) continue;
      std::string name;
      try {
        name = ReadFile("/proc/" + std::to_string(id) + "/comm");
      } catch (const EInOutError&) {
        // ended meanwhile: no name
      }
      if (!name.empty() && name.back() == '\n') name.pop_back();
      processes.push_back({id, name});
    }
  return processes;
}

bool ProcessRuns(uint32_t id) {
  // Signal 0 only asks; a process of another user refuses it and still runs.
  const pid_t pid = static_cast<pid_t>(id);
  return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace PlatformFiles

}  // namespace Kova
