/*
 * Derives learning figures in single passes over the events or cards handed in. The per-stage
 * methods size their arrays by the snapshot's MaxStage, pass each stage through StageIndex and
 * drop what falls outside; velocity and lapse rate then divide their paired arrays in Quotients.
 * Both retention overloads run one template, and the leech rate hands its two counts to the Wilson
 * calculation. Velocity pairs an answer with the one counted before it for the same card, so the
 * order of the event list matters there.
 */
#include "Kova.SRS.Engine.Metrics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

constexpr double kZ = 1.96;
// The square of kZ (1.96 * 1.96 = 3.8416); the two must change together or the interval's centre
// and margin no longer match.
constexpr double kZSquared = 3.8416;
constexpr int32_t kLeechMinExposures = 5;

// Stage as an index of a per-stage array of the snapshot, or -1 outside 0 .. Highest.
int32_t StageIndex(int32_t stage, int32_t highest) { return stage >= 0 && stage <= highest ? stage : -1; }

// Entry by entry, numerator / denominator, and 0 where the denominator is 0.
std::vector<double> Quotients(const std::vector<double>& numerators, const std::vector<double>& denominators) {
  // A stage without data keeps 0 and so looks the same as a true rate of 0. The two arrays must be
  // equally long, since one index runs over both.
  std::vector<double> result(numerators.size(), 0.0);
  for (size_t i = 0; i < numerators.size(); ++i)
    if (denominators[i] > 0) result[i] = numerators[i] / denominators[i];
  return result;
}

// Whole events and outlines alike: a list of pointers to events with the
// outline's fields.
template <class TEvents>
TSRSRateMetric RetentionRate(const TEvents& Events, int32_t Days) {
  // The window includes today: 7 days means today and the six days before it, 1 means today alone.
  const double firstDay = Today() + 1 - Days;
  struct TTally {
    int64_t Total = 0;
    int64_t Correct = 0;
  };
  std::map<std::string, TTally> byUser;  // keyed by the lowered user id
  // Events come in runs of one learner: the tally of the run's id is kept.
  const std::string* runId = nullptr;
  // Stays valid while byUser grows, because inserting into a std::map does not move existing
  // entries.
  TTally* runTally = nullptr;
  for (const auto* event : Events) {
    if (!event->IsFirstShowingToday || event->UserId.empty() || DateOf(event->TimestampUTC) < firstDay) continue;
    // The exact comparison saves lowering the id for each event. An id that differs only in case
    // starts a new run but reaches the same tally through the lowered key.
    if (!runId || *runId != event->UserId) {
      runId = &event->UserId;
      runTally = &byUser[LowerCase(event->UserId)];
    }
    ++runTally->Total;
    if (event->Correct) ++runTally->Correct;
  }
  TSRSRateMetric result;
  // Without a counted event the default result goes back, which also avoids dividing by zero
  // learners below.
  if (byUser.empty()) return result;
  double sum = 0;
  // Each learner weighs the same however many answers they gave: 9 of 10 and 1 of 2 give (0.9 +
  // 0.5) / 2 = 0.7, not 10 / 12. Total is at least 1, as an entry is created only when an event is
  // about to be counted.
  for (const auto& [user, tally] : byUser) sum += static_cast<double>(tally.Correct) / static_cast<double>(tally.Total);
  result.Value = sum / static_cast<double>(byUser.size());
  result.SampleSize = static_cast<int32_t>(byUser.size());
  return result;
}

}  // namespace

TSRSKeepGoingResult TSRSMetrics::GetKeepGoingScore(const TSRSConfigSnapshot& Snapshot,
                                                   const TSRSKeepGoingFactors& Factors) {
  KOVA_TRACK();
  const TSRSKeepGoingFactors& f = Factors;
  // With nothing due the score starts at the bottom, and the two trend bonuses can lift it to 3 at
  // most.
  int32_t score = f.DueRemaining != 0 ? 10 : 1;
  // A single miss costs nothing, two cost 2, three cost 3, and four or more cost 4.
  if (f.ConsecutiveMisses >= 2) score -= std::min(f.ConsecutiveMisses, 4);
  if (SameText(f.AccuracyTrend, "falling"))
    score -= 2;
  else if (SameText(f.AccuracyTrend, "rising"))
    score += 1;
  if (SameText(f.RTTrend, "slower"))
    score -= 1;
  else if (SameText(f.RTTrend, "faster"))
    score += 1;
  if (f.SessionDurationMinutes > 40)
    score -= 2;
  else if (f.SessionDurationMinutes > 20)
    score -= 1;
  if (f.CardsDoneSession > 200)
    score -= 2;
  else if (f.CardsDoneSession > 100)
    score -= 1;
  if (f.SessionsToday > 1) score -= 1;
  // The count is tested first to avoid dividing by zero. Meeting the target exactly costs nothing:
  // 8 right of 10 against a target of 0.8 keeps the point.
  if (f.CardsDoneSession > 0 &&
      Snapshot.KeepGoingRetentionTarget > static_cast<double>(f.SessionCorrectCount) / f.CardsDoneSession)
    score -= 1;
  // The clamp is needed at both ends: all deductions together take 13 from 10, and both bonuses
  // would make 12.
  return TSRSKeepGoingResult{std::clamp(score, 1, 10), f};
}

