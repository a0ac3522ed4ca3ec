// The backup manager on real files, with "today" set through the process
// clock: the dated names, the retention table, and backups that fail without
// losing the database or the earlier copies.
#include <gtest/gtest.h>

#include <filesystem>

#include "DataTestSupport.h"
#include "Kova.Storage.Data.AutoBackup.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "Kova.Storage.Folder.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::OpenFile;
using Testing::RaisedMessage;
using Testing::Scalar;
using Testing::TTempFolder;

const char* const Prefix = "pellu-user-abc";

// Noon UTC of a date (the fixture's zone is one hour east).
int64_t NoonOf(int AYear, int AMonth, int ADay) {
  // Noon is far enough from midnight that the one-hour zone offset leaves the local date equal to
  // the date given.
  TDateTimeParts parts;
  parts.Year = AYear;
  parts.Month = AMonth;
  parts.Day = ADay;
  parts.Hour = 12;
  return DateTimeToUnixMillis(EncodeDateTime(parts));
}

// Gives each test a learner database with two rows, a backup folder inside the users folder, and a
// manager that joins the two. The date comes from the fixture's own clock, so a test moves to
// another day with Today.
class AutoBackupTest : public Testing::TDataTest {
protected:
  void SetUp() override {
    // The process clock now points at a member of this fixture. TearDown must take it out again,
    // or later code would read the time from a destroyed object.
    SetClock(&Clock);
    Backups = New<TSmartFolder>(Root.get(), nullptr, Folder.At({"users", "Backups"}));
    Learner = New<TDataStore>(Root.get(), "QuilloSRS", dbSQLite, New<TSmartFolder>(Root.get(), nullptr, Folder / "users"));
    Learner->GetSchema().GetProvider()->ExecuteSQL(
        "CREATE TABLE answers (card TEXT); INSERT INTO answers VALUES ('c1'), ('c2')");
    Manager = New<TAutoBackupManager>(Root.get(), Learner, Backups, Prefix);
  }
  void TearDown() override { SetClock(nullptr); }

  void Today(int AYear, int AMonth, int ADay) { Clock.Set(NoonOf(AYear, AMonth, ADay)); }
  // Backup names are the date, a hyphen, the prefix and ".db", as in 2026-03-15-pellu-user-abc.db.
  std::string BackupPath(const std::string& ADate) const {
    return Folder.At({"users", "Backups", ADate + "-" + Prefix + ".db"});
  }
  // The content is a single byte and no database: listing and cleanup go by the file name alone.
  void HandMade(const std::string& AName) { TTempFolder::WriteBytes(Folder.At({"users", "Backups", AName}), "x"); }

  TSmartFolder* Backups = nullptr;
  TDataStore* Learner = nullptr;
  TAutoBackupManager* Manager = nullptr;
  TFixedClock Clock{NoonOf(2026, 3, 15), 3600};
};

