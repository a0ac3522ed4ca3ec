// The daily-activity file of a learner, on real files in a temporary folder.
#include <gtest/gtest.h>

#include <climits>

#include "AdapterTestSupport.h"
#include "Kova.Games.DailyActivity.h"
#include "RaisedMessage.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Quillo {
namespace {

using namespace Kova;
using Kova::Testing::RaisedMessage;
using Kova::Testing::TTempFolder;
using Kova::Testing::TTestRoot;

// Saves, loads, merges and clears a learner's daily-activity file and compares the results down to
// the bytes. The storage finds its file through the global UsersFolder at the time of each call,
// so a test can swap the folder under a living storage, for instance for one whose writes fail. A
// storage also remembers the counts it last loaded or saved, and a save adds to the file what its
// writer gained since then. Tests that ask what the file itself holds therefore read its bytes or
// load through a fresh storage.
class ActivityStorage : public testing::Test {
protected:
  void SetUp() override { UseUsersFolder(nullptr); }
  // Cleared before the members are destroyed, since Root owns the folder this points at.
  void TearDown() override { UsersFolder = nullptr; }

  // Null stands for the standard file operations. Each call makes another folder object on the
  // same path, so files written through the earlier one are still found; the earlier object stays
  // with Root until the test ends.
  void UseUsersFolder(std::shared_ptr<IFileOperations> AFileOps) {
    UsersFolder = New<TSmartFolder>(Root.get(), nullptr, Folder / "users", std::move(AFileOps));
  }
  std::string FilePath() const { return Folder.At({"users", "quillo.daily-activity.u1.json"}); }
  std::string FileBytes() const { return TTempFolder::ReadBytes(FilePath()); }

  TTempFolder Folder;
  // Declared after Folder and so destroyed before it: the folder objects go before the directory
  // they stand for.
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  // Built before SetUp sets UsersFolder, which works because creating a storage takes just the id.
  TQuilloDailyActivityStorage Storage{"u1"};
};

// The negative points and a longest streak above the number of days have to come back as they are:
// neither is clamped or worked out anew on the way.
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

  // The file said 4 for longestStreak and now has to say 3: the saved log's value replaces the old
  // one, and the larger is not kept.
  Storage.SaveActivityLog(TwoDays());
  EXPECT_EQ(FileBytes(),
            "{\r\n  \"version\": 1,\r\n  \"longestStreak\": 3,\r\n  \"entries\": [\r\n"
            "    {\r\n      \"dateKey\": \"2026-03-09\",\r\n      \"activityCount\": 120,\r\n"
            "      \"secondsSpent\": 900,\r\n      \"pointsEarned\": 410\r\n    },\r\n"
            "    {\r\n      \"dateKey\": \"2026-03-10\",\r\n      \"activityCount\": 4,\r\n"
            "      \"secondsSpent\": 25,\r\n      \"pointsEarned\": -6\r\n    }\r\n  ]\r\n}");
  EXPECT_TRUE(Storage.HasSavedData());
  // A fresh storage has nothing remembered, so this result comes from the file.
  EXPECT_EQ(TQuilloDailyActivityStorage("u1").LoadActivityLog(), TwoDays());
  EXPECT_EQ(TQuilloDailyActivityStorage("u2").LoadActivityLog(), TDailyActivityLog{}) << "one file per learner";

  Storage.ClearData();
  EXPECT_FALSE(TTempFolder::Exists(FilePath()));
  // Clearing when no file exists must not raise.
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
  // The third case puts two good entries before the number 7, so the index 2 in its message shows
  // that entries are counted from 0 and that good ones ahead do not hide a bad one.
  for (const auto& c : cases) {
    TTempFolder::WriteBytes(FilePath(), c.content);
    EXPECT_EQ(RaisedMessage([&] { Storage.LoadActivityLog(); }), c.message) << c.content;
  }
  // Not JSON, a missing key, a key of the wrong kind: the load fails too.
  for (const char* content : {"{\"longestStreak\": ", R"({"entries": []})", R"({"longestStreak": "x", "entries": []})",
                              R"({"longestStreak": 0, "entries": [{"dateKey": "2026-03-09"}]})"}) {
    TTempFolder::WriteBytes(FilePath(), content);
    // Only the failure is required here; the messages for such content are checked in the next
    // test.
    EXPECT_THROW(Storage.LoadActivityLog(), std::exception) << content;
  }
}

