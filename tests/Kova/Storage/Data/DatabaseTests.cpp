// The database layer on real SQLite files: typed values, named parameters,
// reuse of prepared statements, texts of several statements, engine errors
// and the statement time-out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "DataTestSupport.h"
#include "PowerCutFiles.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::OnOtherThread;
using Testing::OpenFile;
using Testing::RaisedMessage;
using Testing::Scalar;
using Testing::TTempFolder;

class DatabaseTest : public ::testing::Test {
protected:
  TTempFolder Folder;
  std::unique_ptr<TDatabaseConnection> Connection = OpenFile((Folder / "layer.db"));
};

TEST_F(DatabaseTest, ValuesComeBackAsTheirKind) {
  struct Case {
    TRelationalValue Bound;
    TRelationalValue Read;
  };
  const int64_t beyond32 = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  const Case cases[] = {
      {TRelationalValue(), TRelationalValue()},
      {TRelationalValue(int32_t(-7)), TRelationalValue(int32_t(-7))},
      // An INTEGER comes back 32-bit whenever it fits, however it was bound.
      {TRelationalValue(int64_t(7)), TRelationalValue(int32_t(7))},
      {TRelationalValue(std::numeric_limits<int32_t>::min()), TRelationalValue(std::numeric_limits<int32_t>::min())},
      {TRelationalValue(beyond32), TRelationalValue(beyond32)},
      {TRelationalValue(int64_t(-5000000000)), TRelationalValue(int64_t(-5000000000))},
      {TRelationalValue(true), TRelationalValue(int32_t(1))},
      {TRelationalValue(false), TRelationalValue(int32_t(0))},
      {TRelationalValue(2.5), TRelationalValue(2.5)},
      {TRelationalValue("caf\xC3\xA9 'quoted' \"too\""), TRelationalValue("caf\xC3\xA9 'quoted' \"too\"")},
      {TRelationalValue(""), TRelationalValue("")},
  };
  Connection->Execute("CREATE TABLE t (v)");
  for (const Case& c : cases) {
    Connection->Execute("DELETE FROM t");
    TDatabaseQuery insert(*Connection, "INSERT INTO t (v) VALUES (:v)");
    insert.Bind("v", c.Bound);
    insert.Execute();
    const TRelationalValue read = Scalar(*Connection, "SELECT v FROM t");
    EXPECT_EQ(read.Kind(), c.Read.Kind()) << "bound kind " << int(c.Bound.Kind());
    EXPECT_TRUE(read == c.Read) << "bound kind " << int(c.Bound.Kind());
  }
}

TEST_F(DatabaseTest, NamedParametersAndColumnsByName) {
  TDatabaseQuery query(*Connection, "SELECT :a + :b AS total, :c AS unbound");
  query.Bind("a", int32_t(40));
  query.Bind("b", int32_t(2));
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { query.Bind("d", int32_t(1)); }), "Parameter not found: d");
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.ColumnCount(), 2);
  EXPECT_EQ(query.ColumnName(0), "total");
  EXPECT_EQ(query.Value("total").AsInt32(), 42);
  EXPECT_TRUE(query.Value("unbound").IsEmpty());
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { query.Value("missing"); }), "Column not found: missing");
  EXPECT_FALSE(query.Next());
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { query.Value(0); }), "The query has no current row");
}

TEST_F(DatabaseTest, NamesFindTheirParameterInAnyOrderOfBinding) {
  // A name used twice is one parameter; names bound out of their order in the
  // text, or again, still reach their own parameter.
  struct TCase {
    std::vector<std::pair<std::string, int32_t>> Binds;
    int32_t Total;
  };
  const TCase cases[] = {
      {{{"a", 1}, {"b", 2}, {"c", 3}}, 1 + 2 * 2 + 300},
      {{{"c", 3}, {"a", 1}, {"b", 2}}, 1 + 2 * 2 + 300},
      {{{"b", 2}, {"b", 5}, {"c", 3}, {"a", 1}}, 1 + 2 * 5 + 300},
  };
  for (const TCase& c : cases) {
    TDatabaseQuery query(*Connection, "SELECT :a + :b + :b + 100 * :c");
    for (const auto& [name, value] : c.Binds) query.Bind(name, value);
    ASSERT_TRUE(query.Next());
    EXPECT_EQ(query.Value(0).AsInt32(), c.Total) << c.Binds.front().first;
  }
}