TEST(BackupInfoTest, ReadsOnlyRealCalendarDatesFromTheName) {
  // The date needs two-digit months and days and must exist in the calendar: 29 February is read
  // for 2024, a leap year, and refused for 2025. A name cut short or empty gives no date and
  // raises nothing.
  const struct {
    const char* Name;
    int Year, Month, Day;  // 0: no date
  } cases[] = {
      {"2026-03-01-p.db", 2026, 3, 1},  {"2024-02-29-p.db", 2024, 2, 29}, {"2026-12-31-p.db", 2026, 12, 31},
      {"2026-02-30-p.db", 0, 0, 0},     {"2025-02-29-p.db", 0, 0, 0},     {"2026-13-01-p.db", 0, 0, 0},
      {"2026-01-00-p.db", 0, 0, 0},     {"2026-0a-01-p.db", 0, 0, 0},     {"0000-01-01-p.db", 0, 0, 0},
      {"2026-1-5-p.db", 0, 0, 0},       {"2026-01-0", 0, 0, 0},           {"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const TBackupInfo info = TBackupInfo::FromFilename(c.Name, "p");
    // The name is kept even when no date can be read from it.
    EXPECT_EQ(info.Filename, c.Name);
    if (c.Year == 0) {
      EXPECT_EQ(info.BackupDate, 0) << c.Name;
      EXPECT_FALSE(info.IsFirstOfMonth) << c.Name;
      continue;
    }
    const TDateTimeParts parts = DecodeDateTime(info.BackupDate);
    // Folds a date into one number, so that 1 March 2026 is 20260301 and a single comparison
    // covers year, month and day.
    EXPECT_EQ(parts.Year * 10000 + parts.Month * 100 + parts.Day, c.Year * 10000 + c.Month * 100 + c.Day) << c.Name;
    EXPECT_EQ(info.IsFirstOfMonth, c.Day == 1) << c.Name;
  }
}

TEST_F(AutoBackupTest, OneBackupADayThatOpensWithTheRows) {
  // 23:30 UTC is already the next day one hour east: the name follows the local date.
  Clock.Set(NoonOf(2026, 3, 14) + (11 * 60 + 30) * 60 * 1000);
  // This name starts with a real date and ends with our prefix, so a test of the two ends alone
  // would take it for one of ours.
  const std::string foreign = "2026-01-05-other-" + std::string(Prefix) + ".db";
  HandMade(foreign);

  EXPECT_TRUE(Manager->RunIfNeeded());
  const std::string path = BackupPath("2026-03-15");
  auto copy = OpenFile(path, true);
  EXPECT_EQ(Scalar(*copy, "PRAGMA integrity_check").AsText(), "ok");
  EXPECT_EQ(Scalar(*copy, "SELECT count(*) FROM answers").AsInt32(), 2);
  copy.reset();

  Learner->GetSchema().GetProvider()->ExecuteSQL("INSERT INTO answers VALUES ('c3')");
  // The day already has its backup, so nothing is written: the copy still has two rows although
  // the database now has three.
  EXPECT_FALSE(Manager->RunIfNeeded());
  EXPECT_EQ(Scalar(*OpenFile(path, true), "SELECT count(*) FROM answers").AsInt32(), 2);
  // Called directly, the day's backup is replaced.
  EXPECT_EQ(Manager->ForceBackup(), path);
  EXPECT_EQ(Scalar(*OpenFile(path, true), "SELECT count(*) FROM answers").AsInt32(), 3);

  // Another prefix that merely ends with ours is not ours to list or delete.
  const std::vector<TBackupInfo> list = Manager->GetBackupList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Filename, "2026-03-15-" + std::string(Prefix) + ".db");
  EXPECT_TRUE(TTempFolder::Exists(Folder.At({"users", "Backups", foreign})));
}

TEST_F(AutoBackupTest, RetentionKeepsThreeDaysAndFirstOfMonthCopiesForTwelveMonths) {
  // Age is counted in days from today, in both directions: on 15 March the 12th and the 18th are
  // three days away and stay, the 11th and the 19th are four away and go. A copy from the first of
  // a month lasts twelve months to the day: 2025-03-01 is kept on 2026-03-01 and deleted on
  // 2026-03-02.
  const struct {
    int Year, Month, Day;  // today
    const char* Date;      // of the backup file
    bool Kept;
  } cases[] = {
      {2026, 3, 15, "2026-03-15", true},  {2026, 3, 15, "2026-03-12", true},  {2026, 3, 15, "2026-03-11", false},
      {2026, 3, 15, "2026-03-18", true},  {2026, 3, 15, "2026-03-19", false}, {2026, 3, 15, "2026-03-01", true},
      {2026, 3, 15, "2026-02-01", true},  {2026, 3, 1, "2025-03-01", true},   {2026, 3, 2, "2025-03-01", false},
      {2026, 3, 1, "2025-03-02", false},
  };
  for (const auto& c : cases) {
    Today(c.Year, c.Month, c.Day);
    const std::string path = BackupPath(c.Date);
    TTempFolder::WriteBytes(path, "made by hand");
    Manager->CleanupOldBackups();
    EXPECT_EQ(TTempFolder::Exists(path), c.Kept) << c.Date << " on " << c.Year << "-" << c.Month << "-" << c.Day;
    // Clears the kept files, so each case starts without those of the earlier ones. Removing a
    // file the cleanup already deleted is no error.
    std::filesystem::remove(path);
  }

  // Names without a real date are never listed nor deleted, however old they look.
  Today(2040, 1, 1);
  // Each name has the length and hyphens of a dated one but no valid date. In 2040 a lenient
  // reading of the date would make them old enough to delete.
  const std::vector<std::string> undated = {"2026-02-30-", "2026-13-01-", "2026-01-00-", "20x6-01-01-"};
  for (const std::string& name : undated) HandMade(name + Prefix + ".db");
  EXPECT_TRUE(Manager->GetBackupList().empty());
  Manager->CleanupOldBackups();
  for (const std::string& name : undated) EXPECT_TRUE(TTempFolder::Exists(Folder.At({"users", "Backups", name + Prefix + ".db"})));
}

