// The SQLite provider's connections on real files: configuration and pragmas,
// one connection per thread, attached databases, the end of connections at
// destruction, the catalogue queries and the dialect pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <set>
#include <thread>

#include "DataTestSupport.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::OnOtherThread;
using Testing::OpenFile;
using Testing::RaisedMessage;
using Testing::Scalar;
using Testing::TDataTest;

using ProviderTest = TDataTest;

// The tuning a connection reports.
struct TTuning {
  // The journal mode is the one setting here that SQLite reports as a word; the others come back
  // as integers.
  std::string JournalMode;
  // SQLite reads a negative cache size as KiB and a positive one as pages. Synchronous is 0 for
  // OFF, 1 for NORMAL and 2 for FULL, and a journal size limit of -1 means no limit.
  int32_t PageSize, ForeignKeys, BusyTimeout, CacheSize, Synchronous, JournalSizeLimit;
};

TTuning TuningOf(TDatabaseConnection& c) {
  return {Scalar(c, "PRAGMA journal_mode").AsText(),   Scalar(c, "PRAGMA page_size").AsInt32(),
          Scalar(c, "PRAGMA foreign_keys").AsInt32(),  Scalar(c, "PRAGMA busy_timeout").AsInt32(),
          Scalar(c, "PRAGMA cache_size").AsInt32(),    Scalar(c, "PRAGMA synchronous").AsInt32(),
          Scalar(c, "PRAGMA journal_size_limit").AsInt32()};
}

TEST_F(ProviderTest, AFreshWritableDatabaseIsTunedOnEveryConnection) {
  auto* provider = Connected("fresh.db");
  ASSERT_TRUE(provider->IsConnected());
  const TTuning main = TuningOf(*provider->Connection());
  EXPECT_EQ(main.JournalMode, "wal");
  EXPECT_EQ(main.PageSize, 4096);
  EXPECT_EQ(main.ForeignKeys, 1);
  EXPECT_EQ(main.BusyTimeout, 5000);
  // 2000 KiB; a plain 2000 would mean 2000 pages, about 8 MB at this page size.
  EXPECT_EQ(main.CacheSize, -2000);
  EXPECT_EQ(main.Synchronous, 1);  // NORMAL
  EXPECT_EQ(main.JournalSizeLimit, -1);

  // Foreign keys, busy timeout, cache size and synchronous belong to a connection and are not
  // stored in the file, so a new connection has them only if the provider sets them again.
  // Write-ahead logging is recorded in the file itself.
  OnOtherThread([&] {
    TDatabaseConnection* worker = provider->GetConnection();
    ASSERT_NE(worker, provider->Connection());
    const TTuning tuned = TuningOf(*worker);
    EXPECT_EQ(tuned.JournalMode, "wal");
    EXPECT_EQ(tuned.ForeignKeys, 1);
    EXPECT_EQ(tuned.BusyTimeout, 5000);
    EXPECT_EQ(tuned.CacheSize, -2000);
    EXPECT_EQ(tuned.Synchronous, 1);
  });
}

TEST_F(ProviderTest, PageSizeAndJournalLimitTakeEffectOnANewFile) {
  auto* provider = MakeProvider("tuned.db");
  // The page size is fixed once a database has been written, so it has to be chosen before Connect
  // and on a new file.
  provider->SQLite()->PageSize(8192);
  // Zero is a real limit, unlike -1, so it must not be taken for a value that was left unset.
  provider->SQLite()->JournalSizeLimit(0);
  provider->SQLite()->WALMode(false);
  provider->Connect();
  const TTuning main = TuningOf(*provider->Connection());
  EXPECT_EQ(main.PageSize, 8192);
  EXPECT_EQ(main.JournalSizeLimit, 0);
  EXPECT_EQ(main.JournalMode, "delete");
  // A worker connection gets the limit from its opening parameters.
  OnOtherThread([&] { EXPECT_EQ(TuningOf(*provider->GetConnection()).JournalSizeLimit, 0); });
}