// A value of the wrong kind is damage, not data: the load fails with the
// reader's error naming the file, and the file stays as it was.
TEST_F(ActivityStorage, AValueOfTheWrongKindFailsTheLoadNamingTheFile) {
  // Wraps one entry in an otherwise valid file, so that a case fails for its one damaged value and
  // nothing else.
  const auto file = [](const std::string& AEntry, const std::string& ATop = R"("longestStreak": 2)") {
    return "{" + ATop + R"(, "entries": [)" + AEntry + "]}";
  };
  // Has neither braces nor an activityCount. The cases append that key with a bad value; the one
  // that appends nothing gives the missing-key error.
  const std::string good = R"("dateKey": "2026-03-09", "secondsSpent": 2, "pointsEarned": 3)";
  // 2147483648 and -2147483649 lie one step outside the 32-bit range on either side. They must be
  // refused, not wrapped round or cut to fit.
  const struct {
    std::string content;
    const char* error;
  } cases[] = {
      {file("{" + good + R"(, "activityCount": true})"), "type must be integer, but is boolean"},
      {file("{" + good + R"(, "activityCount": 1.5})"), "type must be integer, but is number"},
      {file("{" + good + R"(, "activityCount": "1"})"), "type must be integer, but is string"},
      {file("{" + good + R"(, "activityCount": null})"), "type must be integer, but is null"},
      {file("{" + good + R"(, "activityCount": 2147483648})"), "number out of range: 2147483648"},
      {file("{" + good + R"(, "activityCount": -2147483649})"), "number out of range: -2147483649"},
      {file("{" + good + "}"), "key 'activityCount' not found"},
      {file(R"({"dateKey": 20260309, "activityCount": 1, "secondsSpent": 2, "pointsEarned": 3})"),
       "type must be string, but is number"},
      {R"({"longestStreak": 2, "entries": null})", "type must be array, but is null"},
      {R"({"longestStreak": 2, "entries": {}})", "type must be array, but is object"},
      {R"({"longestStreak": 2, "entries": "[]"})", "type must be array, but is string"},
      {R"({"longestStreak": 2})", "key 'entries' not found"},
      {R"({"longestStreak": false, "entries": []})", "type must be integer, but is boolean"},
      {R"({"entries": []})", "key 'longestStreak' not found"},
  };
  for (const auto& c : cases) {
    TTempFolder::WriteBytes(FilePath(), c.content);
    const std::string message = RaisedMessage([&] { Storage.LoadActivityLog(); });
    // rfind from position 0 can match only at the very start, so this tests that the message
    // begins with the method and the path.
    EXPECT_EQ(message.rfind("TQuilloDailyActivityStorage.LoadActivityLog: " + FilePath() + ": ", 0), 0u)
        << c.content << "\n" << message;
    // Just the telling part of the reader's text is looked for, as more text may stand around it.
    EXPECT_NE(message.find(c.error), std::string::npos) << c.content << "\n" << message;
    EXPECT_EQ(FileBytes(), c.content);
  }
  // The largest counts a file can hold are still read.
  TTempFolder::WriteBytes(FilePath(), file(R"({"dateKey": "2026-03-09", "activityCount": 2147483647,)"
                                           R"( "secondsSpent": -2147483648, "pointsEarned": 0})"));
  // The limits themselves, 2147483647 and -2147483648, are still inside the range and load
  // unchanged.
  EXPECT_EQ(Storage.LoadActivityLog().Entries,
            (std::vector<TDailyActivityEntry>{{"2026-03-09", INT32_MAX, INT32_MIN, 0}}));
}

