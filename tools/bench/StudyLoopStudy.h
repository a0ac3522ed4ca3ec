#pragma once
// The study-loop benchmark's study: one learner with no history opens the
// stores of one bench deck as the product does and studies it with the study
// loop over simulated days (placement first, then due and new cards),
// answering about four in five right: sessions of 40 answers, three a day,
// an idle gap between them that rotates the session. Every GetNextCard and
// RecordAnswer is timed and the data layer's statements of each counted.
#include <cstdint>
#include <string>
#include <vector>

#include "Kova.Storage.Data.Database.h"

namespace Kova {

struct TBenchOperation {
  double Ms = 0;
  TStatementCounts Counts;
};

struct TBenchStudyResult {
  int32_t Cards = 0;
  double FirstCardMs = 0;
  // The studying process's own peak memory in MiB, as it saw it at the end; 0: not known.
  double PeakMiB = 0;
  // Every card after the first and every answer, in order.
  std::vector<TBenchOperation> NextCards;
  std::vector<TBenchOperation> Answers;
};

class TBenchStudy {
public:
  TBenchStudy() = delete;

  // AFolder holds "decks/<deck id>.db", made before; the learner's folder
  // "learner" and the support folder "support" are made beside it.
  static TBenchStudyResult Run(const std::string& AFolder, int32_t ACards, int32_t AAnswers);
  // One line per operation ("next" or "answer", milliseconds, statements,
  // queries, rows read, rows written), the first card's time first.
  static void Save(const TBenchStudyResult& AResult, const std::string& APath);
  static TBenchStudyResult Load(const std::string& APath);
};

}  // namespace Kova