TEST_F(DatabaseTest, DeclaredKindsFollowTheColumnNamesNotTheirPlace) {
  Connection->Execute("CREATE TABLE k (flag INTEGER, big INTEGER); INSERT INTO k VALUES (1, 5000000000)");
  const TColumnKinds declared = {{"flag", rvkBoolean}, {"big", rvkInt64}};
  for (const char* sql : {"SELECT flag, big FROM k", "SELECT big, flag FROM k", "SELECT FLAG, 7 AS flagged FROM k"}) {
    TDatabaseQuery query(*Connection, sql);
    query.DeclareKinds(declared);
    ASSERT_TRUE(query.Next());
    EXPECT_EQ(query.Value("flag").Kind(), rvkBoolean) << sql;
    if (query.ColumnName(1) == "big") {
      EXPECT_EQ(query.Value("big").AsInt64(), 5000000000) << sql;
    }
    if (query.ColumnName(1) == "flagged") {
      EXPECT_EQ(query.Value("flagged").Kind(), rvkInt32) << sql;
    }
  }
}

// Each record's values in name order, the records in turn.
TEST_F(DatabaseTest, ValuesBoundInTurnFillTheParametersInOrder) {
  const TRelationalRecord set{{"b", "two"}, {"a", int32_t(40)}}, where{{"c", true}};
  TDatabaseQuery query(*Connection, "SELECT ?1 AS a, ?2 AS b, ?3 AS c");
  query.BindAll({&set, &where});
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.Row(), (TRelationalRecord{{"a", int32_t(40)}, {"b", "two"}, {"c", int32_t(1)}}));

  // One value too many raises at it; the ones before it are bound.
  const TRelationalRecord none, more{{"z", 1.5}};
  TDatabaseQuery shorter(*Connection, "SELECT ?1 AS a, ?2 AS b");
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { shorter.BindAll({&none, &set, &more}); }), "Parameter not found: 3");
  ASSERT_TRUE(shorter.Next());
  EXPECT_EQ(shorter.Row(), (TRelationalRecord{{"a", int32_t(40)}, {"b", "two"}}));

  // A text is read where it stands while the query lasts, and not after: the
  // kept statement comes back without it once the value is gone.
  {
    const TRelationalRecord gone{{"x", std::string(40, 'x')}};
    TDatabaseQuery first(*Connection, "SELECT ?1");
    first.BindAll({&gone});
    ASSERT_TRUE(first.Next());
    EXPECT_EQ(first.Value(0), gone.at("x"));
  }
  EXPECT_TRUE(Scalar(*Connection, "SELECT ?1").IsEmpty());
}

// A text bound at its place, an empty one a text and not NULL; none past the last place.
TEST_F(DatabaseTest, TextsBoundAtTheirPlaces) {
  TDatabaseQuery query(*Connection, "SELECT ?2 AS b, ?1 AS a, typeof(?2) AS kind");
  query.BindText(1, std::string_view("one!", 3));
  query.BindText(2, std::string_view());
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { query.BindText(3, "x"); }), "Parameter not found: 3");
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.Row(), (TRelationalRecord{{"a", "one"}, {"b", ""}, {"kind", "text"}}));
}

TEST_F(DatabaseTest, TheChangeMarkMovesForOtherConnectionsCommitsAndEveryOpening) {
  const std::string path = (Folder / "marks.db");
  auto own = OpenFile(path);
  own->Execute("CREATE TABLE t (x INTEGER)");
  auto other = OpenFile(path);
  const int64_t first = own->ChangeMark();
  own->Execute("INSERT INTO t VALUES (1)");
  EXPECT_EQ(own->ChangeMark(), first);
  other->Execute("INSERT INTO t VALUES (2)");
  const int64_t moved = own->ChangeMark();
  EXPECT_NE(moved, first);
  EXPECT_EQ(own->ChangeMark(), moved);
  own->Close();
  own->Open();
  EXPECT_NE(own->ChangeMark(), moved);
}

