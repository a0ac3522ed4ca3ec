// The daily-activity file of a learner, on real files in a temporary folder.
#include <gtest/gtest.h>

#include "AdapterTestSupport.h"
#include "RaisedMessage.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Quillo {
namespace {

using namespace Kova;
using Kova::Testing::RaisedMessage;
using Kova::Testing::TTempFolder;
using Kova::Testing::TTestRoot;

class ActivityStorage : public testing::Test {
protected:
  void SetUp() override { UseUsersFolder(nullptr); }
  void TearDown() override { UsersFolder = nullptr; }

  void UseUsersFolder(std::shared_ptr<IFileOperations> AFileOps) {
    UsersFolder = New<TSmartFolder>(Root.get(), nullptr, Folder / "users", std::move(AFileOps));
  }
  std::string FilePath() const { return Folder.At({"users", "quillo.daily-activity.u1.json"}); }
  std::string FileBytes() const { return TTempFolder::ReadBytes(FilePath()); }

  TTempFolder Folder;
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  TQuilloDailyActivityStorage Storage{"u1"};
};

TDailyActivityLog TwoDays() {
  TDailyActivityLog log;
  log.LongestStreak = 3;
  log.Entries = {{"2026-03-09", 120, 900, 410}, {"2026-03-10", 4, 25, -6}};
  return log;
}

TEST_F(ActivityStorage, WithoutAFileTheLogIsEmpty) {
  EXPECT_FALSE(Storage.HasSavedData());
  EXPECT_EQ(Storage.LoadActivityLog(), TDailyActivityLog{});
}

TEST_F(ActivityStorage, TheFileHoldsItsKeysInOrderIndentedWithCrLfAndNoByteOrderMark) {
  TDailyActivityLog empty;
  empty.LongestStreak = 4;
  Storage.SaveActivityLog(empty);
  EXPECT_EQ(FileBytes(), "{\r\n  \"version\": 1,\r\n  \"longestStreak\": 4,\r\n  \"entries\": []\r\n}");

  Storage.SaveActivityLog(TwoDays());
  EXPECT_EQ(FileBytes(),
            "{\r\n  \"version\": 1,\r\n  \"longestStreak\": 3,\r\n  \"entries\": [\r\n"
            "    {\r\n      \"dateKey\": \"2026-03-09\",\r\n      \"activityCount\": 120,\r\n"
            "      \"secondsSpent\": 900,\r\n      \"pointsEarned\": 410\r\n    },\r\n"
            "    {\r\n      \"dateKey\": \"2026-03-10\",\r\n      \"activityCount\": 4,\r\n"
            "      \"secondsSpent\": 25,\r\n      \"pointsEarned\": -6\r\n    }\r\n  ]\r\n}");
  EXPECT_TRUE(Storage.HasSavedData());
  EXPECT_EQ(TQuilloDailyActivityStorage("u1").LoadActivityLog(), TwoDays());
  EXPECT_EQ(TQuilloDailyActivityStorage("u2").LoadActivityLog(), TDailyActivityLog{}) << "one file per learner";

  Storage.ClearData();
  EXPECT_FALSE(TTempFolder::Exists(FilePath()));
  Storage.ClearData();
}

TEST_F(ActivityStorage, UnreadableContentFailsTheLoadWithItsText) {
  const char* const entry = R"({"dateKey": "2026-03-09", "activityCount": 1, "secondsSpent": 2, "pointsEarned": 3})";
  const struct {
    std::string content;
    const char* message;
  } cases[] = {
      {"[1, 2]", "TQuilloDailyActivityStorage.LoadActivityLog: Expected JSON object, got TJSONArray"},
      {"\"text\"", "TQuilloDailyActivityStorage.LoadActivityLog: Expected JSON object, got TJSONString"},
      {std::string(R"({"longestStreak": 0, "entries": [)") + entry + "," + entry + ", 7]}",
       "JSONToActivityLog: entries[2] is TJSONNumber, expected TJSONObject"},
      {R"({"longestStreak": 0, "entries": [null]})", "JSONToActivityLog: entries[0] is TJSONNull, expected TJSONObject"},
  };
  for (const auto& c : cases) {
    TTempFolder::WriteBytes(FilePath(), c.content);
    EXPECT_EQ(RaisedMessage([&] { Storage.LoadActivityLog(); }), c.message) << c.content;
  }
  // Not JSON, a missing key, a key of the wrong kind: the load fails too.
  for (const char* content : {"{\"longestStreak\": ", R"({"entries": []})", R"({"longestStreak": "x", "entries": []})",
                              R"({"longestStreak": 0, "entries": [{"dateKey": "2026-03-09"}]})"}) {
    TTempFolder::WriteBytes(FilePath(), content);
    EXPECT_THROW(Storage.LoadActivityLog(), std::exception) << content;
  }
}

TEST_F(ActivityStorage, AnEmptyLearnerIdIsRefused) {
  EXPECT_EQ(RaisedMessage([] { TQuilloDailyActivityStorage(""); }),
            "TQuilloDailyActivityStorage.Create: UserId is empty");
}

TEST_F(ActivityStorage, AFailedSaveRaisesAndLeavesTheOldFile) {
  Storage.SaveActivityLog(TwoDays());
  const std::string before = FileBytes();
  UseUsersFolder(std::make_shared<Testing::TFailingWrites>());
  EXPECT_EQ(RaisedMessage([&] { Storage.SaveActivityLog(TDailyActivityLog{}); }), "disk gone");
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(Storage.LoadActivityLog(), TwoDays());
}

}  // namespace
}  // namespace Quillo