TEST_F(ProviderTest, AReadOnlyOpenRunsOnlyItsThreePragmas) {
  // The table has to come from a writable provider first, because a read-only open can neither
  // create the file nor add a table.
  Connected("shared.db")->ExecuteSQL("CREATE TABLE t (x)");
  auto* reader = MakeProvider("shared.db", true);
  std::set<std::string> pragmas;
  // The trace is set before Connect so that it also catches the statements run while the
  // connection opens.
  reader->Connection()->OnTrace = [&](const std::string& sql) {
    if (sql.rfind("PRAGMA ", 0) == 0) pragmas.insert(sql.substr(7, sql.find('=') - 7));
  };
  reader->Connect();
  // The opening parameters also set the locking mode; the journal mode is
  // only read, to learn whether the file's shared lock may be held.
  EXPECT_EQ(pragmas,
            (std::set<std::string>{"busy_timeout", "cache_size", "foreign_keys", "locking_mode", "main.journal_mode"}));
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { reader->ExecuteSQL("INSERT INTO t VALUES (1)"); }),
            "Database " + (Folder / "shared.db") + ": read-only (attempt to write a readonly database)");
}

// A file opened or attached read-only keeps its shared lock while the
// connection is open, unless it is in the write-ahead log.
TEST_F(ProviderTest, AReadOnlyFileIsHeldAgainstWritersUnlessItIsLogged) {
  struct Case {
    const char* What;
    bool Logged;
    bool Attached;
  };
  const Case cases[] = {{"opened", false, false}, {"attached", false, true}, {"opened, logged", true, false},
                        {"attached, logged", true, true}};
  for (const Case& c : cases) {
    // A file of its own for each case: plain.db, plain-attached.db, logged.db and
    // logged-attached.db. A journal mode stored in one file therefore can't carry over to the next
    // case.
    const std::string name = std::string(c.Logged ? "logged" : "plain") + (c.Attached ? "-attached" : "") + ".db";
    const std::string path = Folder / name;
    auto writer = OpenFile(path);
    // Write-ahead logging is recorded in the file, so the reader finds the mode set here when it
    // opens or attaches it.
    writer->Execute(c.Logged ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    writer->Execute("CREATE TABLE cards (word TEXT)");
    // In the attached cases the reader is a writable, already connected provider on a separate
    // learner file, and the file under test is added to it below. Otherwise the reader opens that
    // file itself, read-only.
    TRelationalProvider* reader = c.Attached ? Connected("learner-" + name) : MakeProvider(name, true);
    if (c.Attached)
      reader->SQLite()->AttachDatabase(path, "deck", true);
    else
      reader->Connect();
    const std::string cards = c.Attached ? "deck.cards" : "cards";
    // SQLite takes the shared lock on reading a file, not on merely opening it, so this count
    // makes sure the lock has been taken before the writer tries.
    EXPECT_EQ(Scalar(*reader->Connection(), "SELECT count(*) FROM " + cards).AsInt32(), 0) << c.What;
    // No wait: the lock is there or it is not.
    writer->Execute("PRAGMA busy_timeout=0");
    // With a write-ahead log the writer appends to the log and need not wait for readers to let
    // go.
    if (c.Logged) {
      EXPECT_NO_THROW(writer->Execute("INSERT INTO cards VALUES ('uno')")) << c.What;
    } else {
      // With a rollback journal a commit needs the file to itself, so the reader's shared lock is
      // enough to stop this insert.
      EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { writer->Execute("INSERT INTO cards VALUES ('uno')"); }),
                "Database " + path + ": database is locked")
          << c.What;
      // Closing the reader gives up its lock, and the same insert now succeeds, which shows that
      // the reader was what blocked it. In the attached case Connect must also attach the deck
      // again, since the count below reads deck.cards.
      reader->Disconnect();
      writer->Execute("INSERT INTO cards VALUES ('uno')");
      reader->Connect();
    }
    // The reader sees the write once it is committed.
    EXPECT_EQ(Scalar(*reader->Connection(), "SELECT count(*) FROM " + cards).AsInt32(), 1) << c.What;
  }
}

