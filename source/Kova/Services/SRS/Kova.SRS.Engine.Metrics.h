#pragma once
// TSRSMetrics: learning statistics over answer events and card states passed
// in by the caller: the keep-going score, retention, the spread of cards over
// stages, days per stage, lapse rate per stage, and the leech rate with its
// Wilson interval. An event counts for scheduling when it was its card's first
// showing that day; the day of a time stamp is its whole part. Ids compare
// without regard to ASCII case. Class operations only; no state, no storage.
#include <cstdint>
#include <vector>

#include "Kova.SRS.Types.h"

namespace Kova {

class TSRSMetrics {
public:
  TSRSMetrics() = delete;

  // 1 .. 10: how advisable it is to go on studying now.
  static TSRSKeepGoingResult GetKeepGoingScore(const TSRSConfigSnapshot& Snapshot,
                                               const TSRSKeepGoingFactors& Factors);
  // Mean over learners of their share of correct counted answers in the Days
  // ending today (local); the sample size is the number of learners.
  static TSRSRateMetric CalculateRetentionRate(const TSRSAnswerEvents& Events, int32_t Days);
  static TSRSRateMetric CalculateRetentionRate(const TSRSEventOutlineRefs& Events, int32_t Days);
  // Cards per stage 0 .. MaxStage; other stages are not counted.
  static std::vector<int32_t> CalculateStageDistribution(const TSRSConfigSnapshot& Snapshot,
                                                         const std::vector<TSRSCardCandidate>& Cards);
  // Per stage, the mean whole days between a card's successive counted correct
  // answers, charged to the stage of the later one; 0 for the highest stage.
  static std::vector<double> CalculateStageVelocity(const TSRSConfigSnapshot& Snapshot,
                                                    const TSRSAnswerEvents& Events);
  // Per stage, the share of counted answers that were wrong.
  static std::vector<double> CalculateLapseRateByStage(const TSRSConfigSnapshot& Snapshot,
                                                       const TSRSAnswerEvents& Events);
  // Leeches among the cards with 5 or more scheduling exposures.
  static TSRSRateMetric CalculateLeechRate(const std::vector<TSRSCardCandidate>& Cards);
  // Wilson score interval at 95 %, clipped to 0 .. 1; all zero for no trials.
  static TSRSRateMetric CalculateWilsonCI(int32_t Successes, int32_t Trials);
};

}  // namespace Kova
