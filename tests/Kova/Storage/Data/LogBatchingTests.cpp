// The file layer that writes a commit's log frames at once, on real SQLite
// files: over a probe of the system's layer that counts the log's writes and
// fails them on demand. What a commit leaves in the files is read by plain
// SQLite from copies taken the moment the commit returns, as a process
// killed then would leave them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Kova.Storage.Data.LogBatching.h"
#include "TempFolder.h"

namespace Kova {
namespace {

using Testing::TTempFolder;

// The system's layer with the log's writes counted, and failed while Fail is
// set. Tests run one at a time, so plain statics do.
class TLogProbe {
public:
  static inline int Writes = 0;
  static inline bool Fail = false;

  static sqlite3_vfs* Vfs() {
    static sqlite3_vfs* const vfs = [] {
      static sqlite3_vfs probe;
      Base = sqlite3_vfs_find(nullptr);
      probe = *Base;  // the base's own data too: its methods read it
      probe.zName = "log-probe";
      probe.pNext = nullptr;
      probe.xOpen = Open;
      sqlite3_vfs_register(&probe, 0);
      return &probe;
    }();
    return vfs;
  }

private:
  static inline sqlite3_vfs* Base = nullptr;
  static inline const sqlite3_io_methods* Original = nullptr;
  static inline sqlite3_io_methods Counted;

  static int Write(sqlite3_file* AFile, const void* AData, int AAmount, sqlite3_int64 AOffset) {
    ++Writes;
    return Fail ? SQLITE_IOERR_WRITE : Original->xWrite(AFile, AData, AAmount, AOffset);
  }

  static int Open(sqlite3_vfs*, sqlite3_filename AName, sqlite3_file* AFile, int AFlags, int* AOutFlags) {
    const int result = Base->xOpen(Base, AName, AFile, AFlags, AOutFlags);
    if (result == SQLITE_OK && (AFlags & SQLITE_OPEN_WAL)) {
      Original = AFile->pMethods;
      Counted = *Original;
      Counted.xWrite = Write;
      AFile->pMethods = &Counted;
    }
    return result;
  }
};

class LogBatchingTest : public ::testing::Test {
protected:
  void SetUp() override {
    TLogProbe::Writes = 0;
    TLogProbe::Fail = false;
  }
  void TearDown() override {
    for (sqlite3* db : {Writer, Reader}) sqlite3_close_v2(db);
  }

  // A connection in log mode over the layer (or over the probe alone).
  sqlite3* Open(const std::string& APath, bool ABatched = true) {
    sqlite3* db = nullptr;
    const char* vfs = ABatched ? TLogBatching::Over(TLogProbe::Vfs())->zName : TLogProbe::Vfs()->zName;
    EXPECT_EQ(sqlite3_open_v2(APath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs), SQLITE_OK);
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    return db;
  }

  static int Exec(sqlite3* ADb, const std::string& ASQL) {
    return sqlite3_exec(ADb, ASQL.c_str(), nullptr, nullptr, nullptr);
  }