TEST_F(ProviderTest, EachThreadGetsItsOwnConnectionWithTheDeckAttached) {
  {
    auto deck = OpenFile((Folder / "deck.db"));
    deck->Execute("CREATE TABLE cards (word TEXT)");
    deck->Execute("INSERT INTO cards VALUES ('uno'), ('dos')");
  }
  auto* learner = Connected("learner.db");
  learner->SQLite()->AttachDatabase((Folder / "deck.db"), "deck");
  EXPECT_EQ(learner->GetConnection(), learner->Connection());
  EXPECT_EQ(Scalar(*learner->Connection(), "SELECT count(*) FROM deck.cards").AsInt32(), 2);
  learner->ExecuteSQL("CREATE TABLE answers (word TEXT)");

  // Two workers at once, each holding its connection while the other asks.
  TDatabaseConnection* seen[2] = {nullptr, nullptr};
  // Both workers must hold a connection at the same moment. Otherwise the first could end before
  // the second asks, and a new connection at the same address would make the two pointers equal.
  std::latch bothAsked(2);
  auto work = [&](int i) {
    // The index is copied because the returned lambda outlives the call to work, and a reference
    // to its parameter would dangle.
    return [&, i] {
      TDatabaseConnection* own = learner->GetConnection();
      seen[i] = own;
      // The arrival comes before the assertion: a worker that returned early without arriving
      // would leave the other one waiting for good.
      bothAsked.arrive_and_wait();
      ASSERT_NE(own, nullptr);
      EXPECT_NE(own, learner->Connection());
      EXPECT_EQ(learner->GetConnection(), own);
      EXPECT_EQ(Scalar(*own, "SELECT count(*) FROM deck.cards").AsInt32(), 2);
      // Both workers add the two words of the deck, which makes the four rows counted at the end.
      // If the two writes meet, the busy timeout lets one wait for the other.
      learner->ExecuteSQL("INSERT INTO answers SELECT word FROM deck.cards");
    };
  };
  // Run one after the other, the first worker would wait at the latch for a second that had not
  // started, so one of the calls gets a thread of its own.
  std::thread second([&] { OnOtherThread(work(1)); });
  OnOtherThread(work(0));
  // Joined before seen and the row count are read, as the second worker may still be writing until
  // then.
  second.join();
  EXPECT_NE(seen[0], seen[1]);
  // The worker's write is seen through the main connection.
  EXPECT_EQ(Scalar(*learner->Connection(), "SELECT count(*) FROM answers").AsInt32(), 4);
}

TEST_F(ProviderTest, DisconnectEndsThreadConnectionsAndTheMainOneStaysClosed) {
  auto* provider = Connected("cycle.db");
  OnOtherThread([&] { provider->GetConnection(); });
  provider->Disconnect();
  EXPECT_FALSE(provider->IsConnected());
  // The main thread still gets the main connection, closed.
  EXPECT_EQ(provider->GetConnection(), provider->Connection());
  EXPECT_FALSE(provider->Connection()->IsOpen());
  // Another thread needs no Connect: its request opens a new connection even while the main one is
  // closed.
  OnOtherThread([&] {
    TDatabaseConnection* fresh = provider->GetConnection();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsOpen());
  });
  provider->Connect();
  EXPECT_TRUE(provider->IsConnected());
}

