// The schema manager on real SQLite files: the first Apply and a second
// manager that finds nothing to do, tables extended by fingerprint with one
// schema-log row per change, the refusals with their messages, a failure
// part-way that leaves every table as it was, the read-only rules and the
// older fingerprint layout.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "DataTestSupport.h"
#include "Kova.Core.AppInfo.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::Scalar;

// The columns id and applied_at_utc are left out, as the time of a change cannot be foreseen. The
// order of the members is the order of the braces in the expected lists, and the defaulted
// comparison covers all five of them.
struct TMetaRow {
  std::string Table, Item, Type, Detail;
  int32_t Version;
  bool operator==(const TMetaRow&) const = default;
};

// GoogleTest finds this function through the namespace of the row type and uses it in failure
// messages. Detail is not printed, so two rows that look alike there may still differ in it.
void PrintTo(const TMetaRow& ARow, std::ostream* AOut) {
  *AOut << "{" << ARow.Table << ", " << ARow.Item << ", " << ARow.Type << ", v" << ARow.Version << "}";
}

// The statements that the main connection of a TracedProvider starts.
std::vector<std::string> Traced;

// The schema manager takes its provider maker as a plain function, which cannot carry captured
// state. That is why the statements go to a variable at namespace level, which a test has to clear
// before it measures.
TRelationalProvider* TracedProvider(TKovaObject* AOwner) {
  auto* provider = New<TSQLiteRelationalProvider>(AOwner);
  provider->Connection()->OnTrace = [](const std::string& ASQL) { Traced.push_back(ASQL); };
  return provider;
}

// Run once, as the main connection of a RacedProvider starts its first CREATE TABLE.
std::function<void()> RaceStep;

TRelationalProvider* RacedProvider(TKovaObject* AOwner) {
  auto* provider = New<TSQLiteRelationalProvider>(AOwner);
  provider->Connection()->OnTrace = [](const std::string& ASQL) {
    // The comparison with 0 keeps only statements that begin with CREATE TABLE; other statements
    // pass without touching the step.
    if (!RaceStep || ASQL.rfind("CREATE TABLE", 0) != 0) return;
    std::function<void()> step;
    // The step is moved out before it is called. RaceStep is then empty, so later CREATE TABLE
    // statements on this connection find nothing to run, and the local copy keeps the step alive
    // during its own call.
    step.swap(RaceStep);
    step();
  };
  return provider;
}

class SchemaManagerTest : public Testing::TDataTest {
protected:
  std::string Path() { return Folder / "learner.db"; }

  // Each call makes a new manager on the same file, which stands for another start of the program:
  // what it knows about earlier changes has to come from the file.
  TSchemaManager* Manager(bool AReadOnly = false) {
    return New<TSchemaManager>(Root.get(), &NewProvider<TSQLiteRelationalProvider>, Path(), AReadOnly);
  }

  // The events table as the first release declared it.
  static ITableDefinition& DeclareEvents(TSchemaManager* AManager) {
    ITableDefinition& events = AManager->DefineTable("srs_answer_events");
    // The counts in the tests rest on this declaration. Two fields after the five columns that
    // each table gets make 7 columns, and one table with two indexes makes 3 log rows. The
    // definition is returned so that a test can chain further fields to it.
    events.Field("card_uuid", ftText)
        .NotNull()
        .Default("")
        .Field("response_time_ms", ftInteger)
        .Index("idx_events_card", {"card_uuid"})
        .Index("idx_events_time", {"response_time_ms"});
    return events;
  }

  // A fresh connection of its own sees what is in the file.
  std::unique_ptr<TDatabaseConnection> Db() { return Testing::OpenFile(Path()); }

