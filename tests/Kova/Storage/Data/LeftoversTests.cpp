// What the engine would make of a database and the journal or log a cut
// left beside it, told from the files alone: the states a kill or a power
// cut leaves are whole, and the engine agrees when it takes them in; a file
// cut below what its leftover can give back, or one that is no database, is
// named for what it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "Kova.Storage.Data.Leftovers.h"

namespace Kova {
namespace {

using namespace Testing;

constexpr int64_t kPage = 4096;

// A database's file and its leftover, as bytes.
struct TCutState {
  std::string File;
  std::string Leftover;
  // The database's pages before the write that was cut.
  int64_t Before = 0;
};

class DatabaseLeftoversTest : public testing::Test {
protected:
  std::string Database() const { return Folder / "learner.db"; }

  // ARows rows of a page each, in the journal mode AMode.
  void MakeDatabase(const std::string& AMode, int ARows) {
    TDatabaseConnection writer;
    writer.Params.Database = Database();
    writer.Params.Pragmas = {{"journal_mode", AMode}};
    writer.Open();
    writer.Execute("CREATE TABLE rows (bytes BLOB)");
    for (int row = 0; row < ARows; ++row) writer.Execute("INSERT INTO rows VALUES (zeroblob(4000))");
  }

  // 20 rows more, committed to the log of a database of 20 rows and not yet
  // copied into its file; then the file as a full checkpoint leaves it.
  TCutState CommitToTheLog(std::string& ACheckpointed) {
    MakeDatabase("WAL", 20);
    TCutState state;
    {
      TDatabaseConnection writer;
      writer.Params.Database = Database();
      writer.Params.Pragmas = {{"journal_mode", "WAL"}, {"wal_autocheckpoint", "0"}};
      writer.Open();
      writer.Execute("BEGIN IMMEDIATE");
      for (int row = 0; row < 20; ++row) writer.Execute("INSERT INTO rows VALUES (zeroblob(4000))");
      writer.Commit();
      state = {TTempFolder::ReadBytes(Database()), TTempFolder::ReadBytes(Database() + "-wal"),
               PlatformFiles::FileSize(Database()) / kPage};
    }
    ACheckpointed = TTempFolder::ReadBytes(Database());
    std::filesystem::remove(Database());
    return state;
  }

  // A log that holds every page of a database of ARows rows, as a VACUUM
  // leaves it when no checkpoint follows.
  std::string WholeLog(int ARows) {
    MakeDatabase("WAL", ARows);
    std::string log;
    {
      TDatabaseConnection writer;
      writer.Params.Database = Database();
      writer.Params.Pragmas = {{"journal_mode", "WAL"}, {"wal_autocheckpoint", "0"}};
      writer.Open();
      writer.Execute("VACUUM");
      log = TTempFolder::ReadBytes(Database() + "-wal");
    }
    std::filesystem::remove(Database());
    return log;
  }

  // The file and its hot journal as a kill leaves them in the middle of a
  // write of 64 rows to a database of ARows rows, too big for the cache.
  TCutState CutAWriteShort(int ARows) {
    if (ARows > 0) MakeDatabase("DELETE", ARows);
    TCutState state;
    state.Before = std::max<int64_t>(PlatformFiles::FileSize(Database()), 0) / kPage;
    TDatabaseConnection writer;
    writer.Params.Database = Database();
    writer.Params.Pragmas = {{"journal_mode", "DELETE"}, {"cache_size", "4"}};
    writer.Open();
    writer.Execute("BEGIN IMMEDIATE");
    if (ARows == 0) writer.Execute("CREATE TABLE rows (bytes BLOB)");
    for (int row = 0; row < 64; ++row) writer.Execute("INSERT INTO rows VALUES (zeroblob(4000))");
    state.File = TTempFolder::ReadBytes(Database());
    state.Leftover = TTempFolder::ReadBytes(Database() + "-journal");
    writer.Rollback();
    writer.Close();
    std::filesystem::remove(Database());
    return state;
  }

