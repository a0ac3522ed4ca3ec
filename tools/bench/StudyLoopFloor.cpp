/*
 * Measures what bare SQLite transactions cost on a learner database with a deck attached. The
 * constructor opens the one connection and compiles the statements that the timed calls reuse;
 * Statement lists each in FStatements, from which Close finalizes them. Transaction and
 * AnswerWrites set the sync level first, then start the clock, bind and run the kept statements
 * through RunToEnd, commit, and return the elapsed milliseconds. Counters kept between calls move
 * the reads and writes on to other rows.
 */
#include "StudyLoopFloor.h"

#include <sqlite3.h>

#include <chrono>

#include "Kova.Core.Types.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Steps a prepared statement to its end, then makes it ready again. Untracked:
// it runs inside the timed transactions.
void RunToEnd(sqlite3_stmt* AStatement) {
  int result;
  while ((result = sqlite3_step(AStatement)) == SQLITE_ROW) {
  }
  if (result != SQLITE_DONE)
    throw EKovaException(std::string(sqlite3_sql(AStatement)) + ": " + sqlite3_errmsg(sqlite3_db_handle(AStatement)));
  // Values can be bound again only after a reset; without it the next bind would fail with
  // SQLITE_MISUSE.
  sqlite3_reset(AStatement);
}

double MsSince(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - AStart).count();
}

}  // namespace