  std::vector<TMetaRow> MetaRows() {
    auto db = Db();
    // Sorting by id gives the order in which the changes were logged, so tests may address the
    // newest row by position or with back().
    TDatabaseQuery rows(*db, "SELECT table_name, item_name, change_type, change_detail, schema_version FROM "
                             "_schema_meta ORDER BY id");
    std::vector<TMetaRow> result;
    while (rows.Next())
      result.push_back({rows.Value(0).AsText(), rows.Value(1).AsText(), rows.Value(2).AsText(),
                        rows.Value(3).AsText(), rows.Value(4).AsInt32()});
    return result;
  }

  std::string StoredHash(const std::string& ATable) {
    auto db = Db();
    TDatabaseQuery row(*db, "SELECT definition_hash FROM _schema_fingerprints WHERE table_name = :t");
    row.Bind("t", ATable);
    // A table without a fingerprint gives an empty string, which then fails a comparison with a
    // computed hash instead of raising an error.
    return row.Next() ? row.Value(0).AsText() : std::string();
  }

  std::vector<std::string> Columns(const std::string& ATable) {
    auto db = Db();
    TDatabaseQuery rows(*db, "SELECT name FROM pragma_table_info(:t)");
    rows.Bind("t", ATable);
    std::vector<std::string> names;
    while (rows.Next()) names.push_back(rows.Value(0).AsText());
    return names;
  }

