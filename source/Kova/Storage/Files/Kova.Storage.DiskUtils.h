#pragma once
// TDiskUtils: the drives of the machine, each with a display name, type, size
// and readiness, and the figures of the volume that holds a path, all asked of
// the system at each call; nothing is cached, and a missing or unready volume
// raises nothing (texts empty, sizes 0 in a TDiskItem, the queries false).
// The system calls are the back ends; natively the machine has no drive
// letters, and its one disk is the root file system.
// The naming rules are neutral: a drive without a label is named by its kind,
// a network drive without a label (or with the host's "Shared Folders") by
// its share and server.
#include <cstdint>
#include <string>
#include <vector>

#include "Kova.Storage.Types.h"

namespace Kova {

// Bytes of one volume.
struct TVolumeSpace {
  int64_t Total = 0;
  // Free on the whole volume.
  int64_t Free = 0;
  // Free for the calling user, after per-user quotas.
  int64_t Available = 0;
};

class TDiskUtils {
public:
  // In drive-letter order.
  static std::vector<TDiskItem> GetWindowsDisks();
  // The same, and the number found goes to the log.
  static std::vector<TDiskItem> GetAvailableDisks();
  // The label and file-system name of the volume whose root is ARoot; false
  // when the system cannot tell.
  static bool GetVolumeInfo(const std::string& ARoot, std::string& ALabel, std::string& AFileSystem);
  // The space of the volume that holds APath; false when the system cannot tell.
  static bool GetVolumeSpace(const std::string& APath, TVolumeSpace& ASpace);
  // One figure of that space; -1 when the system cannot tell.
  static int64_t VolumeFigure(const std::string& APath, int64_t TVolumeSpace::*AFigure);

  // The root of the volume that holds APath, which has neither a drive nor a
  // share: natively its mount point, on Windows the current drive's root "\".
  static std::string LocalMountPoint(const std::string& APath);

  // The name a user sees for the drive ADrive ("C:"): the label when there is
  // one, otherwise the kind's name; an unready drive by its kind alone.
  static std::string DisplayName(TDriveType AType, const std::string& ADrive, const std::string& ALabel, bool AReady);
  // The label of a network drive with the network path APath: "share on
  // 'server'", "Shared Folder on 'server'" for a bare server; ALabel when the
  // path does not begin with two backslashes.
  static std::string NetworkLabel(const std::string& APath, const std::string& ALabel);
  // A label that asks for the network path instead.
  static bool NeedsNetworkLabel(TDriveType AType, const std::string& ALabel);
};

}  // namespace Kova
