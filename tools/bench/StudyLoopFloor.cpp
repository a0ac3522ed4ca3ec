#include "StudyLoopFloor.h"

#include <sqlite3.h>

#include <chrono>

#include "Kova.Core.Types.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

[[noreturn]] void Fail(sqlite3* AEngine, const std::string& AWhat) {
  throw EKovaException(AWhat + ": " + (AEngine ? sqlite3_errmsg(AEngine) : "no connection"));
}

void Exec(sqlite3* AEngine, const std::string& ASQL) {
  if (sqlite3_exec(AEngine, ASQL.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(AEngine, ASQL);
}

sqlite3_stmt* Prepare(sqlite3* AEngine, const char* ASQL) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(AEngine, ASQL, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
    Fail(AEngine, ASQL);
  return statement;
}

int64_t Count(sqlite3* AEngine, const char* ASQL) {
  sqlite3_stmt* statement = Prepare(AEngine, ASQL);
  const int64_t count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
  sqlite3_finalize(statement);
  return count;
}

// Steps a prepared statement to its end, then makes it ready again.
void RunToEnd(sqlite3* AEngine, sqlite3_stmt* AStatement) {
  int result;
  while ((result = sqlite3_step(AStatement)) == SQLITE_ROW) {
  }
  if (result != SQLITE_DONE) Fail(AEngine, sqlite3_sql(AStatement));
  sqlite3_reset(AStatement);
}

}  // namespace

std::vector<double> TBenchFloor::Run(const std::string& ALearnerPath, const std::string& ADeckPath,
                                     const std::vector<TBenchOperation>& AOperations, bool AFullSync) {
  KOVA_TRACK("TBenchFloor.Run");
  sqlite3* engine = nullptr;
  if (sqlite3_open_v2(ALearnerPath.c_str(), &engine, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(engine);
    throw EKovaException("Cannot open " + ALearnerPath);
  }
  std::vector<double> times;
  std::vector<sqlite3_stmt*> statements;
  try {
    Exec(engine, "PRAGMA journal_mode=WAL");
    Exec(engine, AFullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    sqlite3_stmt* attach = Prepare(engine, "ATTACH DATABASE ?1 AS deck");
    statements.push_back(attach);
    sqlite3_bind_text(attach, 1, ADeckPath.c_str(), -1, SQLITE_TRANSIENT);
    RunToEnd(engine, attach);
    const int64_t deckRows = Count(engine, "SELECT max(id) FROM deck.cards");
    const int64_t stateRows = Count(engine, "SELECT max(id) FROM srs_card_state");
    if (deckRows < 1 || stateRows < 1) throw EKovaException("The floor needs deck cards and card states");
    sqlite3_stmt* begin = Prepare(engine, "BEGIN");
    sqlite3_stmt* commit = Prepare(engine, "COMMIT");
    sqlite3_stmt* read = Prepare(engine, "SELECT * FROM deck.cards WHERE id > ?1 ORDER BY id LIMIT ?2");
    sqlite3_stmt* write =
        Prepare(engine, "UPDATE srs_card_state SET due_date = ?1, modified_at_utc = ?2 WHERE id = ?3");
    statements.insert(statements.end(), {begin, commit, read, write});
    int64_t readAt = 0;
    int64_t writeAt = 0;
    for (const TBenchOperation& operation : AOperations) {
      const uint64_t queries = operation.Counts.Queries;
      const auto start = std::chrono::steady_clock::now();
      RunToEnd(engine, begin);
      for (uint64_t q = 0; q < queries; ++q) {
        // The rows spread over the queries, the first ones taking the remainder.
        const uint64_t rows = operation.Counts.RowsRead / queries + (q < operation.Counts.RowsRead % queries ? 1 : 0);
        if (readAt + static_cast<int64_t>(rows) > deckRows) readAt = 0;
        sqlite3_bind_int64(read, 1, readAt);
        sqlite3_bind_int64(read, 2, static_cast<int64_t>(rows));
        RunToEnd(engine, read);
        readAt += static_cast<int64_t>(rows);
      }
      for (uint64_t w = 0; w < operation.Counts.RowsWritten; ++w) {
        writeAt = writeAt % stateRows + 1;
        sqlite3_bind_double(write, 1, 46100.0 + static_cast<double>(w));
        sqlite3_bind_int64(write, 2, 1772434800 + static_cast<int64_t>(times.size()));
        sqlite3_bind_int64(write, 3, writeAt);
        RunToEnd(engine, write);
      }
      RunToEnd(engine, commit);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  } catch (...) {
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
    sqlite3_close_v2(engine);
    throw;
  }
  for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
  sqlite3_close_v2(engine);
  return times;
}

}  // namespace Kova
