// The PostgreSQL provider: its dialect's rules as text, and, against the
// server that scripts/db-servers.sh starts (see TTestServer), every generated
// statement run, the catalogue read back, the client settings in force, a
// store's tables and collections written and queried.
#include <gtest/gtest.h>

#include <algorithm>

#include "Kova.Storage.Data.Collection.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Data.Relational.PostgreSQL.h"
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

// No test on this fixture calls Connect: they compare names, SQL text, connection parameters and
// messages.
class PostgreSQLTest : public Testing::TDataTest {
protected:
  TPostgreSQLRelationalProvider* Provider() { return MakeProvider<TPostgreSQLRelationalProvider>("db"); }
  std::string Create(TPostgreSQLRelationalProvider* AProvider, TTableDef* ATable) {
    return AProvider->GenerateCreateTableSQL(*ATable);
  }
};

// Each name is paired with the exact message it must raise, so the wording is fixed along with the
// rule. The message names the first character refused: in "a.b" that is the dot.
TEST_F(PostgreSQLTest, DatabaseNamesAreLettersDigitsAndUnderscores) {
  const struct {
    const char* Name;
    // The text "(nothing raised)" is what RaisedMessage gives back when the call throws nothing,
    // so here it marks a name that is accepted.
    const char* Message;
  } cases[] = {{"learner_1", "(nothing raised)"},
               {"Deck2", "(nothing raised)"},
               {"my-db", "Invalid character \"-\" in database name \"my-db\""},
               {"a b", "Invalid character \" \" in database name \"a b\""},
               {"a.b", "Invalid character \".\" in database name \"a.b\""},
               {"\"x", "Invalid character \"\"\" in database name \"\"x\""},
               {"", "Database name cannot be empty"}};
  for (const auto& c : cases) EXPECT_EQ(RaisedMessage([&] { ValidateDatabaseName(c.Name); }), c.Message) << c.Name;
  // A letter outside ASCII is refused at its first byte.
  EXPECT_NE(RaisedMessage([] { ValidateDatabaseName("caf\xC3\xA9"); }), "(nothing raised)");
}

// The parser takes the names between the brackets and drops what follows a name: "rank DESC" gives
// rank. Quotes stay part of the name, so a quoted "Name" comes back with its quotes. Text without
// a proper list gives no names and raises nothing.
TEST_F(PostgreSQLTest, IndexDefinitionsGiveTheirColumnNames) {
  const struct {
    const char* Definition;
    std::vector<std::string> Columns;
  } cases[] = {
      {"CREATE INDEX ix ON public.cards USING btree (deck_uuid, rank DESC)", {"deck_uuid", "rank"}},
      {"CREATE UNIQUE INDEX \"u\" ON public.t USING btree (\"Name\")", {"\"Name\""}},
      {"no list here", {}},
      {"broken ) then (", {}},
  };
  for (const auto& c : cases) {
    // The vector starts with an entry because the parser adds to what it is given. One that
    // cleared the vector first would fail every case, and the two definitions without a list must
    // leave just this entry.
    std::vector<std::string> columns{"kept"};
    ParseIndexDefColumns(c.Definition, columns);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.Columns.begin(), c.Columns.end());
    EXPECT_EQ(columns, expected) << c.Definition;
  }
}

TEST_F(PostgreSQLTest, JsonMembersAreReadThroughTheColumnAsJsonb) {
  IDataQueryBuilder* builder = Provider()->GetQueryBuilder();
  EXPECT_EQ(builder->BuildJsonExtract("\"json_data\"", "name"), "\"json_data\"::jsonb->>'name'");
  EXPECT_EQ(builder->BuildJsonExtract("\"json_data\"", "a.b.c"), "\"json_data\"::jsonb #>> '{a,b,c}'");
}

