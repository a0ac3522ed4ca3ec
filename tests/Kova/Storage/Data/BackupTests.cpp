// Backup and restore of the SQLite provider on real files, including writes
// that fail part-way: the old file under the final name always survives.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "DataTestSupport.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::OpenFile;
using Testing::RaisedMessage;
using Testing::ReadMarker;
using Testing::Scalar;
using Testing::TDataTest;
using Testing::WriteMarkerDatabase;

using BackupTest = TDataTest;

TEST_F(BackupTest, ABackupTakenWhileAnotherThreadWritesIsConsistent) {
  auto* provider = Connected("busy.db");
  provider->ExecuteSQL("CREATE TABLE items (payload TEXT)");
  provider->ExecuteSQL("CREATE TABLE counter (n INTEGER)");
  provider->ExecuteSQL("INSERT INTO counter VALUES (0)");

  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::exception_ptr raised;
  std::thread writer([&] {
    try {
      // Each transaction adds one item and counts it: a consistent copy has both equal.
      while (!stop && written < 100000) {
        // IMMEDIATE takes SQLite's write lock at the start of the transaction and not at its first
        // write.
        provider->ExecuteSQL("BEGIN IMMEDIATE");
        provider->ExecuteSQL("INSERT INTO items VALUES (hex(randomblob(200)))");
        provider->ExecuteSQL("UPDATE counter SET n = n + 1");
        provider->ExecuteSQL("COMMIT");
        ++written;
      }
    } catch (...) {
      // An exception leaving a thread's function ends the process, so it is kept here and raised
      // again on the test's thread after the join.
      raised = std::current_exception();
    }
  });
  while (written < 200 && !raised) std::this_thread::yield();
  // At least 200 transactions are committed by now, and the writer goes on during the backup.
  const std::string target = (Folder / "2026-01-02-pellu-user-x.db");
  provider->Backup(target);
  // Read after the backup has returned and before the writer is told to stop, which makes it the
  // upper bound for the rows in the copy.
  const int before = written;
  stop = true;
  writer.join();
  if (raised) std::rethrow_exception(raised);

  auto copy = OpenFile(target, true);
  EXPECT_EQ(Scalar(*copy, "PRAGMA integrity_check").AsText(), "ok");
  const int32_t items = Scalar(*copy, "SELECT count(*) FROM items").AsInt32();
  EXPECT_EQ(Scalar(*copy, "SELECT n FROM counter").AsInt32(), items);
  EXPECT_GE(items, 200);
  // The writer commits first and counts afterwards. With 500 counted, the 501st may already be
  // committed and in the copy, hence the one extra.
  EXPECT_LE(items, before + 1);
  EXPECT_FALSE(TDatabaseFiles::Exists(TDatabaseFiles::PartialName(target)));
}

TEST_F(BackupTest, ABackupDoesNotDependOnTheAttachedDatabases) {
  auto* provider = MakeProvider("main.db");
  // The file for this attachment does not exist, which makes Connect raise.
  provider->SQLite()->AttachDatabase((Folder / "missing deck.db"), "deck");
  // The attach fails, and the main connection stays open.
  EXPECT_NE(RaisedMessage([&] { provider->Connect(); }), "(nothing raised)");
  provider->ExecuteSQL("CREATE TABLE marker (text TEXT)");
  provider->ExecuteSQL("INSERT INTO marker VALUES ('main')");
  const std::string target = (Folder / "main-backup.db");
  provider->Backup(target);
  EXPECT_EQ(ReadMarker(target), "main");
}

TEST_F(BackupTest, ABackupOfAClosedProviderCopiesTheFile) {
  WriteMarkerDatabase((Folder / "closed.db"), "closed copy");
  auto* provider = MakeProvider("closed.db");
  // A name beyond ASCII: the file steps and the engine must mean the same file.
  const std::string target = (Folder / "copia-\xC3\xB1.db");
  // The target already exists, so the backup has to replace a file and not merely create one.
  WriteMarkerDatabase(target, "older backup");
  provider->Backup(target);
  EXPECT_EQ(ReadMarker(target), "closed copy");
  EXPECT_FALSE(provider->IsConnected());

  // Nothing to copy: the older backup is kept rather than deleted.
  auto* missing = MakeProvider("never-made.db");
  // Does not raise, and must not create an empty database under the missing source's name either.
  missing->Backup(target);
  EXPECT_EQ(ReadMarker(target), "closed copy");
  EXPECT_FALSE(TDatabaseFiles::Exists((Folder / "never-made.db")));
}

TEST_F(BackupTest, RestoreOnAClosedProviderReplacesTheFileAndStaysClosed) {
  WriteMarkerDatabase((Folder / "learner.db"), "old");
  WriteMarkerDatabase((Folder / "saved.db"), "restored");
  auto* provider = MakeProvider("learner.db");
  const std::string absent = (Folder / "absent.db");
  // The source is looked for before the database is touched, so a wrong path costs nothing.
  EXPECT_EQ(RaisedMessage([&] { provider->Restore(absent); }), "Restore source file not found: " + absent);
  EXPECT_EQ(ReadMarker((Folder / "learner.db")), "old");

  provider->Restore((Folder / "saved.db"));
  EXPECT_FALSE(provider->IsConnected());
  provider->Connect();
  EXPECT_EQ(Scalar(*provider->Connection(), "SELECT text FROM marker").AsText(), "restored");
}

