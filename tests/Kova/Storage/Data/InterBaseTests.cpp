// The InterBase provider: its dialect's rules as text, and, against the
// Firebird server that scripts/db-servers.sh starts (see TTestServer), every
// generated statement run, the catalogue read back, a store's tables and
// collections written and queried.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "Kova.Storage.Data.Collection.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Data.Relational.InterBase.h"
#include "Kova.Storage.Folder.h"
#include "RaisedMessage.h"
#include "ServerTestSupport.h"

namespace Kova {
namespace {

using json = nlohmann::ordered_json;
using Testing::RaisedMessage;
using Testing::Scalar;
using Testing::Column;
using Testing::Setting;
using Testing::TTestServer;

// The tests on this fixture compare generated SQL, messages and connection settings as text; they
// make no call to Connect themselves.
class InterBaseTest : public Testing::TDataTest {
protected:
  TInterBaseRelationalProvider* Provider() { return MakeProvider<TInterBaseRelationalProvider>("db.ib"); }
};

TEST_F(InterBaseTest, RowsAreLimitedWithRowsTo) {
  // ROWS counts from 1 and includes both ends, so limit 10 after offset 20 becomes 20 + 1 = 21 to
  // 20 + 10 = 30. Without an offset the short form is enough. A limit of 0 or below means no
  // limit, and then the offset is dropped as well.
  const struct {
    int32_t Limit, Offset;
    const char* Clause;
  } cases[] = {{10, 20, " ROWS 21 TO 30"}, {10, 0, " ROWS 10"}, {0, 20, ""}, {0, 0, ""}, {-1, 5, ""}};
  TInterBaseRelationalProvider* provider = Provider();
  for (const auto& c : cases) {
    // The clause is appended to text that is already there, so the statement in front of it must
    // come through unchanged.
    std::string clause = "SELECT 1";
    provider->AppendLimitOffsetClause(clause, c.Limit, c.Offset);
    EXPECT_EQ(clause, std::string("SELECT 1") + c.Clause) << c.Limit << " " << c.Offset;
  }
}

// Backup and Restore do no work here: both throw, and the message is the gbak command line to run
// by hand, filled in from the provider's host, database and user, with *** where the password
// goes.
TEST_F(InterBaseTest, BackupMessagesNameTheUserButNeverThePassword) {
  TInterBaseRelationalProvider* provider = Provider();
  provider->Host("db.example");
  provider->DatabaseName("/data/learner.ib");
  provider->Username("SYSDBA");
  provider->Password("s3cret-pw");
  const std::string backup = RaisedMessage<ENotImplemented>([&] { provider->Backup("/tmp/l.gbk"); });
  const std::string restore = RaisedMessage<ENotImplemented>([&] { provider->Restore("/tmp/l.gbk"); });
  EXPECT_EQ(backup,
            "InterBase backup requires gbak. Use: gbak -b -v -user SYSDBA -password *** db.example:/data/learner.ib "
            "/tmp/l.gbk");
  // The operands swap places against the backup: gbak takes the source first and the target
  // second, so here the backup file precedes the database.
  EXPECT_EQ(restore,
            "InterBase restore requires gbak. Use: gbak -c -v -user SYSDBA -password *** /tmp/l.gbk "
            "db.example:/data/learner.ib");
  // The full comparisons above already exclude the password; these two checks keep that rule in
  // force if the expected wording is ever edited.
  EXPECT_EQ(backup.find("s3cret-pw"), std::string::npos);
  EXPECT_EQ(restore.find("s3cret-pw"), std::string::npos);
}

// One connection object is configured again and again, so each ConfigureConnection must replace or
// remove what an earlier call left in Params.
TEST_F(InterBaseTest, ConnectionSettings) {
  TInterBaseRelationalProvider* provider = Provider();
  TDatabaseConnection connection;
  provider->ConfigureConnection(connection);
  EXPECT_EQ(connection.Params.DriverID, "IB");
  EXPECT_EQ(Setting(connection.Params, "Port"), "3050");
  EXPECT_EQ(Setting(connection.Params, "Protocol"), "TCPIP");
  EXPECT_EQ(Setting(connection.Params, "SQLDialect"), "3");
  EXPECT_EQ(Setting(connection.Params, "OpenMode"), "OpenOrCreate");
  EXPECT_EQ(Setting(connection.Params, "VendorLib"), "(not set)");
  EXPECT_EQ(Setting(connection.Params, "PageSize"), "16384");
  EXPECT_FALSE(connection.Params.ReadOnly);

  // sslPrefer leaves the database name alone, while the stricter modes add ssl=true, after "?" or,
  // if the name already has parameters, after "&". A name that carries its own ssl parameter is
  // passed on as it stands.
  const struct {
    const char* Database;
    TSSLMode Mode;
    const char* Given;
  } cases[] = {{"db.ib", sslPrefer, "db.ib"},
               {"db.ib", sslRequire, "db.ib?ssl=true"},
               {"db.ib?role=x", sslVerifyCA, "db.ib?role=x&ssl=true"},
               {"db.ib?ssl=false", sslVerifyFull, "db.ib?ssl=false"}};
  for (const auto& c : cases) {
    provider->DatabaseName(c.Database);
    provider->SSLMode(c.Mode);
    provider->ConfigureConnection(connection);
    EXPECT_EQ(Setting(connection.Params, "Database"), c.Given) << c.Database;
  }

  // The settings change only while the provider may write.
  provider->InterBase()->Dialect(ibDialect1);
  provider->ReadOnly(true);
  provider->ConfigureConnection(connection);
  EXPECT_EQ(Setting(connection.Params, "OpenMode"), "Open");
  // The first call on this same connection set 16384, so a read-only configuration has to take the
  // page size away, not merely skip it.
  EXPECT_EQ(Setting(connection.Params, "PageSize"), "(not set)");
  EXPECT_EQ(Setting(connection.Params, "SQLDialect"), "1");
  EXPECT_TRUE(connection.Params.ReadOnly);

  // Write access has to come back before VendorLib is set, since that setting falls under the same
  // rule.
  provider->ReadOnly(false);
  provider->InterBase()->VendorLib((Folder / "missing-client.so"));
  // The setter accepts the missing path without complaint; the file is looked for when the
  // connection is configured, which is why only that call sits inside RaisedMessage.
  EXPECT_EQ(RaisedMessage([&] { provider->ConfigureConnection(connection); }),
            "InterBase client library (VendorLib) not found: " + (Folder / "missing-client.so"));
  // The refusal comes while the expression is being built, before there is any statement to send.
  EXPECT_EQ(RaisedMessage([&] { provider->GetQueryBuilder()->BuildJsonExtract("\"json_data\"", "name"); }),
            "JSON extraction is not supported on InterBase");
}

TEST_F(InterBaseTest, TablesAreNumberedByAGeneratorAndATrigger) {
  TInterBaseRelationalProvider* provider = Provider();
  TTableDef* tags = New<TTableDef>(provider, "card_tags");
  // Without soft deletion the default columns end at modified_at_utc; a table that keeps it also
  // gets deleted_at_utc, as the server test's column list shows.
  tags->SoftDelete(false);
  TFieldDef weight = Column("weight", ftReal);
  weight.HasDefault = true;
  weight.DefaultValue = 1.5;
  tags->Fields() = {weight, Column("flag", ftBoolean, false)};
  // The default columns come first and the declared fields follow in their order. A false third
  // argument to Column gives NOT NULL, and no PRIMARY KEY line appears because the table names no
  // key fields.
  EXPECT_EQ(provider->GenerateCreateTableSQL(*tags),
            "CREATE TABLE \"card_tags\" (\r\n  \"id\" INTEGER NOT NULL,\r\n  \"uuid\" VARCHAR(255) DEFAULT '' NOT NULL,\r\n"
            "  \"created_at_utc\" NUMERIC(18,0) DEFAULT 0 NOT NULL,\r\n  \"modified_at_utc\" NUMERIC(18,0) DEFAULT 0 NOT "
            "NULL,\r\n  \"weight\" DOUBLE PRECISION DEFAULT 1.5,\r\n  \"flag\" SMALLINT NOT NULL\r\n)");
  // The generator must exist before the trigger that refers to it, so the order of the list
  // matters. Both names drop the underscores of the table name: card_tags gives gen_cardtags_id
  // and tr_cardtags_bi. The trigger numbers a row when its id is NULL or 0 and keeps any other id.
  EXPECT_EQ(provider->GeneratePostCreateTableSQL(*tags),
            (std::vector<std::string>{
                "CREATE GENERATOR gen_cardtags_id",
                "CREATE TRIGGER tr_cardtags_bi FOR \"card_tags\" ACTIVE BEFORE INSERT POSITION 0 AS BEGIN IF "
                "(NEW.\"id\" IS NULL OR NEW.\"id\" = 0) THEN NEW.\"id\" = GEN_ID(gen_cardtags_id, 1); END"}));

  TTableDef* own = New<TTableDef>(provider, "_schema_meta");
  own->NoDefaultColumns(true);
  own->Fields() = {Column("id", ftInteger, false)};
  own->PrimaryKeyFields({"id"});
  EXPECT_EQ(provider->GenerateCreateTableSQL(*own),
            "CREATE TABLE \"_schema_meta\" (\r\n  \"id\" INTEGER NOT NULL,\r\n  PRIMARY KEY (\"id\")\r\n)");
  EXPECT_EQ(provider->GeneratePostCreateTableSQL(*own).at(0), "CREATE GENERATOR gen_schemameta_id");
  // The same id made nullable yields no statements at all, so numbering hinges on the id column
  // being declared NOT NULL.
  own->Fields() = {Column("id", ftInteger, true)};
  EXPECT_TRUE(provider->GeneratePostCreateTableSQL(*own).empty());

  TFieldDef reference = Column("deck_id", ftBigInt, false);
  reference.HasDefault = true;
  reference.DefaultValue = int64_t{0};
  reference.HasForeignKey = true;
  reference.ForeignKey = {"decks", "id"};
  // The clause order is part of the check: type, default, NOT NULL, then the reference. A 64-bit
  // integer column is written as NUMERIC(18,0).
  EXPECT_EQ(provider->GenerateAddColumnSQL("cards", reference),
            "ALTER TABLE \"cards\" ADD \"deck_id\" NUMERIC(18,0) DEFAULT 0 NOT NULL REFERENCES \"decks\"(\"id\")");
  EXPECT_EQ(provider->GenerateCreateIndexSQL({"ix", {"a", "b"}, true}, "t"), "CREATE UNIQUE INDEX \"ix\" ON \"t\" (\"a\", \"b\")");
}

// --- against the server ---

class InterBaseServerTest : public Testing::TDataTest {
protected:
  // Server has to be filled in before File and Made() read from it. The unique name gives each
  // test a database file of its own, so tests cannot see one another's tables.
  void SetUp() override {
    KOVA_REQUIRE_TEST_SERVER("KOVA_FB", Server);
    File = Server.Data + "/" + TTestServer::UniqueName("kova") + ".fdb";
    Provider = Made();
    Provider->Connect();
  }
  // GoogleTest runs TearDown even when SetUp stopped early; Provider is then still null and there
  // is no database to drop.
  void TearDown() override {
    if (Provider) Provider->DoDropDatabase();
  }
  // Returns a provider that is logged in but not connected, so a test can still change settings
  // such as the command time-out before it calls Connect.
  TInterBaseRelationalProvider* Made() {
    TInterBaseRelationalProvider* provider = New<TInterBaseRelationalProvider>(Root.get());
    Login(*provider);
    return provider;
  }
  // Shared by the providers made directly and, through the Setup option, by the stores, so that
  // both reach the same database file.
  void Login(TRelationalProvider& AProvider) {
    AProvider.Host(Server.Host);
    AProvider.Port(Server.Port);
    AProvider.Username(Server.User);
    AProvider.Password(Server.Password);
    AProvider.DatabaseName(File);
  }
  // Each call builds another store over the same database. The Setup lambda holds the fixture's
  // this pointer, so it must not run after the fixture is gone.
  TDataStore* Store() {
    TDataStoreOptions options;
    options.Setup = [this](TRelationalProvider& AProvider) { Login(AProvider); };
    return New<TDataStore>(Root.get(), "docs", dbInterBase, New<TSmartFolder>(Root.get(), nullptr, Folder / "data"),
                           options);
  }

