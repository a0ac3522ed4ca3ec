// The product's database start-up, replayed without a window: a read-only
// deck store over a small deck file, the learner store, the event log, the
// deck attached to the learner database, a learner table applied, and a worker
// thread that logs an answer, inserts the same line as a row, reads the deck
// through its own connection and runs the daily backup. The files must land
// where the product keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "DataTestSupport.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.AutoBackup.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.Helpers.h"
#include "Kova.Storage.JSONL.h"
#include "StartedRuntime.h"

namespace Kova {
namespace {

using Testing::OpenFile;
using Testing::Scalar;
using Testing::TTempFolder;

// Serves both as the deck file's base name and as the name of the store opened over it; the two
// must agree for the store to find the file.
const char* const DeckId = "es-nl_no-conjugations";

// The deck a deck builder would make, reduced to what start-up reads.
void WriteDeck(const std::string& APath) {
  // SQLite can create a database file but not its folder, so the folder has to exist before the
  // file is opened.
  std::filesystem::create_directories(std::filesystem::path(APath).parent_path());
  auto deck = OpenFile(APath);
  deck->Execute(
      "CREATE TABLE deck_info (deck_uuid TEXT, domain_primary TEXT, domain_secondary TEXT);"
      "INSERT INTO deck_info VALUES ('deck-uuid-1', 'es', 'nl');"
      "CREATE TABLE cards (id TEXT PRIMARY KEY, question TEXT, answer TEXT);"
      "INSERT INTO cards VALUES ('card-1', 'el perro', 'de hond'), ('card-2', 'la casa', 'het huis')");
}

// Puts a clock in place for the length of a scope. Only the clock's address is handed over, so the
// clock must outlive the guard; the destructor takes the address back so that no later code reads
// a clock that is gone.
class TClockGuard {
public:
  explicit TClockGuard(const IClock& AClock) { SetClock(&AClock); }
  ~TClockGuard() { SetClock(nullptr); }
};

TEST(DatabaseStartupTest, TheLearnerDatabaseEventLogAndDatedBackupLandInTheUsersFolder) {
  // The backup's file name takes its date from this fixed time, which is why the test can expect
  // 2026-05-01 on whatever day it runs.
  TDateTimeParts morning;
  morning.Year = 2026;
  morning.Month = 5;
  morning.Day = 1;
  morning.Hour = 9;
  const TFixedClock clock(DateTimeToUnixMillis(EncodeDateTime(morning)), 0);
  const TClockGuard clockGuard(clock);
  TTempFolder root;
  TTempFolder program;
  // Declared after the clock, its guard and both folders, so it is destroyed first, while the
  // fixed time is still set and the folders still exist.
  Testing::TStartedRuntime started;
  TKovaRuntime* runtime = started.Runtime();

  // Both roots are redirected before a folder is asked for, so that users and decks resolve inside
  // the temporary folders.
  Storage().SetUserDataPath(root.Path(), false);
  Storage().SetPathOverride(sptDeployedAssets, program.Path(), false);
  TSmartFolder* users = Storage().GetUserData()->GetItem("users");
  TSmartFolder* decks = Storage().GetDeployedAssets()->GetItem("decks");
  // The deck must be on disk before the store over it is used, because a read-only store cannot
  // create it.
  WriteDeck(program.At({"decks", std::string(DeckId) + ".db"}));

  TDataStoreOptions readOnly;
  readOnly.ReadOnly = true;
  IDataStore* deck = New<TDataStore>(runtime, DeckId, dbSQLite, decks, readOnly);
  TDataStore* learnerStore = New<TDataStore>(runtime, "QuilloSRS", dbSQLite, users);
  IDataStore* learner = learnerStore;
  IStorageLineLog* events =
      TStorageJSONL::CreateRotatingLineLog(runtime, users->GetFile("srs.events.jsonl"), TStorageHelpers::DeviceId(), 100);
  ASSERT_EQ(deck->GetBackend(), dbSQLite);
  // Attaching through the settings, rather than on one connection, lets the worker's own
  // connection see the deck too, as the query on deck.cards there checks.
  learner->GetSQLite()->AttachDatabase(deck->GetDatabasePath(), "deck");
  learner->GetSchema()
      .DefineTable("answer_events")
      .Field("card_id", ftText)
      .NotNull()
      .Field("event_json", ftText)
      .NotNull()
      .Index("idx_answer_events_card", {"card_id"});
  learner->GetSchema().Apply();

  const std::string learnerId = "Lx3vK9pQ2rT7wY1zA4bC6d";
  const std::string prefix = LowerCase(runtime->AppName) + "-user-" + learnerId;
  auto* backups = New<TAutoBackupManager>(runtime, learner, users->GetItem("Backups"), prefix);
  backups->RetentionDays(3);
  backups->MonthlyRetentionMonths(12);

  const std::string line = R"({"type":"answer","card_id":"card-2","answer_id":"a1","response_ms":1234})";
  // Fetched on this thread, so that the worker can show that GetConnection gives it a different
  // one.
  TDatabaseConnection* mainConnection = learner->GetSchema().GetProvider()->Connection();
  bool backedUp = false;
  // The lambda works on this function's locals by reference and backedUp is read right after the
  // call, so the test relies on the thread having finished by then.
  Testing::OnOtherThread([&] {
    TDatabaseConnection* own = learner->GetSchema().GetProvider()->GetConnection();
    // A failed ASSERT leaves only the lambda, not the test; backedUp then stays false and the
    // check after the thread fails as well.
    ASSERT_NE(own, mainConnection);
    EXPECT_EQ(Scalar(*own, "SELECT question FROM deck.cards WHERE id = 'card-2'").AsText(), "la casa");
    events->AppendLine(line);
    TRelationalRecord row{{"card_id", "card-2"}, {"event_json", line}};
    EXPECT_FALSE(learner->GetSchema().GetTable("answer_events").Insert(row).empty());
    // Runs after the insert so that the copy holds the new row; the checks on the backup at the
    // end depend on this order.
    backedUp = backups->RunIfNeeded();
  });
  EXPECT_TRUE(backedUp);
  EXPECT_EQ(Scalar(*mainConnection, "SELECT count(*) FROM deck.cards").AsInt32(), 2);
  // The row was inserted on the worker's thread, so finding it here shows that it was committed
  // and is visible to the main connection.
  EXPECT_EQ(Scalar(*mainConnection, "SELECT event_json FROM answer_events").AsText(), line);

  const std::string usersPath = root / "users";
  const std::vector<std::string> names = TTempFolder::Names(usersPath);
  // Looks for each name instead of comparing the whole list, since SQLite may keep its WAL files
  // beside an open database.
  for (const char* expected : {"QuilloSRS.db", "srs.events.jsonl", "Backups"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  // Compared byte by byte: the log holds the one line unchanged, ended by CR LF, with nothing
  // before or after it.
  EXPECT_EQ(TTempFolder::ReadBytes(root.At({"users", "srs.events.jsonl"})), line + "\r\n");
  // The read-only deck store added nothing beside the deck.
  EXPECT_EQ(TTempFolder::Names(program / "decks"), std::vector<std::string>{std::string(DeckId) + ".db"});

  // The name is the date, a hyphen, the prefix given to the backup manager and the .db extension.
  const std::string backupName = "2026-05-01-pellu-user-" + learnerId + ".db";
  // An ASSERT, because the lines below open the backup by this exact name; the full comparison
  // also rules out a second backup or a leftover file.
  ASSERT_EQ(TTempFolder::Names(root.At({"users", "Backups"})), std::vector<std::string>{backupName});
  auto copy = OpenFile(root.At({"users", "Backups", backupName}), true);
  EXPECT_EQ(Scalar(*copy, "PRAGMA integrity_check").AsText(), "ok");
  EXPECT_EQ(Scalar(*copy, "SELECT event_json FROM answer_events WHERE card_id = 'card-2'").AsText(), line);
  EXPECT_EQ(Scalar(*copy, "SELECT count(*) FROM answer_events").AsInt32(), 1);
}

}  // namespace
}  // namespace Kova
