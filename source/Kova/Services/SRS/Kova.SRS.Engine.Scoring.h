#pragma once
// TSRSScoring: what one answer does to a card. From a configuration snapshot
// and the card's state before the answer it gives the response-time class
// ("fast", "normal" or "slow"), the new stage, the interval in days, the due
// date, and whether the answer is a lapse and the card a leech; also the
// effect of flagging a card too easy. Class operations only; no state, no
// storage. Roundings go to the nearest integer, halves to even. "Today" is the
// local calendar day of the process clock.
#include <string>

#include "Kova.SRS.Types.h"

namespace Kova {

class TSRSScoring {
public:
  TSRSScoring() = delete;

  // "normal" unless baseline and response time are above 0 and the response
  // time lies within the thresholds (both included); then by the ratio to the
  // baseline, a ratio equal to either limit being "normal".
  static std::string ClassifyRT(const TSRSConfigSnapshot& Snapshot, int32_t ResponseTimeMs, int32_t BaselineMs);
  // A positive interval at a new stage the factors apply to, scaled by the
  // class's factor and kept at 1 or more; any other interval unchanged.
  static int32_t ApplyRTModifier(const TSRSConfigSnapshot& Snapshot, int32_t IntervalDays,
                                 const std::string& Classification, int32_t NewStage);
  // A positive interval of an important card scaled by the importance factor, at least 1.
  static int32_t ApplyImportantModifier(const TSRSConfigSnapshot& Snapshot, int32_t IntervalDays, bool IsImportant);
  // Card: the state before the answer. The due date counts from its last
  // showing, or from today for a card never shown.
  static TSRSAnswerResult ProcessAnswer(const TSRSConfigSnapshot& Snapshot, const TSRSCardCandidate& Card,
                                        bool Correct, int32_t ResponseTimeMs, int32_t BaselineMs,
                                        TSRSQueryType QueryType);
  // Raises the card to the too-easy stage (never lowers it), due from Today.
  static TSRSAnswerResult ProcessTooEasyFlag(const TSRSConfigSnapshot& Snapshot, const TSRSCardCandidate& Card,
                                             TDate Today);
};

}  // namespace Kova