  TTempFolder Folder;
};

TEST_F(DatabaseLeftoversTest, TellsWhatTakingALeftoverInMakesOfTheDatabase) {
  std::string checkpointed;
  const TCutState log = CommitToTheLog(checkpointed);
  const int64_t before = log.Before;
  const int64_t after = static_cast<int64_t>(checkpointed.size()) / kPage;
  ASSERT_GT(after, before + 10);
  TCutState tornLog = log;
  tornLog.Leftover[tornLog.Leftover.size() - 100] ^= 1;
  const TCutState journal = CutAWriteShort(20);
  const int64_t journalled = journal.Before;
  ASSERT_GT(static_cast<int64_t>(journal.File.size()) / kPage, journalled + 10);
  const TCutState firstStart = CutAWriteShort(0);
  ASSERT_EQ(firstStart.Before, 0);
  ASSERT_FALSE(firstStart.File.empty()) << "the first start's write did not reach the file";
  const std::string cutShort = "damaged (the file holds ";
  const std::string noise(3 * kPage, '\x5a');
  const std::string empty;
  // The log's header and the first frame of a commit of many.
  const std::string uncommitted = log.Leftover.substr(0, 32 + 24 + kPage);
  // A journal whose header is zeroed, as a committed write leaves one the engine keeps.
  const std::string notHot = std::string(28, '\0') + journal.Leftover.substr(28);

  struct TCase {
    const char* Name;
    const char* Suffix;
    // nullptr: no file.
    const std::string* File;
    size_t Keep;
    const std::string& Leftover;
    std::string Fault;
    bool Empty;
    bool HoldsNothing;
  };
  const std::vector<TCase> cases = {
      {"a commit in the log, not yet in the file", "-wal", &log.File, log.File.size(), log.Leftover, "", false, false},
      // A checkpoint writes the pages in order; a cut leaves the file's own
      // pages new, the header counting pages only the log holds.
      {"a checkpoint cut short", "-wal", &checkpointed, static_cast<size_t>(before * kPage), log.Leftover, "", false, false},
      {"a file cut below what the log holds", "-wal", &checkpointed, static_cast<size_t>(before / 2 * kPage),
       log.Leftover, cutShort + std::to_string(before / 2) + " of its " + std::to_string(after) + " pages)", false, false},
      // The engine drops a commit whose frame fails its checksum.
      {"a checkpoint cut short beside a torn commit", "-wal", &checkpointed, static_cast<size_t>(before * kPage),
       tornLog.Leftover, cutShort + std::to_string(before) + " of its " + std::to_string(after) + " pages)", false, true},
      {"noise beside a log", "-wal", &noise, noise.size(), log.Leftover, "not a database (no database header)", false, false},
      {"an empty file beside a log", "-wal", &log.File, 0, log.Leftover, "", true, false},
      {"a missing file beside a log", "-wal", nullptr, 0, log.Leftover, "missing", false, false},
      // A leftover that holds nothing of a database is dropped beside the
      // empty file the engine makes.
      {"a missing file beside an empty log", "-wal", nullptr, 0, empty, "", true, false},
      {"a missing file beside a log without a commit", "-wal", nullptr, 0, uncommitted, "", true, false},
      {"a missing file beside a journal that is not hot", "-journal", nullptr, 0, notHot, "", true, false},
      {"a missing file beside a journal", "-journal", nullptr, 0, journal.Leftover, "missing", false, false},
      {"a write cut short", "-journal", &journal.File, journal.File.size(), journal.Leftover, "", false, false},
      {"a write cut short, the file cut below its size before the write", "-journal", &journal.File,
       static_cast<size_t>(journalled / 2 * kPage), journal.Leftover,
       cutShort + std::to_string(journalled / 2) + " of its " + std::to_string(journalled) + " pages)", false, false},
      {"noise beside a journal", "-journal", &noise, noise.size(), journal.Leftover,
       "not a database (no database header)", false, false},
      {"an empty file beside a journal", "-journal", &journal.File, 0, journal.Leftover, "", true, false},
      // Whatever the write put in the file comes undone, its header too.
      {"a first start cut short", "-journal", &firstStart.File, firstStart.File.size(), firstStart.Leftover, "", true, false},
      {"a first start cut short, no header written", "-journal", &noise, noise.size(), firstStart.Leftover, "", true, false},
      // Beside a database a leftover that holds nothing leaves the file as it is.
      {"an empty log beside a file", "-wal", &log.File, log.File.size(), empty, "", false, true},
      {"a log without a commit beside a file", "-wal", &log.File, log.File.size(), uncommitted, "", false, true},
      {"a journal that is not hot beside a file", "-journal", &log.File, log.File.size(), notHot, "", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Folder.Path());
    std::filesystem::create_directories(Folder.Path());
    if (c.File) TTempFolder::WriteBytes(Database(), c.File->substr(0, c.Keep));
    TTempFolder::WriteBytes(Database() + c.Suffix, c.Leftover);

    ASSERT_EQ(TDatabaseLeftovers::Find(Database()), std::vector<std::string>{Database() + c.Suffix});
    const TLeftoverOutcome outcome = TDatabaseLeftovers::Outcome(Database(), Database() + c.Suffix);
    EXPECT_EQ(outcome.Fault, c.Fault);
    EXPECT_EQ(outcome.Empty, c.Empty);
    EXPECT_EQ(outcome.HoldsNothing, c.HoldsNothing);
    if (!c.Fault.empty() || c.Empty) continue;
    // The engine agrees: it makes a whole database of them.
    const std::unique_ptr<TDatabaseConnection> connection = OpenFile(Database());
    EXPECT_EQ(Scalar(*connection, "PRAGMA integrity_check").AsText(), "ok");
    const bool logTakenIn = c.Suffix == std::string("-wal") && !c.HoldsNothing;
    EXPECT_EQ(Scalar(*connection, "SELECT count(*) FROM rows").AsInt32(), logTakenIn ? 40 : 20);
  }
}

// Beside an empty file the engine drops a log; one of every page makes the
// whole database of it, once the file has a page: the check on a copy gives
// it one, and so does GiveAPage, written whole. The file as a kill leaves it
// after that, a page of zeros, is whole beside the log too. A log of some
// pages leaves the file empty.
TEST_F(DatabaseLeftoversTest, AnEmptyFileBesideALogOfEveryPageIsGivenAPageAndTakenIn) {
  std::string checkpointed;
  const TCutState some = CommitToTheLog(checkpointed);
  const std::string every = WholeLog(10);
  const std::string log = Database() + "-wal";
  struct TCase {
    const char* Name;
    std::string File;
    const std::string& Log;
    // The rows the engine finds; -1: the file stays empty.
    int32_t Rows;
  };
  const std::vector<TCase> cases = {
      {"an empty file beside a log of every page", "", every, 10},
      {"a page of zeros beside a log of every page", std::string(kPage, '\0'), every, 10},
      {"an empty file beside a log of some pages", "", some.Leftover, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Folder.Path());
    std::filesystem::create_directories(Folder.Path());
    TTempFolder::WriteBytes(Database(), c.File);
    TTempFolder::WriteBytes(log, c.Log);
    const TLeftoverOutcome outcome = TDatabaseLeftovers::Outcome(Database(), log);
    EXPECT_EQ(outcome.Fault, "");
    EXPECT_EQ(outcome.Empty, c.Rows < 0);
    if (c.Rows >= 0) {
      EXPECT_EQ(TDatabaseLeftovers::OutcomeOnACopy(Database(), {log}).Fault, "");
    }
    TDatabaseLeftovers::GiveAPage(Database(), {log});
    EXPECT_EQ(TTempFolder::ReadBytes(Database()), c.Rows < 0 ? c.File : std::string(kPage, '\0'));
    EXPECT_EQ(TTempFolder::ReadBytes(log), c.Log);
    if (c.Rows < 0) continue;
    const std::unique_ptr<TDatabaseConnection> connection = OpenFile(Database());
    EXPECT_EQ(Scalar(*connection, "PRAGMA integrity_check").AsText(), "ok");
    EXPECT_EQ(Scalar(*connection, "SELECT count(*) FROM rows").AsInt32(), c.Rows);
  }
}

// On a copy, the caller's check sees what a log made beside the file read
// alone, and names a log older than the file or another database's; a file a
// checkpoint cut short cannot be read alone, and the check is told so. A
// journal is checked alike against the file as it stands, not as the engine
// rolled it back on the copy.
TEST_F(DatabaseLeftoversTest, ALeftoverIsCheckedAgainstTheFileReadAlone) {
  std::string checkpointed;
  const TCutState log = CommitToTheLog(checkpointed);
  const std::string older = WholeLog(10);
  const TCutState journal = CutAWriteShort(20);
  MakeDatabase("DELETE", 40);
  const std::string grown = TTempFolder::ReadBytes(Database());
  std::filesystem::remove(Database());
  // Whether the check ran, and then whether it was given the file alone.
  std::optional<bool> checked;
  // Every row of the file alone is in what the leftover made.
  const TLeftoverOwnCheck rowsKept = [&](TDatabaseConnection& AConnection, bool AAlone) {
    checked = AAlone;
    if (!AAlone) return std::string();
    const int32_t lost = Scalar(AConnection, "SELECT count(*) FROM alone.rows a WHERE NOT EXISTS "
                                             "(SELECT 1 FROM main.rows m WHERE m.rowid = a.rowid)").AsInt32();
    return lost == 0 ? std::string() : std::to_string(lost) + " rows lost";
  };
  struct TCase {
    const char* Name;
    const char* Suffix;
    std::string File;
    const std::string& Leftover;
    std::string Fault;
    std::optional<bool> Checked;
  };
  const std::vector<TCase> cases = {
      {"the file's own newer log", "-wal", log.File, log.Leftover, "", true},
      {"an older log of every page", "-wal", checkpointed, older,
       "its leftover is older than the database or not its own (30 rows lost)", true},
      {"a checkpoint cut short", "-wal", checkpointed.substr(0, static_cast<size_t>(log.Before * kPage)), log.Leftover,
       "", false},
      {"a write cut short", "-journal", journal.File, journal.Leftover, "", true},
      {"an older journal beside the file", "-journal", grown, journal.Leftover,
       "its leftover is older than the database or not its own (20 rows lost)", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Folder.Path());
    std::filesystem::create_directories(Folder.Path());
    TTempFolder::WriteBytes(Database(), c.File);
    TTempFolder::WriteBytes(Database() + c.Suffix, c.Leftover);
    checked.reset();

    EXPECT_EQ(TDatabaseLeftovers::OutcomeOnACopy(Database(), {Database() + c.Suffix}, rowsKept).Fault, c.Fault);
    EXPECT_EQ(checked, c.Checked);
    EXPECT_EQ(TTempFolder::ReadBytes(Database()), c.File);
    EXPECT_EQ(TTempFolder::ReadBytes(Database() + c.Suffix), c.Leftover);
  }
}

}  // namespace
}  // namespace Kova