  bool HasTable(const std::string& ATable) {
    auto db = Db();
    TDatabaseQuery row(*db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :t");
    row.Bind("t", ATable);
    return row.Next();
  }

  // The events table made by a first manager, with two rows in it.
  void CreateEventsWithRows() {
    TSchemaManager* first = Manager();
    DeclareEvents(first);
    first->Apply();
    for (const char* card : {"c1", "c2"}) {
      TRelationalRecord row{{"card_uuid", card}, {"response_time_ms", 100}};
      first->GetTable("srs_answer_events").Insert(row);
    }
    // The first manager is freed so that the next one starts from the file alone, as after a
    // restart.
    first->Free();
  }

  int32_t EventRows() { return Scalar(*Db(), "SELECT COUNT(*) FROM srs_answer_events").AsInt32(); }
};

TEST_F(SchemaManagerTest, TheFirstApplyCreatesTheTableItsIndexesAndTheLayerTables) {
  // The name and version must be registered before Apply, because they are stored with the
  // fingerprint written there. They are emptied again further down so that later tests do not see
  // them.
  TAppInfo::Register("Pellu", "142");
  TSchemaManager* manager = Manager();
  ITableDefinition& events = DeclareEvents(manager);
  manager->Apply();

  EXPECT_TRUE(HasTable("_schema_fingerprints"));
  EXPECT_EQ(Columns("srs_answer_events"),
            (std::vector<std::string>{"id", "uuid", "created_at_utc", "modified_at_utc", "deleted_at_utc",
                                      "card_uuid", "response_time_ms"}));
  EXPECT_EQ(Columns("_schema_meta"), (std::vector<std::string>{"id", "table_name", "item_name", "change_type",
                                                                "change_detail", "applied_at_utc", "schema_version"}));
  // The expected statements come from the provider and are not spelled out, so the test checks
  // that the log keeps exactly the SQL that the provider generates.
  const std::string create = manager->GetProvider()->GenerateCreateTableSQL(*events.GetTableDef());
  const std::string card = manager->GetProvider()->GenerateCreateIndexSQL({"idx_events_card", {"card_uuid"}, false},
                                                                          "srs_answer_events");
  const std::string time = manager->GetProvider()->GenerateCreateIndexSQL(
      {"idx_events_time", {"response_time_ms"}, false}, "srs_answer_events");
  // The table comes first and its indexes follow in the order of declaration. They could not be
  // created before it.
  EXPECT_EQ(MetaRows(), (std::vector<TMetaRow>{{"srs_answer_events", "", "CREATE_TABLE", create, 0},
                                               {"srs_answer_events", "idx_events_card", "CREATE_INDEX", card, 0},
                                               {"srs_answer_events", "idx_events_time", "CREATE_INDEX", time, 0}}));
  auto db = Db();
  // The count is three because the log table has an index of its own besides the two declared
  // ones.
  EXPECT_EQ(Scalar(*db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                        "('idx_events_card', 'idx_events_time', 'idx_schema_meta_table')"),
            TRelationalValue(3));
  // Only the declared table has a fingerprint; the two tables of the layer itself get none.
  EXPECT_EQ(Scalar(*db, "SELECT COUNT(*) FROM _schema_fingerprints"), TRelationalValue(1));
  EXPECT_EQ(StoredHash("srs_answer_events"), events.GetTableDef()->ComputeDefinitionHash());
  EXPECT_EQ(Scalar(*db, "SELECT app_name || '/' || app_version FROM _schema_fingerprints"),
            TRelationalValue("Pellu/142"));
  // The version goes up by one for the whole table, although three rows were logged for it.
  EXPECT_EQ(manager->GetCurrentVersion(), 1);
  TAppInfo::Register("", "");

  // A second manager with the same declarations changes and writes nothing.
  db->Execute("UPDATE _schema_fingerprints SET synced_at_utc = 1");
  TSchemaManager* second = Manager();
  DeclareEvents(second);
  second->Apply();
  // The number belongs to the manager and is not read from the file: a second manager with nothing
  // to do reports 0.
  EXPECT_EQ(second->GetCurrentVersion(), 0);
  EXPECT_EQ(MetaRows().size(), 3u);
  EXPECT_EQ(Scalar(*db, "SELECT synced_at_utc FROM _schema_fingerprints"), TRelationalValue(1));
  // Each gateway is made once.
  EXPECT_EQ(&second->GetTable("srs_answer_events"), &second->GetTable("srs_answer_events"));
}

TEST_F(SchemaManagerTest, AnAddedNullableColumnIsOneAddColumnAndOneLogRow) {
  CreateEventsWithRows();
  const std::string oldHash = StoredHash("srs_answer_events");
  TSchemaManager* manager = Manager();
  ITableDefinition& events = DeclareEvents(manager);
  // The field is added to a declaration that otherwise equals the stored one, so the difference is
  // exactly one column.
  events.Field("was_correct", ftBoolean);
  manager->Apply();

  const std::vector<TMetaRow> rows = MetaRows();
  // This stops the test before rows[3] is read from a list that may be too short.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3], (TMetaRow{"srs_answer_events", "was_correct", "ADD_COLUMN",
                               "ALTER TABLE \"srs_answer_events\" ADD COLUMN \"was_correct\" INTEGER", 0}));
  EXPECT_EQ(StoredHash("srs_answer_events"), events.GetTableDef()->ComputeDefinitionHash());
  EXPECT_NE(StoredHash("srs_answer_events"), oldHash);
  EXPECT_EQ(manager->GetCurrentVersion(), 1);
  EXPECT_EQ(EventRows(), 2);
  // The two older rows hold NULL in the new column, and MAX over nothing but NULL is NULL, so the
  // value is empty.
  EXPECT_TRUE(Scalar(*Db(), "SELECT MAX(was_correct) FROM srs_answer_events").IsEmpty());
}

TEST_F(SchemaManagerTest, AColumnLeftOutOfTheDeclarationStays) {
  CreateEventsWithRows();
  TSchemaManager* manager = Manager();
  // The second field and both indexes are missing here. All 7 columns stay and no change is
  // logged, yet the fingerprint moves to the shorter declaration, so the next start finds a match.
  manager->DefineTable("srs_answer_events").Field("card_uuid", ftText).NotNull().Default("");
  manager->Apply();
  EXPECT_EQ(Columns("srs_answer_events").size(), 7u);
  EXPECT_EQ(MetaRows().size(), 3u);
  EXPECT_EQ(StoredHash("srs_answer_events"),
            manager->GetTableDef("srs_answer_events")->ComputeDefinitionHash());
}