TBenchFloor::TBenchFloor(const std::string& ALearnerPath, const std::string& ADeckPath) {
  KOVA_TRACK();
  // Without SQLITE_OPEN_CREATE a missing learner file is an error, not a new empty database.
  if (sqlite3_open_v2(ALearnerPath.c_str(), &FEngine, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(FEngine);
    throw EKovaException("Cannot open " + ALearnerPath);
  }
  try {
    Prepare(ALearnerPath, ADeckPath);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the connection and
    // the statements are released here.
    Close();
    throw;
  }
}

TBenchFloor::~TBenchFloor() {
  KOVA_TRACK();
  Close();
}

double TBenchFloor::Transaction(const TStatementCounts& ACounts, bool AFullSync) {
  KOVA_TRACK();
  // Before BEGIN, since SQLite refuses to change the sync level inside a transaction.
  SetSync(AFullSync);
  const uint64_t queries = ACounts.Queries;
  const auto start = std::chrono::steady_clock::now();
  RunToEnd(FBegin);
  // With no queries the body does not run, so the divisions by queries cannot meet zero. 7 rows
  // over 3 queries become 3, 2 and 2.
  for (uint64_t q = 0; q < queries; ++q) {
    // The rows spread over the queries, the first ones taking the remainder.
    const uint64_t rows = ACounts.RowsRead / queries + (q < ACounts.RowsRead % queries ? 1 : 0);
    // Starts over when the range would pass the last id: at 95 of 100, a read of 10 goes back to 0
    // and takes ids 1 to 10.
    if (FReadAt + static_cast<int64_t>(rows) > FDeckRows) FReadAt = 0;
    sqlite3_bind_int64(FRead, 1, FReadAt);
    sqlite3_bind_int64(FRead, 2, static_cast<int64_t>(rows));
    RunToEnd(FRead);
    FReadAt += static_cast<int64_t>(rows);
  }
  for (uint64_t w = 0; w < ACounts.RowsWritten; ++w) {
    // Steps through ids 1 to FStateRows and wraps: with 3 rows, 1, 2, 3, 1.
    FWriteAt = FWriteAt % FStateRows + 1;
    sqlite3_bind_double(FWrite, 1, 46100.0 + static_cast<double>(w));
    sqlite3_bind_int64(FWrite, 2, 1772434800 + FTransactions);
    sqlite3_bind_int64(FWrite, 3, FWriteAt);
    RunToEnd(FWrite);
  }
  RunToEnd(FCommit);
  ++FTransactions;
  return MsSince(start);
}

double TBenchFloor::AnswerWrites() {
  KOVA_TRACK();
  SetSync(true);
  const int64_t a = FAnswerWrites++;
  const int64_t stamp = 1772434800 + a;
  const std::string uuid = "floor-" + std::to_string(a);
  const auto start = std::chrono::steady_clock::now();
  RunToEnd(FBeginImmediate);
  sqlite3_bind_text(FEvent, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
  // FEventRows stays as Prepare found it, so the source rows have ids from before these calls, not
  // those of the copies added here.
  sqlite3_bind_int64(FEvent, 2, a % FEventRows + 1);
  RunToEnd(FEvent);
  sqlite3_bind_double(FWrite, 1, 46100.0 + static_cast<double>(a % 30));
  sqlite3_bind_int64(FWrite, 2, stamp);
  sqlite3_bind_int64(FWrite, 3, a % FStateRows + 1);
  RunToEnd(FWrite);
  // Neither update has a WHERE clause, so each stamps its whole table.
  for (sqlite3_stmt* row : {FDeck, FSession}) {
    sqlite3_bind_int64(row, 1, stamp);
    RunToEnd(row);
  }
  RunToEnd(FCommit);
  return MsSince(start);
}

void TBenchFloor::Prepare(const std::string& ALearnerPath, const std::string& ADeckPath) {
  KOVA_TRACK();
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=FULL");
  // Attached before the statements that name deck are compiled, which would otherwise fail.
  sqlite3_stmt* attach = Statement("ATTACH DATABASE ?1 AS deck");
  sqlite3_bind_text(attach, 1, ADeckPath.c_str(), -1, SQLITE_TRANSIENT);
  RunToEnd(attach);
  // The largest id serves as the row count, so ids are taken to run from 1 without gaps.
  FDeckRows = Count("SELECT max(id) FROM deck.cards");
  FStateRows = Count("SELECT max(id) FROM srs_card_state");
  FEventRows = Count("SELECT max(id) FROM srs_answer_events");
  if (FDeckRows < 1 || FStateRows < 1 || FEventRows < 1)
    throw EKovaException("The floor needs deck cards, card states and answers: " + ALearnerPath);
  FBegin = Statement("BEGIN");
  FBeginImmediate = Statement("BEGIN IMMEDIATE");
  FCommit = Statement("COMMIT");
  FRead = Statement("SELECT * FROM deck.cards WHERE id > ?1 ORDER BY id LIMIT ?2");
  FWrite = Statement("UPDATE srs_card_state SET due_date = ?1, modified_at_utc = ?2 WHERE id = ?3");
  FEvent = Statement(CopyEventSQL());
  FDeck = Statement("UPDATE srs_deck_state SET modified_at_utc = ?1");
  FSession = Statement("UPDATE srs_session_state SET modified_at_utc = ?1");
}

void TBenchFloor::Close() {
  KOVA_TRACK();
  for (sqlite3_stmt* statement : FStatements) sqlite3_finalize(statement);
  sqlite3_close_v2(FEngine);
}

void TBenchFloor::SetSync(bool AFull) {
  KOVA_TRACK();
  if (AFull != FFullSync) Exec(AFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  FFullSync = AFull;
}

void TBenchFloor::Exec(const std::string& ASQL) {
  KOVA_TRACK();
  if (sqlite3_exec(FEngine, ASQL.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(ASQL);
}

sqlite3_stmt* TBenchFloor::Statement(const std::string& ASQL) {
  KOVA_TRACK();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(FEngine, ASQL.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
    Fail(ASQL);
  FStatements.push_back(statement);
  return statement;
}

int64_t TBenchFloor::Count(const std::string& ASQL) {
  KOVA_TRACK();
  sqlite3_stmt* statement = Statement(ASQL);
  // max(id) over an empty table gives one row holding NULL, which reads as 0; Prepare then refuses
  // the file.
  const int64_t count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
  // Reset: a statement left on a row would hold its read snapshot through every later commit.
  sqlite3_reset(statement);
  return count;
}

std::string TBenchFloor::CopyEventSQL() {
  KOVA_TRACK();
  std::string columns;
  std::string values;
  // id is left out so that SQLite assigns a new one. Columns id, uuid and x give the list "uuid,
  // x" and the values "?1, x".
  sqlite3_stmt* info = Statement("SELECT name FROM pragma_table_info('srs_answer_events') WHERE name <> 'id'");
  while (sqlite3_step(info) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
    columns += (columns.empty() ? "" : ", ") + name;
    values += (values.empty() ? "" : ", ") + (name == "uuid" ? std::string("?1") : name);
  }
  sqlite3_reset(info);
  return "INSERT INTO srs_answer_events (" + columns + ") SELECT " + values + " FROM srs_answer_events WHERE id = ?2";
}

void TBenchFloor::Fail(const std::string& AWhat) {
  KOVA_TRACK();
  throw EKovaException(AWhat + ": " + sqlite3_errmsg(FEngine));
}

}  // namespace Kova