  TTestServer Server;
  std::string File;
  TInterBaseRelationalProvider* Provider = nullptr;
};

TEST_F(InterBaseServerTest, GeneratedStatementsRunAndTheCatalogueReadsThemBack) {
  TTableDef* decks = New<TTableDef>(Provider, "decks");
  decks->SoftDelete(false);
  // The foreign key of card_tags refers to decks.id, and the server accepts such a reference only
  // to a primary or unique key.
  decks->PrimaryKeyFields({"id"});
  Provider->ExecuteSQL(Provider->GenerateCreateTableSQL(*decks));
  TTableDef* tags = New<TTableDef>(Provider, "card_tags");
  TFieldDef weight = Column("weight", ftReal);
  weight.HasDefault = true;
  weight.DefaultValue = 0.25;
  TFieldDef deck = Column("deck_id", ftInteger);
  deck.HasForeignKey = true;
  deck.ForeignKey = {"decks", "id"};
  tags->Fields() = {Column("tag", ftText, false), weight, Column("flag", ftBoolean), deck, Column("data", ftBlob)};
  Provider->ExecuteSQL(Provider->GenerateCreateTableSQL(*tags));
  // Run one at a time and in order, as the trigger needs the generator. The decks table gets no
  // such statements, so its rows must bring their own id.
  for (const std::string& statement : Provider->GeneratePostCreateTableSQL(*tags)) Provider->ExecuteSQL(statement);
  Provider->ExecuteSQL(Provider->GenerateCreateIndexSQL({"tags_tag_idx", {"tag", "deck_id"}, true}, "card_tags"));
  Provider->ExecuteSQL(Provider->GenerateAddColumnSQL("card_tags", Column("note", ftText)));

  EXPECT_TRUE(Provider->TableExists("card_tags"));
  // The generated statements quote their names, which keeps their case, so the upper-case spelling
  // is a different table.
  EXPECT_FALSE(Provider->TableExists("CARD_TAGS"));
  EXPECT_TRUE(Provider->IndexExists("card_tags", "tags_tag_idx"));
  EXPECT_FALSE(Provider->IndexExists("decks", "tags_tag_idx"));

  const TCurrentTableSchema schema = Provider->GetTableSchema("card_tags");
  std::vector<std::string> names;
  for (const TCurrentColumnInfo& column : schema.Columns) {
    names.push_back(column.Name);
    // The schema read back carries names and nullability only: type, default and key flags stay
    // unset, even for weight, which was created with a default.
    EXPECT_TRUE(column.DataType.empty() && !column.HasDefault && !column.IsPrimaryKey) << column.Name;
  }
  // Sorted so that the check does not depend on the order in which the catalogue returns the
  // columns.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"created_at_utc", "data", "deck_id", "deleted_at_utc", "flag", "id",
                                             "modified_at_utc", "note", "tag", "uuid", "weight"}));
  for (const TCurrentColumnInfo& column : schema.Columns)
    EXPECT_EQ(column.NotNull, column.Name == "tag" || column.Name == "id" || column.Name == "uuid" ||
                                  column.Name == "created_at_utc" || column.Name == "modified_at_utc")
        << column.Name;
  // The foreign key's own index is not listed.
  ASSERT_EQ(schema.Indexes.size(), 1u);
  EXPECT_EQ(schema.Indexes[0].Name, "tags_tag_idx");
  EXPECT_TRUE(schema.Indexes[0].IsUnique);
  EXPECT_EQ(schema.Indexes[0].FieldNames, (std::vector<std::string>{"tag", "deck_id"}));
  const TCurrentTableSchema keyed = Provider->GetTableSchema("decks");
  // The primary key's index is listed, unlike the one behind a foreign key.
  ASSERT_EQ(keyed.Indexes.size(), 1u);
  EXPECT_TRUE(keyed.Indexes[0].IsUnique);
  EXPECT_EQ(keyed.Indexes[0].FieldNames, std::vector<std::string>{"id"});

  // The trigger numbers the rows; the defaults fill the rest.
  Provider->ExecuteSQL("INSERT INTO \"decks\" (\"id\") VALUES (5)");
  Provider->ExecuteSQL("INSERT INTO \"card_tags\" (\"tag\", \"deck_id\") VALUES ('a', 5)");
  // An explicit 0 counts as no id: the trigger replaces it, so this row becomes 2 after the first
  // row's 1.
  Provider->ExecuteSQL("INSERT INTO \"card_tags\" (\"id\", \"tag\", \"data\") VALUES (0, 'b', 'bytes')");
  TDatabaseQuery rows(*Provider->Connection(),
                      "SELECT \"id\", \"tag\", \"weight\", \"uuid\", \"data\" FROM \"card_tags\" ORDER BY \"id\"");
  ASSERT_TRUE(rows.Next());
  EXPECT_EQ(rows.Row(), (TRelationalRecord{{"id", int32_t{1}},
                                           {"tag", "a"},
                                           {"weight", 0.25},
                                           {"uuid", ""},
                                           {"data", TRelationalValue()}}));
  ASSERT_TRUE(rows.Next());
  EXPECT_EQ(rows.Value("id"), TRelationalValue(int32_t{2}));
  EXPECT_EQ(rows.Value("data"), TRelationalValue("bytes"));
  EXPECT_FALSE(rows.Next());
  // No deck 9 exists, so the foreign key refuses the row.
  EXPECT_THROW(Provider->ExecuteSQL("INSERT INTO \"card_tags\" (\"tag\", \"deck_id\") VALUES ('c', 9)"), EDatabaseError);

  EXPECT_NO_THROW(Provider->DoVacuum());
  EXPECT_NO_THROW(Provider->DoAnalyze());
}