// Two writers on one file, each from the log it loaded, saving in turn: no
// count of either is lost.
TEST_F(ActivityStorage, TwoWritersOnOneFileKeepEveryCount) {
  TQuilloDailyActivityStorage other{"u1"};
  TQuilloDailyActivityStorage* writers[] = {&Storage, &other};
  // Both logs are loaded before either writer saves, so each starts empty and does not see the
  // other's counts later on.
  TDailyActivityLog logs[] = {Storage.LoadActivityLog(), other.LoadActivityLog()};
  const char* const days[] = {"2026-03-09", "2026-03-10"};
  for (int answer = 0; answer < 40; ++answer) {
    // The writers take turns, and the day changes after 20 answers, so each writer adds 10 answers
    // to each day.
    const int w = answer % 2;
    const char* day = days[answer / 20];
    logs[w] = RecordActivity(logs[w], day, 1);
    logs[w] = RecordSeconds(logs[w], day, 3);
    logs[w] = RecordPoints(logs[w], day, w == 0 ? 5 : -1);
    logs[w].LongestStreak = answer;
    // The log holds this writer's counts alone. Were it written as it is, it would wipe out the
    // other's; the save has to add just the one new answer to what the file holds.
    writers[w]->SaveActivityLog(logs[w]);
  }
  const TDailyActivityLog stored = TQuilloDailyActivityStorage("u1").LoadActivityLog();
  // Per day: 10 + 10 answers, 20 times 3 seconds, and 10 times 5 less 10 times 1 point, which is
  // 40. Saving whole logs would have left 10 answers.
  EXPECT_EQ(stored.Entries, (std::vector<TDailyActivityEntry>{{"2026-03-09", 20, 60, 40}, {"2026-03-10", 20, 60, 40}}));
  EXPECT_EQ(stored.LongestStreak, 39);
}

TEST_F(ActivityStorage, AnEmptyLearnerIdIsRefused) {
  EXPECT_EQ(RaisedMessage([] { TQuilloDailyActivityStorage(""); }),
            "TQuilloDailyActivityStorage.Create: UserId is empty");
}

TEST_F(ActivityStorage, AFailedSaveRaisesAndLeavesTheOldFile) {
  Storage.SaveActivityLog(TwoDays());
  const std::string before = FileBytes();
  // TFailingWrites throws at the step that puts the new file in the old one's place, so the new
  // content has been prepared but must not show.
  UseUsersFolder(std::make_shared<Testing::TFailingWrites>());
  EXPECT_EQ(RaisedMessage([&] { Storage.SaveActivityLog(TDailyActivityLog{}); }), FilePath() + ": disk gone");
  EXPECT_EQ(FileBytes(), before);
  // Loading still works through this folder, since its reads are the standard ones, and gives the
  // last log that was stored.
  EXPECT_EQ(Storage.LoadActivityLog(), TwoDays());
}

// Another writer stored its counts; this one's save then fails as the new
// file is put in place: the file holds the other writer's counts, whole.
TEST_F(ActivityStorage, AFailedSaveAfterAnotherWriterLeavesThatWritersFile) {
  Storage.SaveActivityLog(TwoDays());
  TQuilloDailyActivityStorage other{"u1"};
  TDailyActivityLog log = other.LoadActivityLog();
  // The second day goes from 4 to 6 in the file, while Storage still remembers 4.
  log = RecordActivity(log, "2026-03-10", 2);
  other.SaveActivityLog(log);
  const std::string before = FileBytes();
  UseUsersFolder(std::make_shared<Testing::TFailingWrites>());
  // Storage brings 5, one more than it remembers. A save that went through would make 7 of the 6
  // in the file; the failed one has to leave 6, not 5 and not a partly merged file.
  EXPECT_EQ(RaisedMessage([&] { Storage.SaveActivityLog(RecordActivity(TwoDays(), "2026-03-10", 1)); }),
            FilePath() + ": disk gone");
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(Storage.LoadActivityLog(), log);
}

}  // namespace
}  // namespace Quillo