// Asks its owner for connections, on this thread and another, while the owner is destroyed.
class TLateAsker : public TKovaObject {
public:
  // Being owned by the provider is what makes this object's BeforeDestruction run as part of the
  // provider's own destruction.
  TLateAsker(TSQLiteRelationalProvider* AOwner) : TKovaObject(AOwner), FProvider(AOwner) {}
  // Seen and TableFound are used without a check in BeforeDestruction, so both must be set before
  // the owner is freed.
  std::vector<TDatabaseConnection*>* Seen = nullptr;
  bool* TableFound = nullptr;

protected:
  void BeforeDestruction() override {
    Seen->push_back(FProvider->GetConnection());
    OnOtherThread([&] { Seen->push_back(FProvider->GetConnection()); });
    // With no connection to be had, this call must neither throw nor write; the test looks for the
    // table in the file afterwards.
    FProvider->ExecuteSQL("CREATE TABLE late (x)");
    *TableFound = FProvider->TableExists("t") || !FProvider->GetTableSchema("t").Columns.empty();
    TKovaObject::BeforeDestruction();
  }

private:
  TSQLiteRelationalProvider* FProvider;
};

TEST_F(ProviderTest, NoConnectionOnceDestructionHasBegun) {
  auto* provider = Connected("ending.db");
  provider->ExecuteSQL("CREATE TABLE t (x)");
  OnOtherThread([&] { provider->GetConnection(); });
  std::vector<TDatabaseConnection*> seen;
  // Starts as true, so that false can only come from the asker having run.
  bool tableFound = true;
  auto* asker = New<TLateAsker>(provider);
  asker->Seen = &seen;
  asker->TableFound = &tableFound;
  provider->Free();
  // The first null is the answer on the destroying thread, the second the answer on the other one.
  // Exactly two entries also show that the asker ran once.
  EXPECT_EQ(seen, (std::vector<TDatabaseConnection*>{nullptr, nullptr}));
  EXPECT_FALSE(tableFound);
  auto check = OpenFile((Folder / "ending.db"), true);
  EXPECT_EQ(Scalar(*check, "SELECT count(*) FROM sqlite_master WHERE name = 'late'").AsInt32(), 0);
}

TEST_F(ProviderTest, AFailedAttachKeepsNoAliasAndLaterConnectionsWork) {
  auto* learner = Connected("learner.db");
  const std::string deckPath = (Folder / "deck.db");
  // SQLite's own ATTACH would create a missing file, so a mistyped path would give an empty deck;
  // here it is an error and no file is made.
  EXPECT_EQ(RaisedMessage([&] { learner->SQLite()->AttachDatabase(deckPath, "deck"); }),
            "ATTACH failed: database file not found: " + deckPath);
  // A kept alias would be attached again on new connections, and the worker below would then fail
  // on the missing file too.
  EXPECT_TRUE(learner->SQLite()->GetAttachedDatabases().empty());
  OnOtherThread([&] {
    TDatabaseConnection* worker = learner->GetConnection();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(Scalar(*worker, "SELECT 1").AsInt32(), 1);
  });
  // Once the file is there, the same alias can be attached.
  OpenFile(deckPath)->Execute("CREATE TABLE cards (word TEXT)");
  learner->SQLite()->AttachDatabase(deckPath, "deck");
  EXPECT_EQ(Scalar(*learner->Connection(), "SELECT count(*) FROM deck.cards").AsInt32(), 0);
}

