/*
 * Asks Windows for the drives in use and builds one TDiskItem for each, with the figures of its
 * volume. GetWindowsDisks takes the type of each drive first, then its volume information, whose
 * success decides readiness; only a ready drive goes on to a label, sizes and the system-disk
 * mark. A network drive with no telling label of its own gets one from its connection's remote
 * path. The display name is made last, as it needs the type, the label and the readiness.
 */
#include "Kova.Storage.DiskUtils.h"

#include <windows.h>
#include <winnetwk.h>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

TDriveType DriveTypeOf(UINT ASystemType) {
  switch (ASystemType) {
    case DRIVE_REMOVABLE: return dtRemovable;
    case DRIVE_FIXED: return dtFixed;
    case DRIVE_REMOTE: return dtNetwork;
    case DRIVE_CDROM: return dtCDROM;
    case DRIVE_RAMDISK: return dtRAM;
    default: return dtUnknown;
  }
}

// The drive part ("C:") of the system folder.
std::string SystemDrive() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"SystemRoot", buffer, MAX_PATH);
  // The call gives 0 for a missing variable and the size it needs, more than MAX_PATH, for a value
  // that does not fit; both end in an empty string. From "C:\Windows" the result is "C:".
  if (length < 2 || length >= MAX_PATH || buffer[1] != L':') return {};
  return FromWide(std::wstring_view(buffer, 2));
}

// The label of a network drive from its connection; ALabel when there is none.
std::string ConnectionLabel(const std::string& ADrive, const std::string& ALabel) {
  wchar_t remote[MAX_PATH];
  DWORD length = MAX_PATH;
  if (WNetGetConnectionW(ToWide(ADrive).c_str(), remote, &length) != NO_ERROR) {
    DevLogger->Log(Format("WNetGetConnection failed for drive %s", ADrive), LogFileStore);
    return ALabel;
  }
  return TDiskUtils::NetworkLabel(FromWide(remote), ALabel);
}

}  // namespace

bool TDiskUtils::GetVolumeInfo(const std::string& ARoot, std::string& ALabel, std::string& AFileSystem) {
  KOVA_TRACK();
  wchar_t label[MAX_PATH + 1] = {};
  wchar_t fileSystem[MAX_PATH + 1] = {};
  // No error box for an empty drive.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  const BOOL ok = GetVolumeInformationW(ToWide(ARoot).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                                        fileSystem, MAX_PATH + 1);
  // Set back before the result is tested, so that a failed query leaves the process's error mode
  // as it was too.
  SetErrorMode(oldMode);
  if (!ok) return false;
  ALabel = FromWide(label);
  AFileSystem = FromWide(fileSystem);
  return true;
}

bool TDiskUtils::GetVolumeSpace(const std::string& APath, TVolumeSpace& ASpace) {
  KOVA_TRACK();
  ULARGE_INTEGER available{}, total{}, free{};
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  const BOOL ok = GetDiskFreeSpaceExW(ToWide(APath).c_str(), &available, &total, &free);
  SetErrorMode(oldMode);
  if (!ok) return false;
  ASpace = {static_cast<int64_t>(total.QuadPart), static_cast<int64_t>(free.QuadPart),
            static_cast<int64_t>(available.QuadPart)};
  return true;
}

std::string TDiskUtils::LocalMountPoint(const std::string&) {
  KOVA_TRACK();
  return "\\";
}

std::vector<TDiskItem> TDiskUtils::GetWindowsDisks() {
  KOVA_TRACK();
  std::vector<TDiskItem> disks;
  const DWORD mask = GetLogicalDrives();
  const std::string systemDrive = SystemDrive();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 stands for A: and bit 2 for C:, so a mask of binary 1100 gives C: and then D:.
    if (!(mask & (1u << i))) continue;
    const std::string drive = std::string(1, static_cast<char>('A' + i)) + ":";
    TDiskItem item;
    // The volume queries need the root with its backslash ("C:\"), while the connection lookup and
    // the display name take the bare "C:".
    item.Path = drive + "\\";
    item.DriveType = DriveTypeOf(GetDriveTypeW(ToWide(item.Path).c_str()));
    std::string label, fileSystem;
    item.IsReady = GetVolumeInfo(item.Path, label, fileSystem);
    if (item.IsReady) {
      item.VolumeLabel = NeedsNetworkLabel(item.DriveType, label) ? ConnectionLabel(drive, label) : label;
      TVolumeSpace space;
      if (GetVolumeSpace(item.Path, space)) {
        item.TotalSpace = space.Total;
        item.FreeSpace = space.Available;
      }
      item.IsSystemDisk = SameText(drive, systemDrive);
    }
    item.DisplayName = DisplayName(item.DriveType, drive, item.VolumeLabel, item.IsReady);
    disks.push_back(item);
  }
  return disks;
}

}  // namespace Kova
