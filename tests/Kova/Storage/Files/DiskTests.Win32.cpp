// The drives of a real Windows machine: listed in letter order, the system
// drive ready with its space, named by its label or as a local disk, and the
// volume of a drive path and of a share.
#include <gtest/gtest.h>

#include "Kova.Storage.DiskUtils.h"
#include "Kova.Storage.LocationInfo.h"
#include "TestRoot.h"

namespace Kova {
namespace {

TEST(WindowsDisks, TheSystemDriveIsListedReadyWithItsSpaceAndName) {
  const std::vector<TDiskItem> disks = TDiskUtils::GetWindowsDisks();
  ASSERT_FALSE(disks.empty());
  for (size_t i = 1; i < disks.size(); ++i) EXPECT_LT(disks[i - 1].Path, disks[i].Path);
  const TDiskItem* c = nullptr;
  for (const TDiskItem& disk : disks)
    if (disk.Path == "C:\\") c = &disk;
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsReady);
  EXPECT_TRUE(c->IsSystemDisk);
  EXPECT_EQ(c->DriveType, dtFixed);
  EXPECT_GT(c->TotalSpace, 0);
  EXPECT_GT(c->FreeSpace, 0);
  EXPECT_LE(c->FreeSpace, c->TotalSpace);
  EXPECT_EQ(c->DisplayName, c->VolumeLabel.empty() ? "Local Disk (C:)" : c->VolumeLabel + " (C:)");
}

TEST(WindowsDisks, ADrivePathLiesOnItsDriveAndAShareOnItsShare) {
  TOwnedPtr<Testing::TTestRoot> root(New<Testing::TTestRoot>());
  TDiskInfo* drive = New<TDiskInfo>(root.get(), "C:\\windows\\system32");
  EXPECT_EQ(drive->GetMountPoint(), "C:\\");
  EXPECT_EQ(drive->GetDriveLetter(), "C:");
  EXPECT_GT(drive->GetTotalSpace(), 0);
  EXPECT_GT(drive->GetFreeSpace(), 0);
  EXPECT_FALSE(drive->GetFileSystem().empty());
  TDiskInfo* share = New<TDiskInfo>(root.get(), "\\\\server\\share\\users\\deck.db");
  EXPECT_EQ(share->GetMountPoint(), "\\\\server\\share");
  EXPECT_EQ(share->GetDriveLetter(), "");
}

}  // namespace
}  // namespace Kova
