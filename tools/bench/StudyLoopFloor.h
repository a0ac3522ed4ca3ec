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
#include <memory>
#include <string>

#include "Kova.Storage.Data.Database.h"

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
  class TEngine;
  std::unique_ptr<TEngine> FEngine;
};

}  // namespace Kova
