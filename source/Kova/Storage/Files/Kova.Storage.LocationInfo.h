#pragma once
// TDiskInfo: the volume that holds a path: its drive letter, root (mount
// point), label, file system, size and free space, asked of the system at
// each call. A path that begins with two backslashes is a share: its volume
// is "\\server\share" and it has no drive letter. Figures the system cannot
// tell are empty texts and -1 sizes; nothing raises.
// TLocationInfo: a path with the TDiskInfo of its volume (owned).
#include <cstdint>
#include <string>

#include "Kova.Core.KovaObject.h"

namespace Kova {

class TDiskInfo : public TKovaObject {
public:
  TDiskInfo(TKovaObject* AOwner, const std::string& APath);

  // "C:"; empty for a share and for a path without a drive.
  std::string GetDriveLetter();
  // "C:\", "\\server\share", or natively the mount point.
  std::string GetMountPoint();
  std::string GetVolumeLabel();
  std::string GetFileSystem();
  int64_t GetTotalSpace();
  // Free on the whole volume, whatever the user's quota.
  int64_t GetFreeSpace();
  // 0 when the size is not known.
  double GetFreeSpacePercent();

  const std::string& Path() const { return FPath; }

  // The drive part ("C:") of a path that is no share; empty without one.
  static std::string DrivePart(const std::string& APath);
  static bool IsUncPath(const std::string& APath);

private:
  std::string FPath;
};

class TLocationInfo : public TKovaObject {
public:
  TLocationInfo(TKovaObject* AOwner, const std::string& APath);

  const std::string& GetPath() const { return FPath; }
  TDiskInfo* GetDiskInfo() const { return FDiskInfo; }
  int64_t GetFreeSpace();

private:
  std::string FPath;
  TDiskInfo* FDiskInfo;
};

}  // namespace Kova
