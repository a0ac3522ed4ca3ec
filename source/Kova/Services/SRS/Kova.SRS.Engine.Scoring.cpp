/*
 * Works out a card's next stage, interval and due date from one answer or a too-easy flag.
 * ProcessAnswer settles the stage first, including any skip, then looks up that stage's interval,
 * scales it by response time and then by importance, and adds it to the base day. The order
 * matters, because each step works on the result of the one before. The too-easy path uses the
 * plain stage interval without either scaling.
 */
#include "Kova.SRS.Engine.Scoring.h"

#include <algorithm>

#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Math.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

constexpr const char* kFast = "fast";
constexpr const char* kSlow = "slow";
constexpr const char* kNormal = "normal";

// Rounded half to even and kept within 32 bits, so that an extreme factor
// cannot wrap an interval into a negative one.
int32_t RoundDays(double value) {
  // The clamp happens in 64 bits, before the narrowing cast.
  return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfEven(value), INT32_MIN, INT32_MAX));
}

// The entry at Index, or 0 when Index lies outside the array.
int32_t EntryOrZero(const TIntegerArray& values, int64_t index) {
  return index >= 0 && index < static_cast<int64_t>(values.size()) ? values[static_cast<size_t>(index)] : 0;
}

}  // namespace

std::string TSRSScoring::ClassifyRT(const TSRSConfigSnapshot& Snapshot, int32_t ResponseTimeMs, int32_t BaselineMs) {
  KOVA_TRACK();
  if (BaselineMs <= 0 || ResponseTimeMs <= 0 || ResponseTimeMs < Snapshot.RTMinThresholdMs ||
      ResponseTimeMs > Snapshot.RTOutlierThresholdMs)
    return kNormal;
  // With a baseline of 2000 ms, an answer in 1000 ms has the ratio 0.5; smaller means quicker.
  const double ratio = static_cast<double>(ResponseTimeMs) / BaselineMs;
  if (ratio < Snapshot.ResponseTimeFastBelowBaseline) return kFast;
  if (ratio > Snapshot.ResponseTimeSlowAboveBaseline) return kSlow;
  return kNormal;
}

int32_t TSRSScoring::ApplyRTModifier(const TSRSConfigSnapshot& Snapshot, int32_t IntervalDays,
                                     const std::string& Classification, int32_t NewStage) {
  KOVA_TRACK();
  // An interval of 0 has to leave here, or the minimum of 1 at the end would postpone the card by
  // a day.
  if (IntervalDays <= 0 || NewStage < Snapshot.ResponseTimeModifierStartsAtStage) return IntervalDays;
  int32_t result = IntervalDays;
  if (SameText(Classification, kFast))
    result = RoundDays(IntervalDays * Snapshot.ResponseTimeModifierFast);
  else if (SameText(Classification, kSlow))
    result = RoundDays(IntervalDays * Snapshot.ResponseTimeModifierSlow);
  // Rounding can reach 0: 1 day at a factor of 0.4 rounds to 0 and is raised to 1.
  return std::max(result, 1);
}

int32_t TSRSScoring::ApplyImportantModifier(const TSRSConfigSnapshot& Snapshot, int32_t IntervalDays,
                                            bool IsImportant) {
  KOVA_TRACK();
  if (!IsImportant || IntervalDays <= 0) return IntervalDays;
  // Halves go to the even number, so 5 days at 0.5 become 2, not 3.
  return std::max(RoundDays(IntervalDays * Snapshot.ImportantIntervalMultiplier), 1);
}

TSRSAnswerResult TSRSScoring::ProcessAnswer(const TSRSConfigSnapshot& Snapshot, const TSRSCardCandidate& Card,
                                            bool Correct, int32_t ResponseTimeMs, int32_t BaselineMs,
                                            TSRSQueryType QueryType) {
  KOVA_TRACK();
  TSRSAnswerResult result;
  result.StageBefore = Card.Stage;
  result.TotalExposuresBefore = Card.TotalExposures;

  // 64 bits: the stage after a correct answer is one above a stage that may be the largest Integer.
  int64_t newStage = Correct ? std::min<int64_t>(int64_t{Card.Stage} + 1, Snapshot.MaxStage())
                             : EntryOrZero(Snapshot.LapseResetToStage, Card.Stage);
  // Classified for wrong answers too, since the result reports it, but only a right answer lets it
  // affect stage or interval.
  result.RTClassification = ClassifyRT(Snapshot, ResponseTimeMs, BaselineMs);

  // A fast right answer to a card sampled from a lower band skips ahead.
  if (Correct && SameText(result.RTClassification, kFast) && Snapshot.LowerBandStageSkipEnabled &&
      QueryType == qtLowerSample) {
    // The band is chosen by the stage before the answer. Taking the larger value means a skip
    // never undercuts the normal step: from stage 3, a skip target of 6 gives 6, while a target of
    // 2 leaves 4.
    if (Card.Stage <= 4)
      newStage = std::max<int64_t>(newStage, Snapshot.LowerBandSkipToStageEarly);
    else if (Card.Stage <= 8)
      newStage = std::max<int64_t>(newStage, Snapshot.LowerBandSkipToStageMid);
  }

  // Read after the skip, so that the interval belongs to the final stage. A stage without an entry
  // gives 0, which both modifiers leave alone.
  int32_t interval = EntryOrZero(Snapshot.StageIntervals, newStage);
  if (Correct) interval = ApplyRTModifier(Snapshot, interval, result.RTClassification, static_cast<int32_t>(newStage));
  interval = ApplyImportantModifier(Snapshot, interval, Card.IsImportant);

  const TDate baseDay = Card.LastShownDate > 0 ? Card.LastShownDate : Today();
  result.NewStage = static_cast<int32_t>(newStage);
  result.NewInterval = interval;
  result.NewDueDate = baseDay + interval;
  result.IsLapse = !Correct;
  // The lapse being processed is included: with a threshold of 8, a wrong answer on a card with 7
  // earlier lapses makes it a leech. The sum is 64 bits wide so that the largest count cannot
  // overflow. The second condition also catches a card that ends at stage 0 after that many
  // scheduling exposures, however few its lapses.
  result.IsLeech = (!Correct && int64_t{Card.LapseCount} + 1 >= Snapshot.LeechLapseThreshold) ||
                   (newStage == 0 && Card.TotalSRSExposures >= Snapshot.LeechLapseThreshold);
  return result;
}

TSRSAnswerResult TSRSScoring::ProcessTooEasyFlag(const TSRSConfigSnapshot& Snapshot, const TSRSCardCandidate& Card,
                                                 TDate Today) {
  KOVA_TRACK();
  TSRSAnswerResult result;
  result.StageBefore = Card.Stage;
  result.TotalExposuresBefore = Card.TotalExposures;
  // The target is capped at the highest stage: a card at stage 2 with a too-easy stage of 6 and a
  // highest stage of 4 goes to 4.
  result.NewStage = Card.Stage >= Snapshot.TooEasySkipToStage
                        ? Card.Stage
                        : std::min(Snapshot.TooEasySkipToStage, Snapshot.MaxStage());
  result.NewInterval = EntryOrZero(Snapshot.StageIntervals, result.NewStage);
  result.NewDueDate = Today + result.NewInterval;
  // Set outright, as no response time is measured for a flag.
  result.RTClassification = kFast;
  return result;
}

}  // namespace Kova