TEST_F(BackupTest, RestoreOnAnOpenProviderReconnectsEveryThread) {
  WriteMarkerDatabase((Folder / "saved-\xC3\xB1.db"), "restored");
  auto* provider = Connected("open.db");
  provider->ExecuteSQL("CREATE TABLE marker (text TEXT)");
  provider->ExecuteSQL("INSERT INTO marker VALUES ('old')");
  // Makes a second thread open its own connection to the old file. After the restore, a thread
  // still reading through such a connection would see "old".
  Testing::OnOtherThread([&] { provider->GetConnection(); });
  provider->Restore((Folder / "saved-\xC3\xB1.db"));
  EXPECT_TRUE(provider->IsConnected());
  EXPECT_EQ(Scalar(*provider->Connection(), "SELECT text FROM marker").AsText(), "restored");
  Testing::OnOtherThread(
      [&] { EXPECT_EQ(Scalar(*provider->GetConnection(), "SELECT text FROM marker").AsText(), "restored"); });
  // A backup now holds the restored data.
  provider->Backup((Folder / "again.db"));
  EXPECT_EQ(ReadMarker((Folder / "again.db")), "restored");
}

TEST_F(BackupTest, EveryFileStepNeedsADatabaseName) {
  auto* provider = New<TSQLiteRelationalProvider>(Root.get());
  const std::string path = (Folder / "any.db");
  // The missing database name is reported with a message of its own for each operation, and before
  // the path matters: no file exists at this one.
  EXPECT_EQ(RaisedMessage([&] { provider->Backup(path); }), "DatabaseName is required for SQLite backup");
  EXPECT_EQ(RaisedMessage([&] { provider->Restore(path); }), "DatabaseName is required for SQLite restore");
  EXPECT_EQ(RaisedMessage([&] { provider->DoCreateDatabase(); }), "DatabaseName is required for SQLite");
  provider->DoDropDatabase();  // nothing to drop, nothing reported
}

TEST_F(BackupTest, CreateAndDropTheDatabaseFile) {
  auto* provider = MakeProvider("made.db");
  provider->DoCreateDatabase();
  EXPECT_TRUE(TDatabaseFiles::Exists(provider->DatabaseName()));
  // Creating the file leaves the provider closed, so connecting remains a separate step.
  EXPECT_FALSE(provider->IsConnected());
  provider->Connect();
  // Called on an open provider: the drop closes the connection as well as deleting the file.
  provider->DoDropDatabase();
  EXPECT_FALSE(provider->IsConnected());
  EXPECT_FALSE(TDatabaseFiles::Exists(provider->DatabaseName()));
}

#ifndef _WIN32
// A database of about 2 MB, far past the file-size limit of the failure tests.
void FillLargeDatabase(TDatabaseConnection& AConnection) {
  AConnection.Execute("CREATE TABLE IF NOT EXISTS bulk (payload TEXT)");
  // 1000 rows, each 1000 random bytes written as 2000 hex digits, make about 2,000,000 characters.
  AConnection.Execute(
      "INSERT INTO bulk WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
      "SELECT hex(randomblob(1000)) FROM c");
}

TEST_F(BackupTest, ABackupThatFailsPartWayKeepsTheOlderBackup) {
  auto* provider = Connected("large.db");
  FillLargeDatabase(*provider->Connection());
  const std::string target = (Folder / "2026-01-03-pellu-user-x.db");
  WriteMarkerDatabase(target, "good copy");
  {
    // 256 * 1024 = 262144 bytes, about an eighth of the data, so the copy starts well and fails on
    // the way.
    Testing::TFileSizeLimit limit(256 * 1024);
    EXPECT_NE(RaisedMessage<EDatabaseError>([&] { provider->Backup(target); }), "(nothing raised)");
  }
  EXPECT_EQ(ReadMarker(target), "good copy");
  EXPECT_FALSE(TDatabaseFiles::Exists(TDatabaseFiles::PartialName(target)));
  // The next try succeeds.
  provider->Backup(target);
  // The full 1000 rows show that the failed try left nothing that hinders the next one.
  EXPECT_EQ(Scalar(*OpenFile(target, true), "SELECT count(*) FROM bulk").AsInt32(), 1000);
}

TEST_F(BackupTest, ARestoreThatFailsPartWayKeepsTheDatabase) {
  {
    // The block closes this connection before the file is used as the restore source.
    auto source = OpenFile((Folder / "large.db"));
    FillLargeDatabase(*source);
  }
  WriteMarkerDatabase((Folder / "learner.db"), "learner data");
  auto* provider = MakeProvider("learner.db");
  {
    Testing::TFileSizeLimit limit(256 * 1024);
    // The restore fails with the standard library's file error, where the failed backup raises
    // EDatabaseError; a caller that handles both needs to catch both types.
    EXPECT_THROW(provider->Restore((Folder / "large.db")), std::filesystem::filesystem_error);
  }
  EXPECT_EQ(ReadMarker((Folder / "learner.db")), "learner data");
  // The partial file belongs to the database being replaced, not to the source, and is gone after
  // the failure.
  EXPECT_FALSE(TDatabaseFiles::Exists(TDatabaseFiles::PartialName((Folder / "learner.db"))));
}
#endif

}  // namespace
}  // namespace Kova
