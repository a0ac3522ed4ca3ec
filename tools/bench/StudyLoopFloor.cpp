#include "StudyLoopFloor.h"

#include <sqlite3.h>

#include <chrono>

#include "Kova.Core.Types.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Steps a prepared statement to its end, then makes it ready again. Untracked,
// as the helpers below: it runs inside the timed floor transactions.
void RunToEnd(sqlite3_stmt* AStatement) {
  int result;
  while ((result = sqlite3_step(AStatement)) == SQLITE_ROW) {
  }
  if (result != SQLITE_DONE)
    throw EKovaException(std::string(sqlite3_sql(AStatement)) + ": " + sqlite3_errmsg(sqlite3_db_handle(AStatement)));
  sqlite3_reset(AStatement);
}

// A learner file opened for a floor, in the write-ahead log as the product
// opens it, with the statements prepared on it; all freed with it.
class TFloorEngine {
public:
  TFloorEngine(const std::string& APath, bool AFullSync) {
    KOVA_TRACK("TFloorEngine.Create");
    if (sqlite3_open_v2(APath.c_str(), &FEngine, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(FEngine);
      throw EKovaException("Cannot open " + APath);
    }
    try {
      Exec("PRAGMA journal_mode=WAL");
      Exec(AFullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    } catch (...) {
      sqlite3_close_v2(FEngine);
      throw;
    }
  }
  ~TFloorEngine() {
    KOVA_TRACK("TFloorEngine.Destroy");
    for (sqlite3_stmt* statement : FStatements) sqlite3_finalize(statement);
    sqlite3_close_v2(FEngine);
  }
  TFloorEngine(const TFloorEngine&) = delete;
  TFloorEngine& operator=(const TFloorEngine&) = delete;

  void Exec(const std::string& ASQL) {
    KOVA_TRACK("TFloorEngine.Exec");
    if (sqlite3_exec(FEngine, ASQL.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(ASQL);
  }
  sqlite3_stmt* Prepare(const std::string& ASQL) {
    KOVA_TRACK("TFloorEngine.Prepare");
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(FEngine, ASQL.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
      Fail(ASQL);
    FStatements.push_back(statement);
    return statement;
  }
  int64_t Count(const std::string& ASQL) {
    KOVA_TRACK("TFloorEngine.Count");
    sqlite3_stmt* statement = Prepare(ASQL);
    const int64_t count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    // Reset: a statement left on a row would hold its read snapshot through every later commit.
    sqlite3_reset(statement);
    return count;
  }

private:
  [[noreturn]] void Fail(const std::string& AWhat) {
    KOVA_TRACK("TFloorEngine.Fail");
    throw EKovaException(AWhat + ": " + sqlite3_errmsg(FEngine));
  }

  sqlite3* FEngine = nullptr;
  std::vector<sqlite3_stmt*> FStatements;
};

double MsSince(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - AStart).count();
}

}  // namespace

std::vector<double> TBenchFloor::Run(const std::string& ALearnerPath, const std::string& ADeckPath,
                                     const std::vector<TBenchOperation>& AOperations, bool AFullSync) {
  KOVA_TRACK("TBenchFloor.Run");
  TFloorEngine engine(ALearnerPath, AFullSync);
  sqlite3_stmt* attach = engine.Prepare("ATTACH DATABASE ?1 AS deck");
  sqlite3_bind_text(attach, 1, ADeckPath.c_str(), -1, SQLITE_TRANSIENT);
  RunToEnd(attach);
  const int64_t deckRows = engine.Count("SELECT max(id) FROM deck.cards");
  const int64_t stateRows = engine.Count("SELECT max(id) FROM srs_card_state");
  if (deckRows < 1 || stateRows < 1) throw EKovaException("The floor needs deck cards and card states");
  sqlite3_stmt* begin = engine.Prepare("BEGIN");
  sqlite3_stmt* commit = engine.Prepare("COMMIT");
  sqlite3_stmt* read = engine.Prepare("SELECT * FROM deck.cards WHERE id > ?1 ORDER BY id LIMIT ?2");
  sqlite3_stmt* write = engine.Prepare("UPDATE srs_card_state SET due_date = ?1, modified_at_utc = ?2 WHERE id = ?3");
  std::vector<double> times;
  int64_t readAt = 0;
  int64_t writeAt = 0;
  for (const TBenchOperation& operation : AOperations) {
    const uint64_t queries = operation.Counts.Queries;
    const auto start = std::chrono::steady_clock::now();
    RunToEnd(begin);
    for (uint64_t q = 0; q < queries; ++q) {
      // The rows spread over the queries, the first ones taking the remainder.
      const uint64_t rows = operation.Counts.RowsRead / queries + (q < operation.Counts.RowsRead % queries ? 1 : 0);
      if (readAt + static_cast<int64_t>(rows) > deckRows) readAt = 0;
      sqlite3_bind_int64(read, 1, readAt);
      sqlite3_bind_int64(read, 2, static_cast<int64_t>(rows));
      RunToEnd(read);
      readAt += static_cast<int64_t>(rows);
    }
    for (uint64_t w = 0; w < operation.Counts.RowsWritten; ++w) {
      writeAt = writeAt % stateRows + 1;
      sqlite3_bind_double(write, 1, 46100.0 + static_cast<double>(w));
      sqlite3_bind_int64(write, 2, 1772434800 + static_cast<int64_t>(times.size()));
      sqlite3_bind_int64(write, 3, writeAt);
      RunToEnd(write);
    }
    RunToEnd(commit);
    times.push_back(MsSince(start));
  }
  return times;
}

std::vector<double> TBenchFloor::RunAnswerWrites(const std::string& ALearnerPath, size_t AAnswers) {
  KOVA_TRACK("TBenchFloor.RunAnswerWrites");
  TFloorEngine engine(ALearnerPath, true);
  const int64_t events = engine.Count("SELECT max(id) FROM srs_answer_events");
  const int64_t states = engine.Count("SELECT max(id) FROM srs_card_state");
  if (events < 1 || states < 1) throw EKovaException("The answer writes need events and card states");
  // An event row copied under a new uuid: the table, its indexes and its id sequence take a row.
  std::string columns;
  std::string values;
  sqlite3_stmt* info = engine.Prepare("SELECT name FROM pragma_table_info('srs_answer_events') WHERE name <> 'id'");
  while (sqlite3_step(info) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
    columns += (columns.empty() ? "" : ", ") + name;
    values += (values.empty() ? "" : ", ") + (name == "uuid" ? std::string("?1") : name);
  }
  sqlite3_reset(info);
  sqlite3_stmt* begin = engine.Prepare("BEGIN IMMEDIATE");
  sqlite3_stmt* commit = engine.Prepare("COMMIT");
  sqlite3_stmt* event = engine.Prepare("INSERT INTO srs_answer_events (" + columns + ") SELECT " + values +
                                       " FROM srs_answer_events WHERE id = ?2");
  sqlite3_stmt* card = engine.Prepare("UPDATE srs_card_state SET due_date = ?1, modified_at_utc = ?2 WHERE id = ?3");
  sqlite3_stmt* deck = engine.Prepare("UPDATE srs_deck_state SET modified_at_utc = ?1");
  sqlite3_stmt* session = engine.Prepare("UPDATE srs_session_state SET modified_at_utc = ?1");
  std::vector<double> times;
  for (size_t a = 0; a < AAnswers; ++a) {
    const int64_t stamp = 1772434800 + static_cast<int64_t>(a);
    const std::string uuid = "floor-" + std::to_string(a);
    const auto start = std::chrono::steady_clock::now();
    RunToEnd(begin);
    sqlite3_bind_text(event, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(event, 2, static_cast<int64_t>(a) % events + 1);
    RunToEnd(event);
    sqlite3_bind_double(card, 1, 46100.0 + static_cast<double>(a % 30));
    sqlite3_bind_int64(card, 2, stamp);
    sqlite3_bind_int64(card, 3, static_cast<int64_t>(a) % states + 1);
    RunToEnd(card);
    for (sqlite3_stmt* row : {deck, session}) {
      sqlite3_bind_int64(row, 1, stamp);
      RunToEnd(row);
    }
    RunToEnd(commit);
    times.push_back(MsSince(start));
  }
  return times;
}

}  // namespace Kova