  static std::string Text(sqlite3* ADb, const std::string& ASQL) {
    sqlite3_stmt* statement = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(ADb, ASQL.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
      text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return text;
  }

  // What plain SQLite finds in copies of the files as they stand: all a
  // killed process leaves. AQuery's first value, then the integrity check.
  std::string AsLeft(const std::string& APath, const std::string& AQuery) {
    const std::string copy = Folder / ("left-" + std::to_string(++Copies) + ".db");
    std::filesystem::copy_file(APath, copy);
    if (std::filesystem::exists(APath + "-wal")) std::filesystem::copy_file(APath + "-wal", copy + "-wal");
    sqlite3* db = nullptr;
    sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string found = Text(db, AQuery) + " " + Text(db, "PRAGMA integrity_check");
    sqlite3_close_v2(db);
    return found;
  }

  TTempFolder Folder;
  std::string Path = Folder / "batched.db";
  sqlite3* Writer = nullptr;
  sqlite3* Reader = nullptr;
  int Copies = 0;
};

// ARows rows of 2000 bytes, two to a page, in one commit.
std::string Rows(int ARows) {
  return "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(ARows) +
         ") INSERT INTO t (payload) SELECT randomblob(2000) FROM k";
}

TEST_F(LogBatchingTest, CommitsReachTheLogInFewWritesAndAreThereWhenTheyReturn) {
  // Rows a commit; the log is copied and started anew before the third.
  const int commits[] = {10, 10, 10, 500};
  std::vector<int> writes[2];  // of each commit: by the system's layer alone, over the layer
  for (const bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "over the layer" : "the system's layer alone");
    const std::string path = Folder / (batched ? "batched.db" : "plain.db");
    sqlite3* db = Open(path, batched);
    ASSERT_EQ(Exec(db, "CREATE TABLE t (n INTEGER PRIMARY KEY, payload BLOB)"), SQLITE_OK);
    int rows = 0;
    for (size_t i = 0; i < std::size(commits); ++i) {
      if (i == 2) {
        ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr), SQLITE_OK);
      }
      TLogProbe::Writes = 0;
      ASSERT_EQ(Exec(db, Rows(commits[i])), SQLITE_OK);
      writes[batched].push_back(TLogProbe::Writes);
      rows += commits[i];
      EXPECT_EQ(AsLeft(path, "SELECT count(*) FROM t"), std::to_string(rows) + " ok");
    }
    sqlite3_close_v2(db);
  }
  // Alone: a header and a page for each of five pages and more. Over the
  // layer: one write, but the header of a log started anew is written and
  // flushed to disk first; a megabyte in writes of 64 KiB.
  EXPECT_GE(writes[0][0], 10);
  EXPECT_EQ(writes[1][0], 1);
  EXPECT_EQ(writes[1][1], 1);
  EXPECT_EQ(writes[1][2], 2);
  EXPECT_LT(writes[1][3] * 8, writes[0][3]);
}

TEST_F(LogBatchingTest, AFailedWriteFailsTheCommitAndKeepsWhatWasCommitted) {
  Writer = Open(Path);
  ASSERT_EQ(Exec(Writer, "CREATE TABLE t (n INTEGER PRIMARY KEY, payload BLOB)"), SQLITE_OK);
  ASSERT_EQ(Exec(Writer, Rows(20)), SQLITE_OK);
  TLogProbe::Fail = true;
  EXPECT_NE(Exec(Writer, Rows(20)), SQLITE_OK);
  TLogProbe::Fail = false;
  EXPECT_EQ(Text(Writer, "SELECT count(*) FROM t"), "20");
  EXPECT_EQ(AsLeft(Path, "SELECT count(*) FROM t"), "20 ok");
  // The connection goes on writing after the failure.
  ASSERT_EQ(Exec(Writer, Rows(20)), SQLITE_OK);
  EXPECT_EQ(AsLeft(Path, "SELECT count(*) FROM t"), "40 ok");
  sqlite3_close_v2(Writer);
  Writer = nullptr;
  Reader = Open(Path, false);
  EXPECT_EQ(Text(Reader, "SELECT count(*) FROM t"), "40");
}

// A transaction larger than the page cache writes frames before its commit
// and may write a page again over its own earlier frame; the engine then
// reads its frames back to sum them anew.
TEST_F(LogBatchingTest, FramesWrittenBeforeTheCommitAndWrittenAgainReadBackWhole) {
  Writer = Open(Path);
  Reader = Open(Path, false);
  ASSERT_EQ(Exec(Writer, "PRAGMA cache_size=4; CREATE TABLE t (n INTEGER PRIMARY KEY, v INTEGER DEFAULT 1, payload BLOB)"),
            SQLITE_OK);
  ASSERT_EQ(Exec(Writer, "BEGIN"), SQLITE_OK);
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_EQ(Exec(Writer, Rows(20)), SQLITE_OK);
    ASSERT_EQ(Exec(Writer, "UPDATE t SET v = v + 1"), SQLITE_OK);
  }
  // Not committed: nothing of it is seen, whatever frames are in the file.
  EXPECT_EQ(Text(Reader, "SELECT count(*) FROM t"), "0");
  ASSERT_EQ(Exec(Writer, "COMMIT"), SQLITE_OK);
  // Rows of the three passes were raised 3, 2 and 1 times after their 1.
  const std::string sums = "SELECT count(*) || '/' || sum(v) FROM t";
  EXPECT_EQ(Text(Reader, sums), "60/180");
  EXPECT_EQ(AsLeft(Path, sums), "60/180 ok");
}

}  // namespace
}  // namespace Kova