// Characters that mean something in a URI, in a name the engine must take as it stands.
TEST_F(ProviderTest, AReadOnlyAttachmentIsReadButNeverLockedForWriting) {
  // Put into a URI unescaped, the # would start the fragment and cut the name down to "deck ", and
  // the % would start an escape.
  const std::string deckPath = (Folder / "deck #1 100%.db");
  OpenFile(deckPath)->Execute("CREATE TABLE cards (word TEXT)");
  auto* learner = Connected("learner.db");
  learner->SQLite()->AttachDatabase(deckPath, "deck", true);
  EXPECT_TRUE(learner->SQLite()->IsAttachedReadOnly("deck"));
  TDatabaseConnection& connection = *learner->Connection();
  connection.Execute("CREATE TABLE answers (word TEXT)");
  // The deck refuses the write, yet the message names the learner's file, because the text carries
  // the connection's main database.
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { connection.Execute("INSERT INTO deck.cards VALUES ('uno')"); }),
            "Database " + (Folder / "learner.db") + ": read-only (attempt to write a readonly database)");

  // While the learner's write transaction is open, another process may still
  // take the deck's write lock (no wait: the lock is there or it is not).
  auto other = OpenFile(deckPath);
  connection.RunInSavepoint("answer", [&] {
    EXPECT_EQ(Scalar(connection, "SELECT count(*) FROM deck.cards").AsInt32(), 0);
    connection.Execute("INSERT INTO answers VALUES ('uno')");
    // BEGIN IMMEDIATE asks for the write lock at once instead of at the first write, so a write
    // lock held on the deck by the learner would make it throw here.
    other->Execute("BEGIN IMMEDIATE");
    other->Execute("ROLLBACK");
  });
  EXPECT_EQ(Scalar(connection, "SELECT count(*) FROM answers").AsInt32(), 1);
}

TEST_F(ProviderTest, AWritableAttachmentTakesItsNameAsItStands) {
  const std::string deckPath = (Folder / "deck #1 100%.db");
  OpenFile(deckPath)->Execute("CREATE TABLE cards (word TEXT)");
  auto* learner = Connected("learner.db");
  learner->SQLite()->AttachDatabase(deckPath, "deck");
  EXPECT_FALSE(learner->SQLite()->IsAttachedReadOnly("deck"));
  learner->Connection()->Execute("INSERT INTO deck.cards VALUES ('uno')");
  // Read through a separate connection opened on the exact path, which shows that the row went
  // into this file and not into one with a decoded or shortened name.
  EXPECT_EQ(Scalar(*OpenFile(deckPath, true), "SELECT count(*) FROM cards").AsInt32(), 1);
}

TEST_F(ProviderTest, AnAliasRegisteredWhileClosedIsAttachedAtConnect) {
  auto* provider = MakeProvider("later.db");
  // An apostrophe would end an SQL string early, so the name also checks how the path reaches the
  // ATTACH statement.
  const std::string deckPath = (Folder / "deck'quoted.db");
  // While the provider is closed this only registers the alias; the missing file is not noticed
  // until Connect.
  provider->SQLite()->AttachDatabase(deckPath, "deck");
  const std::string notFound = "ATTACH failed: database file not found: " + deckPath;
  EXPECT_EQ(RaisedMessage([&] { provider->Connect(); }), notFound);
  // The main connection stays open with its tuning; a worker's connection fails
  // the same way every time, and none is kept for it.
  EXPECT_TRUE(provider->IsConnected());
  OnOtherThread([&] {
    EXPECT_EQ(RaisedMessage([&] { provider->GetConnection(); }), notFound);
    // Asked twice because a connection kept after the first failure would be handed out now,
    // without its deck and without an error.
    EXPECT_EQ(RaisedMessage([&] { provider->GetConnection(); }), notFound);
  });
  provider->Disconnect();
  OpenFile(deckPath)->Execute("CREATE TABLE cards (word TEXT)");
  // The alias outlives both the failed attach and Disconnect, so the deck is attached without
  // registering it again.
  provider->Connect();
  EXPECT_EQ(Scalar(*provider->Connection(), "SELECT count(*) FROM deck.cards").AsInt32(), 0);
  provider->SQLiteDetachDatabase("deck");
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { Scalar(*provider->Connection(), "SELECT * FROM deck.cards"); }),
            "Database " + (Folder / "later.db") + ": no such table: deck.cards");
}

TEST_F(ProviderTest, AConnectOnAWorkerThreadAttachesOnTheMainConnection) {
  OpenFile((Folder / "deck.db"))->Execute("CREATE TABLE cards (word TEXT)");
  auto* provider = MakeProvider("worker-connect.db");
  provider->SQLite()->AttachDatabase((Folder / "deck.db"), "deck");
  // Connect opens the main connection whichever thread calls it, so the deck must be visible below
  // through Connection and not only on the worker.
  OnOtherThread([&] { provider->Connect(); });
  ASSERT_TRUE(provider->IsConnected());
  EXPECT_EQ(Scalar(*provider->Connection(), "SELECT count(*) FROM deck.cards").AsInt32(), 0);
}