// A write transaction shuts other connections' commits out: its first mark
// stands inside it, and only there.
TEST_F(DatabaseTest, AMarkReadInsideAWriteTransactionStandsUntilItEnds) {
  const std::string path = (Folder / "locked-marks.db");
  auto own = OpenFile(path);
  own->Execute("CREATE TABLE t (x INTEGER)");
  auto other = OpenFile(path);
  int64_t inside = -1;
  own->RunInSavepoint("w", [&] {
    inside = own->ChangeMark();
    own->Execute("INSERT INTO t VALUES (1)");
    own->RunInSavepoint("nested", [&] { EXPECT_EQ(own->ChangeMark(), inside); });
  });
  EXPECT_EQ(own->ChangeMark(), inside);
  other->Execute("INSERT INTO t VALUES (2)");
  const int64_t moved = own->ChangeMark();
  EXPECT_NE(moved, inside);

  // Undone, too.
  EXPECT_THROW(own->RunInSavepoint("w",
                                   [&] {
                                     EXPECT_EQ(own->ChangeMark(), moved);
                                     throw EDatabaseError("refused", 1);
                                   }),
               EDatabaseError);
  other->Execute("INSERT INTO t VALUES (3)");
  EXPECT_NE(own->ChangeMark(), moved);
}

TEST_F(DatabaseTest, ReusedStatementsStartFreshAndNestedRunsStayApart) {
  const std::string select = "SELECT :v";
  {
    TDatabaseQuery first(*Connection, select);
    first.Bind("v", int32_t(5));
    ASSERT_TRUE(first.Next());
    EXPECT_EQ(first.Value(0).AsInt32(), 5);
  }
  // The same text again: the kept statement, without the old binding.
  EXPECT_TRUE(Scalar(*Connection, select).IsEmpty());

  Connection->Execute("CREATE TABLE n (x INTEGER)");
  Connection->Execute("INSERT INTO n VALUES (1), (2), (3)");
  const std::string ordered = "SELECT x FROM n ORDER BY x";
  TDatabaseQuery outer(*Connection, ordered);
  ASSERT_TRUE(outer.Next());
  {
    TDatabaseQuery inner(*Connection, ordered);
    ASSERT_TRUE(inner.Next());
    EXPECT_EQ(inner.Value(0).AsInt32(), 1);
  }
  ASSERT_TRUE(outer.Next());
  EXPECT_EQ(outer.Value(0).AsInt32(), 2);
}

TEST_F(DatabaseTest, EngineErrorsCarryTheEngineMessage) {
  // Named with the file; without a label, as "Database".
  const std::string layer = "Database " + (Folder / "layer.db") + ": ";
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { Connection->Execute("SELECT * FROM nowhere"); }),
            layer + "no such table: nowhere");
  // A failed statement leaves the connection usable, its statement kept.
  Connection->Execute("CREATE TABLE u (k TEXT UNIQUE)");
  const std::string insert = "INSERT INTO u VALUES ('a')";
  Connection->Execute(insert);
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { Connection->Execute(insert); }), layer + "UNIQUE constraint failed: u.k");
  EXPECT_EQ(Scalar(*Connection, "SELECT count(*) FROM u").AsInt32(), 1);

  TDatabaseConnection missing;
  missing.Params.Database = (Folder / "absent.db");
  missing.Params.ReadOnly = true;
  missing.Params.Label = "Deck";
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { missing.Open(); }),
            "Deck " + (Folder / "absent.db") + ": missing (unable to open database file)");
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { missing.Execute("SELECT 1"); }), "Database connection is not open");
}

TEST_F(DatabaseTest, ATextOfSeveralStatementsRunsAllOrNothing) {
  Connection->Execute("CREATE TABLE w (t TEXT UNIQUE); INSERT INTO w VALUES ('a;b');\r\n-- a note; not a statement\n"
                      "INSERT INTO w VALUES ('c')");
  EXPECT_EQ(Scalar(*Connection, "SELECT group_concat(t, '|') FROM w").AsText(), "a;b|c");
  // The later statement fails: the earlier one in the same text is undone.
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] {
              Connection->Execute("INSERT INTO w VALUES ('d'); INSERT INTO w VALUES ('c')");
            }),
            "Database " + (Folder / "layer.db") + ": UNIQUE constraint failed: w.t");
  EXPECT_EQ(Scalar(*Connection, "SELECT group_concat(t, '|') FROM w").AsText(), "a;b|c");
  // Within a transaction of the caller's, only the failed text's part is undone.
  Connection->Execute("BEGIN");
  Connection->Execute("INSERT INTO w VALUES ('e')");
  EXPECT_THROW(Connection->Execute("INSERT INTO w VALUES ('f'); INSERT INTO w VALUES ('e')"), EDatabaseError);
  Connection->Execute("COMMIT");
  EXPECT_EQ(Scalar(*Connection, "SELECT group_concat(t, '|') FROM w").AsText(), "a;b|c|e");
}

