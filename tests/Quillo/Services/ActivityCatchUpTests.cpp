// The daily activity brought up to the answers the learner's database holds,
// with the local zone two hours east of UTC.
#include <gtest/gtest.h>

#include "AdapterTestSupport.h"
#include "Kova.Games.DailyActivity.h"
#include "Quillo.Services.SRS.ActivityCatchUp.h"
#include "RaisedMessage.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Quillo {
namespace {

using namespace Kova;
using Kova::Testing::RaisedMessage;
using Kova::Testing::TTempFolder;
using Kova::Testing::TTestRoot;

constexpr int32_t kOffsetSeconds = 2 * 3600;

// The UTC time stamp of a local time in March 2026.
TDateTime LocalMarch(int ADay, int AHour, int AMinute = 0) {
  return EncodeDateTime({2026, 3, ADay, AHour, AMinute}) - kOffsetSeconds / 86400.0;
}

// ACount answers from a local time on, a minute apart, each after 4.2 s;
// every fourth one wrong.
std::vector<TSRSEventOutline> Answers(int ADay, int AHour, int AMinute, int ACount) {
  std::vector<TSRSEventOutline> answers;
  for (int i = 0; i < ACount; ++i) {
    TSRSEventOutline answer;
    answer.UserId = "u1";
    answer.TimestampUTC = LocalMarch(ADay, AHour, AMinute) + i / 1440.0;
    answer.ResponseTimeMs = 4200;
    answer.Correct = i % 4 != 3;
    answers.push_back(answer);
  }
  return answers;
}

std::vector<TSRSEventOutline> Joined(std::vector<std::vector<TSRSEventOutline>> AParts) {
  std::vector<TSRSEventOutline> all;
  for (const auto& part : AParts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class ActivityCatchUp : public testing::Test {
protected:
  // 2026-03-10 15:00, local.
  void SetUp() override { SetClock(&Clock); }
  void TearDown() override { SetClock(nullptr); }

  TFixedClock Clock{DateTimeToUnixMillis(LocalMarch(10, 15)), kOffsetSeconds};
  TDailyActivityConfig Config = CreateDefaultConfig();
};

// An older daily file beside a database holding 79 answers of the day: the
// day counts all 79 once, with the points and seconds of the 75 it missed;
// what only the file knows stays.
TEST_F(ActivityCatchUp, AnOlderFileCountsEachAnswerOfTheDayOnce) {
  TDailyActivityLog older;
  older.LongestStreak = 7;
  older.Entries = {{"2026-03-01", 120, 900, 410}, {"2026-03-10", 4, 20, -5}};
  const std::vector<TSRSEventOutline> answers = Answers(10, 9, 0, 79);
  const TDailyActivityLog caughtUp = CatchUpActivityLog(older, answers, Config);

  // Of answers 4 to 78, every fourth is wrong: 18 of 75.
  TDailyActivityLog expected = older;
  expected.Entries[1] = {"2026-03-10", 79, 20 + 75 * 4, -5 + (75 - 18) * 5};
  EXPECT_EQ(caughtUp, expected);
  EXPECT_EQ(GetTodayProgress(caughtUp), 79);

  // Another start: nothing counts twice.
  EXPECT_EQ(CatchUpActivityLog(caughtUp, answers, Config), caughtUp);
  // A file that counts more than the database holds is left as it is.
  TDailyActivityLog ahead = older;
  ahead.Entries[1].ItemsCompleted = 83;
  EXPECT_EQ(CatchUpActivityLog(ahead, answers, Config), ahead);
}

// Days only the database holds join the log, the streak and the longest streak.
TEST_F(ActivityCatchUp, DaysOnlyTheDatabaseHoldsCountForTheStreak) {
  const TDailyActivityLog caughtUp = CatchUpActivityLog(
      CreateDailyActivityLog(), Joined({Answers(8, 9, 0, 100), Answers(9, 9, 0, 100), Answers(10, 9, 0, 100)}), Config);
  ASSERT_EQ(caughtUp.Entries.size(), 3u);
  EXPECT_EQ(caughtUp.Entries[0], (TDailyActivityEntry{"2026-03-08", 100, 400, 375}));
  EXPECT_EQ(CalculateCurrentStreak(caughtUp, Config), 3);
  EXPECT_EQ(caughtUp.LongestStreak, 3);
}

// Answers within the grace window after local midnight first complete the
// day before, as the adapter counted them, whatever the time of the start.
TEST_F(ActivityCatchUp, AnswersAfterMidnightCompleteTheDayBeforeFirst) {
  const TDailyActivityLog caughtUp =
      CatchUpActivityLog(CreateDailyActivityLog(), Joined({Answers(9, 20, 0, 95), Answers(10, 0, 30, 10)}), Config);
  EXPECT_EQ(GetActivityCount(caughtUp, "2026-03-09"), 100);
  EXPECT_EQ(GetActivityCount(caughtUp, "2026-03-10"), 5);
}

class ActivityCatchUpFile : public ActivityCatchUp {
protected:
  void SetUp() override {
    ActivityCatchUp::SetUp();
    UseUsersFolder(nullptr);
  }
  void TearDown() override {
    UsersFolder = nullptr;
    ActivityCatchUp::TearDown();
  }
  void UseUsersFolder(std::shared_ptr<IFileOperations> AFileOps) {
    UsersFolder = New<TSmartFolder>(Root.get(), nullptr, Folder / "users", std::move(AFileOps));
  }
  std::string FileBytes() const { return TTempFolder::ReadBytes(Folder.At({"users", "quillo.daily-activity.u1.json"})); }

  TTempFolder Folder;
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
};

// The file is replaced only by a whole caught-up one: a failed write leaves
// the old file, and the next start brings it up.
TEST_F(ActivityCatchUpFile, AFailedWriteLeavesTheOldFileForTheNextStart) {
  TDailyActivityLog older;
  older.Entries = {{"2026-03-10", 4, 20, -5}};
  TQuilloDailyActivityStorage("u1").SaveActivityLog(older);
  const std::string before = FileBytes();
  const std::vector<TSRSEventOutline> answers = Answers(10, 9, 0, 79);

  UseUsersFolder(std::make_shared<Testing::TFailingWrites>());
  TQuilloDailyActivityStorage failing("u1");
  EXPECT_EQ(RaisedMessage([&] { CatchUpDailyActivity(failing, answers, Config); }),
            Folder.At({"users", "quillo.daily-activity.u1.json"}) + ": disk gone");
  EXPECT_EQ(FileBytes(), before);

  UseUsersFolder(nullptr);
  TQuilloDailyActivityStorage storage("u1");
  EXPECT_TRUE(CatchUpDailyActivity(storage, answers, Config));
  EXPECT_EQ(GetTodayProgress(storage.LoadActivityLog()), 79);
  const std::string after = FileBytes();
  EXPECT_FALSE(CatchUpDailyActivity(storage, answers, Config));
  EXPECT_EQ(FileBytes(), after);
}

}  // namespace
}  // namespace Quillo