TEST_F(ProviderTest, TableSchemaReportsColumnsAndOwnIndexes) {
  auto* provider = Connected("schema.db");
  provider->ExecuteSQL(
      "CREATE TABLE \"answer log\" (id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL DEFAULT '', "
      "score REAL, code TEXT UNIQUE)");
  // The index name holds parentheses and a comma, so field names cut out of the CREATE INDEX text
  // would come out wrong.
  provider->ExecuteSQL("CREATE UNIQUE INDEX \"by (score, uuid)\" ON \"answer log\" (score, uuid)");
  provider->ExecuteSQL("CREATE INDEX by_code ON \"answer log\" (code)");

  EXPECT_TRUE(provider->TableExists("answer log"));
  // Table names are compared exactly, although SQLite itself would take both spellings for the
  // same table.
  EXPECT_FALSE(provider->TableExists("Answer Log"));
  EXPECT_TRUE(provider->IndexExists("answer log", "by_code"));
  // The index exists, but on another table; both names have to match.
  EXPECT_FALSE(provider->IndexExists("other", "by_code"));

  const TCurrentTableSchema schema = provider->GetTableSchema("answer log");
  EXPECT_EQ(schema.TableName, "answer log");
  ASSERT_EQ(schema.Columns.size(), 4u);
  struct Column {
    const char* Name;
    const char* Type;
    bool NotNull, HasDefault, IsPrimaryKey;
    const char* Default;
  };
  // A default is reported as its SQL text, so the empty string appears as two apostrophes, and
  // HasDefault tells it from a column with none. The id is not marked NotNull, as its declaration
  // doesn't say NOT NULL.
  const Column expected[] = {{"id", "INTEGER", false, false, true, ""},
                             {"uuid", "TEXT", true, true, false, "''"},
                             {"score", "REAL", false, false, false, ""},
                             {"code", "TEXT", false, false, false, ""}};
  for (size_t i = 0; i < 4; ++i) {
    const TCurrentColumnInfo& c = schema.Columns[i];
    EXPECT_EQ(c.Name, expected[i].Name);
    EXPECT_EQ(c.DataType, expected[i].Type);
    EXPECT_EQ(c.NotNull, expected[i].NotNull) << c.Name;
    EXPECT_EQ(c.HasDefault, expected[i].HasDefault) << c.Name;
    EXPECT_EQ(c.DefaultValue, expected[i].Default) << c.Name;
    EXPECT_EQ(c.IsPrimaryKey, expected[i].IsPrimaryKey) << c.Name;
  }
  // The engine's own index for UNIQUE is left out.
  ASSERT_EQ(schema.Indexes.size(), 2u);
  // Looked up by name so that the checks don't depend on the order in which the indexes are
  // listed.
  auto byName = [&](const std::string& name) {
    return *std::find_if(schema.Indexes.begin(), schema.Indexes.end(),
                         [&](const TCurrentIndexInfo& i) { return i.Name == name; });
  };
  EXPECT_EQ(byName("by (score, uuid)").FieldNames, (std::vector<std::string>{"score", "uuid"}));
  EXPECT_TRUE(byName("by (score, uuid)").IsUnique);
  EXPECT_EQ(byName("by_code").FieldNames, (std::vector<std::string>{"code"}));
  EXPECT_FALSE(byName("by_code").IsUnique);

  // An unknown table raises nothing: the schema carries the name asked for and no columns, so a
  // caller can tell by the empty Columns.
  const TCurrentTableSchema none = provider->GetTableSchema("missing");
  EXPECT_EQ(none.TableName, "missing");
  EXPECT_TRUE(none.Columns.empty());
  EXPECT_TRUE(none.Indexes.empty());
}