TEST_F(InterBaseServerTest, ParametersBindByNameInTransactionsOfTheirOwn) {
  TDatabaseConnection& connection = *Provider->Connection();
  // Unquoted names are folded to upper case by the server, which is why the row below comes back
  // under A to E.
  connection.Execute("CREATE TABLE p (a INTEGER, b VARCHAR(50), c DOUBLE PRECISION, d SMALLINT, e NUMERIC(18,0))");
  TDatabaseQuery insert(connection, "INSERT INTO p VALUES (:a, :b, :c, :d, :e)");
  insert.Bind("a", int32_t{7});
  // The value contains text that looks like a parameter and must come back exactly as given.
  insert.Bind("b", "x ':a'");
  insert.Bind("c", 0.1);
  insert.Bind("d", true);
  // 1 << 40 does not fit in 32 bits, so it shows that the value keeps its full width both ways.
  insert.Bind("e", int64_t{1} << 40);
  insert.Execute();
  EXPECT_EQ(insert.RowsAffected(), 1);
  // One Bind has to fill both places where :v stands. The row matches through a = 7; its e is 1 <<
  // 40.
  TDatabaseQuery twice(connection, "SELECT a, b, c, d, e FROM p WHERE a = :v OR e = :v");
  twice.Bind("v", int32_t{7});
  ASSERT_TRUE(twice.Next());
  EXPECT_EQ(twice.Row(), (TRelationalRecord{{"A", int32_t{7}},
                                            {"B", "x ':a'"},
                                            {"C", 0.1},
                                            {"D", int32_t{1}},
                                            {"E", int64_t{1} << 40}}));
  EXPECT_FALSE(twice.Next());

  // A transaction undone leaves nothing; one kept is seen by a worker's connection.
  EXPECT_THROW(connection.RunInSavepoint("s", [&] {
    // The throw that follows undoes this insert, and the exception still reaches the caller.
    connection.Execute("INSERT INTO p (a) VALUES (8)");
    throw EDatabaseError("stop", 1);
  }),
               EDatabaseError);
  connection.RunInSavepoint("s", [&] { connection.Execute("INSERT INTO p (a) VALUES (9)"); });
  // Another thread gets a connection of its own and so sees only committed rows: 7 and 9, without
  // the 8 that was rolled back.
  Testing::OnOtherThread([&] {
    TDatabaseConnection* worker = Provider->GetConnection();
    ASSERT_NE(worker, &connection);
    EXPECT_EQ(Scalar(*worker, "SELECT LIST(a) FROM p"), TRelationalValue("7,9"));
  });
}