TSRSRateMetric TSRSMetrics::CalculateRetentionRate(const TSRSAnswerEvents& Events, int32_t Days) {
  KOVA_TRACK();
  return RetentionRate(Events, Days);
}

TSRSRateMetric TSRSMetrics::CalculateRetentionRate(const TSRSEventOutlineRefs& Events, int32_t Days) {
  KOVA_TRACK();
  return RetentionRate(Events, Days);
}

std::vector<int32_t> TSRSMetrics::CalculateStageDistribution(const TSRSConfigSnapshot& Snapshot,
                                                             const std::vector<TSRSCardCandidate>& Cards) {
  KOVA_TRACK();
  const int32_t highest = Snapshot.MaxStage();
  std::vector<int32_t> counts(static_cast<size_t>(highest) + 1, 0);
  for (const TSRSCardCandidate& card : Cards) {
    const int32_t stage = StageIndex(card.Stage, highest);
    if (stage >= 0) ++counts[static_cast<size_t>(stage)];
  }
  return counts;
}

std::vector<double> TSRSMetrics::CalculateStageVelocity(const TSRSConfigSnapshot& Snapshot,
                                                        const TSRSAnswerEvents& Events) {
  KOVA_TRACK();
  const int32_t highest = Snapshot.MaxStage();
  std::vector<double> sums(static_cast<size_t>(highest) + 1, 0.0);
  std::vector<double> counts(sums.size(), 0.0);
  std::map<std::string, TDateTime> lastCounted;  // keyed by the lowered card id
  for (const TSRSAnswerEvent* event : Events) {
    // The highest stage has no next stage to reach.
    const int32_t stage = StageIndex(event->StageBefore, highest - 1);
    // A skipped answer does not touch lastCounted, so a wrong answer between two right ones does
    // not restart the gap. Right on day 1, wrong on day 4 and right on day 8 count as 7 days.
    if (!event->IsFirstShowingToday || !event->Correct || stage < 0) continue;
    const std::string card = LowerCase(event->CardId);
    const auto previous = lastCounted.find(card);
    if (previous != lastCounted.end()) {
      // Only whole days count, so a gap of 6.9 days adds 6. The absolute value keeps the gap
      // positive when the list has the later answer first.
      sums[static_cast<size_t>(stage)] += std::trunc(std::fabs(event->TimestampUTC - previous->second));
      ++counts[static_cast<size_t>(stage)];
    }
    // Stored only after the gap was taken; a card's first counted answer adds no gap and merely
    // starts the chain.
    lastCounted[card] = event->TimestampUTC;
  }
  return Quotients(sums, counts);
}

std::vector<double> TSRSMetrics::CalculateLapseRateByStage(const TSRSConfigSnapshot& Snapshot,
                                                           const TSRSAnswerEvents& Events) {
  KOVA_TRACK();
  const int32_t highest = Snapshot.MaxStage();
  std::vector<double> totals(static_cast<size_t>(highest) + 1, 0.0);
  std::vector<double> lapses(totals.size(), 0.0);
  for (const TSRSAnswerEvent* event : Events) {
    const int32_t stage = StageIndex(event->StageBefore, highest);
    if (!event->IsFirstShowingToday || stage < 0) continue;
    ++totals[static_cast<size_t>(stage)];
    if (!event->Correct) ++lapses[static_cast<size_t>(stage)];
  }
  return Quotients(lapses, totals);
}

TSRSRateMetric TSRSMetrics::CalculateLeechRate(const std::vector<TSRSCardCandidate>& Cards) {
  KOVA_TRACK();
  int32_t eligible = 0;
  int32_t leeches = 0;
  for (const TSRSCardCandidate& card : Cards) {
    // Cards below the minimum leave both counts, so one already flagged as a leech after 4
    // exposures does not raise the rate.
    if (card.TotalSRSExposures < kLeechMinExposures) continue;
    ++eligible;
    if (card.IsLeech) ++leeches;
  }
  return CalculateWilsonCI(leeches, eligible);
}

TSRSRateMetric TSRSMetrics::CalculateWilsonCI(int32_t Successes, int32_t Trials) {
  KOVA_TRACK();
  TSRSRateMetric result;
  result.SampleSize = Trials;
  if (Trials <= 0) return result;
  const double n = Trials;
  // Successes must lie within 0 .. Trials; outside it p * (1 - p) turns negative and the root
  // below may have no real value.
  const double p = Successes / n;
  const double d = 1 + kZSquared / n;
  const double centre = (p + kZSquared / (2 * n)) / d;
  // For 5 of 10, d is 1.38416, the centre 0.5 and the margin about 0.263, giving roughly 0.237 to
  // 0.763. For 0 of 10 centre and margin are both about 0.139, so the upper end is still about
  // 0.278 although the rate is 0.
  const double margin = (kZ / d) * std::sqrt(p * (1 - p) / n + kZSquared / (4 * n * n));
  result.Value = p;
  result.CILow = std::max(centre - margin, 0.0);
  result.CIHigh = std::min(centre + margin, 1.0);
  return result;
}

}  // namespace Kova
