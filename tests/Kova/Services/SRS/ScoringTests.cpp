/*
 * Checks how an answer changes a card's schedule: first the response-time class and the interval
 * factors alone, then whole answers, then the too-easy flag. Each test takes a fresh configuration
 * snapshot, some bend one setting of it, and TSRSScoring works from that snapshot and the values
 * or card passed with it, so no test depends on another. The result carries the new stage, the
 * interval and a due date, which is a base day plus the interval. Which base day that is differs
 * between the calls and is a large part of what is checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "SRSTestSupport.h"
#include "TestRoot.h"

#include "Kova.SRS.Config.h"
#include "Kova.SRS.Engine.Scoring.h"

namespace Kova {
namespace {

using Testing::TTestRoot;

// The configuration object is created under a local root that ends with this function, so callers
// get the snapshot by value and never hold the object itself.
TSRSConfigSnapshot Defaults() {
  TOwnedPtr<TTestRoot> root(New<TTestRoot>());
  return New<TSRSConfig>(root.get())->ToSnapshot();
}

constexpr TDate kLastShown = 46000;  // a day on which the cards below were last shown

TEST(SRSScoring, ClassifiesResponseTimesAgainstTheBaseline) {
  const TSRSConfigSnapshot s = Defaults();
  // The class follows response time divided by baseline: 1000/2000 = 0.5 is fast, 3000/2000 = 1.5
  // is slow, and the limits 0.7 and 1.4 themselves still count as normal. Times outside 300 to
  // 60000 ms, and a baseline of zero or less, give normal whatever the ratio.
  const struct { int32_t rt, baseline; const char* expected; } cases[] = {
      {1000, 2000, "fast"},    {3000, 2000, "slow"},    {2000, 2000, "normal"},
      {1400, 2000, "normal"},  // ratio exactly 0.7
      {2800, 2000, "normal"},  // ratio exactly 1.4
      {1000, 0, "normal"},     {0, 2000, "normal"},     {299, 2000, "normal"}, {60001, 2000, "normal"},
      {300, 2000, "fast"},     {60000, 2000, "slow"},   {-5, 2000, "normal"},  {1000, -2000, "normal"},
  };
  for (const auto& c : cases) EXPECT_EQ(TSRSScoring::ClassifyRT(s, c.rt, c.baseline), c.expected) << c.rt << "/" << c.baseline;
}

TEST(SRSScoring, ResponseTimeAndImportanceFactors) {
  const TSRSConfigSnapshot s = Defaults();
  // The factor applies from stage 5 on: 7 days answered fast become 9.1, so 9, while at stage 4
  // they stay 7. Class names match in any letter case. An interval of zero or less passes through
  // unchanged.
  const struct { int32_t interval; const char* rtClass; int32_t stage; int32_t expected; } rt[] = {
      {7, "fast", 5, 9},  {7, "FAST", 5, 9},   {15, "slow", 7, 10},  // 10.5 to even
      {7, "fast", 4, 7},  {7, "normal", 9, 7}, {1, "slow", 5, 1},    // 0.7 kept at 1
      {0, "fast", 9, 0},  {-3, "slow", 9, -3},
  };
  for (const auto& c : rt)
    EXPECT_EQ(TSRSScoring::ApplyRTModifier(s, c.interval, c.rtClass, c.stage), c.expected) << c.interval << c.rtClass;

  // A positive interval is shortened but stays at least 1; zero and negative intervals come back
  // as given.
  const struct { int32_t interval; bool important; int32_t expected; } important[] = {
      {3, true, 2}, {3, false, 3}, {1, true, 1}, {0, true, 0}, {10, true, 8}, {-1, true, -1}};
  for (const auto& c : important)
    EXPECT_EQ(TSRSScoring::ApplyImportantModifier(s, c.interval, c.important), c.expected) << c.interval;
}

TEST(SRSScoring, AnswersWithTheDefaultConfiguration) {
  const TSRSConfigSnapshot s = Defaults();
  // Within the table a right answer goes up one stage and a wrong one down three, not below 0. The
  // factor is chosen by the new stage: 4 to 5 gives 7 x 1.3 = 9.1, so 9, but 3 to 4 keeps its 4
  // days. Seven earlier lapses make this wrong answer a leech, six do not.
  const struct {
    const char* name;
    int32_t stage;
    bool correct;
    int32_t rt;
    TSRSQueryType type;
    bool important;
    int32_t lapses, srsExposures;
    int32_t newStage, interval;
    const char* rtClass;
    bool leech;
  } cases[] = {
      {"fast into the factor stages", 4, true, 1000, qtDue, false, 0, 0, 5, 9, "fast", false},
      {"slow", 6, true, 3000, qtDue, false, 0, 0, 7, 10, "slow", false},
      {"fast lower-band skip early", 2, true, 1000, qtLowerSample, false, 0, 0, 5, 9, "fast", false},
      {"fast lower-band skip mid", 6, true, 1000, qtLowerSample, false, 0, 0, 9, 42, "fast", false},  // 32 x 1.3 = 41.6
      {"no skip from stage 9", 9, true, 1000, qtLowerSample, false, 0, 0, 10, 83, "fast", false},     // 64 x 1.3 = 83.2
      {"no skip when not fast", 2, true, 2000, qtLowerSample, false, 0, 0, 3, 3, "normal", false},
      {"no skip for other query types", 2, true, 1000, qtHigherSample, false, 0, 0, 3, 3, "fast", false},
      {"fast below the factor stages", 3, true, 1000, qtDue, false, 0, 0, 4, 4, "fast", false},
      {"wrong", 6, false, 1000, qtDue, false, 0, 0, 3, 3, "fast", false},
      {"wrong, important", 6, false, 2000, qtDue, true, 0, 0, 3, 2, "normal", false},
      {"correct at the highest stage", 14, true, 2000, qtDue, false, 0, 0, 14, 1024, "normal", false},
      {"correct beyond the highest stage", 20, true, 2000, qtDue, false, 0, 0, 14, 1024, "normal", false},
      {"leech by exposures", 3, false, 2000, qtDue, false, 0, 8, 0, 0, "normal", true},
      {"leech by lapses", 8, false, 2000, qtDue, false, 7, 0, 5, 7, "normal", true},
      {"one lapse short of a leech", 8, false, 2000, qtDue, false, 6, 7, 5, 7, "normal", false},
      {"wrong from a stage below the table", -1, false, 2000, qtDue, false, 0, 0, 0, 0, "normal", false},
      {"wrong from a stage beyond the table", 15, false, 2000, qtDue, false, 0, 0, 0, 0, "normal", false},
      {"important into stage 0 keeps 0", 2, false, 2000, qtDue, true, 0, 0, 0, 0, "normal", false},
  };
  for (const auto& c : cases) {
    TSRSCardCandidate card;
    card.CardId = "c";
    card.Stage = c.stage;
    card.IsImportant = c.important;
    card.LapseCount = c.lapses;
    card.TotalSRSExposures = c.srsExposures;
    card.TotalExposures = 11;
    card.LastShownDate = kLastShown;
    // The baseline is fixed at 2000 ms, so the table's 1000, 2000 and 3000 ms give the ratios 0.5,
    // 1 and 1.5: fast, normal and slow.
    const TSRSAnswerResult r = TSRSScoring::ProcessAnswer(s, card, c.correct, c.rt, 2000, c.type);
    EXPECT_EQ(r.StageBefore, c.stage) << c.name;
    EXPECT_EQ(r.TotalExposuresBefore, 11) << c.name;
    EXPECT_EQ(r.NewStage, c.newStage) << c.name;
    EXPECT_EQ(r.NewInterval, c.interval) << c.name;
    // The due date counts from the day the card was last shown, not from the day of the call.
    EXPECT_EQ(r.NewDueDate, kLastShown + c.interval) << c.name;
    EXPECT_EQ(r.RTClassification, c.rtClass) << c.name;
    EXPECT_EQ(r.IsLapse, !c.correct) << c.name;
    EXPECT_EQ(r.IsLeech, c.leech) << c.name;
  }
}

TEST(SRSScoring, ShapesOfTheConfigurationThatLeaveTheTable) {
  TSRSConfigSnapshot single = Defaults();
  // With a table of one entry, stage 0 is also the highest: a right answer stays there and takes
  // its interval of 3.
  single.StageIntervals = {3};
  TSRSCardCandidate card;
  card.LastShownDate = kLastShown;
  TSRSAnswerResult r = TSRSScoring::ProcessAnswer(single, card, true, 2000, 2000, qtDue);
  EXPECT_EQ(r.NewStage, 0);
  EXPECT_EQ(r.NewInterval, 3);

  // A skip beyond the highest stage is not limited: no interval, due on the base day.
  TSRSConfigSnapshot farSkip = Defaults();
  farSkip.LowerBandSkipToStageMid = 20;
  // Stage 6 takes the mid skip, whose target was just set past the table. A right answer without a
  // skip is held at the highest stage instead, as the stage 20 row above shows.
  card.Stage = 6;
  r = TSRSScoring::ProcessAnswer(farSkip, card, true, 1000, 2000, qtLowerSample);
  EXPECT_EQ(r.NewStage, 20);
  EXPECT_EQ(r.NewInterval, 0);
  EXPECT_EQ(r.NewDueDate, kLastShown);

  TSRSConfigSnapshot noSkip = Defaults();
  // With the switch off, the same fast lower-band answer that would jump from stage 2 to 5 climbs
  // one stage.
  noSkip.LowerBandStageSkipEnabled = false;
  card.Stage = 2;
  EXPECT_EQ(TSRSScoring::ProcessAnswer(noSkip, card, true, 1000, 2000, qtLowerSample).NewStage, 3);
}

TEST(SRSScoring, ACardNeverShownIsScheduledFromToday) {
  const TDate today = EncodeDateTime({2026, 3, 1});
  // At 01:00 local time the UTC date is still 28 February, so a base day taken from UTC would give
  // a due date one day early. The clock must stay in scope for both calls, as its destructor takes
  // it out again.
  const Testing::TLocalDayClock clock(today);
  const TSRSConfigSnapshot s = Defaults();
  TSRSCardCandidate card;
  card.Stage = 4;
  // Stage 4 answered fast goes to 5 with 9 days. Without a last-shown day the count starts today,
  // 1 March, and ends on 10 March; with one three days back it ends on 7 March.
  EXPECT_EQ(TSRSScoring::ProcessAnswer(s, card, true, 1000, 2000, qtDue).NewDueDate, today + 9);
  card.LastShownDate = today - 3;
  EXPECT_EQ(TSRSScoring::ProcessAnswer(s, card, true, 1000, 2000, qtDue).NewDueDate, today - 3 + 9);
}

TEST(SRSScoring, TooEasyRaisesButNeverLowers) {
  const TSRSConfigSnapshot s = Defaults();
  // A day other than kLastShown, so that the due date shows which of the two is the base: this
  // call counts from the day passed in.
  const TDate day = 46100;
  // The new stage is the higher of the card's own and the too-easy stage, 9 by default: 2 goes to
  // 9, while 11 stays 11 with its 128 days.
  const struct { int32_t stage, newStage, interval; } cases[] = {{2, 9, 32}, {11, 11, 128}, {9, 9, 32}, {0, 9, 32}};
  for (const auto& c : cases) {
    TSRSCardCandidate card;
    card.Stage = c.stage;
    card.TotalExposures = 4;
    card.LastShownDate = kLastShown;
    card.IsImportant = true;  // no factor of any kind applies
    const TSRSAnswerResult r = TSRSScoring::ProcessTooEasyFlag(s, card, day);
    EXPECT_EQ(r.StageBefore, c.stage);
    EXPECT_EQ(r.TotalExposuresBefore, 4);
    EXPECT_EQ(r.NewStage, c.newStage) << c.stage;
    EXPECT_EQ(r.NewInterval, c.interval) << c.stage;
    EXPECT_EQ(r.NewDueDate, day + c.interval) << c.stage;
    // The class is fixed, as this call takes no response time.
    EXPECT_EQ(r.RTClassification, "fast");
    EXPECT_FALSE(r.IsLapse);
    EXPECT_FALSE(r.IsLeech);
  }
  // A too-easy stage above the highest is cut to the highest.
  TSRSConfigSnapshot high = s;
  high.TooEasySkipToStage = 30;
  TSRSCardCandidate card;
  card.Stage = 3;
  const TSRSAnswerResult r = TSRSScoring::ProcessTooEasyFlag(high, card, day);
  EXPECT_EQ(r.NewStage, 14);
  EXPECT_EQ(r.NewInterval, 1024);
}

}  // namespace
}  // namespace Kova