TEST_F(SchemaManagerTest, AUniqueColumnsOwnIndexIsNeitherDroppedNorMadeAgain) {
  CreateEventsWithRows();
  TSchemaManager* second = Manager();
  // SQLite cannot add a UNIQUE column with ALTER TABLE, so the rule is carried by a separate
  // index. That index has no log row of its own, as the list of changes below shows.
  DeclareEvents(second).Field("event_key", ftText).Unique();
  second->Apply();
  auto db = Db();
  const char* uniqueIndex =
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'uq_srs_answer_events_event_key'";
  EXPECT_EQ(Scalar(*db, uniqueIndex), TRelationalValue(1));

  // The next change adds its column only: the unique index is left alone.
  TSchemaManager* third = Manager();
  // The declaration repeats event_key and adds note. Its changed fingerprint makes the manager
  // compare the table again, and that is the moment when an undeclared index could be mistaken for
  // a leftover.
  DeclareEvents(third).Field("event_key", ftText).Unique().Field("note", ftText);
  third->Apply();
  std::vector<std::string> changes;
  for (const TMetaRow& row : MetaRows()) changes.push_back(row.Type + ":" + row.Item);
  EXPECT_EQ(changes, (std::vector<std::string>{"CREATE_TABLE:", "CREATE_INDEX:idx_events_card",
                                               "CREATE_INDEX:idx_events_time", "ADD_COLUMN:event_key",
                                               "ADD_COLUMN:note"}));
  EXPECT_EQ(Scalar(*db, uniqueIndex), TRelationalValue(1));
  // And it still refuses a second row with the same key.
  TRelationalRecord a{{"event_key", "k"}}, b{{"event_key", "k"}};
  // The two rows from the start have NULL as their key, which a unique index in SQLite allows any
  // number of times, so only the second "k" collides.
  third->GetTable("srs_answer_events").Insert(a);
  EXPECT_THROW(third->GetTable("srs_answer_events").Insert(b), EDatabaseError);
}