TEST_F(AutoBackupTest, AFailedCopyLosesNeitherTheDatabaseNorTheEarlierBackups) {
  Manager->RetentionDays(3);
  HandMade("2026-03-01-" + std::string(Prefix) + ".db");
  HandMade("2026-03-11-" + std::string(Prefix) + ".db");
  Today(2026, 3, 14);
  // On the 14th the copy of the 11th is three days old and survives this run's cleanup, so its
  // absence at the end is the work of the failed run on the 15th.
  ASSERT_TRUE(Manager->RunIfNeeded());
  const std::string yesterday = BackupPath("2026-03-14");
  const std::string yesterdayBytes = TTempFolder::ReadBytes(yesterday);

  // Today's name is taken by a folder: the copy cannot be put in place.
  Today(2026, 3, 15);
  const std::string today = BackupPath("2026-03-15");
  std::filesystem::create_directories(today);
  const std::string message = RaisedMessage([&] { Manager->RunIfNeeded(); });
  const std::string expected = "AutoBackup failed for " + today + ": ";
  EXPECT_EQ(message.substr(0, expected.size()), expected);
  // The message must go on after the colon with the reason for the failure.
  EXPECT_GT(message.size(), expected.size());

  EXPECT_EQ(TTempFolder::ReadBytes(yesterday), yesterdayBytes);
  EXPECT_EQ(Scalar(*OpenFile(yesterday, true), "SELECT count(*) FROM answers").AsInt32(), 2);
  EXPECT_EQ(Scalar(*OpenFile(Learner->GetDatabasePath(), true), "SELECT count(*) FROM answers").AsInt32(), 2);
  // The copy is written under a partial name first, and a failure must not leave that file behind.
  EXPECT_FALSE(TDatabaseFiles::Exists(TDatabaseFiles::PartialName(today)));
  // The cleanup still ran: the four-day-old copy went, the first of the month stayed.
  EXPECT_FALSE(TTempFolder::Exists(BackupPath("2026-03-11")));
  EXPECT_TRUE(TTempFolder::Exists(BackupPath("2026-03-01")));
}

#ifndef _WIN32
TEST_F(AutoBackupTest, ACopyThatStopsPartWayLeavesTheDayBackupAsItWas) {
  // Random bytes do not compress, and 400000 of them are well past the limit of 64 * 1024 = 65536
  // bytes set below, so the copy has to stop part-way.
  Learner->GetSchema().GetProvider()->ExecuteSQL(
      "CREATE TABLE padding (blob BLOB); INSERT INTO padding VALUES (randomblob(400000))");
  const std::string today = Manager->ForceBackup();
  const std::string before = TTempFolder::ReadBytes(today);
  std::string message;
  {
    // The limit lasts for this block only, so that the checks afterwards run without it.
    Testing::TFileSizeLimit limit(64 * 1024);
    message = RaisedMessage([&] { Manager->ForceBackup(); });
  }
  EXPECT_EQ(message.rfind("AutoBackup failed for " + today + ": ", 0), 0u) << message;
  // Compared byte for byte: the failed copy must not have touched the earlier backup of the same
  // day.
  EXPECT_EQ(TTempFolder::ReadBytes(today), before);
  EXPECT_FALSE(TDatabaseFiles::Exists(TDatabaseFiles::PartialName(today)));
}
#endif

}  // namespace
}  // namespace Kova
