/*
 * Checks the study figures that TSRSMetrics works out from a config snapshot, card candidates and
 * answer events. The plain tests pass cards or counts straight in, while those on the
 * SRSMetricsEvents fixture first build a history with Add and then hand its Events list to the
 * function under test. Expected values are worked out by hand, mostly at the edges: one step
 * inside and one step outside a window, a stage range or a threshold. The retention test also sets
 * a local day clock, because its window ends at the current day and not at a date passed in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SRSTestSupport.h"
#include "TestRoot.h"

#include "Kova.SRS.Engine.Metrics.h"

namespace Kova {
namespace {

using Testing::TTestRoot;

// Fifteen intervals give the stages 0 to 14, so 15 is the first stage out of range in the tests
// below. The target of 0.9 is what 9 right of 10 just meets and 8 of 10 misses.
TSRSConfigSnapshot FifteenStages() {
  TSRSConfigSnapshot s;
  s.StageIntervals.assign(15, 1);
  s.KeepGoingRetentionTarget = 0.9;
  return s;
}

TEST(SRSMetrics, KeepGoingScore) {
  const TSRSConfigSnapshot s = FifteenStages();
  TSRSKeepGoingFactors due;
  due.DueRemaining = 5;
  // Each case changes its own copy of due, so no change carries over to the next, and five cards
  // stay due unless the case itself says otherwise.
  const auto with = [&](auto change) {
    TSRSKeepGoingFactors f = due;
    change(f);
    return f;
  };
  using F = TSRSKeepGoingFactors;
  const struct { const char* name; F factors; int32_t score; } cases[] = {
      {"nothing due, all neutral", F{}, 1},
      {"due, all neutral", due, 10},
      {"the worked example", with([](F& f) {
         // By the drops the single cases show, three misses cost 3, falling accuracy 2, 45 minutes
         // 2, 150 cards 1, a second session 1 and 75 right of 150 another 1. Together that is 10
         // off 10, and the expected 1 shows the floor.
         f.ConsecutiveMisses = 3;
         f.AccuracyTrend = "falling";
         f.SessionDurationMinutes = 45;
         f.CardsDoneSession = 150;
         f.SessionsToday = 2;
         f.SessionCorrectCount = 75;
       }), 1},
      {"one miss", with([](F& f) { f.ConsecutiveMisses = 1; }), 10},
      {"three misses", with([](F& f) { f.ConsecutiveMisses = 3; }), 7},
      {"six misses count as four", with([](F& f) { f.ConsecutiveMisses = 6; }), 6},
      {"falling accuracy", with([](F& f) { f.AccuracyTrend = "Falling"; }), 8},
      {"slower answers", with([](F& f) { f.RTTrend = "slower"; }), 9},
      {"unknown trends", with([](F& f) { f.AccuracyTrend = "flat"; f.RTTrend = "steady"; }), 10},
      {"rising and faster, capped", with([](F& f) { f.AccuracyTrend = "rising"; f.RTTrend = "faster"; }), 10},
      {"nothing due, rising and faster", with([](F& f) { f.DueRemaining = 0; f.AccuracyTrend = "RISING"; f.RTTrend = "faster"; }), 3},
      {"20 minutes", with([](F& f) { f.SessionDurationMinutes = 20; }), 10},
      {"21 minutes", with([](F& f) { f.SessionDurationMinutes = 21; }), 9},
      {"41 minutes", with([](F& f) { f.SessionDurationMinutes = 41; }), 8},
      {"100 cards, all right", with([](F& f) { f.CardsDoneSession = 100; f.SessionCorrectCount = 100; }), 10},
      {"101 cards, all right", with([](F& f) { f.CardsDoneSession = 101; f.SessionCorrectCount = 101; }), 9},
      {"201 cards, all right", with([](F& f) { f.CardsDoneSession = 201; f.SessionCorrectCount = 201; }), 8},
      {"two sessions today", with([](F& f) { f.SessionsToday = 2; }), 9},
      {"accuracy below target", with([](F& f) { f.CardsDoneSession = 10; f.SessionCorrectCount = 8; }), 9},
      {"accuracy at target", with([](F& f) { f.CardsDoneSession = 10; f.SessionCorrectCount = 9; }), 10},
      {"no cards this session", with([](F& f) { f.CardsDoneSession = 0; f.SessionCorrectCount = 0; }), 10},
      {"cards today do not count", with([](F& f) { f.CardsDoneToday = 900; }), 10},
  };
  for (const auto& c : cases) EXPECT_EQ(TSRSMetrics::GetKeepGoingScore(s, c.factors).Score, c.score) << c.name;

  // The result carries the factors it was given, including CardsDoneToday, which has no effect on
  // the score.
  const TSRSKeepGoingFactors f = with([](F& f) { f.RTTrend = "faster"; f.CardsDoneToday = 12; f.SessionCorrectCount = 4; });
  const TSRSKeepGoingResult r = TSRSMetrics::GetKeepGoingScore(s, f);
  EXPECT_EQ(r.Factors.RTTrend, "faster");
  EXPECT_EQ(r.Factors.CardsDoneToday, 12);
  EXPECT_EQ(r.Factors.SessionCorrectCount, 4);
  EXPECT_EQ(r.Factors.DueRemaining, 5);
}

class SRSMetricsEvents : public testing::Test {
protected:
  // This body runs before the members are destroyed, so the events are freed while Root, their
  // owner, still exists.
  ~SRSMetricsEvents() override { FreeAnswerEvents(Events); }

  // Only the fields the metrics tests need are set. LocalDate is not among them, so the day of an
  // event has to come from timestampUtc; counted stands for the first showing of the day.
  TSRSAnswerEvent* Add(const std::string& user, const std::string& card, TDateTime timestampUtc, bool correct,
                       int32_t stageBefore = 0, bool counted = true) {
    TSRSAnswerEvent* event = New<TSRSAnswerEvent>(Root.get());
    event->UserId = user;
    event->CardId = card;
    event->TimestampUTC = timestampUtc;
    event->Correct = correct;
    event->StageBefore = stageBefore;
    event->IsFirstShowingToday = counted;
    Events.push_back(event);
    return event;
  }

  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  TSRSAnswerEvents Events;
};

TEST_F(SRSMetricsEvents, RetentionCountsFirstShowingsInTheWindowPerLearner) {
  const TDate today = EncodeDateTime({2026, 3, 1});
  const Testing::TLocalDayClock clock(today);
  // The events' outlines give the same rate.
  const auto retention = [&](int32_t days) {
    TSRSEventOutlines outlines;
    for (const TSRSAnswerEvent* event : Events) outlines.push_back(AnswerEventOutline(*event));
    TSRSEventOutlineRefs refs;
    // Pointers are taken only once outlines is full, since a push_back that grows the vector would
    // leave earlier pointers dangling.
    for (const TSRSEventOutline& outline : outlines) refs.push_back(&outline);
    const TSRSRateMetric r = TSRSMetrics::CalculateRetentionRate(Events, days);
    const TSRSRateMetric o = TSRSMetrics::CalculateRetentionRate(refs, days);
    EXPECT_EQ(o.Value, r.Value);
    EXPECT_EQ(o.SampleSize, r.SampleSize);
    return r;
  };
  EXPECT_EQ(retention(30).SampleSize, 0);

  Add("ana", "c1", today - 30 + 0.9, false);  // 30 days ago: outside
  Add("ana", "c1", today - 29 + 0.1, true);   // 29 days ago: inside
  Add("ANA", "c2", today + 0.4, false);       // the same learner
  Add("ana", "c3", today, false, 0, false);   // not a first showing
  Add("", "c4", today, false);                // no learner
  TSRSRateMetric r = retention(30);
  // Of ana's events only c1 on day 29 (right) and c2 (wrong) count, which gives 1 of 2. SampleSize
  // is the number of learners, not of answers, and no confidence interval is filled in.
  EXPECT_DOUBLE_EQ(r.Value, 0.5);
  EXPECT_EQ(r.SampleSize, 1);
  EXPECT_EQ(r.CILow, 0);
  EXPECT_EQ(r.CIHigh, 0);

  // A second learner: the mean of the two shares.
  Add("ben", "c1", today, true);
  r = retention(30);
  // The mean is (0.5 + 1) / 2 = 0.75. Pooling the answers of both learners would give 2 of 3
  // instead.
  EXPECT_DOUBLE_EQ(r.Value, 0.75);
  EXPECT_EQ(r.SampleSize, 2);

  // A one-day window holds today's events only.
  r = retention(1);
  // Today ana has only the wrong c2, a share of 0, and ben has 1, so the mean is 0.5.
  EXPECT_DOUBLE_EQ(r.Value, 0.5);
  EXPECT_EQ(r.SampleSize, 2);
}

TEST(SRSMetrics, StageDistributionCountsOnlyKnownStages) {
  std::vector<TSRSCardCandidate> cards(6);
  const int32_t stages[] = {0, 0, 3, 14, 15, -1};
  for (size_t i = 0; i < cards.size(); ++i) cards[i].Stage = stages[i];
  // Six cards go in but only four are counted: stages 15 and -1 are dropped, not moved to the
  // nearest stage.
  std::vector<int32_t> expected(15, 0);
  expected[0] = 2;
  expected[3] = 1;
  expected[14] = 1;
  EXPECT_EQ(TSRSMetrics::CalculateStageDistribution(FifteenStages(), cards), expected);
  // A default snapshot still gives one entry, a zero for stage 0, and not an empty list.
  EXPECT_EQ(TSRSMetrics::CalculateStageDistribution(TSRSConfigSnapshot{}, {}), std::vector<int32_t>{0});
}

TEST_F(SRSMetricsEvents, StageVelocityAveragesWholeDaysBetweenCountedRightAnswers) {
  const TDateTime t = 46000.25;
  Add("u", "A", t, true, 2);              // first counted answer of A: adds nothing
  Add("u", "A", t + 1, true, 3, false);   // not counted, leaves A's time alone
  Add("u", "A", t + 2, false, 3);         // wrong, leaves A's time alone
  Add("u", "a", t + 5.25, true, 3);       // 5 days 6 hours after the first: 5 days to stage 3
  Add("u", "B", t, true, 3);
  Add("u", "B", t + 2.9, true, 3);        // 2 days to stage 3
  Add("u", "C", t, true, 14);             // the highest stage is not counted ...
  Add("u", "C", t + 9, true, 14);         // ... and never charged
  Add("u", "D", t + 4, true, 6);
  Add("u", "D", t + 1, true, 6);          // out of order: the absolute difference, 3 days
  std::vector<double> expected(15, 0.0);
  // A brings 5 days and B brings 2, an average of 3.5. B's 2.9 days are cut to 2 although they
  // span three calendar dates, so elapsed time counts and not the change of date.
  expected[3] = (5 + 2) / 2.0;
  expected[6] = 3;
  EXPECT_EQ(TSRSMetrics::CalculateStageVelocity(FifteenStages(), Events), expected);
}

TEST_F(SRSMetricsEvents, LapseRateByStageOverCountedAnswers) {
  Add("u", "A", 1, false, 2);
  Add("u", "B", 1, true, 2);
  Add("u", "C", 1, true, 2);
  Add("u", "D", 1, false, 2, false);  // not counted
  Add("u", "E", 1, false, 14);
  Add("u", "F", 1, false, 15);        // beyond the highest stage
  std::vector<double> expected(15, 0.0);
  // One wrong answer among A, B and C; counting D would make it 2 of 4. Stages without answers
  // stay at 0.
  expected[2] = 1.0 / 3;
  // Unlike in the velocity, the highest stage has a rate here.
  expected[14] = 1;
  const std::vector<double> rates = TSRSMetrics::CalculateLapseRateByStage(FifteenStages(), Events);
  ASSERT_EQ(rates.size(), expected.size());
  for (size_t i = 0; i < rates.size(); ++i) EXPECT_DOUBLE_EQ(rates[i], expected[i]) << i;
}

TEST(SRSMetrics, WilsonIntervals) {
  // The bounds are those of the 95 percent Wilson interval, rounded to four places, hence the
  // tolerance below. For 0 of 10 with z near 1.96 the upper bound is 3.84 / (10 + 3.84) = 0.2775.
  // Zero or negative trials give zeros, yet SampleSize returns the count as passed.
  const struct { int32_t successes, trials; double value, low, high; } cases[] = {
      {8, 10, 0.8, 0.4902, 0.9433}, {0, 10, 0, 0, 0.2775}, {10, 10, 1, 0.7225, 1},
      {1, 2, 0.5, 0.0945, 0.9055},  {0, 0, 0, 0, 0},       {3, -4, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const TSRSRateMetric r = TSRSMetrics::CalculateWilsonCI(c.successes, c.trials);
    EXPECT_DOUBLE_EQ(r.Value, c.value) << c.successes << "/" << c.trials;
    EXPECT_NEAR(r.CILow, c.low, 1e-4) << c.successes << "/" << c.trials;
    EXPECT_NEAR(r.CIHigh, c.high, 1e-4) << c.successes << "/" << c.trials;
    EXPECT_EQ(r.SampleSize, c.trials);
  }
}

TEST(SRSMetrics, LeechRateAmongCardsWithFiveOrMoreExposures) {
  std::vector<TSRSCardCandidate> cards(4);
  for (TSRSCardCandidate& card : cards) {
    card.TotalSRSExposures = 4;
    card.IsLeech = true;
  }
  TSRSRateMetric r = TSRSMetrics::CalculateLeechRate(cards);
  EXPECT_EQ(r.SampleSize, 0);
  EXPECT_EQ(r.Value, 0);
  EXPECT_EQ(r.CIHigh, 0);

  cards.resize(10);
  for (size_t i = 0; i < cards.size(); ++i) {
    // Exposures run from 5 to 14, so the first card sits exactly on the threshold and must count.
    cards[i].TotalSRSExposures = 5 + static_cast<int32_t>(i);
    cards[i].IsLeech = i < 8;
  }
  cards.push_back(TSRSCardCandidate{});  // too few exposures
  cards.back().IsLeech = true;
  r = TSRSMetrics::CalculateLeechRate(cards);
  EXPECT_EQ(r.SampleSize, 10);
  // 8 of 10; with the eleventh card it would be 9 of 11. The bounds are those of 8 of 10 in the
  // Wilson test.
  EXPECT_DOUBLE_EQ(r.Value, 0.8);
  EXPECT_NEAR(r.CILow, 0.4902, 1e-4);
  EXPECT_NEAR(r.CIHigh, 0.9433, 1e-4);
}

}  // namespace
}  // namespace Kova
