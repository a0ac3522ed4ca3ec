// A save of the recent-items list that fails part-way (the file may not grow
// past a limit) leaves the old file whole and nothing beside it.
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Recent.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Testing::TTempFolder;

TEST(RecentItemsSave, AFailedSaveLeavesTheOldFile) {
  TTempFolder folder;
  TOwnedPtr<Testing::TTestRoot> root(New<Testing::TTestRoot>());
  const std::string old = "{\"files\":[],\"folders\":[{\"path\":\"kept\"}]}";
  TTempFolder::WriteBytes(folder / "recent.json", old);
  TKovaFile* file = New<TKovaFile>(root.get(), nullptr, folder / "recent.json");
  TRecentItems* list = New<TRecentItems>(root.get(), file);
  list->AddFile(std::string(4096, 'x'), 46000.5);
  {
    Testing::TFileSizeLimit limit(1024);
    EXPECT_ANY_THROW(list->SaveToStorage());
    TLogCapture log;
    list->Free();  // saves again, fails again, and says so
    EXPECT_TRUE(log.Contains("TRecentItems: saving " + file->GetPath() + " failed"));
  }
  EXPECT_EQ(TTempFolder::ReadBytes(folder / "recent.json"), old);
  EXPECT_EQ(TTempFolder::Names(folder.Path()), std::vector<std::string>{"recent.json"});
}

}  // namespace
}  // namespace Kova