TEST_F(SchemaManagerTest, RefusalsCarryTheirMessagesAndChangeNothing) {
  CreateEventsWithRows();
  const std::string hash = StoredHash("srs_answer_events");
  const struct {
    const char* Name;
    std::function<void(TSchemaManager*)> Call;
    const char* Message;
  } cases[] = {
      {"not null without default",
       [](TSchemaManager* AManager) {
         // The valid column stage is declared before the refused one. Finding 7 columns afterwards
         // shows that it was not added on the way to the error.
         DeclareEvents(AManager).Field("stage", ftInteger).Field("deck_uuid", ftText).NotNull();
         AManager->Apply();
       },
       "Cannot add NOT NULL column \"deck_uuid\" to table \"srs_answer_events\" without a default value. Use "
       ".NotNull.Default(value) or make the column nullable."},
      {"undeclared table",
       [](TSchemaManager* AManager) { AManager->GetTable("srs_card_state"); },
       "Table \"srs_card_state\" is not defined in schema"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a manager of its own, so declarations made by one case cannot reach the next.
    TSchemaManager* manager = Manager();
    EXPECT_EQ(RaisedMessage([&] { c.Call(manager); }), c.Message);
    EXPECT_EQ(Columns("srs_answer_events").size(), 7u);
    EXPECT_EQ(MetaRows().size(), 3u);
    EXPECT_EQ(StoredHash("srs_answer_events"), hash);
    EXPECT_EQ(EventRows(), 2);
    manager->Free();
  }
}

TEST_F(SchemaManagerTest, AFailurePartWayLeavesEveryTableAsItWas) {
  CreateEventsWithRows();
  TSchemaManager* manager = Manager();
  // Tables sync in name order: "card_media" first, then the events table,
  // whose new column would go in before its broken index fails.
  manager->DefineTable("card_media").Field("card_uuid", ftText);
  // SQLite refuses an index on a column that does not exist. The new column stage is valid by
  // itself, so its absence afterwards shows that the whole change of this table was undone.
  DeclareEvents(manager).Field("stage", ftInteger).Index("idx_broken", {"no_such_column"});
  // This name sorts after the events table, so Apply stops before reaching it.
  manager->DefineTable("srs_user_state").Field("points", ftInteger);
  EXPECT_THROW(manager->Apply(), EDatabaseError);

  // The table synced before stays synced; the failing one is untouched.
  EXPECT_TRUE(HasTable("card_media"));
  EXPECT_EQ(Columns("srs_answer_events").size(), 7u);
  EXPECT_EQ(EventRows(), 2);
  std::vector<std::string> changes;
  for (const TMetaRow& row : MetaRows()) changes.push_back(row.Type + ":" + row.Table);
  // The first three entries date from the setup. The new one is card_media, which has no index and
  // so adds a single row, and nothing of the failed table is logged.
  EXPECT_EQ(changes, (std::vector<std::string>{"CREATE_TABLE:srs_answer_events", "CREATE_INDEX:srs_answer_events",
                                               "CREATE_INDEX:srs_answer_events", "CREATE_TABLE:card_media"}));
  // The stored fingerprint still differs from the declaration, so the change counts as open and a
  // later sync will attempt it again.
  EXPECT_NE(StoredHash("srs_answer_events"), manager->GetTableDef("srs_answer_events")->ComputeDefinitionHash());
  EXPECT_FALSE(HasTable("srs_user_state"));

  // The table after it is made at its first use; the manager goes on.
  TRelationalRecord state{{"points", 5}};
  // GetTable brings a declared table up to date before handing it out, so the insert works without
  // another Apply.
  manager->GetTable("srs_user_state").Insert(state);
  EXPECT_EQ(Scalar(*Db(), "SELECT points FROM srs_user_state"), TRelationalValue(5));
}

TEST_F(SchemaManagerTest, ANewTableWhoseIndexFailsIsNotLeftHalfMade) {
  // The very first change of a database: the log table goes with it.
  TSchemaManager* manager = Manager();
  // This table sorts first, so its failure ends Apply before srs_deck_state is tried. The broken
  // index can fail only after the table exists, which means a table already made has to be taken
  // back.
  manager->DefineTable("srs_card_state").Field("card_uuid", ftText).Index("idx_broken", {"no_such_column"});
  manager->DefineTable("srs_deck_state").Field("deck_uuid", ftText);
  EXPECT_THROW(manager->Apply(), EDatabaseError);
  EXPECT_FALSE(HasTable("srs_card_state"));
  EXPECT_FALSE(HasTable("_schema_meta"));
  // A change that was undone does not raise the version.
  EXPECT_EQ(manager->GetCurrentVersion(), 0);

  // The manager knows the log table is gone and makes it again.
  manager->GetTable("srs_deck_state");
  // A single row shows both that the log table was made anew and that no trace of srs_card_state
  // remains in it.
  EXPECT_EQ(MetaRows(), (std::vector<TMetaRow>{{"srs_deck_state", "", "CREATE_TABLE",
                                                manager->GetProvider()->GenerateCreateTableSQL(
                                                    *manager->GetTableDef("srs_deck_state")),
                                                0}}));
}

TEST_F(SchemaManagerTest, AFailedLogRowTakesItsChangeBack) {
  CreateEventsWithRows();
  // The replacement has the right name, so the manager takes the log table as present, but it
  // lacks the columns that a log row needs. That makes the logging fail and not the change itself.
  Db()->Execute("DROP TABLE _schema_meta; CREATE TABLE _schema_meta (x INTEGER)");
  TSchemaManager* manager = Manager();
  DeclareEvents(manager).Field("stage", ftInteger);
  const std::string message = RaisedMessage([&] { manager->Apply(); });
  EXPECT_EQ(message,
            "Exception executing SQL: INSERT INTO \"_schema_meta\" (\"table_name\", \"item_name\", \"change_type\", "
            "\"change_detail\", \"applied_at_utc\", \"schema_version\") VALUES (:table_name, :item_name, :change_type, "
            ":change_detail, :applied_at_utc, :schema_version) | Database " +
                Path() + ": table _schema_meta has no column named table_name");
  // The column stage is absent: a change and its log row stand or fall together, so no table can
  // change without a record of it.
  EXPECT_EQ(Columns("srs_answer_events").size(), 7u);
  EXPECT_EQ(EventRows(), 2);
}

TEST_F(SchemaManagerTest, AReadOnlyManagerChangesNothing) {
  CreateEventsWithRows();
  TSchemaManager* manager = Manager(true);
  DeclareEvents(manager).Field("stage", ftInteger);
  manager->DefineTable("srs_card_state").Field("card_uuid", ftText);
  // One changed and one new table are waiting, yet Apply neither raises nor writes. A missing
  // table becomes an error only when it is asked for.
  manager->Apply();
  EXPECT_FALSE(HasTable("srs_card_state"));

  IRelationalTable& events = manager->GetTable("srs_answer_events");
  // An existing table can be read although its declaration is ahead of the file by one column.
  EXPECT_EQ(events.Query()->Count(), 2);
  EXPECT_EQ(Columns("srs_answer_events").size(), 7u);
  EXPECT_EQ(RaisedMessage([&] { manager->GetTable("srs_card_state"); }),
            "Cannot use readonly database: table \"srs_card_state\" does not exist");
  // The table cards is neither declared nor in the file. The message is about the declaration, so
  // that is checked before the read-only rule.
  EXPECT_EQ(RaisedMessage([&] { manager->GetTable("cards"); }), "Table \"cards\" is not defined in schema");
  EXPECT_EQ(MetaRows().size(), 3u);
}

TEST_F(SchemaManagerTest, TheOlderFingerprintLayoutGainsItsTwoColumns) {
  CreateEventsWithRows();
  const std::string hash = StoredHash("srs_answer_events");
  // The row keeps the hash that the current declaration gives. The changed layout is then the one
  // difference left, and any other work done by Apply would show.
  Db()->Execute(
      "DROP TABLE _schema_fingerprints;"
      "CREATE TABLE _schema_fingerprints (table_name TEXT PRIMARY KEY, definition_hash TEXT NOT NULL, "
      "synced_at_utc INTEGER NOT NULL);"
      "INSERT INTO _schema_fingerprints VALUES ('srs_answer_events', '" + hash + "', 1)");
  TSchemaManager* manager = Manager();
  DeclareEvents(manager);
  manager->Apply();
  EXPECT_EQ(Columns("_schema_fingerprints"),
            (std::vector<std::string>{"table_name", "definition_hash", "synced_at_utc", "app_name", "app_version"}));
  // The old row was read (empty name and version) and still matches.
  EXPECT_EQ(manager->GetCurrentVersion(), 0);
  EXPECT_EQ(MetaRows().size(), 3u);
  EXPECT_EQ(Scalar(*Db(), "SELECT synced_at_utc FROM _schema_fingerprints"), TRelationalValue(1));
}

TEST_F(SchemaManagerTest, AWorkerThreadSyncsOnItsOwnConnection) {
  TSchemaManager* manager = Manager();
  DeclareEvents(manager);
  manager->Apply();
  // Declared after Apply, the table does not exist in the file yet, so the worker is the first to
  // need it and has to create it.
  manager->DefineTable("srs_session_state").Field("session_uuid", ftText);
  Testing::OnOtherThread([&] {
    TRelationalRecord row{{"session_uuid", "s1"}};
    // One call on the worker both makes the table and inserts into it. The checks below read
    // through a connection of their own and see the row, the log entry and the fingerprint.
    manager->GetTable("srs_session_state").Insert(row);
  });
  EXPECT_EQ(Scalar(*Db(), "SELECT session_uuid FROM srs_session_state"), TRelationalValue("s1"));
  EXPECT_EQ(MetaRows().back().Table, "srs_session_state");
  EXPECT_EQ(StoredHash("srs_session_state"), manager->GetTableDef("srs_session_state")->ComputeDefinitionHash());
}

TEST_F(SchemaManagerTest, ApplyLooksUpNeitherTablesNorFingerprintsOneByOne) {
  const auto declare = [](TSchemaManager* AManager) {
    DeclareEvents(AManager);
    AManager->DefineTable("srs_card_state").Field("card_uuid", ftText);
    AManager->DefineTable("srs_deck_state").Field("deck_uuid", ftText);
  };
  TSchemaManager* first = Manager();
  declare(first);
  first->Apply();
  first->Free();

  // One table gains a column, so a change is logged in the existing log table.
  TSchemaManager* manager = New<TSchemaManager>(Root.get(), &TracedProvider, Path(), false);
  declare(manager);
  // Asking for a name again returns the existing definition, so this adds a column to the table
  // declared one line earlier.
  manager->DefineTable("srs_deck_state").Field("position", ftInteger);
  // Statements traced before Apply do not belong to the measurement, so the list is emptied just
  // before the call and copied right after it.
  Traced.clear();
  manager->Apply();
  const std::vector<std::string> statements = Traced;
  Traced.clear();

  // This makes sure that the column was really added. Otherwise the counts below could hold for an
  // Apply that had done nothing.
  ASSERT_EQ(MetaRows().back(), (TMetaRow{"srs_deck_state", "position", "ADD_COLUMN",
                                         "ALTER TABLE \"srs_deck_state\" ADD COLUMN \"position\" INTEGER", 0}));
  size_t tableLists = 0, tableLookups = 0;
  for (const std::string& sql : statements) {
    // One list of all tables serves the three declared ones. A lookup for each of them would show
    // in the second counter.
    if (sql == "SELECT name FROM sqlite_master WHERE type='table'") ++tableLists;
    if (sql.find("sqlite_master WHERE type='table' AND name=:name") != std::string::npos) ++tableLookups;
    // No statement may filter by table_name, since that would mean fingerprints fetched one at a
    // time.
    EXPECT_EQ(sql.find("WHERE \"table_name\""), std::string::npos) << sql;
  }
  EXPECT_EQ(tableLists, 1u);
  // Only the changed table's columns are read, and reading them checks that table.
  EXPECT_EQ(tableLookups, 1u);
}

TEST_F(SchemaManagerTest, TwoFirstStartsAtOnceMakeEveryTableAndLogEveryChangeOnce) {
  // Another starter, on a connection of its own, begins after this one has
  // looked at the empty file and before it has made anything: it waits until
  // this one is done, then finds every table made.
  TSchemaManager* other = Manager();
  DeclareEvents(other);
  // The future is kept outside the step because a future from std::async waits in its destructor.
  // As a local of the step it would hold this starter until the other one ended, while the other
  // waits for this one.
  std::future<std::string> otherError;
  bool otherWaited = false;
  // The step runs inside the trace call of this starter's first CREATE TABLE, so this starter
  // stands still until the step returns.
  RaceStep = [&] {
    otherError = std::async(std::launch::async, [&] {
      try {
        other->Apply();
        return std::string();
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
    });
    // A timeout means that the other starter is still held back after half a second. Had it
    // finished or failed by then, the future would be ready and the flag would stay false.
    otherWaited = otherError.wait_for(std::chrono::milliseconds(500)) == std::future_status::timeout;
  };
  TSchemaManager* manager = New<TSchemaManager>(Root.get(), &RacedProvider, Path(), false);
  DeclareEvents(manager);
  EXPECT_NO_THROW(manager->Apply());
  // The step refers to locals of this test, so it is dropped here in case it was not run.
  RaceStep = nullptr;
  // The future becomes valid only inside the step, so this proves that the two starts did overlap.
  // Calling get on an invalid one would be undefined.
  ASSERT_TRUE(otherError.valid());
  ASSERT_EQ(otherError.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the other starter hangs";
  EXPECT_EQ(otherError.get(), "");
  EXPECT_TRUE(otherWaited);

  const std::vector<TMetaRow> rows = MetaRows();
  // If both starters had logged their work there would be six rows.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Type, "CREATE_TABLE");
  EXPECT_EQ(StoredHash("srs_answer_events"), manager->GetTableDef("srs_answer_events")->ComputeDefinitionHash());
  TRelationalRecord row{{"card_uuid", "c1"}, {"response_time_ms", 100}};
  EXPECT_FALSE(manager->GetTable("srs_answer_events").Insert(row).empty());
}

TEST_F(SchemaManagerTest, TwoStartersReleasedTogetherOnOneEmptyFileBothSucceed) {
  // One starter on this thread, one on a worker, each over its own
  // connection; round after round, since one round seldom meets the race.
  for (int round = 0; round < 50; ++round) {
    // A new file for each round gives both starters an empty database every time.
    const std::string path = Folder / ("race" + std::to_string(round) + ".db");
    TSchemaManager* starters[2];
    for (TSchemaManager*& starter : starters) {
      // Both managers are made and given their declarations here, before the worker exists, so
      // that only the two Apply calls run at the same time.
      starter = New<TSchemaManager>(Root.get(), &NewProvider<TSQLiteRelationalProvider>, path, false);
      DeclareEvents(starter);
    }
    std::atomic<int> arrived{0};
    const auto applyTogether = [&](TSchemaManager* AStarter) {
      // Each side counts itself in and then spins until the other has arrived. This brings the two
      // calls closer together than starting a thread would.
      ++arrived;
      while (arrived < 2) std::this_thread::yield();
      try {
        AStarter->Apply();
        return std::string();
      } catch (const std::exception& e) {
        // The error is handed back as text because an exception that leaves a thread function ends
        // the whole program.
        return std::string(e.what());
      }
    };
    std::string workerError;
    std::thread worker([&] { workerError = applyTogether(starters[1]); });
    const std::string error = applyTogether(starters[0]);
    // The join comes before the checks: workerError may be read only once the worker is done, and
    // a failed ASSERT returns at once, which must not destroy a running thread object.
    worker.join();
    ASSERT_EQ(error, "") << "round " << round;
    ASSERT_EQ(workerError, "") << "round " << round;
    for (TSchemaManager* starter : starters) starter->Free();

    auto db = Testing::OpenFile(path);
    // Three log rows and one fingerprint are what a single starter leaves, so the second one found
    // everything made and added nothing.
    ASSERT_EQ(Scalar(*db, "SELECT COUNT(*) FROM _schema_meta"), TRelationalValue(3)) << "round " << round;
    ASSERT_EQ(Scalar(*db, "SELECT COUNT(*) FROM _schema_fingerprints"), TRelationalValue(1)) << "round " << round;
  }
}

TEST_F(SchemaManagerTest, DeclarationsByExactName) {
  TSchemaManager* cased = Manager();
  EXPECT_EQ(&cased->DefineTable("cards"), &cased->DefineTable("cards"));
  // Declarations tell upper and lower case apart, while SQLite treats cards and Cards as one
  // table. This manager is freed without Apply, so the two never meet in a file.
  EXPECT_NE(&cased->DefineTable("cards"), &cased->DefineTable("Cards"));
  // An undeclared name gives a null pointer here, whereas GetTable raises an error for it.
  EXPECT_EQ(cased->GetTableDef("decks"), nullptr);
  cased->Free();

  TSchemaManager* manager = Manager();
  manager->DefineTable("cards").Field("word", ftText);
  // Declared after Apply: made at its first use, and a second Apply leaves the others.
  manager->Apply();
  manager->DefineTable("decks").Field("name", ftText);
  manager->GetTable("decks");
  EXPECT_TRUE(HasTable("decks"));
  // The count is taken after the first use of decks, so the second Apply must add no row for
  // either table.
  const size_t logged = MetaRows().size();
  manager->Apply();
  EXPECT_EQ(MetaRows().size(), logged);
}

}  // namespace
}  // namespace Kova