TEST_F(PostgreSQLTest, ConnectionSettingsAndKeywords) {
  TPostgreSQLRelationalProvider* provider = Provider();
  provider->Host("db.example");
  provider->Username("kova");
  // This connection is never opened: ConfigureConnection fills in its Params, and the test reads
  // them back.
  TDatabaseConnection connection;
  // The first pass sets only host and user, so the port, the SSL mode and the login time-out seen
  // below are the provider's defaults. An application name that was not given must leave no entry
  // at all.
  provider->ConfigureConnection(connection);
  EXPECT_EQ(connection.Params.DriverID, "PG");
  EXPECT_EQ(Setting(connection.Params, "Port"), "5432");
  EXPECT_EQ(Setting(connection.Params, "Server"), "db.example");
  EXPECT_EQ(Setting(connection.Params, "CharacterSet"), "UTF8");
  EXPECT_EQ(Setting(connection.Params, "ApplicationName"), "(not set)");
  EXPECT_EQ(Setting(connection.Params, "PGAdvanced"), "sslmode=prefer");
  EXPECT_EQ(Setting(connection.Params, "LoginTimeout"), "30");

  // The second pass configures the same connection object again, so new values have to replace the
  // old ones: Port goes from 5432 to 6543, and sslmode=prefer must be gone from PGAdvanced.
  provider->Port(6543);
  provider->ApplicationName("Pellu");
  provider->SSLMode(sslVerifyFull);
  // The settings change only while the provider may write.
  provider->PostgreSQL()->SearchPath("public");
  provider->PostgreSQL()->StatementTimeout(3000);
  provider->PostgreSQL()->LockTimeout(500);
  // This comes after the three settings because they could not be changed once it is on. It shows
  // up as default_transaction_read_only=on, last in the options.
  provider->ReadOnly(true);
  provider->ConfigureConnection(connection);
  EXPECT_EQ(Setting(connection.Params, "Port"), "6543");
  EXPECT_EQ(Setting(connection.Params, "ApplicationName"), "Pellu");
  // One quoted "options" entry: the client keeps only the last of several.
  EXPECT_EQ(Setting(connection.Params, "PGAdvanced"),
            "sslmode=verify-full options='-c search_path=public -c statement_timeout=3000 -c lock_timeout=500 -c "
            "default_transaction_read_only=on'");
}

TEST_F(PostgreSQLTest, TablesGetASerialKeyAndTheirOwnTypes) {
  TPostgreSQLRelationalProvider* provider = Provider();
  // Builds a table "t" and returns its CREATE TABLE text. With ANoDefaults true the table has just
  // the fields given; with false the id, uuid and time columns are put in by the provider.
  const auto table = [&](bool ANoDefaults, std::vector<TFieldDef> AFields, std::vector<std::string> AKey) {
    TTableDef* definition = New<TTableDef>(provider, "t");
    definition->NoDefaultColumns(ANoDefaults);
    // With soft deletion left on, the table would also get a deleted_at_utc column, as the cards
    // table in the server tests does.
    definition->SoftDelete(false);
    definition->Fields() = std::move(AFields);
    definition->PrimaryKeyFields(AKey);
    return provider->GenerateCreateTableSQL(*definition);
  };
  TFieldDef id = Column("id", ftInteger);
  id.Nullable = false;
  EXPECT_EQ(table(false, {}, {}),
            "CREATE TABLE IF NOT EXISTS \"t\" (\r\n  \"id\" SERIAL PRIMARY KEY,\r\n  \"uuid\" TEXT NOT NULL DEFAULT '',\r\n"
            "  \"created_at_utc\" BIGINT NOT NULL DEFAULT 0,\r\n  \"modified_at_utc\" BIGINT NOT NULL DEFAULT 0\r\n)");
  // The layer's own log table: the serial key is its key, with no second clause.
  EXPECT_EQ(table(true, {id, Column("n", ftText)}, {"id"}),
            "CREATE TABLE IF NOT EXISTS \"t\" (\r\n  \"id\" SERIAL PRIMARY KEY,\r\n  \"n\" TEXT\r\n)");
  EXPECT_EQ(table(true, {id, Column("x", ftText)}, {"id", "x"}),
            "CREATE TABLE IF NOT EXISTS \"t\" (\r\n  \"id\" SERIAL PRIMARY KEY,\r\n  \"x\" TEXT,\r\n  PRIMARY KEY "
            "(\"id\", \"x\")\r\n)");
  // The name "id" alone does not make a serial key: a BIGINT column outside the key keeps its type
  // and gets no key clause.
  EXPECT_EQ(table(true, {Column("id", ftBigInt)}, {}), "CREATE TABLE IF NOT EXISTS \"t\" (\r\n  \"id\" BIGINT\r\n)");
  TFieldDef real = Column("r", ftReal);
  real.HasDefault = true;
  real.DefaultValue = 1.5;
  TFieldDef flag = Column("f", ftBoolean);
  flag.HasDefault = true;
  // The default has to come out as TRUE, since PostgreSQL does not take a number such as 1 as the
  // default of a BOOLEAN column.
  flag.DefaultValue = true;
  flag.IsUnique = true;
  EXPECT_EQ(table(true, {real, flag, Column("b", ftBlob)}, {}),
            "CREATE TABLE IF NOT EXISTS \"t\" (\r\n  \"r\" DOUBLE PRECISION DEFAULT 1.5,\r\n  \"f\" BOOLEAN DEFAULT TRUE "
            "UNIQUE,\r\n  \"b\" BYTEA\r\n)");

  // The reference is written inline in the column's definition, so one ALTER TABLE statement adds
  // both the column and its constraint.
  TFieldDef reference = Column("deck_id", ftInteger);
  reference.HasForeignKey = true;
  reference.ForeignKey = {"decks", "id"};
  EXPECT_EQ(provider->GenerateAddColumnSQL("cards", reference),
            "ALTER TABLE \"cards\" ADD COLUMN \"deck_id\" INTEGER REFERENCES \"decks\"(\"id\")");
}