TEST_F(ProviderTest, DialectPieces) {
  auto* provider = Connected("dialect.db");
  struct Case {
    int32_t Limit, Offset;
    const char* Clause;
  };
  // SQLite has no OFFSET without a LIMIT, so an offset alone is written with LIMIT -1, which means
  // no limit. Zero and negative values count as not set: -5 and -1 add nothing.
  const Case cases[] = {{10, 0, " LIMIT 10"}, {0, 20, " LIMIT -1 OFFSET 20"}, {10, 20, " LIMIT 10 OFFSET 20"},
                        {0, 0, ""},           {-5, -1, ""}};
  for (const Case& c : cases) {
    std::string sql = "SELECT";
    provider->AppendLimitOffsetClause(sql, c.Limit, c.Offset);
    EXPECT_EQ(sql, std::string("SELECT") + c.Clause) << c.Limit << "," << c.Offset;
  }
  // The limit of 10 and offset of 5 leave no trace here, since SQLite takes them at the end of the
  // statement.
  EXPECT_EQ(provider->FormatSelectClause("a, b", 10, 5), "SELECT a, b");
  // Any name stays one name: keywords, spaces and brackets are inside the quotes, a quote is doubled.
  const struct {
    const char* Name;
    const char* Quoted;
  } names[] = {{"say \"hi\"", "\"say \"\"hi\"\"\""}, {"a]b", "\"a]b\""}, {"[x]", "\"[x]\""},
               {"my col", "\"my col\""},         {"order", "\"order\""}, {"\"", "\"\"\"\""}};
  for (const auto& n : names) {
    // A single quote character becomes four: one doubled inside and one at either end.
    EXPECT_EQ(provider->QuoteIdentifier(n.Name), n.Quoted) << n.Name;
    EXPECT_TRUE(provider->IsQuotedIdentifier(n.Quoted)) << n.Quoted;
    EXPECT_FALSE(provider->IsQuotedIdentifier(n.Name)) << n.Name;
  }
  // In turn: a lone quote inside, no closing quote, no opening quote, and two quoted names joined
  // by a dot, which are not one identifier.
  for (const char* broken : {"\"a\"b\"", "\"ab", "a\"", "\"a\".\"b\""})
    EXPECT_FALSE(provider->IsQuotedIdentifier(broken)) << broken;
  EXPECT_EQ(provider->GetDriverName(), "SQLite");

  // The JSON functions are built in, and the builder's expression reads a member.
  IDataQueryBuilder* builder = provider->GetQueryBuilder();
  ASSERT_NE(builder, nullptr);
  EXPECT_EQ(builder, provider->QueryBuilder());
  const std::string extract = builder->BuildJsonExtract(provider->QuoteIdentifier("json_data"), "a.b");
  EXPECT_EQ(extract, "json_extract(\"json_data\", '$.a.b')");
  provider->ExecuteSQL("CREATE TABLE docs (json_data TEXT, flag INTEGER)");
  TDatabaseQuery insert(*provider->GetConnection(), "INSERT INTO docs VALUES (:json, :flag)");
  insert.Bind("json", "{\"a\": {\"b\": 42}}");
  provider->AssignBooleanParam(insert, "flag", true);
  insert.Execute();
  EXPECT_TRUE(Scalar(*provider->Connection(), "SELECT " + extract + " FROM docs") == TRelationalValue(42));
  // Joins the stored type and value so that one comparison checks both: true must be stored as the
  // integer 1, where the word kept as text would give "texttrue".
  EXPECT_TRUE(Scalar(*provider->Connection(), "SELECT typeof(flag) || flag FROM docs") == TRelationalValue("integer1"));
}