// A transaction whose sync waits for the next one's makes none of its own
// only in write-ahead-log mode, where a later sync of the log takes every
// earlier frame to the disk; its connection's level holds for the others,
// also after a failed one.
TEST_F(DatabaseTest, ACommitWithTheNextSyncMakesNoneOfItsOwnInLogMode) {
  using Testing::TPowerCutFiles;
  const struct {
    const char* journal;
    TCommitSync sync;
    bool bodyRaises;
    bool syncs;
  } cases[] = {{"WAL", csWithNextSync, false, false},
               {"WAL", csWithNextSync, true, false},
               {"WAL", csNow, false, true},
               {"DELETE", csWithNextSync, false, true}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.journal) + (c.sync == csNow ? ", now" : ", with the next sync") +
                 (c.bodyRaises ? ", body raises" : ""));
    const std::string folder = Folder / ("sync-" + std::to_string(++index));
    std::filesystem::create_directories(folder);
    TDatabaseConnection connection;
    connection.Params.Database = folder + "/learner.db";
    connection.Params.Pragmas = {{"journal_mode", c.journal}, {"synchronous", "FULL"}};
    TPowerCutFiles::Watch(folder);
    connection.Open();
    connection.Execute("CREATE TABLE t (v INTEGER)");
    const size_t before = TPowerCutFiles::Syncs();
    try {
      connection.RunInSavepoint("s", [&] {
        connection.Execute("INSERT INTO t VALUES (1)");
        if (c.bodyRaises) throw std::runtime_error("body");
      }, c.sync);
    } catch (const std::runtime_error&) {
    }
    const size_t syncs = TPowerCutFiles::Syncs() - before;
    TPowerCutFiles::Restore(SIZE_MAX);
    EXPECT_EQ(syncs > 0, c.syncs) << syncs << " syncs";
    EXPECT_EQ(Scalar(connection, "SELECT count(*) FROM t").AsInt32(), c.bodyRaises ? 0 : 1);
    EXPECT_EQ(Scalar(connection, "PRAGMA synchronous").AsInt32(), 2);  // FULL
  }
}

// The journal mode and the sync level are read once per connection, not at
// every deferred commit, however many change marks are read between them; a
// PRAGMA of the connection's own that sets either (here leaving the log's
// mode) and a reopening make it read them again.
TEST_F(DatabaseTest, ADeferredCommitReadsTheJournalModeOncePerConnection) {
  using Testing::TPowerCutFiles;
  const std::string folder = Folder / "sync-mode";
  std::filesystem::create_directories(folder);
  TDatabaseConnection connection;
  connection.Params.Database = folder + "/learner.db";
  connection.Params.Pragmas = {{"journal_mode", "WAL"}, {"synchronous", "FULL"}};
  std::vector<std::string> reads;
  connection.OnTrace = [&](const std::string& ASQL) {
    if (ASQL == "PRAGMA journal_mode" || ASQL == "PRAGMA synchronous") reads.push_back(ASQL);
  };
  TPowerCutFiles::Watch(folder);
  connection.Open();
  connection.Execute("CREATE TABLE t (v INTEGER)");
  // Reads of the mode and syncs of the deferred commit, and the rows then.
  const auto deferred = [&] {
    connection.ChangeMark();
    reads.clear();
    const size_t before = TPowerCutFiles::Syncs();
    connection.RunInSavepoint("s", [&] { connection.Execute("INSERT INTO t VALUES (1)"); }, csWithNextSync);
    return std::make_pair(reads.size(), TPowerCutFiles::Syncs() - before);
  };
  EXPECT_EQ(deferred(), std::make_pair(size_t{2}, size_t{0}));
  EXPECT_EQ(deferred(), std::make_pair(size_t{0}, size_t{0}));
  EXPECT_EQ(deferred(), std::make_pair(size_t{0}, size_t{0}));
  connection.Execute("PRAGMA journal_mode=DELETE");
  const auto [modeReads, syncs] = deferred();
  EXPECT_EQ(modeReads, 2u);
  EXPECT_GT(syncs, 0u) << "out of the log's mode a commit syncs";
  connection.Execute("PRAGMA journal_mode=WAL");
  EXPECT_EQ(deferred(), std::make_pair(size_t{2}, size_t{0}));
  connection.Close();
  connection.Open();
  EXPECT_EQ(deferred(), std::make_pair(size_t{2}, size_t{0}));
  TPowerCutFiles::Restore(SIZE_MAX);
  EXPECT_EQ(Scalar(connection, "SELECT count(*) FROM t").AsInt32(), 6);
  EXPECT_EQ(Scalar(connection, "PRAGMA synchronous").AsInt32(), 2);  // FULL
}