TEST_F(PostgreSQLTest, LimitsAndTheMessagesOfTheMissingBackup) {
  TPostgreSQLRelationalProvider* provider = Provider();
  std::string clause;
  // A limit of 0 means no limit, so only the OFFSET part is written; PostgreSQL accepts an OFFSET
  // without a LIMIT. The clause is appended to the string passed in and starts with its own space.
  provider->AppendLimitOffsetClause(clause, 0, 20);
  EXPECT_EQ(clause, " OFFSET 20");
  provider->DatabaseName("learner");
  provider->Username("kova");
  // A password is set to show that it stays out of the messages: the commands they suggest name
  // only host, port, user, database and file.
  provider->Password("secret");
  EXPECT_EQ(RaisedMessage<ENotImplemented>([&] { provider->Backup("/tmp/x.sql"); }),
            "PostgreSQL backup requires pg_dump. Use: pg_dump -h localhost -p 5432 -U kova learner > /tmp/x.sql");
  EXPECT_EQ(RaisedMessage<ENotImplemented>([&] { provider->Restore("/tmp/x.sql"); }),
            "PostgreSQL restore requires psql. Use: psql -h localhost -p 5432 -U kova learner < /tmp/x.sql");
}

// --- against the server ---

class PostgreSQLServerTest : public Testing::TDataTest {
protected:
  // Every test gets a database of its own. The order matters: the database must exist before
  // Connect, because the provider logs in to that very database.
  void SetUp() override {
    KOVA_REQUIRE_TEST_SERVER("KOVA_PG", Server);
    // A unique name keeps tests that share one server from meeting each other's tables.
    Name = TTestServer::UniqueName("kova");
    Provider = Made(Name);
    Provider->DoCreateDatabase();
    Provider->Connect();
  }
  void TearDown() override {
    // googletest calls TearDown even when SetUp was skipped or failed, so Provider may still be
    // null here. The drop works while connections are still open, because it ends the database's
    // sessions itself.
    if (Provider) Provider->DoDropDatabase();
  }
  // The provider comes back unconnected, so that a test can change settings, which take effect
  // when the connection is opened, before it calls Connect.
  TPostgreSQLRelationalProvider* Made(const std::string& ADatabase) {
    TPostgreSQLRelationalProvider* provider = New<TPostgreSQLRelationalProvider>(Root.get());
    Login(*provider);
    provider->DatabaseName(ADatabase);
    return provider;
  }
  // Takes the base type so that the setup callback of a store, which is handed a
  // TRelationalProvider, can use it too.
  void Login(TRelationalProvider& AProvider) {
    AProvider.Host(Server.Host);
    AProvider.Port(Server.Port);
    AProvider.Username(Server.User);
    AProvider.Password(Server.Password);
  }
  bool DatabaseExists(const std::string& AName) {
    // The question goes to the server's "postgres" database, since the one asked about may not
    // exist and could then not be connected to.
    TPostgreSQLRelationalProvider* admin = Made("postgres");
    admin->Connect();
    const bool exists = TRelationalProvider::HasRow(*admin->Connection(),
                                                    "SELECT 1 FROM pg_database WHERE datname = :n", {{"n", AName}});
    // Freed at once, so that repeated checks do not pile up sessions on the server.
    admin->Free();
    return exists;
  }
  // Each call makes a new store on the same database and the same data folder, so a second store
  // finds what an earlier one wrote.
  TDataStore* Store() {
    TDataStoreOptions options;
    // The callback captures the fixture itself, not copies of its values, so it must not be called
    // after the test object is gone.
    options.Setup = [this](TRelationalProvider& AProvider) {
      Login(AProvider);
      AProvider.DatabaseName(Name);
    };
    return New<TDataStore>(Root.get(), "docs", dbPostgreSQL, New<TSmartFolder>(Root.get(), nullptr, Folder / "data"),
                           options);
  }

