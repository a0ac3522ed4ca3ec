#include "Kova.Storage.DiskUtils.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "zorit.tracking.h"

namespace Kova {

namespace {

// The file-system type of the mount at ARoot, from the process's mount table.
std::string MountedFileSystem(const std::string& ARoot) {
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  std::string found;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    // A later mount on the same point hides the earlier ones.
    if (fields >> device >> mountPoint >> type && mountPoint == ARoot) found = type;
  }
  return found;
}

}  // namespace

bool TDiskUtils::GetVolumeInfo(const std::string& ARoot, std::string& ALabel, std::string& AFileSystem) {
  KOVA_TRACK();
  struct statvfs info {};
  if (statvfs(ARoot.c_str(), &info) != 0) return false;
  // Mounts carry no label here.
  ALabel.clear();
  AFileSystem = MountedFileSystem(ARoot);
  return true;
}

bool TDiskUtils::GetVolumeSpace(const std::string& APath, TVolumeSpace& ASpace) {
  KOVA_TRACK();
  struct statvfs info {};
  if (statvfs(APath.c_str(), &info) != 0) return false;
  const int64_t unit = static_cast<int64_t>(info.f_frsize);
  ASpace = {static_cast<int64_t>(info.f_blocks) * unit, static_cast<int64_t>(info.f_bfree) * unit,
            static_cast<int64_t>(info.f_bavail) * unit};
  return true;
}

std::string TDiskUtils::LocalMountPoint(const std::string& APath) {
  KOVA_TRACK();
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(APath, error);
  // A missing path lies on the volume of its nearest existing folder.
  while (path.has_relative_path() && !std::filesystem::exists(path, error)) path = path.parent_path();
  struct stat entry {};
  if (stat(path.c_str(), &entry) != 0) return "/";
  // Up to the last folder on the same device.
  while (path.has_relative_path()) {
    struct stat parent {};
    if (stat(path.parent_path().c_str(), &parent) != 0 || parent.st_dev != entry.st_dev) break;
    path = path.parent_path();
  }
  return path.string();
}

// No drive letters: the root file system is the one disk, fixed and the
// system's own.
std::vector<TDiskItem> TDiskUtils::GetWindowsDisks() {
  KOVA_TRACK();
  TDiskItem root;
  root.Path.assign(1, '/');
  root.DriveType = dtFixed;
  std::string fileSystem;
  root.IsReady = GetVolumeInfo(root.Path, root.VolumeLabel, fileSystem);
  TVolumeSpace space;
  if (root.IsReady && GetVolumeSpace(root.Path, space)) {
    root.TotalSpace = space.Total;
    root.FreeSpace = space.Available;
  }
  root.IsSystemDisk = root.IsReady;
  root.DisplayName = DisplayName(root.DriveType, root.Path, root.VolumeLabel, root.IsReady);
  return {root};
}

}  // namespace Kova
