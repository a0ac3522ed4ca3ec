// Disks, volumes and quota: the naming rules of drives, the drive and root of
// a path, the used-space arithmetic, and the figures of the volume a real
// folder lies on.
#include <gtest/gtest.h>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.DiskUtils.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.LocationInfo.h"
#include "Kova.Storage.Quota.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Testing::TTempFolder;

// A ready drive with a label takes the label. Without one, a ready drive is a local disk unless it
// is a network drive, even when it is removable or a CD drive. A drive that is not ready is named
// by its kind, and a fixed one then reads the same as an unknown one.
TEST(DiskNames, ALabelNamesTheDriveElseItsKindDoes) {
  const struct {
    TDriveType Type;
    const char* Label;
    bool Ready;
    const char* Name;
  } cases[] = {
      {dtFixed, "Data", true, "Data (C:)"},
      {dtFixed, "", true, "Local Disk (C:)"},
      {dtRemovable, "", true, "Local Disk (C:)"},
      {dtCDROM, "", true, "Local Disk (C:)"},
      {dtNetwork, "", true, "Network Drive (C:)"},
      {dtNetwork, "share on 'host'", true, "share on 'host' (C:)"},
      {dtRemovable, "", false, "Removable Disk (C:)"},
      {dtNetwork, "", false, "Network Drive (C:)"},
      {dtCDROM, "", false, "CD Drive (C:)"},
      {dtFixed, "", false, "Drive (C:)"},
      {dtUnknown, "", false, "Drive (C:)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TDiskUtils::DisplayName(c.Type, "C:", c.Label, c.Ready), c.Name) << c.Type << " " << c.Ready;
}

TEST(DiskNames, ANetworkDriveWithoutALabelIsNamedByItsShare) {
  // The label is built from the host and the first name after it, and deeper folders are ignored.
  // A path that does not start with two backslashes keeps the label passed in, here "kept".
  const struct {
    const char* Path;
    const char* Name;
  } cases[] = {
      {"\\\\host\\share", "share on 'host'"},
      {"\\\\host\\share\\deeper", "share on 'host'"},
      {"\\\\host", "Shared Folder on 'host'"},
      {"\\\\host\\", " on 'host'"},  // empty pieces are kept
      {"host\\share", "kept"},
  };
  for (const auto& c : cases) EXPECT_EQ(TDiskUtils::NetworkLabel(c.Path, "kept"), c.Name) << c.Path;
  EXPECT_TRUE(TDiskUtils::NeedsNetworkLabel(dtNetwork, ""));
  // This label counts as missing too, but only in this exact spelling: the lower-case form in the
  // next check is kept as a real label.
  EXPECT_TRUE(TDiskUtils::NeedsNetworkLabel(dtNetwork, "Shared Folders"));
  EXPECT_FALSE(TDiskUtils::NeedsNetworkLabel(dtNetwork, "shared folders"));
  EXPECT_FALSE(TDiskUtils::NeedsNetworkLabel(dtFixed, ""));
}

TEST(DiskInfo, ADrivePathHasItsRootAndAShareHasNoLetter) {
  // The letter keeps its case, and the root is the letter with a colon and a backslash, also when
  // the path has none. For a share the root is the host and share name without a trailing
  // backslash, and a host alone is its own root.
  const struct {
    const char* Path;
    const char* Letter;
    const char* MountPoint;
  } cases[] = {
      {"C:\\Users\\ana\\deck.db", "C:", "C:\\"},
      {"d:", "d:", "d:\\"},
      {"\\\\server\\share\\users\\deck.db", "", "\\\\server\\share"},
      {"\\\\server\\share", "", "\\\\server\\share"},
      {"\\\\server", "", "\\\\server"},
  };
  TOwnedPtr<Testing::TTestRoot> root(New<Testing::TTestRoot>());
  for (const auto& c : cases) {
    TDiskInfo* info = New<TDiskInfo>(root.get(), c.Path);
    EXPECT_EQ(info->GetDriveLetter(), c.Letter) << c.Path;
    EXPECT_EQ(info->GetMountPoint(), c.MountPoint) << c.Path;
  }
}

TEST(StorageQuota, UsedIsTotalMinusAvailableUnlessEitherIsUnknown) {
  const struct {
    // A value of -1 stands for unknown and must not enter the subtraction: -1 and 40 would
    // otherwise give -41. The last row needs 64 bits, as 2^40 - 2^30 = 1098437885952.
    int64_t Total, Available, Used;
  } cases[] = {{100, 40, 60}, {100, 100, 0}, {0, 0, 0}, {-1, 40, -1}, {100, -1, -1}, {-1, -1, -1},
               {int64_t{1} << 40, int64_t{1} << 30, (int64_t{1} << 40) - (int64_t{1} << 30)}};
  for (const auto& c : cases)
    EXPECT_EQ(TStorageQuota::UsedSpace(c.Total, c.Available), c.Used) << c.Total << " " << c.Available;
}

TEST(StorageQuota, TheFiguresOfARealFolderAddUpAndAMissingShareHasNone) {
  TTempFolder folder;
  TOwnedPtr<Testing::TTestRoot> root(New<Testing::TTestRoot>());
  TStorageQuota* quota = New<TStorageQuota>(root.get(), folder.Path());
  const int64_t total = quota->GetTotalSpace();
  const int64_t available = quota->GetAvailableSpace();
  EXPECT_GT(total, 0);
  EXPECT_GT(available, 0);
  EXPECT_LE(available, total);
  // The limit reported is the size of the whole volume.
  EXPECT_EQ(quota->GetQuotaLimit(), total);
  // The disk changes under other processes; the used space stays close.
  EXPECT_NEAR(static_cast<double>(quota->GetUsedSpace()), static_cast<double>(total - available), 64.0 * 1048576);

  TLocationInfo* location = New<TLocationInfo>(root.get(), folder.Path());
  TDiskInfo* disk = location->GetDiskInfo();
  EXPECT_EQ(disk->GetTotalSpace(), total);
  // The free space is read later than the available space, so it may have shrunk by up to 64 MiB
  // in between. Only this lower bound is checked.
  EXPECT_GE(disk->GetFreeSpace(), available - 64 * 1048576);
  EXPECT_GT(disk->GetFreeSpacePercent(), 0.0);
  EXPECT_LE(disk->GetFreeSpacePercent(), 100.0);
  EXPECT_FALSE(disk->GetFileSystem().empty());

  // For a share that cannot be reached the sizes are -1, but the percentage is 0.0 and the texts
  // are empty, so only the sizes tell unknown from none.
  const std::string missing = "\\\\no-such-host-kova\\share\\x";
  TStorageQuota* nowhere = New<TStorageQuota>(root.get(), missing);
  EXPECT_EQ(nowhere->GetTotalSpace(), -1);
  EXPECT_EQ(nowhere->GetAvailableSpace(), -1);
  EXPECT_EQ(nowhere->GetUsedSpace(), -1);
  TDiskInfo* unread = New<TDiskInfo>(root.get(), missing);
  EXPECT_EQ(unread->GetFreeSpace(), -1);
  EXPECT_EQ(unread->GetFreeSpacePercent(), 0.0);
  EXPECT_EQ(unread->GetVolumeLabel(), "");
  EXPECT_EQ(unread->GetFileSystem(), "");
}

TEST(AvailableDisks, TheFileSystemListsTheDisksWithTheirSpaceAndLogsTheCount) {
  TOwnedPtr<Testing::TTestRoot> root(New<Testing::TTestRoot>());
  TLogCapture log;
  // Listing disks needs no path resolver, so none is given.
  TKovaFileSystem* fileSystem = New<TKovaFileSystem>(root.get(), nullptr, "Pellu");
  const std::vector<TDiskItem> disks = fileSystem->GetAvailableDisks();
  ASSERT_FALSE(disks.empty());
  // The cast matches the %d, which takes an int and not a size_t.
  EXPECT_TRUE(log.Contains(Format("GetAvailableDisks: %d disks found", static_cast<int>(disks.size()))));
  int systemDisks = 0;
  for (const TDiskItem& disk : disks) {
    SCOPED_TRACE(disk.Path);
    // The sizes and the name are checked only for ready drives, and only these count towards the
    // system disk total.
    if (!disk.IsReady) continue;
    EXPECT_GT(disk.TotalSpace, 0);
    EXPECT_LE(disk.FreeSpace, disk.TotalSpace);
    // The name is rebuilt from the item's own fields. The drive part is "C:" for "C:\" and the
    // whole path when that is a single character such as "/".
    EXPECT_EQ(disk.DisplayName,
              TDiskUtils::DisplayName(disk.DriveType, disk.Path.substr(0, disk.Path.size() == 1 ? 1 : 2),
                                      disk.VolumeLabel, true));
    // The flag adds 0 or 1, so the check after the loop demands exactly one system disk, and that
    // one has to be ready.
    systemDisks += disk.IsSystemDisk;
  }
  EXPECT_EQ(systemDisks, 1);
}

}  // namespace
}  // namespace Kova