  TTestServer Server;
  std::string Name;
  // Connected to the database Name once SetUp has finished; null until SetUp makes it.
  TPostgreSQLRelationalProvider* Provider = nullptr;
};

TEST_F(PostgreSQLServerTest, TheSettingsAreInForceOnTheOpenConnection) {
  // A second provider is needed because the fixture's own is already connected, and these settings
  // travel with the opening of a connection.
  TPostgreSQLRelationalProvider* provider = Made(Name);
  provider->PostgreSQL()->SearchPath("public");
  provider->PostgreSQL()->StatementTimeout(3000);
  provider->ReadOnly(true);
  provider->Connect();
  TDatabaseConnection& connection = *provider->Connection();
  EXPECT_EQ(Scalar(connection, "SHOW search_path"), TRelationalValue("public"));
  // The server prints a time-out in the largest unit that fits, so 3000 milliseconds read back as
  // 3s.
  EXPECT_EQ(Scalar(connection, "SHOW statement_timeout"), TRelationalValue("3s"));
  EXPECT_EQ(Scalar(connection, "SHOW default_transaction_read_only"), TRelationalValue("on"));
  // Sent through the connection rather than the provider's own methods, so the refusal rests on
  // the read-only setting in force in the session.
  EXPECT_THROW(connection.Execute("CREATE TABLE refused (n INTEGER)"), EDatabaseError);
}

