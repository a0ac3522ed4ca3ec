#pragma once
// The study-loop benchmark's figures for one deck size, summed up from a
// study alone and a second study timed beside its floor, and the two forms they are reported in: the JSON
// object of the last output line and the Markdown report with the targets.
#include <cstdint>
#include <string>
#include <vector>

#include "StudyLoopStudy.h"

namespace Kova {

struct TBenchLatency {
  double MedianMs = 0;
  double P99Ms = 0;
  double MaxMs = 0;
  // Mean per call.
  double Statements = 0;
};

struct TBenchSizeFigures {
  int32_t Cards = 0;
  TBenchLatency NextCard;
  TBenchLatency RecordAnswer;
  // The answers' median in the study timed beside the floor, the figure the floor is for.
  double AnswerBesideFloorMs = 0;
  double FloorNextMs = 0;
  double FloorAnswerMs = 0;
  // The answers' floor with synchronous NORMAL commits.
  double FloorAnswerNormalMs = 0;
  // An answer's own writes, table by table, as plain statements (FULL).
  double FloorAnswerWritesMs = 0;
  // The next cards' median in the study timed beside the floor, and their
  // floor committed without a sync (synchronous NORMAL).
  double NextBesideFloorMs = 0;
  double FloorNextNoSyncMs = 0;
  // The engine's syncs of an answer cycle (a next card and its answer): median and mean.
  double SyncsPerCycle = 0;
  double MeanSyncsPerCycle = 0;
  double FirstCardMs = 0;
  uint64_t FirstCardSyncs = 0;
  double ReturningFirstCardMs = 0;
  double PeakMiB = 0;
};

// A new learner's start as the program StudyLoop makes it on the shipped deck,
// from its exec to its first card, each run in a fresh folder.
struct TBenchNewLearner {
  int32_t Runs = 0;
  double MedianMs = 0;
  double MaxMs = 0;
};

class TBenchReport {
public:
  TBenchReport() = delete;

  // The value at fraction AAt of the values in order (nearest rank); 0 for none.
  static double Rank(std::vector<double> AValues, double AAt);
  static TBenchLatency Summarise(const std::vector<TBenchOperation>& AOperations);
  // The latencies, first card and peak memory of AStudy, which studied
  // alone; the floors and the answers beside them of ABeside.
  static TBenchSizeFigures Figures(const TBenchStudyResult& AStudy, const TBenchStudyResult& ABeside);
  // {"sizes": {"<cards>": {"next_card": {...}, "record_answer": {...}, "answer_beside_floor_ms": ...,
  // "floor_answer_ms": ..., "floor_answer_normal_ms": ..., "floor_answer_writes_ms": ..., ...}, ...}}
  // With ANewLearner's runs, "new_learner_exec": {"runs", "median_ms", "max_ms"} after "sizes".
  static std::string Json(const std::vector<TBenchSizeFigures>& AFigures, const TBenchNewLearner& ANewLearner = {});
  static std::string Markdown(const std::vector<TBenchSizeFigures>& AFigures, const std::string& ARunText,
                              const TBenchNewLearner& ANewLearner = {});
  // The targets' lines of the report, "PASS"/"FAIL" first in each; the new
  // learner's exec only when it ran.
  static std::vector<std::string> Checks(const std::vector<TBenchSizeFigures>& AFigures,
                                         const TBenchNewLearner& ANewLearner = {});
  // AValue with APlaces decimals and a dot.
  static std::string Fixed(double AValue, int APlaces = 3);
};

}  // namespace Kova