TEST_F(InterBaseServerTest, TheCommandTimeOutCancelsALongStatementAndTheConnectionRunsOn) {
  // A second provider on the same file carries the one-second limit, leaving the fixture's own
  // provider as it was.
  TInterBaseRelationalProvider* provider = Made();
  provider->CommandTimeout(1);
  provider->Connect();
  TDatabaseConnection& connection = *provider->Connection();
  connection.Execute("CREATE TABLE t (n INTEGER)");
  const std::string timedOut = "The statement ran longer than the command time-out of 1000 ms and was cancelled";
  // The loop runs in the statement's run; the query's rows come in its first fetch.
  const char* const slow[] = {
      "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 300000000) DO i = i + 1; END",
      "WITH RECURSIVE n (i) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "SELECT COUNT(*) FROM n a, n b, n c"};
  for (const char* sql : slow) {
    SCOPED_TRACE(sql);
    // The second statement joins 1000 rows three times, a thousand million combinations to count,
    // so neither statement should finish before the limit. Scalar also fetches, which the query
    // needs before its work begins.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { Scalar(connection, sql); }), timedOut);
    const auto took = std::chrono::steady_clock::now() - started;
    // The lower bound shows that the statement was not cut off early, the upper one that it was
    // stopped rather than left to finish.
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_LT(took, std::chrono::seconds(5));
    // The same connection must answer straight away; a cancellation still pending would strike
    // this harmless query instead.
    EXPECT_EQ(Scalar(connection, "SELECT 7 FROM RDB$DATABASE"), TRelationalValue(int32_t{7}));
  }
  // Inside a transaction: the transaction and its work so far stay.
  connection.RunInSavepoint("s", [&] {
    connection.Execute("INSERT INTO t VALUES (1)");
    // RaisedMessage catches the error inside the lambda, so RunInSavepoint sees a normal return
    // and commits both inserts.
    EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { connection.Execute(slow[0]); }), timedOut);
    connection.Execute("INSERT INTO t VALUES (2)");
  });
  EXPECT_EQ(Scalar(connection, "SELECT LIST(n) FROM t"), TRelationalValue("1,2"));
}