// The tables are made in order of dependence: decks must exist before cards, whose foreign keys
// refer to it. The checks then go from names to columns, to indexes, and at last to rows.
TEST_F(PostgreSQLServerTest, GeneratedStatementsRunAndTheCatalogueReadsThemBack) {
  TTableDef* decks = New<TTableDef>(Provider, "decks");
  Provider->ExecuteSQL(Provider->GenerateCreateTableSQL(*decks));
  TTableDef* cards = New<TTableDef>(Provider, "cards");
  TFieldDef front = Column("front", ftText);
  front.Nullable = false;
  front.HasDefault = true;
  // The apostrophe tests the quoting: it must be doubled in the generated SQL, or the statement
  // would break, yet a row must hold the plain text.
  front.DefaultValue = "it's";
  TFieldDef weight = Column("weight", ftReal);
  weight.HasDefault = true;
  weight.DefaultValue = 0.25;
  TFieldDef seen = Column("seen", ftBoolean);
  seen.HasDefault = true;
  seen.DefaultValue = false;
  TFieldDef deck = Column("deck_id", ftInteger);
  deck.HasForeignKey = true;
  deck.ForeignKey = {"decks", "id"};
  // These five follow the table's own default columns. With id, uuid and three time columns at 0
  // to 4, front is column 5 and weight column 6 in the schema checks below.
  cards->Fields() = {front, weight, seen, deck, Column("data", ftBlob)};
  Provider->ExecuteSQL(Provider->GenerateCreateTableSQL(*cards));
  Provider->ExecuteSQL(Provider->GenerateCreateIndexSQL({"cards_front_unique_idx", {"front", "deck_id"}, true}, "cards"));
  Provider->ExecuteSQL(Provider->GenerateCreateIndexSQL({"cards_weight_idx", {"weight"}, false}, "cards"));
  TFieldDef extra = Column("extra_deck", ftInteger);
  extra.HasForeignKey = true;
  extra.ForeignKey = {"decks", "id"};
  Provider->ExecuteSQL(Provider->GenerateAddColumnSQL("cards", extra));
  // Made again: IF NOT EXISTS.
  Provider->ExecuteSQL(Provider->GenerateCreateTableSQL(*cards));

  EXPECT_TRUE(Provider->TableExists("cards"));
  // Generated statements quote their names, so case counts: "cards" exists and "Cards" is another
  // name.
  EXPECT_FALSE(Provider->TableExists("Cards"));
  EXPECT_TRUE(Provider->IndexExists("cards", "cards_weight_idx"));
  // The index exists, but on cards; the lookup must match the table as well as the index name.
  EXPECT_FALSE(Provider->IndexExists("decks", "cards_weight_idx"));

  const TCurrentTableSchema schema = Provider->GetTableSchema("cards");
  std::vector<std::string> names;
  for (const TCurrentColumnInfo& column : schema.Columns) names.push_back(column.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "uuid", "created_at_utc", "modified_at_utc", "deleted_at_utc",
                                             "front", "weight", "seen", "deck_id", "data", "extra_deck"}));
  EXPECT_TRUE(schema.Columns[0].IsPrimaryKey);
  EXPECT_TRUE(schema.Columns[0].HasDefault);
  // The server keeps a SERIAL column as an integer whose default draws from a sequence named after
  // table and column. That is why the key counts as having a default though none was declared.
  EXPECT_EQ(schema.Columns[0].DefaultValue, "nextval('cards_id_seq'::regclass)");
  EXPECT_FALSE(schema.Columns[1].IsPrimaryKey);
  EXPECT_TRUE(schema.Columns[5].NotNull);
  // Defaults come back as the server's own expression, with doubled quote and cast, not as the
  // value that was declared. Code that compares the two must allow for that.
  EXPECT_EQ(schema.Columns[5].DefaultValue, "'it''s'::text");
  EXPECT_EQ(schema.Columns[6].DataType, "double precision");
  EXPECT_EQ(schema.Columns[6].DefaultValue, "0.25");
  EXPECT_FALSE(schema.Columns[4].HasDefault);
  // The key's own index is not listed; "unique" in a name counts as unique.
  ASSERT_EQ(schema.Indexes.size(), 2u);
  EXPECT_EQ(schema.Indexes[0].Name, "cards_front_unique_idx");
  EXPECT_TRUE(schema.Indexes[0].IsUnique);
  EXPECT_EQ(schema.Indexes[0].FieldNames, (std::vector<std::string>{"front", "deck_id"}));
  EXPECT_EQ(schema.Indexes[1].FieldNames, std::vector<std::string>{"weight"});
  EXPECT_FALSE(schema.Indexes[1].IsUnique);
  // An unknown table gives an empty schema and does not raise.
  EXPECT_TRUE(Provider->GetTableSchema("nothing").Columns.empty());

  // The defaults and the serial key work, and a foreign key is enforced.
  Provider->ExecuteSQL("INSERT INTO decks DEFAULT VALUES");
  // The first row of decks got 1 from its serial key, so this reference holds. Every other column
  // of the card is left to its default.
  Provider->ExecuteSQL("INSERT INTO cards (deck_id) VALUES (1)");
  EXPECT_EQ(Scalar(*Provider->Connection(), "SELECT front || ' ' || weight || ' ' || seen FROM cards"),
            TRelationalValue("it's 0.25 false"));
  // No deck has the key 7, so the server refuses the row.
  EXPECT_THROW(Provider->ExecuteSQL("INSERT INTO cards (front, deck_id) VALUES ('x', 7)"), EDatabaseError);

  // PostgreSQL refuses VACUUM inside a transaction block, so this also shows that it is run
  // outside one.
  EXPECT_NO_THROW(Provider->DoVacuum());
  EXPECT_NO_THROW(Provider->DoAnalyze());
  EXPECT_THROW(Provider->Backup(Folder / "b.sql"), ENotImplemented);
  // The exception from Backup must leave the connection open.
  EXPECT_TRUE(Provider->IsConnected());
}

