/*
 * Answers questions about the volume that holds a path. The path is first reduced to a mount point
 * by text alone where it is a share or has a drive letter, and through TDiskUtils otherwise.
 * GetMountPoint feeds the label, file system and size queries, and nothing is cached, so two calls
 * can give different figures. TLocationInfo creates its TDiskInfo with itself as owner and hands
 * free-space requests on to it.
 */
#include "Kova.Storage.LocationInfo.h"

#include <cctype>

#include "Kova.Storage.DiskUtils.h"
#include "zorit.tracking.h"

namespace Kova {

// --- TDiskInfo ---

TDiskInfo::TDiskInfo(TKovaObject* AOwner, const std::string& APath) : TKovaObject(AOwner), FPath(APath) {
  KOVA_TRACK();
}

bool TDiskInfo::IsUncPath(const std::string& APath) {
  KOVA_TRACK();
  return APath.size() > 1 && APath[0] == '\\' && APath[1] == '\\';
}

std::string TDiskInfo::DrivePart(const std::string& APath) {
  KOVA_TRACK();
  // The cast matters: std::isalpha is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  if (APath.size() >= 2 && APath[1] == ':' && std::isalpha(static_cast<unsigned char>(APath[0])))
    return APath.substr(0, 2);
  return {};
}

std::string TDiskInfo::GetDriveLetter() {
  KOVA_TRACK();
  return IsUncPath(FPath) ? std::string() : DrivePart(FPath);
}

std::string TDiskInfo::GetMountPoint() {
  KOVA_TRACK();
  if (IsUncPath(FPath)) {
    // The search starts at 2 to skip the leading backslashes. For "\\server\share\dir" serverEnd
    // is 8 and shareEnd is 14, giving "\\server\share"; with no backslash after the share, the
    // whole path is returned.
    const size_t serverEnd = FPath.find('\\', 2);
    const size_t shareEnd = serverEnd == std::string::npos ? std::string::npos : FPath.find('\\', serverEnd + 1);
    return shareEnd == std::string::npos ? FPath : FPath.substr(0, shareEnd);
  }
  const std::string drive = DrivePart(FPath);
  return drive.empty() ? TDiskUtils::LocalMountPoint(FPath) : drive + "\\";
}

std::string TDiskInfo::GetVolumeLabel() {
  KOVA_TRACK();
  std::string label, fileSystem;
  return TDiskUtils::GetVolumeInfo(GetMountPoint(), label, fileSystem) ? label : std::string();
}

std::string TDiskInfo::GetFileSystem() {
  KOVA_TRACK();
  std::string label, fileSystem;
  return TDiskUtils::GetVolumeInfo(GetMountPoint(), label, fileSystem) ? fileSystem : std::string();
}

int64_t TDiskInfo::GetTotalSpace() {
  KOVA_TRACK();
  return TDiskUtils::VolumeFigure(GetMountPoint(), &TVolumeSpace::Total);
}

int64_t TDiskInfo::GetFreeSpace() {
  KOVA_TRACK();
  return TDiskUtils::VolumeFigure(GetMountPoint(), &TVolumeSpace::Free);
}

double TDiskInfo::GetFreeSpacePercent() {
  KOVA_TRACK();
  TVolumeSpace space;
  // Both figures come from one query, so they belong together; the test on Total also prevents a
  // division by zero. Total 200 and Free 50 give 25.
  if (!TDiskUtils::GetVolumeSpace(GetMountPoint(), space) || space.Total <= 0) return 0;
  return static_cast<double>(space.Free) / static_cast<double>(space.Total) * 100;
}

// --- TLocationInfo ---

TLocationInfo::TLocationInfo(TKovaObject* AOwner, const std::string& APath)
    : TKovaObject(AOwner), FPath(APath), FDiskInfo(New<TDiskInfo>(this, APath)) {
  KOVA_TRACK();
}

int64_t TLocationInfo::GetFreeSpace() {
  KOVA_TRACK();
  return FDiskInfo->GetFreeSpace();
}

}  // namespace Kova