TEST_F(DatabaseTest, FailedPragmaLeavesTheConnectionClosed) {
  TDatabaseConnection connection;
  connection.Params.Database = (Folder / "pragma.db");
  connection.Params.Pragmas = {{"cache_size", "not a number"}};
  EXPECT_NE(RaisedMessage<EDatabaseError>([&] { connection.Open(); }), "(nothing raised)");
  EXPECT_FALSE(connection.IsOpen());
}

TEST_F(DatabaseTest, QueryMayOutliveCloseAndReopen) {
  auto query = std::make_unique<TDatabaseQuery>(*Connection, "SELECT 1");
  ASSERT_TRUE(query->Next());
  Connection->Close();
  Connection->Open();
  query.reset();  // its statement belongs to the closed engine connection
  EXPECT_EQ(Scalar(*Connection, "SELECT 1").AsInt32(), 1);
}

TEST_F(DatabaseTest, StatementTimeOutInterruptsALongStep) {
  TDatabaseConnection timed;
  timed.Params.Database = (Folder / "timed.db");
  timed.Params.CommandTimeout = 50;
  timed.Open();
  // Counting far enough to take minutes.
  const std::string endless =
      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 10000000000) SELECT count(*) FROM c";
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { Scalar(timed, endless); }),
            "Database " + (Folder / "timed.db") + ": interrupted");
  // The next statement gets its own time.
  EXPECT_EQ(Scalar(timed, "SELECT 7").AsInt32(), 7);
}

TEST_F(DatabaseTest, TraceSeesTheOpeningPragmas) {
  TDatabaseConnection traced;
  std::vector<std::string> seen;
  traced.Params.Database = (Folder / "traced.db");
  traced.Params.Pragmas = {{"foreign_keys", "ON"}, {"cache_size", "-100"}};
  traced.OnTrace = [&](const std::string& sql) { seen.push_back(sql); };
  traced.Open();
  EXPECT_EQ(seen, (std::vector<std::string>{"PRAGMA foreign_keys=ON", "PRAGMA cache_size=-100"}));
  EXPECT_EQ(Scalar(traced, "PRAGMA cache_size").AsInt32(), -100);
}

TEST_F(DatabaseTest, AFailingTraceDoesNotStopTheStatement) {
  TDatabaseConnection traced;
  int calls = 0;
  traced.Params.Database = (Folder / "failing-trace.db");
  traced.Params.Pragmas = {{"cache_size", "-100"}};
  traced.OnTrace = [&](const std::string&) {
    ++calls;
    throw std::runtime_error("trace failed");
  };
  traced.Open();
  EXPECT_EQ(Scalar(traced, "PRAGMA cache_size").AsInt32(), -100);
  EXPECT_EQ(calls, 2);
}

TEST_F(DatabaseTest, KeptStatementsFollowSchemaChanges) {
  Connection->Execute("CREATE TABLE s (a INTEGER)");
  Connection->Execute("INSERT INTO s VALUES (1)");
  const std::string all = "SELECT * FROM s";
  const auto columns = [&] {
    TDatabaseQuery query(*Connection, all);
    EXPECT_TRUE(query.Next());
    return query.ColumnCount();
  };
  EXPECT_EQ(columns(), 1);
  Connection->Execute("ALTER TABLE s ADD COLUMN b TEXT DEFAULT 'x'");
  EXPECT_EQ(columns(), 2);
  // The table gone, the kept statement fails like a new one; made again, it reads the new table.
  Connection->Execute("DROP TABLE s");
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { Scalar(*Connection, all); }),
            "Database " + (Folder / "layer.db") + ": no such table: s");
  Connection->Execute("CREATE TABLE s (p, q, r)");
  Connection->Execute("INSERT INTO s VALUES (7, 8, 9)");
  EXPECT_EQ(columns(), 3);
  EXPECT_EQ(Scalar(*Connection, all).AsInt32(), 7);
}

