// The data store on real SQLite files: where its file goes, what a read-only
// store leaves alone, the layer tables, the transaction switch, dropping and
// listing collections, backup and restore, and the base document query.
#include <gtest/gtest.h>

#include <filesystem>

#include "DataTestSupport.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Folder.h"
#include "RaisedMessage.h"
#include "StartedRuntime.h"

namespace Kova {
namespace {

using Testing::OpenFile;
using Testing::RaisedMessage;
using Testing::Scalar;
using Testing::TTempFolder;
using Testing::WriteMarkerDatabase;

// Each test builds its store on a real SQLite file in the temporary folder, then reaches past it
// through GetSchema().GetProvider() to set up or check tables with plain SQL. The folder objects
// and stores made by these helpers hang under Root, which the base fixture destroys before Folder,
// so files are released before their directory is removed.
class DataStoreTest : public Testing::TDataTest {
protected:
  TSmartFolder* SmartFolder(const std::string& AName) {
    return New<TSmartFolder>(Root.get(), nullptr, Folder / AName);
  }
  TDataStore* Store(const std::string& AName, TSmartFolder* AFolder, bool AReadOnly = false) {
    TDataStoreOptions options;
    options.ReadOnly = AReadOnly;
    return New<TDataStore>(Root.get(), AName, dbSQLite, AFolder, options);
  }
  int32_t Rows(TDataStore* AStore, const std::string& ATable) {
    // The table name enters the SQL unquoted, so only plain identifiers work here, not a name such
    // as o'hara. The count runs on the store's own connection.
    return Scalar(*AStore->GetSchema().GetProvider()->Connection(), "SELECT count(*) FROM " + ATable).AsInt32();
  }
};

TEST_F(DataStoreTest, AWritableStoreCreatesItsFolderAndFileAndLogsWhatItOpened) {
  // The capture must exist before the store, because the line checked below is logged while the
  // store is being constructed.
  TLogCapture log;
  // Neither level exists yet, so opening the store has to make both "users" and "deep".
  TSmartFolder* folder = SmartFolder("users" + std::string(1, PlatformFiles::PathDelim) + "deep");
  TDataStore* store = Store("QuilloSRS", folder);
  const std::string path = Folder.At({"users", "deep", "QuilloSRS.db"});
  EXPECT_EQ(store->GetDatabasePath(), path);
  EXPECT_TRUE(TTempFolder::Exists(path));
  EXPECT_EQ(store->GetBackend(), dbSQLite);
  EXPECT_EQ(store->GetSQLite(), store->GetSchema().GetProvider()->SQLite());
  EXPECT_TRUE(log.Contains("TDataStore.Create: QuilloSRS backend=0 path=" + path + " (ReadOnly=False)"));

  // The layer tables are declared, and made when applied.
  store->GetSchema().Apply();
  const TCurrentTableSchema collections = store->GetSchema().GetProvider()->GetTableSchema("_collections");
  // An ASSERT rather than an EXPECT: the checks below index up to Columns[2], which would read out
  // of range on a shorter list.
  ASSERT_EQ(collections.Columns.size(), 3u);
  EXPECT_EQ(collections.Columns[0].Name, "name");
  EXPECT_TRUE(collections.Columns[0].IsPrimaryKey);
  EXPECT_EQ(collections.Columns[2].DefaultValue, "1");
  EXPECT_TRUE(store->CollectionExists("_indexes"));
}

TEST_F(DataStoreTest, AReadOnlyStoreNeverCreatesAnythingOnDisk) {
  const std::string missing = Folder.At({"decks", "none"});
  TSmartFolder* folder = SmartFolder("decks" + std::string(1, PlatformFiles::PathDelim) + "none");
  TDataStoreOptions options;
  options.ReadOnly = true;
  // The engine's own error: a read-only open of a missing file fails.
  EXPECT_THROW(New<TDataStore>(Root.get(), "es-nl_no-conjugations", dbSQLite, folder, options), EDatabaseError);
  // Even the parent folder must be absent: a read-only store may not prepare the path before its
  // open fails.
  EXPECT_FALSE(TTempFolder::Exists(Folder / "decks"));

  // Over an existing file: opened as it is, the layer tables not even declared.
  std::filesystem::create_directories(missing);
  // The helper's own connection is gone when it returns, so the store opens a file nobody else
  // holds.
  WriteMarkerDatabase(missing + PlatformFiles::PathDelim + "deck.db", "deck");
  TDataStore* store = Store("deck", folder, true);
  EXPECT_TRUE(store->ReadOnly());
  // Comparing the whole listing also rules out journal or log files left beside the database.
  EXPECT_EQ(TTempFolder::Names(missing), std::vector<std::string>{"deck.db"});
  EXPECT_EQ(store->GetSchema().GetTableDef("_collections"), nullptr);
  // Listing depends on the declared layer table, so here it raises instead of returning an empty
  // list.
  EXPECT_EQ(RaisedMessage([&] { store->ListCollections(); }), "Table \"_collections\" is not defined in schema");
  EXPECT_THROW(store->GetSchema().GetProvider()->ExecuteSQL("INSERT INTO marker VALUES ('x')"), EDatabaseError);
  EXPECT_EQ(Rows(store, "marker"), 1);
}

TEST_F(DataStoreTest, WithoutAFolderTheStoreUsesDataUnderTheUserDataFolder) {
  Testing::TStartedRuntime started;
  TTempFolder userData;
  // Set before the store is built, since a null folder makes the constructor derive its path from
  // this setting.
  Storage().SetUserDataPath(userData.Path(), false);
  TDataStore* store = New<TDataStore>(started.Runtime(), "Notes", dbSQLite, nullptr);
  EXPECT_EQ(store->GetDatabasePath(), userData.At({"Data", "Notes.db"}));
  EXPECT_TRUE(TTempFolder::Exists(userData.At({"Data", "Notes.db"})));
  // This store belongs to the started runtime, not to Root. Locals are destroyed in reverse order,
  // so userData would go while the runtime still held the store; freeing it here closes the file
  // first.
  store->Free();
}

TEST_F(DataStoreTest, TheMemoryBackEndIsNotAvailable) {
  EXPECT_EQ(RaisedMessage([&] { New<TDataStore>(Root.get(), "x", dbMemory, SmartFolder("other")); }),
            "Backend dbMemory is not available on this platform. Use dbSQLite instead.");
  // The refusal comes before any database file is made.
  EXPECT_FALSE(TTempFolder::Exists(Folder.At({"other", "x.db"})));
}

TEST_F(DataStoreTest, TransactionsDoNotNestAndIgnoreCallsOutOfStep) {
  TDataStore* store = Store("learner", SmartFolder("users"));
  TRelationalProvider* provider = store->GetSchema().GetProvider();
  provider->ExecuteSQL("CREATE TABLE items (n INTEGER)");

  store->CommitTransaction();
  store->RollbackTransaction();
  EXPECT_FALSE(store->InTransaction());

  store->BeginTransaction();
  // The second call is ignored rather than counted, so the single commit below ends the
  // transaction.
  store->BeginTransaction();
  EXPECT_TRUE(store->InTransaction());
  provider->ExecuteSQL("INSERT INTO items VALUES (1)");
  store->CommitTransaction();
  EXPECT_FALSE(store->InTransaction());
  store->CommitTransaction();

  store->BeginTransaction();
  provider->ExecuteSQL("INSERT INTO items VALUES (2)");
  store->RollbackTransaction();
  EXPECT_EQ(Rows(store, "items"), 1);
  // The committed row is on disk for any other connection.
  EXPECT_EQ(Scalar(*OpenFile(store->GetDatabasePath(), true), "SELECT sum(n) FROM items").AsInt32(), 1);
}

TEST_F(DataStoreTest, AWritersTransactionHoldsTheWriteLockFromItsStartAReadersDoesNot) {
  TDataStore* writer = Store("learner", SmartFolder("users"));
  writer->GetSchema().GetProvider()->ExecuteSQL("CREATE TABLE items (n INTEGER)");
  // Opened after the writer, which creates the file; a read-only store could not open a missing
  // one.
  TDataStore* reader = Store("learner", SmartFolder("users"), true);
  const auto otherWrite = [&] { OpenFile(writer->GetDatabasePath())->Execute("INSERT INTO items VALUES (1)"); };

  writer->BeginTransaction();
  // The writer has changed nothing inside this transaction yet, so the refusal shows that
  // beginning it already took the lock.
  EXPECT_THROW(otherWrite(), EDatabaseError);
  writer->CommitTransaction();
  reader->BeginTransaction();
  EXPECT_NO_THROW(otherWrite());
  reader->RollbackTransaction();
  // One row: the first attempt was refused and only the second was stored.
  EXPECT_EQ(Rows(writer, "items"), 1);
}

TEST_F(DataStoreTest, DroppingAndListingCollectionsWorkOnTheTables) {
  TDataStore* store = Store("docs", SmartFolder("users"));
  store->GetSchema().Apply();
  TRelationalProvider* provider = store->GetSchema().GetProvider();
  provider->ExecuteSQL("CREATE TABLE \"o'hara\" (json_data TEXT)");
  // Only o'hara has a table; zeta and alpha exist as bookkeeping rows alone. The creation times
  // run zeta, o'hara, alpha, so the sorted list expected next cannot come from insertion or time
  // order.
  provider->ExecuteSQL(
      "INSERT INTO _collections (name, created_at) VALUES ('zeta', 1), ('o''hara', 2), ('alpha', 3);"
      "INSERT INTO _indexes (collection, field) VALUES ('o''hara', 'title'), ('alpha', 'title')");

  EXPECT_EQ(store->ListCollections(), (std::vector<std::string>{"alpha", "o'hara", "zeta"}));
  EXPECT_TRUE(store->CollectionExists("o'hara"));
  EXPECT_FALSE(store->CollectionExists("O'HARA2"));

  // The result tells whether a table was there to drop, which is why alpha gives false below
  // although its rows are removed.
  EXPECT_TRUE(store->DropCollection("o'hara"));
  EXPECT_FALSE(store->CollectionExists("o'hara"));
  // No table, yet its bookkeeping rows go.
  EXPECT_FALSE(store->DropCollection("alpha"));
  EXPECT_EQ(store->ListCollections(), std::vector<std::string>{"zeta"});
  EXPECT_EQ(Rows(store, "_indexes"), 0);
}

TEST_F(DataStoreTest, OneCollectionObjectPerNameAndCreateCollectionRegistersIt) {
  TDataStore* store = Store("docs", SmartFolder("users"));
  IDataCollection& notes = store->Collection("notes");
  EXPECT_EQ(&store->Collection("notes"), &notes);
  EXPECT_TRUE(store->CollectionExists("notes"));
  // Asking for a collection makes its table but no row in _collections; the listing reads those
  // rows, so it stays empty until CreateCollection adds one.
  EXPECT_TRUE(store->ListCollections().empty());
  EXPECT_EQ(&store->CreateCollection("notes"), &notes);
  // Repeating the call is harmless: same object, and still one entry in the listing.
  EXPECT_EQ(&store->CreateCollection("notes"), &notes);
  EXPECT_EQ(store->ListCollections(), std::vector<std::string>{"notes"});
  // Forgotten by Close, the next call makes a new object.
  store->Close();
  EXPECT_NE(&store->Collection("notes"), &notes);
}

TEST_F(DataStoreTest, BackupAndRestoreGoThroughTheProvider) {
  TDataStore* store = Store("learner", SmartFolder("users"));
  TRelationalProvider* provider = store->GetSchema().GetProvider();
  provider->ExecuteSQL("CREATE TABLE marker (text TEXT); INSERT INTO marker VALUES ('kept')");
  const std::string copy = Folder / "copy.db";
  store->Backup(copy);
  EXPECT_EQ(Testing::ReadMarker(copy), "kept");

  // Changed only after the copy was made, so reading "kept" again can come only from the restore.
  provider->ExecuteSQL("UPDATE marker SET text = 'changed'");
  store->Restore(copy);
  EXPECT_EQ(Scalar(*provider->Connection(), "SELECT text FROM marker").AsText(), "kept");
}

TEST(DetectCollectionTypeTest, OnlyTheThreeNamesInAnyCaseSelectALayout) {
  const struct {
    const char* Name;
    TCollectionType Type;
  } cases[] = {{"objects", ctObjects},   {"OBJECTS", ctObjects},    {"Events", ctEvents},
               {"smartFolders", ctSmartFolders}, {"object", ctGeneric}, {"objects2", ctGeneric},
               {"", ctGeneric}};
  // "object" and "objects2" check that the whole name must match, not a prefix. The name is
  // streamed so that a failure shows its case.
  for (const auto& c : cases) EXPECT_EQ(DetectCollectionType(c.Name), c.Type) << c.Name;
}

TEST(DataQueryTest, KeepsWhatItIsGivenAndTheBaseFindsNothing) {
  TOwnedPtr<Testing::TTestRoot> root(New<Testing::TTestRoot>());
  TDataQuery* query = New<TDataQuery>(root.get(), nullptr);
  // The limit reads -1 until Limit is called.
  EXPECT_EQ(query->LimitValue(), -1);
  IDataQuery& chained = query->Where("title", "Hola").Where("score", woGreaterThan, int32_t{3})
                            .OrderBy("title", odDescending).Limit(10).Offset(5).IncludeDeleted();
  // The chained calls return the query itself. The cast compares addresses as the interface sees
  // them, which may differ from the address of the whole object.
  EXPECT_EQ(&chained, static_cast<IDataQuery*>(query));
  ASSERT_EQ(query->Conditions().size(), 2u);
  EXPECT_EQ(query->Conditions()[0].Operator, woEquals);
  // Equality includes the kind: a 64-bit 3 would not match this 32-bit one.
  EXPECT_EQ(query->Conditions()[1].Value, TRelationalValue(int32_t{3}));
  EXPECT_EQ(query->OrderByClauses()[0].Direction, odDescending);
  EXPECT_EQ(query->OffsetValue(), 5);
  EXPECT_TRUE(query->IncludeDeletedValue());

  EXPECT_TRUE(query->All().empty());
  const TKovaDataRecord first = query->First();
  EXPECT_TRUE(first.Uuid.empty());
  EXPECT_FALSE(first.Data.has_value());
  // First replaces the limit of 10 with 1 and leaves it there, so a query used again after First
  // keeps the smaller limit.
  EXPECT_EQ(query->LimitValue(), 1);
  EXPECT_EQ(query->Count(), 0);
  EXPECT_FALSE(query->Exists());
}

}  // namespace
}  // namespace Kova
