/*
 * Turns the timings of study runs into summary figures and writes them as JSON, as a Markdown page
 * and as pass or fail lines. Figures condenses two runs, the study alone and the study beside its
 * floor, into one TBenchSizeFigures by way of Rank, Summarise and the local helpers. Json,
 * Markdown and Checks then work from lists of those figures. Markdown builds its targets table by
 * cutting up the text lines that Checks returns, so the layout of those lines binds the two
 * together.
 */
#include "StudyLoopReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zorit.tracking.h"

namespace Kova {

namespace {

// A floor of 0 gives 0, which prints as 0.00x, where the division would give infinity or NaN.
double Ratio(double AValue, double AFloor) { return AFloor > 0 ? AValue / AFloor : 0; }

// Both words have four letters, and Markdown relies on that when it cuts the verdict off a line.
std::string Check(bool AMet) { return AMet ? "PASS" : "FAIL"; }

std::string LatencyJson(const TBenchLatency& A) {
  return "{\"median_ms\": " + TBenchReport::Fixed(A.MedianMs) + ", \"p99_ms\": " + TBenchReport::Fixed(A.P99Ms) +
         ", \"max_ms\": " + TBenchReport::Fixed(A.MaxMs) + ", \"statements\": " + TBenchReport::Fixed(A.Statements, 2) +
         "}";
}

// One time of each operation, in order.
std::vector<double> Times(const std::vector<TBenchOperation>& AOperations, double TBenchOperation::*ATime) {
  std::vector<double> times;
  for (const TBenchOperation& o : AOperations) times.push_back(o.*ATime);
  return times;
}

// With an even number of times this is the lower of the two middle ones, not their average: 1, 2,
// 3, 10 gives 2.
double Median(const std::vector<TBenchOperation>& AOperations, double TBenchOperation::*ATime) {
  return TBenchReport::Rank(Times(AOperations, ATime), 0.5);
}

// The syncs of each answer cycle: the next card before an answer, and the answer.
std::vector<double> CycleSyncs(const TBenchStudyResult& AStudy) {
  // Answer i is paired with next card i - 1 and the first answer counts alone, so NextCards must
  // hold at least Answers.size() - 1 entries. Answer syncs 1, 1, 1 with next-card syncs 0, 1 give
  // 1, 1, 2.
  std::vector<double> syncs;
  for (size_t i = 0; i < AStudy.Answers.size(); ++i)
    syncs.push_back(static_cast<double>(AStudy.Answers[i].Syncs + (i > 0 ? AStudy.NextCards[i - 1].Syncs : 0)));
  return syncs;
}

double Mean(const std::vector<double>& AValues) {
  double sum = 0;
  for (double value : AValues) sum += value;
  return AValues.empty() ? 0 : sum / static_cast<double>(AValues.size());
}

}  // namespace

std::string TBenchReport::Fixed(double AValue, int APlaces) {
  KOVA_TRACK();
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", APlaces, AValue);
  return text;
}

// Nearest rank: for a list that is not empty the result is one of the measured values, not a blend
// of two. AValues is taken by copy because it is sorted here, so a caller can pass the same list
// again.
double TBenchReport::Rank(std::vector<double> AValues, double AAt) {
  KOVA_TRACK();
  if (AValues.empty()) return 0;
  std::sort(AValues.begin(), AValues.end());
  // Ranks count from 1. 150 values at 0.99 give 148.5, rounded up to 149, so index 148; with fewer
  // than 100 values the 0.99 rank is the largest value. The lower bound of 1 keeps an AAt of 0
  // from reaching before the first element.
  const double rank = std::max(1.0, std::ceil(AAt * static_cast<double>(AValues.size())));
  return AValues[std::min(static_cast<size_t>(rank), AValues.size()) - 1];
}

TBenchLatency TBenchReport::Summarise(const std::vector<TBenchOperation>& AOperations) {
  KOVA_TRACK();
  TBenchLatency latency;
  const std::vector<double> times = Times(AOperations, &TBenchOperation::Ms);
  double statements = 0;
  for (const TBenchOperation& o : AOperations) statements += static_cast<double>(o.Counts.Statements);
  latency.MedianMs = Rank(times, 0.5);
  latency.P99Ms = Rank(times, 0.99);
  latency.MaxMs = Rank(times, 1.0);
  // A mean, unlike the times: calls of 2, 2 and 5 statements give 3.
  latency.Statements = AOperations.empty() ? 0 : statements / static_cast<double>(AOperations.size());
  return latency;
}

// Latencies, sync counts, first cards and the peak come from AStudy. The floors and the medians
// set against them come from ABeside, so that both sides of a ratio belong to the same run.
TBenchSizeFigures TBenchReport::Figures(const TBenchStudyResult& AStudy, const TBenchStudyResult& ABeside) {
  KOVA_TRACK();
  TBenchSizeFigures figures;
  figures.Cards = AStudy.Cards;
  figures.NextCard = Summarise(AStudy.NextCards);
  figures.RecordAnswer = Summarise(AStudy.Answers);
  figures.AnswerBesideFloorMs = Median(ABeside.Answers, &TBenchOperation::Ms);
  figures.FloorNextMs = Median(ABeside.NextCards, &TBenchOperation::FloorMs);
  figures.FloorAnswerMs = Median(ABeside.Answers, &TBenchOperation::FloorMs);
  figures.FloorAnswerNormalMs = Median(ABeside.Answers, &TBenchOperation::FloorNormalMs);
  figures.FloorAnswerWritesMs = Median(ABeside.Answers, &TBenchOperation::FloorWritesMs);
  figures.NextBesideFloorMs = Median(ABeside.NextCards, &TBenchOperation::Ms);
  // For a next card FloorNormalMs is reported as the no-sync floor; for an answer the same field
  // is the NORMAL floor.
  figures.FloorNextNoSyncMs = Median(ABeside.NextCards, &TBenchOperation::FloorNormalMs);
  // Rank returns one of the whole counts, so Checks can compare the result with 1 exactly.
  figures.SyncsPerCycle = Rank(CycleSyncs(AStudy), 0.5);
  figures.MeanSyncsPerCycle = Mean(CycleSyncs(AStudy));
  figures.FirstCardMs = AStudy.FirstCardMs;
  figures.FirstCardSyncs = AStudy.FirstCardSyncs;
  figures.ReturningFirstCardMs = AStudy.ReturningFirstCardMs;
  figures.PeakMiB = AStudy.PeakMiB;
  return figures;
}

std::string TBenchReport::Json(const std::vector<TBenchSizeFigures>& AFigures, const TBenchNewLearner& ANewLearner) {
  KOVA_TRACK();
  std::string json = "{\"sizes\": {";
  for (size_t i = 0; i < AFigures.size(); ++i) {
    const TBenchSizeFigures& f = AFigures[i];
    // The card count is the key of a size, so two entries with the same count would repeat a key.
    json += (i ? ", \"" : "\"") + std::to_string(f.Cards) + "\": {\"next_card\": " + LatencyJson(f.NextCard) +
            ", \"record_answer\": " + LatencyJson(f.RecordAnswer) +
            ", \"answer_beside_floor_ms\": " + Fixed(f.AnswerBesideFloorMs) + ", \"floor_answer_ms\": " +
            Fixed(f.FloorAnswerMs) +
            ", \"floor_answer_normal_ms\": " + Fixed(f.FloorAnswerNormalMs) +
            ", \"floor_answer_writes_ms\": " + Fixed(f.FloorAnswerWritesMs) + ", \"floor_next_ms\": " +
            Fixed(f.FloorNextMs) + ", \"next_beside_floor_ms\": " + Fixed(f.NextBesideFloorMs) +
            ", \"floor_next_no_sync_ms\": " + Fixed(f.FloorNextNoSyncMs) +
            ", \"syncs_per_answer_cycle\": " + Fixed(f.SyncsPerCycle, 1) +
            ", \"mean_syncs_per_answer_cycle\": " + Fixed(f.MeanSyncsPerCycle, 2) +
            ", \"first_card_ms\": " + Fixed(f.FirstCardMs) +
            ", \"first_card_syncs\": " + std::to_string(f.FirstCardSyncs) +
            ", \"returning_first_card_ms\": " + Fixed(f.ReturningFirstCardMs) +
            ", \"peak_rss_mib\": " + Fixed(f.PeakMiB, 1) + "}";
  }
  json += "}";
  // With no runs the whole object is left out, so a reader of the JSON must allow for its absence.
  if (ANewLearner.Runs > 0)
    json += ", \"new_learner_exec\": {\"runs\": " + std::to_string(ANewLearner.Runs) + ", \"median_ms\": " +
            Fixed(ANewLearner.MedianMs) + ", \"max_ms\": " + Fixed(ANewLearner.MaxMs) + "}";
  return json + "}";
}

std::string TBenchReport::Markdown(const std::vector<TBenchSizeFigures>& AFigures, const std::string& ARunText,
                                   const TBenchNewLearner& ANewLearner) {
  KOVA_TRACK();
  std::string md = "# Study-loop benchmark\n\n" + ARunText +
                   " Times in milliseconds; statements are the mean per call. The latencies, first card and peak "
                   "are of a study alone. A second study times the floor right after each of its calls, so both see "
                   "the machine in the same second: the floor is the median of plain SQLite statements doing the "
                   "call's reads and writes in one transaction, committed with synchronous FULL as the learner store "
                   "commits (NORMAL beside it); the answer writes are an answer's own rows written table by table "
                   "with plain statements, committed FULL; the answer beside the floor is that study's answer "
                   "median.\n\n";
  // The heading, the dashes and the rows built in the loop below need the same number of columns
  // in the same order.
  md += "| cards | next median | next p99 | next max | statements/next | answer median | answer p99 | answer max | "
        "statements/answer | answer beside floor | floor next | floor answer | floor answer NORMAL | answer writes | "
        "answer/floor | "
        "first card | peak MiB |\n";
  md += "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const TBenchSizeFigures& f : AFigures)
    md += "| " + std::to_string(f.Cards) + " | " + Fixed(f.NextCard.MedianMs) + " | " + Fixed(f.NextCard.P99Ms) +
          " | " + Fixed(f.NextCard.MaxMs) + " | " + Fixed(f.NextCard.Statements, 1) + " | " +
          Fixed(f.RecordAnswer.MedianMs) + " | " + Fixed(f.RecordAnswer.P99Ms) + " | " + Fixed(f.RecordAnswer.MaxMs) +
          " | " + Fixed(f.RecordAnswer.Statements, 1) + " | " + Fixed(f.AnswerBesideFloorMs) + " | " +
          Fixed(f.FloorNextMs) + " | " + Fixed(f.FloorAnswerMs) + " | " + Fixed(f.FloorAnswerNormalMs) + " | " +
          Fixed(f.FloorAnswerWritesMs) + " | " + Fixed(Ratio(f.AnswerBesideFloorMs, f.FloorAnswerMs), 2) + "x | " +
          Fixed(f.FirstCardMs, 1) + " | " +
          Fixed(f.PeakMiB, 1) + " |\n";
  if (ANewLearner.Runs > 0)
    md += "\nA new learner's start, the program StudyLoop on the shipped deck in a fresh folder, from its exec to "
          "its first card: median " + Fixed(ANewLearner.MedianMs, 1) + " ms, max " + Fixed(ANewLearner.MaxMs, 1) +
          " ms of " + std::to_string(ANewLearner.Runs) + " runs.\n";
  md += "\n## Targets\n\n| target | figure | |\n|---|---|---|\n";
  for (const std::string& line : Checks(AFigures, ANewLearner)) {
    // Searched from the end, since targets such as "new learner: stores opened" hold a colon and a
    // space themselves; a figure must not. "FAIL a: b: 3.1" splits into the target "a: b", the
    // figure "3.1" and the verdict "FAIL".
    const size_t figure = line.rfind(": ");
    md += "| " + line.substr(5, figure - 5) + " | " + line.substr(figure + 2) + " | " + line.substr(0, 4) + " |\n";
  }
  return md;
}

std::vector<std::string> TBenchReport::Checks(const std::vector<TBenchSizeFigures>& AFigures,
                                              const TBenchNewLearner& ANewLearner) {
  KOVA_TRACK();
  std::vector<std::string> lines;
  // Verdicts use the unrounded values while the figures are rounded for print: a ratio of 1.504
  // shows as 1.50x and fails a limit of 1.5.
  const auto check = [&](const std::string& ATarget, const std::string& AFigure, bool AMet) {
    lines.push_back(Check(AMet) + " " + ATarget + ": " + AFigure);
  };
  // The largest and smallest entries are dereferenced below, which needs at least one entry.
  if (AFigures.empty()) return lines;
  const auto byCards = [](const TBenchSizeFigures& A, const TBenchSizeFigures& B) { return A.Cards < B.Cards; };
  // The largest size is held to the memory target and the smallest to the new-learner targets;
  // with a single size both are the same entry.
  const TBenchSizeFigures& big = *std::max_element(AFigures.begin(), AFigures.end(), byCards);
  const TBenchSizeFigures& small = *std::min_element(AFigures.begin(), AFigures.end(), byCards);
  for (const TBenchSizeFigures& f : AFigures) {
    const std::string here = " at " + std::to_string(f.Cards) + " cards";
    const double next = Ratio(f.NextBesideFloorMs, f.FloorNextNoSyncMs);
    const double answer = Ratio(f.AnswerBesideFloorMs, f.FloorAnswerMs);
    check("GetNextCard median <= 1.2x its no-sync floor beside it" + here,
          Fixed(f.NextBesideFloorMs) + " / " + Fixed(f.FloorNextNoSyncMs) + " = " + Fixed(next, 2) + "x", next <= 1.2);
    // Where the floor itself leaves room for it.
    const bool roomFor013 = 1.2 * f.FloorNextNoSyncMs <= 0.13;
    // A floor of 0.12 gives 0.144 at 1.2x, over 0.13, so the target is waived and the figure says
    // so. A floor of 0.10 gives 0.12, so the median is held to 0.13.
    check("GetNextCard median <= 0.13 ms (floor allowing)" + here,
          Fixed(f.NextCard.MedianMs) + (roomFor013 ? "" : " (floor does not allow)"),
          !roomFor013 || f.NextCard.MedianMs <= 0.13);
    check("GetNextCard p99 <= 2 ms" + here, Fixed(f.NextCard.P99Ms), f.NextCard.P99Ms <= 2);
    // The mean is printed but not judged; it shows what the median can hide: 1, 1, 1, 1, 6 has
    // median 1 and mean 2.
    check("exactly 1 sync per answer cycle (median; mean " + Fixed(f.MeanSyncsPerCycle, 2) + ")" + here,
          Fixed(f.SyncsPerCycle, 1), f.SyncsPerCycle == 1);
    check("RecordAnswer median <= 1.5x the FULL floor beside it" + here, Fixed(answer, 2) + "x", answer <= 1.5);
    check("returning learner: stores opened to first card <= 20 ms" + here, Fixed(f.ReturningFirstCardMs, 1),
          f.ReturningFirstCardMs <= 20);
  }
  const std::string first = " at " + std::to_string(small.Cards) + " cards";
  check("new learner: stores opened to first card <= 50 ms" + first, Fixed(small.FirstCardMs, 1),
        small.FirstCardMs <= 50);
  check("new learner: database syncs before the first card <= 3" + first, std::to_string(small.FirstCardSyncs),
        small.FirstCardSyncs <= 3);
  // Without runs there is no median to judge, so the line is left out and not reported as met.
  if (ANewLearner.Runs > 0)
    check("new learner: StudyLoop's exec to first card on the shipped deck <= 50 ms (median of " +
              std::to_string(ANewLearner.Runs) + ")",
          Fixed(ANewLearner.MedianMs, 1), ANewLearner.MedianMs <= 50);
  check("peak memory <= 20 MiB at " + std::to_string(big.Cards) + " cards", Fixed(big.PeakMiB, 1), big.PeakMiB <= 20);
  return lines;
}

}  // namespace Kova