// The texts of the statements the engine holds prepared on AConnection.
std::multiset<std::string> PreparedTexts(TDatabaseConnection& AConnection) {
  std::multiset<std::string> texts;
  for (sqlite3_stmt* statement = sqlite3_next_stmt(AConnection.Handle(), nullptr); statement;
       statement = sqlite3_next_stmt(AConnection.Handle(), statement))
    texts.insert(sqlite3_sql(statement));
  return texts;
}

TEST_F(DatabaseTest, OnlyTheStatementsUsedLastAreKept) {
  const size_t kept = TDatabaseConnection::kKeptStatements;
  const std::string often = "SELECT 0";
  // Used again before as many other texts pass as are kept.
  for (size_t i = 1; i <= 3 * kept; ++i) {
    Scalar(*Connection, "SELECT " + std::to_string(i));
    if (i % (kept / 2) == 1) Scalar(*Connection, often);
  }
  const std::multiset<std::string> prepared = PreparedTexts(*Connection);
  EXPECT_EQ(prepared.size(), kept);
  EXPECT_TRUE(prepared.contains(often));
  EXPECT_TRUE(prepared.contains("SELECT " + std::to_string(3 * kept)));
  EXPECT_FALSE(prepared.contains("SELECT 1"));
  // A text no longer kept is prepared anew.
  EXPECT_EQ(Scalar(*Connection, "SELECT 1").AsInt32(), 1);
}

// More queries running at once than statements are kept: none of theirs is
// finalized under them, and the surplus goes once they are done.
TEST_F(DatabaseTest, StatementsInUseOutlastTheLimit) {
  const size_t kept = TDatabaseConnection::kKeptStatements;
  std::vector<std::unique_ptr<TDatabaseQuery>> running;
  for (size_t i = 0; i < kept + 5; ++i) {
    running.push_back(std::make_unique<TDatabaseQuery>(*Connection, "SELECT " + std::to_string(i)));
    ASSERT_TRUE(running.back()->Next());
  }
  EXPECT_EQ(Scalar(*Connection, "SELECT 'more'").AsText(), "more");
  for (size_t i = 0; i < running.size(); ++i) EXPECT_EQ(running[i]->Value(0).AsInt32(), static_cast<int32_t>(i));
  running.clear();
  Scalar(*Connection, "SELECT 'after'");
  EXPECT_EQ(PreparedTexts(*Connection).size(), kept);
}

// A connection in write-ahead-log mode with background checkpoints, on a new
// file with a table b (n, payload). It waits for locks as the provider's
// connections do.
std::unique_ptr<TDatabaseConnection> LoggedWriter(const std::string& APath) {
  auto writer = std::make_unique<TDatabaseConnection>();
  writer->Params.Database = APath;
  writer->Params.Pragmas = {{"busy_timeout", "5000"}, {"journal_mode", "WAL"}, {"synchronous", "NORMAL"}};
  writer->Params.BackgroundCheckpoints = true;
  writer->Open();
  writer->Execute("CREATE TABLE b (n INTEGER PRIMARY KEY, payload BLOB)");
  return writer;
}

