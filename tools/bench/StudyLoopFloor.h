#pragma once
// The floor under the study loop, timed beside it: for a measured operation,
// the same number of queries, rows read and rows written done with plain
// prepared SQLite statements in one transaction, on the learner file an
// earlier study left (write-ahead log, as the product opens it) with the deck
// attached, committed synchronous FULL (as the learner store commits) or
// NORMAL (the cost of the sync beside it). Reads are row ranges of the deck's
// cards by key, one range per query; writes are single-row updates of the
// learner's card states by key. AnswerWrites writes what an answer writes,
// table by table: an event row (copied, so the event indexes and the id
// sequence take one), a card state, the deck state and the session state,
// committed synchronous FULL. Each call is one timed transaction, so a study
// can run one after each of its own calls and both see the machine as it is
// in that second.
#include <cstdint>
#include <string>
#include <vector>

#include "Kova.Storage.Data.Database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Kova {

class TBenchFloor {
public:
  TBenchFloor(const std::string& ALearnerPath, const std::string& ADeckPath);
  ~TBenchFloor();
  TBenchFloor(const TBenchFloor&) = delete;
  TBenchFloor& operator=(const TBenchFloor&) = delete;

  // The milliseconds of one floor transaction for an operation of ACounts.
  double Transaction(const TStatementCounts& ACounts, bool AFullSync = true);
  // The milliseconds of one answer-write transaction.
  double AnswerWrites();

private:
  void Prepare(const std::string& ALearnerPath, const std::string& ADeckPath);
  void Close();
  // Outside the timed transaction. The engine applies this pragma while it
  // compiles it, so a kept statement would switch nothing when run again.
  void SetSync(bool AFull);
  void Exec(const std::string& ASQL);
  sqlite3_stmt* Statement(const std::string& ASQL);
  int64_t Count(const std::string& ASQL);
  // The answer events' insert of a copy under a new uuid (?1) of the row with id ?2.
  std::string CopyEventSQL();
  [[noreturn]] void Fail(const std::string& AWhat);

  sqlite3* FEngine = nullptr;
  std::vector<sqlite3_stmt*> FStatements;
  sqlite3_stmt* FBegin = nullptr;
  sqlite3_stmt* FBeginImmediate = nullptr;
  sqlite3_stmt* FCommit = nullptr;
  sqlite3_stmt* FRead = nullptr;
  sqlite3_stmt* FWrite = nullptr;
  sqlite3_stmt* FEvent = nullptr;
  sqlite3_stmt* FDeck = nullptr;
  sqlite3_stmt* FSession = nullptr;
  bool FFullSync = true;
  // Where the reads and writes are, and the rows they range over.
  int64_t FDeckRows = 0;
  int64_t FStateRows = 0;
  int64_t FEventRows = 0;
  int64_t FReadAt = 0;
  int64_t FWriteAt = 0;
  int64_t FTransactions = 0;
  int64_t FAnswerWrites = 0;
};

}  // namespace Kova
