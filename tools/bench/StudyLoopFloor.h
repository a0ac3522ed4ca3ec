#pragma once
// The floor under the study loop: for each measured operation, the same
// number of queries, rows read and rows written done with plain prepared
// SQLite statements in one transaction, on the learner file the study left
// (write-ahead log, as the product opens it) with the deck attached, each
// commit synchronous FULL (as the learner store commits) or NORMAL (the
// cost of the sync beside it). Reads are row ranges of the deck's cards by key, one range
// per query; writes are single-row updates of the learner's card states by key.
// A second floor writes what an answer writes, table by table: an event row
// (copied, so the event indexes and the id sequence take one), a card state,
// the deck state and the session state, committed synchronous FULL.
#include <string>
#include <vector>

#include "StudyLoopStudy.h"

namespace Kova {

class TBenchFloor {
public:
  TBenchFloor() = delete;

  // The milliseconds of each operation's floor transaction, in order.
  static std::vector<double> Run(const std::string& ALearnerPath, const std::string& ADeckPath,
                                 const std::vector<TBenchOperation>& AOperations, bool AFullSync = true);
  // The milliseconds of AAnswers answer-write transactions, in order.
  static std::vector<double> RunAnswerWrites(const std::string& ALearnerPath, size_t AAnswers);
};

}  // namespace Kova
