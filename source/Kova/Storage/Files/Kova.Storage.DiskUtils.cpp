/*
 * Holds the part of the disk queries that makes no system call itself: the logged drive list,
 * single volume figures and the naming of drives. GetAvailableDisks and VolumeFigure build on the
 * platform's GetWindowsDisks and GetVolumeSpace. The naming functions work on their arguments
 * alone and keep no state.
 */
#include "Kova.Storage.DiskUtils.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

std::vector<TDiskItem> TDiskUtils::GetAvailableDisks() {
  KOVA_TRACK();
  std::vector<TDiskItem> disks = GetWindowsDisks();
  DevLogger->Log(Format("GetAvailableDisks: %d disks found", static_cast<int>(disks.size())), LogFileStore);
  return disks;
}

int64_t TDiskUtils::VolumeFigure(const std::string& APath, int64_t TVolumeSpace::*AFigure) {
  KOVA_TRACK();
  TVolumeSpace space;
  // AFigure is a pointer to a member, so &TVolumeSpace::Free picks that field; -1 keeps a failed
  // query apart from a full volume's 0.
  return GetVolumeSpace(APath, space) ? space.*AFigure : -1;
}

std::string TDiskUtils::DisplayName(TDriveType AType, const std::string& ADrive, const std::string& ALabel,
                                    bool AReady) {
  KOVA_TRACK();
  if (AReady && !ALabel.empty()) return Format("%s (%s)", ALabel, ADrive);
  switch (AType) {
    case dtNetwork: return Format("Network Drive (%s)", ADrive);
    case dtRemovable:
      if (!AReady) return Format("Removable Disk (%s)", ADrive);
      break;
    case dtCDROM:
      if (!AReady) return Format("CD Drive (%s)", ADrive);
      break;
    default: break;
  }
  // A ready removable or CD drive without a label also ends here and is called "Local Disk".
  return Format(AReady ? "Local Disk (%s)" : "Drive (%s)", ADrive);
}

bool TDiskUtils::NeedsNetworkLabel(TDriveType AType, const std::string& ALabel) {
  KOVA_TRACK();
  return AType == dtNetwork && (ALabel.empty() || ALabel == "Shared Folders");
}

std::string TDiskUtils::NetworkLabel(const std::string& APath, const std::string& ALabel) {
  KOVA_TRACK();
  if (APath.rfind("\\\\", 0) != 0) return ALabel;
  std::vector<std::string> pieces;
  const std::string rest = APath.substr(2);
  size_t start = 0;
  for (size_t delim = rest.find('\\'); delim != std::string::npos; delim = rest.find('\\', start)) {
    pieces.push_back(rest.substr(start, delim - start));
    start = delim + 1;
  }
  pieces.push_back(rest.substr(start));
  // "\\server\share\sub" gives the pieces server, share and sub, and so "share on 'server'";
  // deeper folders are ignored.
  if (pieces.size() >= 2) return pieces[1] + " on '" + pieces[0] + "'";
  return "Shared Folder on '" + pieces[0] + "'";
}

}  // namespace Kova