TEST_F(PostgreSQLServerTest, ParametersBindByNameAndWorkersHaveTheirOwnConnection) {
  TDatabaseConnection& connection = *Provider->Connection();
  connection.Execute("CREATE TABLE p (a INTEGER, b TEXT, c DOUBLE PRECISION, d BOOLEAN, e BIGINT, f BYTEA)");
  TDatabaseQuery insert(connection, "INSERT INTO p VALUES (:a, :b, :c, :d, :e, :f)");
  insert.Bind("a", int32_t{7});
  // The value holds quotes and the text of a parameter's name; it has to arrive unchanged, with no
  // replacement made inside it.
  insert.Bind("b", "x ':a'");
  insert.Bind("c", 0.1);
  insert.Bind("d", true);
  // 2 to the power of 40 does not fit in 32 bits, so a value cut down on the way would be noticed.
  insert.Bind("e", int64_t{1} << 40);
  insert.Bind("f", TRelationalValue());
  insert.Execute();
  EXPECT_EQ(insert.RowsAffected(), 1);
  // The name v stands twice in the statement, once against an INTEGER and once against a BIGINT
  // column, and a single Bind fills both places. The row is found by a = 7.
  TDatabaseQuery twice(connection, "SELECT a, b, c, d, e, f FROM p WHERE a = :v OR e = :v");
  twice.Bind("v", int32_t{7});
  ASSERT_TRUE(twice.Next());
  // The comparison covers types as well as values: each column must come back as the kind of value
  // that was bound.
  EXPECT_EQ(twice.Row(), (TRelationalRecord{{"a", int32_t{7}},
                                            {"b", "x ':a'"},
                                            {"c", 0.1},
                                            {"d", true},
                                            {"e", int64_t{1} << 40},
                                            {"f", TRelationalValue()}}));
  EXPECT_FALSE(twice.Next());
  // Binding a name the statement does not have raises; it is not silently ignored.
  EXPECT_THROW(twice.Bind("missing", 1), EDatabaseError);

  Testing::OnOtherThread([&] {
    TDatabaseConnection* worker = Provider->GetConnection();
    // An ASSERT leaves only this lambda, not the test, which is enough to keep the query below off
    // the wrong connection.
    ASSERT_NE(worker, &connection);
    EXPECT_EQ(Scalar(*worker, "SELECT count(*) FROM p"), TRelationalValue(int32_t{1}));
  });
}

TEST_F(PostgreSQLServerTest, AStoresTablesAreAppliedWrittenAndQueried) {
  // The check is handed a way to make stores, not one store, so it can open the same database
  // anew.
  Testing::CheckStoreTable([this] { return Store(); });
  EXPECT_THROW(Store()->Backup(Folder / "b.sql"), ENotImplemented);
}

TEST_F(PostgreSQLServerTest, AStoresTransactionsCommitTogetherAndRollBackWhole) {
  Testing::CheckStoreTransactions(*Store());
}

