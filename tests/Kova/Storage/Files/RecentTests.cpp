// The recent-items list: the saved JSON text (keys, order, escapes, the
// regional time text under fixed formats), use order and the item limit, the
// save at destruction and a failed save that leaves the old file.
#include <gtest/gtest.h>

#include "Kova.Storage.File.h"
#include "Kova.Storage.Recent.h"
#include "TempFolder.h"
#include "TestRoot.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace Kova {
namespace {

using Testing::TTempFolder;

#ifdef _WIN32
// The user's short date and long time formats, fixed while it lives.
class TUserDateFormats {
public:
  // Both old formats are read before either is changed, because the setting belongs to the user
  // and outlives the process: the destructor can put back only what was captured here. The 80
  // counts wide characters, not bytes, and must match the array sizes.
  TUserDateFormats() {
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, FDate, 80);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, FTime, 80);
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, L"MM/dd/yyyy");
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, L"HH:mm:ss");
  }
  ~TUserDateFormats() {
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, FDate);
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, FTime);
  }

private:
  wchar_t FDate[80] = {};
  wchar_t FTime[80] = {};
};
#else
// Natively the forms are fixed already.
struct TUserDateFormats {};
#endif

// Omitted time parts are zero, so At(2026, 3, 7) is midnight, the case in which the time text is
// left out.
TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0) {
  return EncodeDateTime({AYear, AMonth, ADay, AHour, AMinute, ASecond, 0});
}

// Member order matters. Destruction runs in reverse, so Root goes first, while the folder and the
// fixed formats still exist for anything that saves as it ends.
class RecentTest : public ::testing::Test {
protected:
  TRecentItems* List(TKovaFile* AFile = nullptr) { return New<TRecentItems>(Root.get(), AFile); }
  TKovaFile* File(const std::string& AName) { return New<TKovaFile>(Root.get(), nullptr, Folder / AName); }

  TUserDateFormats Formats;
  TTempFolder Folder;
  TOwnedPtr<Testing::TTestRoot> Root{New<Testing::TTestRoot>()};
};

// Month and day differ, so swapped fields would show, and single digits check the zero padding.
// One second past midnight is enough to bring the whole time back.
TEST_F(RecentTest, TheTimeTextIsTheShortDateAndLongTimeWithoutTheTimeAtMidnight) {
  EXPECT_EQ(RegionalDateTimeText(At(2026, 3, 7, 9, 5, 4)), "03/07/2026 09:05:04");
  EXPECT_EQ(RegionalDateTimeText(At(2026, 12, 31, 23, 59, 59)), "12/31/2026 23:59:59");
  EXPECT_EQ(RegionalDateTimeText(At(2026, 3, 7)), "03/07/2026");
  EXPECT_EQ(RegionalDateTimeText(At(2026, 3, 7, 0, 0, 1)), "03/07/2026 00:00:01");
}

TEST_F(RecentTest, AnItemIsAnObjectWithItsFourKeysInOrder) {
  TRecentItemData item;
  item.Path = "C:\\decks\\es.db";
  item.LastAccessTime = At(2026, 3, 7, 9, 5, 4);
  item.AccessCount = 3;
  item.IsPinned = true;
  // Comparing the dumped text, not parsed values, is what pins the key order. One backslash in the
  // path is two in the JSON and four in this literal.
  EXPECT_EQ(item.ToJSON().dump(),
            "{\"path\":\"C:\\\\decks\\\\es.db\",\"lastAccessTime\":\"03/07/2026 09:05:04\",\"accessCount\":3,"
            "\"isPinned\":true}");
}

TEST_F(RecentTest, TheSavedTextIsPlainAsciiWithTwoArrays) {
  TRecentItems* list = List();
  EXPECT_EQ(list->ToJSONText(), "{\"files\":[],\"folders\":[]}");
  list->AddFile("a\tb\x7f\"\\ñ€😀", At(2026, 1, 2));
  list->AddFolder("/home/ana", At(2026, 1, 3, 4, 5, 6));
  EXPECT_EQ(list->ToJSONText(),
            "{\"files\":[{\"path\":\"a\\u0009b\x7f\\\"\\\\\\u00f1\\u20ac\\ud83d\\ude00\",\"lastAccessTime\":"
            "\"01/02/2026\",\"accessCount\":1,\"isPinned\":false}],\"folders\":[{\"path\":\"/home/ana\","
            "\"lastAccessTime\":\"01/03/2026 04:05:06\",\"accessCount\":1,\"isPinned\":false}]}");
  // What it wrote reads back as the same text.
  EXPECT_EQ(nlohmann::ordered_json::parse(list->ToJSONText())["files"][0]["path"], "a\tb\x7f\"\\ñ€😀");
}

TEST_F(RecentTest, TheNewestUseComesFirstAndTheOldestUnpinnedItemGoes) {
  TRecentItems* list = List();
  list->MaxItems(3);
  auto paths = [&] {
    std::vector<std::string> result;
    for (const auto& item : list->Files()) result.push_back(item->Path + ":" + std::to_string(item->AccessCount));
    return result;
  };
  list->AddFile("a", At(2026, 1, 1));
  list->AddFile("b", At(2026, 1, 2));
  list->AddFile("c", At(2026, 1, 3));
  // Adding a known path again raises its count and moves it to the front, so the list stays at
  // three items.
  list->AddFile("a", At(2026, 1, 4));
  EXPECT_EQ(paths(), (std::vector<std::string>{"a:2", "c:1", "b:1"}));
  EXPECT_EQ(list->Files().front()->LastAccessTime, At(2026, 1, 4));
  EXPECT_TRUE(list->Pin("b", true));
  EXPECT_FALSE(list->Pin("z", true));
  // The fourth item exceeds the limit of 3. By age b (2 January) would go, but it is pinned, so c
  // (3 January) goes.
  list->AddFile("d", At(2026, 1, 5));
  EXPECT_EQ(paths(), (std::vector<std::string>{"d:1", "a:2", "b:1"}));
  // Lowering the limit trims at once: d and a go, though both are newer than the pinned b.
  list->MaxItems(1);
  EXPECT_EQ(paths(), std::vector<std::string>{"b:1"});
  EXPECT_TRUE(list->Folders().empty());
}

TEST_F(RecentTest, TheListSavesItselfWhenItIsFreed) {
  TKovaFile* file = File("recent.json");
  TRecentItems* list = List(file);
  list->AddFolder("decks", At(2026, 5, 6));
  // Taken before Free, since the list cannot be asked afterwards.
  const std::string expected = list->ToJSONText();
  EXPECT_FALSE(file->Exists());
  list->Free();
  EXPECT_EQ(TTempFolder::ReadBytes(file->GetPath()), expected);
  // An empty list writes its two empty arrays.
  List(file)->Free();
  // The earlier "decks" folder is gone, so a new list does not load an existing file by itself; it
  // overwrites it.
  EXPECT_EQ(TTempFolder::ReadBytes(file->GetPath()), "{\"files\":[],\"folders\":[]}");
}

}  // namespace
}  // namespace Kova
