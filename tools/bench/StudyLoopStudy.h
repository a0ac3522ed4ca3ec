#pragma once
// The study-loop benchmark's study: one learner with no history opens the
// stores of one bench deck as the product does and studies it with the study
// loop over simulated days (placement first, then due and new cards),
// answering about four in five right: sessions of 40 answers, three a day,
// an idle gap between them that rotates the session. Every GetNextCard and
// RecordAnswer is timed and the data layer's statements of each counted.
// Given the folder of an earlier study, the study times the floor
// (StudyLoopFloor.h) on that study's learner file and deck right after each
// of its calls: a transaction of the
// call's counts with synchronous FULL and one with NORMAL, and for an answer
// also the answer's own writes. The engine's syncs of each call are counted
// (StudyLoopSyncs.h). After the study the stores are opened again, as a
// returning learner's start, and timed to the first card.
#include <cstdint>
#include <string>
#include <vector>

#include "Kova.Storage.Data.Database.h"

namespace Kova {

struct TBenchOperation {
  double Ms = 0;
  TStatementCounts Counts;
  // The floor timed right after it, 0 when none was.
  double FloorMs = 0;
  double FloorNormalMs = 0;
  double FloorWritesMs = 0;  // answers only
  uint64_t Syncs = 0;
};

struct TBenchStudyResult {
  int32_t Cards = 0;
  double FirstCardMs = 0;
  uint64_t FirstCardSyncs = 0;
  // The stores opened again after the study, to the first card.
  double ReturningFirstCardMs = 0;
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
  // AFloorFolder, when not empty, is such a folder an earlier study left.
  static TBenchStudyResult Run(const std::string& AFolder, int32_t ACards, int32_t AAnswers,
                               const std::string& AFloorFolder = "");
  // Run, then the returning learner's start timed on what it left.
  static TBenchStudyResult RunAndReturn(const std::string& AFolder, int32_t ACards, int32_t AAnswers,
                                        const std::string& AFloorFolder = "");
  // One line per operation ("next" or "answer", milliseconds, statements,
  // queries, rows read, rows written, the three floor times, syncs), the
  // first card's figures first.
  static void Save(const TBenchStudyResult& AResult, const std::string& APath);
  static TBenchStudyResult Load(const std::string& APath);
};

}  // namespace Kova