TEST_F(PostgreSQLServerTest, TheCommandTimeOutCancelsALongStatement) {
  TPostgreSQLRelationalProvider* provider = Made(Name);
  provider->CommandTimeout(1);
  provider->Connect();
  // The expected text is the server's own message, which shows that the server stopped the
  // statement and the client did not merely give up waiting. The limit of 1 second ends a sleep of
  // 3.
  const std::string message = RaisedMessage<EDatabaseError>([&] { provider->ExecuteSQL("SELECT pg_sleep(3)"); });
  EXPECT_NE(message.find("canceling statement due to statement timeout"), std::string::npos) << message;
  // A shorter time-out of the settings stays in force.
  TPostgreSQLRelationalProvider* tighter = Made(Name);
  // The command time-out is in seconds and the statement time-out in milliseconds: of 5 s and 3000
  // ms the shorter one wins, and the server reports 3s.
  tighter->CommandTimeout(5);
  tighter->PostgreSQL()->StatementTimeout(3000);
  tighter->Connect();
  EXPECT_EQ(Scalar(*tighter->Connection(), "SHOW statement_timeout"), TRelationalValue("3s"));
  // The connection whose statement was cancelled still answers, and still has its own limit of one
  // second.
  EXPECT_EQ(Scalar(*provider->Connection(), "SHOW statement_timeout"), TRelationalValue("1s"));
}

TEST_F(PostgreSQLServerTest, CollectionsAreCreatedIndexedAndQueriedByJsonMembers) {
  TDataStore* store = Store();
  IDataCollection& notes = store->CreateCollection("notes");
  // Only this record has the nested member a.b.c; the second lacks it, so the query by path has
  // exactly one match.
  notes.Insert(TKovaDataRecord{"", 0, 0, 0, json{{"name", "first"}, {"a", {{"b", {{"c", "deep"}}}}}}});
  notes.Insert(TKovaDataRecord{"", 0, 0, 0, json{{"name", "second"}}});
  EXPECT_TRUE(notes.CreateIndex("CreatedAt"));
  // Asking for an index that is already there succeeds again. The property name CreatedAt is
  // turned into the column created_at_utc, which also gives the index its name.
  EXPECT_TRUE(notes.CreateIndex("CreatedAt"));
  EXPECT_TRUE(store->GetSchema().GetProvider()->IndexExists("notes", "notes_created_at_utc_idx"));
  EXPECT_EQ(store->ListCollections(), std::vector<std::string>{"notes"});

  const std::vector<TKovaDataRecord> byName = notes.Query().Where("json_data.name", "second").All();
  ASSERT_EQ(byName.size(), 1u);
  EXPECT_EQ((*byName[0].Data)["name"], json("second"));
  const std::vector<TKovaDataRecord> byPath = notes.Query().Where("json_data.a.b.c", "deep").All();
  ASSERT_EQ(byPath.size(), 1u);
  EXPECT_EQ((*byPath[0].Data)["name"], json("first"));
  // As text "second" sorts after "first", so descending order puts it in front.
  EXPECT_EQ(notes.Query().OrderBy("json_data.name", odDescending).First().Data->at("name"), json("second"));
  EXPECT_TRUE(store->DropCollection("notes"));
}

TEST_F(PostgreSQLServerTest, DroppingTheDatabaseEndsItsSessionsAndLeavesTheProviderClosed) {
  // This second session stays open on purpose: PostgreSQL will not drop a database while others
  // are connected to it, so the drop has to end their sessions first.
  TPostgreSQLRelationalProvider* other = Made(Name);
  other->Connect();
  EXPECT_TRUE(DatabaseExists(Name));
  Provider->DoDropDatabase();
  EXPECT_FALSE(Provider->IsConnected());
  EXPECT_FALSE(DatabaseExists(Name));
  // Created again only when missing.
  Provider->DoCreateDatabase();
  // The second call finds the database already there and must not raise. The database is left in
  // place for TearDown to drop.
  Provider->DoCreateDatabase();
  EXPECT_TRUE(DatabaseExists(Name));
}

}  // namespace
}  // namespace Kova