TEST_F(InterBaseServerTest, AStoresTablesAreAppliedWrittenAndQueried) {
  // The check receives a factory instead of a store, so it decides when one is made; every store
  // it asks for opens the same database.
  Testing::CheckStoreTable([this] { return Store(); });
  EXPECT_THROW(Store()->Backup(Folder / "b.gbk"), ENotImplemented);
}

TEST_F(InterBaseServerTest, AStoresTransactionsCommitTogetherAndRollBackWhole) {
  Testing::CheckStoreTransactions(*Store());
}

TEST_F(InterBaseServerTest, CollectionsAreCreatedIndexedAndQueriedByColumn) {
  TDataStore* store = Store();
  IDataCollection& events = store->CreateCollection("events");
  events.Insert(TKovaDataRecord{"", 0, 0, 0, json{{"EventType", "answer"}, {"Actor", "ana"}}});
  events.Insert(TKovaDataRecord{"", 0, 0, 0, json{{"EventType", "skip"}, {"Actor", "ben"}}});
  EXPECT_TRUE(events.CreateIndex("Actor"));
  // Asking again for an index that exists is not an error and also returns true.
  EXPECT_TRUE(events.CreateIndex("Actor"));
  // The index name joins collection, field and idx in lower case: Actor in events gives
  // events_actor_idx.
  EXPECT_TRUE(store->GetSchema().GetProvider()->IndexExists("events", "events_actor_idx"));
  EXPECT_EQ(store->ListCollections(), std::vector<std::string>{"events"});
  // Both records went in before the index was created, and the lower-case column name still finds
  // ben's.
  const std::vector<TKovaDataRecord> found = events.Query().Where("actor", "ben").All();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ((*found[0].Data)["EventType"], json("skip"));
  // The json_data prefix asks for a value inside the stored JSON, which this dialect cannot
  // extract, so the query raises an error instead of returning no rows.
  EXPECT_EQ(RaisedMessage([&] { events.Query().Where("json_data.Actor", "ben").All(); }),
            "JSON extraction is not supported on InterBase");

  // Dropped with its bookkeeping rows.
  EXPECT_TRUE(store->DropCollection("events"));
  EXPECT_FALSE(store->CollectionExists("events"));
  EXPECT_TRUE(store->ListCollections().empty());
  EXPECT_EQ(Scalar(*store->GetSchema().GetProvider()->Connection(), "SELECT COUNT(*) FROM \"_indexes\""),
            TRelationalValue(int32_t{0}));
}

}  // namespace
}  // namespace Kova