// A savepoint outside a transaction takes the write lock at its start: a
// second writer that reads before it writes waits for the first one's commit
// instead of failing at its first write with a snapshot the commit made stale.
TEST_F(DatabaseTest, ASecondWriterWaitsForTheFirstInsteadOfFailing) {
  const std::string path = Folder / "shared.db";
  std::unique_ptr<TDatabaseConnection> first = LoggedWriter(path);
  auto second = std::make_unique<TDatabaseConnection>();
  second->Params.Database = path;
  second->Params.Pragmas = first->Params.Pragmas;
  second->Open();
  std::promise<void> holding;
  std::thread writer([&] {
    first->RunInSavepoint("first", [&] {
      first->Execute("INSERT INTO b (payload) VALUES ('first')");
      holding.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
  });
  holding.get_future().wait();
  std::string seen;
  EXPECT_NO_THROW(second->RunInSavepoint("second", [&] {
    seen = Scalar(*second, "SELECT group_concat(payload) FROM b").AsText();
    second->Execute("INSERT INTO b (payload) VALUES ('second')");
  }));
  writer.join();
  EXPECT_EQ(seen, "first");
  EXPECT_EQ(Scalar(*second, "SELECT group_concat(payload) FROM b ORDER BY n").AsText(), "first,second");
}

TEST_F(DatabaseTest, BackgroundCheckpointsKeepTheLogShortAndLoseNothing) {
  const std::string path = Folder / "logged.db";
  std::unique_ptr<TDatabaseConnection> logged = LoggedWriter(path);
  TDatabaseConnection& writer = *logged;
  int committed = 0;
  const auto commit = [&] {
    writer.Execute("INSERT INTO b (payload) VALUES (zeroblob(100))");
    ++committed;
  };
  // Bursts of commits of a page each, back to back: each burst takes the log
  // past a thousand pages while the thread copies it. Between bursts the
  // learner's pace: commits now and then, until one of them finds the log
  // copied and starts it anew; a thread that a loaded machine runs late only
  // makes the pause longer, up to a minute.
  for (int burst = 0; burst < 12; ++burst) {
    for (int i = 0; i < 1000; ++i) commit();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool startedAnew = false;
    while (!startedAnew && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      const uintmax_t before = std::filesystem::file_size(path + "-wal");
      commit();
      startedAnew = std::filesystem::file_size(path + "-wal") == before;
    }
    ASSERT_TRUE(startedAnew) << "after burst " << burst << " no commit found the log started anew within 60 s";
  }
  // Started anew after each burst, the log holds about one burst; never
  // started anew, it would hold a page for each commit.
  EXPECT_LT(std::filesystem::file_size(path + "-wal"), uintmax_t{3000} * 4096);
  writer.Close();
  EXPECT_EQ(Scalar(*OpenFile(path, true), "SELECT count(*) FROM b").AsInt32(), committed);
}

TEST_F(DatabaseTest, TheCheckpointThreadCopiesTheLogWithoutFurtherCommits) {
  const std::string path = Folder / "copied.db";
  std::unique_ptr<TDatabaseConnection> logged = LoggedWriter(path);
  TDatabaseConnection& writer = *logged;
  // Up to the commit whose log passes the thousand pages that ask the thread
  // for a copy, then no commit that could copy anything itself.
  const uintmax_t thousandFrames = 32 + 1000 * (4096 + 24);
  while (std::filesystem::file_size(path + "-wal") < thousandFrames)
    writer.Execute("INSERT INTO b (payload) VALUES (zeroblob(1000))");
  // The pages reach the database file only through a checkpoint: the rows'
  // pages, three rows a page, where the file held one page before.
  const uintmax_t copied = std::filesystem::file_size(path) + 100 * 4096;
  for (int waited = 0; waited < 500 && std::filesystem::file_size(path) <= copied; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(std::filesystem::file_size(path), copied);
}

// Commits past the thousand pages go on while the thread copies; once they
// pause, it copies what they left, and the next commit writes the log from its
// start instead of making it longer.
TEST_F(DatabaseTest, OnceCommitsPauseTheLogStartsAnew) {
  const std::string path = Folder / "paused.db";
  std::unique_ptr<TDatabaseConnection> logged = LoggedWriter(path);
  TDatabaseConnection& writer = *logged;
  const auto commit = [&] { writer.Execute("INSERT INTO b (payload) VALUES (zeroblob(1000))"); };
  const uintmax_t thousandFrames = 32 + 1000 * (4096 + 24);
  while (std::filesystem::file_size(path + "-wal") < thousandFrames) commit();
  // Commits go on until the copy has begun (the database file grows), and a
  // few more after it, which that copy leaves in the log.
  const uintmax_t uncopied = std::filesystem::file_size(path);
  for (int i = 0; i < 100000 && std::filesystem::file_size(path) == uncopied; ++i) commit();
  for (int i = 0; i < 50; ++i) commit();
  bool startedAnew = false;
  // A thread that a loaded machine runs late gets a few pauses.
  for (int pause = 0; pause < 20 && !startedAnew; ++pause) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const uintmax_t before = std::filesystem::file_size(path + "-wal");
    commit();
    startedAnew = std::filesystem::file_size(path + "-wal") == before;
  }
  EXPECT_TRUE(startedAnew);
}

TEST_F(DatabaseTest, StatementCountsTallyEachRunOnEveryConnection) {
  Connection->Execute("CREATE TABLE c (x INTEGER UNIQUE)");
  Connection->Execute("INSERT INTO c VALUES (1), (2), (3)");
  const auto readAll = [&] {
    TDatabaseQuery query(*Connection, "SELECT x FROM c");
    while (query.Next()) {
    }
  };
  struct Case {
    const char* What;
    std::function<void()> Run;
    TStatementCounts Counted;  // statements, queries, rows read, rows written
  };
  const Case cases[] = {
      {"a query read to its end", readAll, {1, 1, 3, 0}},
      {"the kept statement run again", readAll, {1, 1, 3, 0}},
      {"a query left at its first row", [&] { Scalar(*Connection, "SELECT x FROM c"); }, {1, 1, 1, 0}},
      {"a query never stepped", [&] { TDatabaseQuery query(*Connection, "SELECT x FROM c"); }, {0, 0, 0, 0}},
      {"a write of two rows", [&] { Connection->Execute("UPDATE c SET x = x + 10 WHERE x > 1"); }, {1, 0, 0, 2}},
      {"a statement the engine refuses",
       [&] { EXPECT_THROW(Connection->Execute("INSERT INTO c VALUES (1)"), EDatabaseError); }, {1, 0, 0, 0}},
      // A table made after a write: no stale count of the write before it.
      {"a table made", [&] { Connection->Execute("CREATE TABLE d (y)"); }, {1, 0, 0, 0}},
      // The two statements and the savepoint around them.
      {"a text of two statements",
       [&] { Connection->Execute("INSERT INTO c VALUES (4); DELETE FROM c WHERE x = 4"); }, {4, 0, 0, 2}},
      {"another thread's own connection",
       [&] { OnOtherThread([&] { Scalar(*OpenFile(Folder / "layer.db"), "SELECT count(*) FROM c"); }); },
       {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    const TStatementCounts before = TDatabaseConnection::StatementCounts();
    c.Run();
    const TStatementCounts after = TDatabaseConnection::StatementCounts();
    EXPECT_EQ(after.Statements - before.Statements, c.Counted.Statements) << c.What;
    EXPECT_EQ(after.Queries - before.Queries, c.Counted.Queries) << c.What;
    EXPECT_EQ(after.RowsRead - before.RowsRead, c.Counted.RowsRead) << c.What;
    EXPECT_EQ(after.RowsWritten - before.RowsWritten, c.Counted.RowsWritten) << c.What;
  }

  // Threads counting at once lose none.
  constexpr int kPerThread = 2000;
  const uint64_t before = TDatabaseConnection::StatementCounts().Statements;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      const auto own = OpenFile(Folder / "layer.db");
      for (int i = 0; i < kPerThread; ++i) Scalar(*own, "SELECT 1");
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(TDatabaseConnection::StatementCounts().Statements - before, 2u * kPerThread);
}

TEST(RelationalValueTest, ReadingAnotherKindRaises) {
  EXPECT_EQ(RaisedMessage<ERelationalValueError>([] { TRelationalValue(int32_t(5)).AsInt64(); }),
            "TRelationalValue: 32-bit integer value read as 64-bit integer");
  EXPECT_EQ(RaisedMessage<ERelationalValueError>([] { TRelationalValue().AsText(); }),
            "TRelationalValue: empty value read as text");
  EXPECT_FALSE(TRelationalValue(int32_t(5)) == TRelationalValue(int64_t(5)));
  // A list has no parameter form.
  TDatabaseConnection connection;
  connection.Params.Database = ":memory:";
  connection.Open();
  TDatabaseQuery query(connection, "SELECT :v");
  EXPECT_EQ(RaisedMessage<ERelationalValueError>([&] { query.Bind("v", TRelationalValueList{1}); }),
            "TRelationalValue: list value read as text");
}

}  // namespace
}  // namespace Kova