TEST_F(ProviderTest, AProviderOverAGivenConnectionSharesIt) {
  TDatabaseConnection given;
  // The provider reads these values when it is constructed, so they are set before New.
  given.Params.Database = (Folder / "given.db");
  given.Params.ReadOnly = true;
  auto* provider = New<TSQLiteRelationalProvider>(Root.get(), &given);
  EXPECT_EQ(provider->DatabaseName(), (Folder / "given.db"));
  EXPECT_TRUE(provider->ReadOnly());
  // A given connection is shared: another thread gets the same object, not one of its own as with
  // a provider that made its connection itself.
  OnOtherThread([&] { EXPECT_EQ(provider->GetConnection(), &given); });
  provider->Free();  // the connection stays the caller's
  EXPECT_FALSE(given.IsOpen());

  // A null connection is accepted by the constructor and only refused at Connect.
  auto* without = New<TSQLiteRelationalProvider>(Root.get(), nullptr);
  EXPECT_EQ(RaisedMessage([&] { without->Connect(); }), "Relational provider has no connection");
}

TEST_F(ProviderTest, AProviderOverAGivenConnectionTakesItsGivenSettings) {
  using TSettings = std::vector<std::pair<std::string, std::string>>;
  // The connection's Params.Database and settings, then what the provider takes.
  const struct {
    const char* Name;
    // When not empty, this wins over a Database entry in the settings: own.db is taken, not
    // setting.db.
    std::string Database;
    TSettings Settings;
    // What the provider should report. A setting that is absent or empty leaves the default, which
    // is localhost for the host and UTF8 for the character set.
    std::string DatabaseName, Host, User, Password, CharacterSet, ApplicationName;
    // The whole text must be a number: 5433 is taken, while abc, 12abc and an empty text give 0,
    // so leading digits alone don't count.
    int32_t Port;
    // OpenMode is compared without regard to case: ReadOnly and readonly both give true, Open and
    // an empty text give false.
    bool ReadOnly;
  } cases[] = {
      {"all given",
       "",
       {{"Database", "words"}, {"Server", "db.example"}, {"User_Name", "ana"}, {"Password", "pw"},
        {"CharacterSet", "WIN1252"}, {"ApplicationName", "Pellu"}, {"Port", "5433"}, {"OpenMode", "ReadOnly"}},
       "words", "db.example", "ana", "pw", "WIN1252", "Pellu", 5433, true},
      {"the Params' own database wins", "own.db", {{"Database", "setting.db"}}, "own.db", "localhost", "", "", "UTF8",
       "", 0, false},
      {"empty settings keep the defaults",
       "",
       {{"Server", ""}, {"CharacterSet", ""}, {"Port", ""}, {"OpenMode", ""}},
       "", "localhost", "", "", "UTF8", "", 0, false},
      {"a port that is no number", "", {{"Port", "abc"}, {"OpenMode", "readonly"}}, "", "localhost", "", "", "UTF8", "",
       0, true},
      {"a port with trailing text", "", {{"Port", "12abc"}, {"OpenMode", "Open"}}, "", "localhost", "", "", "UTF8", "",
       0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDatabaseConnection given;
    given.Params.Database = c.Database;
    given.Params.Settings = c.Settings;
    auto* provider = New<TSQLiteRelationalProvider>(Root.get(), &given);
    EXPECT_EQ(provider->DatabaseName(), c.DatabaseName);
    EXPECT_EQ(provider->Host(), c.Host);
    EXPECT_EQ(provider->Username(), c.User);
    EXPECT_EQ(provider->Password(), c.Password);
    EXPECT_EQ(provider->CharacterSet(), c.CharacterSet);
    EXPECT_EQ(provider->ApplicationName(), c.ApplicationName);
    EXPECT_EQ(provider->Port(), c.Port);
    EXPECT_EQ(provider->ReadOnly(), c.ReadOnly);
    // The given connection ends with this pass of the loop while Root lives on, so the provider
    // has to go first or it would keep a pointer to a destroyed object.
    provider->Free();
  }
}

}  // namespace
}  // namespace Kova
