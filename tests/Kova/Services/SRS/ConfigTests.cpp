/*
 * Checks a TSRSConfig object from outside: its defaults, the ranges its setters accept, and when a
 * change raises an event. Each fixture test starts with a new config whose events are counted in
 * Events, and a test sets that counter back to zero before a step it wants to measure alone.
 * Comparisons of the whole state go through ToSnapshot, so a refused value can be shown to have
 * left the other settings as they were too. The range tests are tables of member function pointers
 * run by one loop, with refusal messages compared after AssertionText has cut off the source
 * position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RaisedMessage.h"
#include "TestRoot.h"

#include "Kova.SRS.Config.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::TTestRoot;

// GoogleTest builds a new fixture object for every test, so settings and event counts from one
// test do not reach the next.
class SRSConfig : public testing::Test {
protected:
  SRSConfig() {
    // Root is already set here, because member initializers run before the constructor body.
    Config = New<TSRSConfig>(Root.get());
    // The handler is attached after construction, so anything the constructor does to fill in the
    // defaults is not counted.
    Config->OnChanged([this](TCoreObject* sender) {
      EXPECT_EQ(sender, Config);
      ++Events;
    });
  }

  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  TSRSConfig* Config = nullptr;
  int Events = 0;
};

// Fields not assigned below, such as the tag arrays, are expected to equal those of a
// default-constructed snapshot.
TEST_F(SRSConfig, StartsWithTheDefaults) {
  TSRSConfigSnapshot expected;
  expected.StageIntervals = {0, 1, 2, 3, 4, 7, 10, 15, 21, 32, 64, 128, 256, 512, 1024};
  expected.KeepGoingRetentionTarget = 0.9;
  expected.ResponseTimeModifierFast = 1.3;
  expected.ResponseTimeModifierSlow = 0.7;
  expected.ResponseTimeModifierStartsAtStage = 5;
  expected.ResponseTimeFastBelowBaseline = 0.7;
  expected.ResponseTimeSlowAboveBaseline = 1.4;
  expected.RTMinThresholdMs = 300;
  expected.RTOutlierThresholdMs = 60000;
  expected.BaselineWarmupCards = 2;
  // This has the same length as StageIntervals, one entry for each of stages 0 to 14. Entries 0 to
  // 5 hold 0; from 6 on the entry is its index less 3, so 6 gives 3 and 14 gives 11.
  expected.LapseResetToStage = {0, 0, 0, 0, 0, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  expected.LeechLapseThreshold = 8;
  expected.NewCardsMaxPerDay = 20;
  expected.NewCardsMaxPercent = 0.3;
  expected.NewCardsThrottleMode = "percentage";
  expected.NewCardsRetentionThreshold = 0.85;
  expected.PlacementBandSize = 100;
  expected.PlacementSamplePerBand = 10;
  expected.PlacementAccuracyThreshold = 0.8;
  expected.PlacementFailBandsToConfirm = 2;
  expected.LowerBandSamplePercent = 0.1;
  expected.HigherBandSamplePercent = 0.03;
  expected.LowerBandStageSkipEnabled = true;
  expected.LowerBandSkipToStageEarly = 5;
  expected.LowerBandSkipToStageMid = 9;
  expected.DopamineTriggerMinMisses = 2;
  expected.DopamineTriggerMaxMisses = 4;
  expected.SessionTimeoutMinutes = 5;
  expected.InterleaveCategories = true;
  expected.MaxConsecutiveSameCategory = 2;
  expected.TooEasySkipToStage = 9;
  expected.ImportantIntervalMultiplier = 0.8;
  expected.TypedAccentIsLapse = false;
  expected.TypedTypoIsLapse = false;
  expected.TypedTypoMaxDistance = 1;
  expected.PlacementDefaultBaselineMs = 2000;
  expected.PlacementBaselineMinSamples = 10;
  const TSRSConfigSnapshot snapshot = Config->ToSnapshot();
  // A failure here says only that some field differs, not which one.
  EXPECT_TRUE(snapshot == expected);
  // The highest stage is the last index of StageIntervals: 15 entries give 14.
  EXPECT_EQ(snapshot.MaxStage(), 14);
}

TEST_F(SRSConfig, LoadDefaultsRestoresEveryValueWithOneEvent) {
  const TSRSConfigSnapshot defaults = Config->ToSnapshot();
  Config->SetStageIntervals({0, 1});
  Config->SetKeepGoingRetentionTarget(0.5);
  Config->SetNewCardsThrottleMode("both");
  Config->SetExcludeTags({"x"});
  Config->SetTypedTypoIsLapse(true);
  // The five setters above have raised events of their own, which must not count towards
  // LoadDefaults.
  Events = 0;
  Config->LoadDefaults();
  // Five settings differ from their defaults at this point, yet listeners hear of the reset once,
  // not once per value.
  EXPECT_EQ(Events, 1);
  EXPECT_TRUE(Config->ToSnapshot() == defaults);
}

TEST_F(SRSConfig, OnlyRealChangesFireExceptForArrays) {
  Config->SetLeechLapseThreshold(8);
  Config->SetKeepGoingRetentionTarget(0.9);
  Config->SetLowerBandStageSkipEnabled(true);
  // The mode is compared without regard to case, so this equals the stored "percentage": no event
  // is raised and the stored spelling stays.
  Config->SetNewCardsThrottleMode("PERCENTAGE");
  EXPECT_EQ(Events, 0);
  EXPECT_EQ(Config->NewCardsThrottleMode(), "percentage");

  // Array setters raise an event without checking for a difference. Here each array is handed
  // content equal to what it holds, and the four calls still give four events.
  Config->SetStageIntervals(Config->StageIntervals());
  Config->SetLapseResetToStage(Config->LapseResetToStage());
  Config->SetIncludeTags({});
  Config->SetExcludeTags({});
  EXPECT_EQ(Events, 4);

  Config->SetLeechLapseThreshold(9);
  // This literal is the next double above 0.9, so the setter has to compare exactly to see a
  // change.
  Config->SetKeepGoingRetentionTarget(0.9000000000000001);  // no tolerance
  Config->SetLowerBandStageSkipEnabled(false);
  Config->SetNewCardsThrottleMode("BOTH");
  // The counter was not reset: 4 from the arrays above plus 4 for these changes.
  EXPECT_EQ(Events, 8);
  EXPECT_EQ(Config->LeechLapseThreshold(), 9);
  EXPECT_EQ(Config->KeepGoingRetentionTarget(), 0.9000000000000001);
  EXPECT_FALSE(Config->LowerBandStageSkipEnabled());
  // A mode that does change is stored as the caller spelled it, not turned to lower case.
  EXPECT_EQ(Config->NewCardsThrottleMode(), "BOTH");
}

// Every range check: the first value lies outside (message and nothing
// changed), the second is the nearest accepted one.
using TIntSetter = void (TSRSConfig::*)(int32_t);
using TIntGetter = int32_t (TSRSConfig::*)() const;
using TDoubleSetter = void (TSRSConfig::*)(double);
using TDoubleGetter = double (TSRSConfig::*)() const;

// The line number that follows this text is left out of comparisons, so moving code within the
// unit does not break the expected messages. Renaming the unit does.
const std::string kUnitSuffix = " (Kova.SRS.Config.cpp, line ";

// The message of a failed assertion, cut before the unit and line it names.
std::string AssertionText(const std::function<void()>& action) {
  const std::string message = RaisedMessage<EAssertionFailed>(action);
  const size_t unit = message.find(kUnitSuffix);
  // Without the suffix the whole message comes back wrapped, so it cannot match an expected text
  // by accident and the test failure shows what was really raised.
  return unit == std::string::npos ? "(no unit in: " + message + ")" : message.substr(0, unit);
}

TEST_F(SRSConfig, IntegerValuesOutsideTheirRangeAreRefused) {
  // The refused and accepted values are neighbours on either side of the limit: -1 and 0 where the
  // rule is >= 0, 0 and 1 where it is > 0. A new integer setting with a lower limit needs its own
  // row.
  const struct { TIntSetter set; TIntGetter get; int32_t refused, accepted; const char* message; } cases[] = {
      {&TSRSConfig::SetResponseTimeModifierStartsAtStage, &TSRSConfig::ResponseTimeModifierStartsAtStage, -1, 0,
       "ResponseTimeModifierStartsAtStage must be >= 0"},
      {&TSRSConfig::SetRTMinThresholdMs, &TSRSConfig::RTMinThresholdMs, -1, 0, "RTMinThresholdMs must be >= 0"},
      {&TSRSConfig::SetRTOutlierThresholdMs, &TSRSConfig::RTOutlierThresholdMs, -1, 0,
       "RTOutlierThresholdMs must be >= 0"},
      {&TSRSConfig::SetBaselineWarmupCards, &TSRSConfig::BaselineWarmupCards, -1, 0, "BaselineWarmupCards must be >= 0"},
      {&TSRSConfig::SetLeechLapseThreshold, &TSRSConfig::LeechLapseThreshold, 0, 1, "LeechLapseThreshold must be > 0"},
      {&TSRSConfig::SetNewCardsMaxPerDay, &TSRSConfig::NewCardsMaxPerDay, -1, 0, "NewCardsMaxPerDay must be >= 0"},
      {&TSRSConfig::SetPlacementBandSize, &TSRSConfig::PlacementBandSize, 0, 1, "PlacementBandSize must be > 0"},
      {&TSRSConfig::SetPlacementSamplePerBand, &TSRSConfig::PlacementSamplePerBand, 0, 1,
       "PlacementSamplePerBand must be > 0"},
      {&TSRSConfig::SetPlacementFailBandsToConfirm, &TSRSConfig::PlacementFailBandsToConfirm, -1, 0,
       "PlacementFailBandsToConfirm must be >= 0"},
      {&TSRSConfig::SetLowerBandSkipToStageEarly, &TSRSConfig::LowerBandSkipToStageEarly, -1, 0,
       "LowerBandSkipToStageEarly must be >= 0"},
      {&TSRSConfig::SetLowerBandSkipToStageMid, &TSRSConfig::LowerBandSkipToStageMid, -1, 0,
       "LowerBandSkipToStageMid must be >= 0"},
      {&TSRSConfig::SetDopamineTriggerMinMisses, &TSRSConfig::DopamineTriggerMinMisses, 0, 1,
       "DopamineTriggerMinMisses must be > 0"},
      {&TSRSConfig::SetDopamineTriggerMaxMisses, &TSRSConfig::DopamineTriggerMaxMisses, 0, 1,
       "DopamineTriggerMaxMisses must be > 0"},
      {&TSRSConfig::SetSessionTimeoutMinutes, &TSRSConfig::SessionTimeoutMinutes, 0, 1,
       "SessionTimeoutMinutes must be > 0"},
      {&TSRSConfig::SetMaxConsecutiveSameCategory, &TSRSConfig::MaxConsecutiveSameCategory, -1, 0,
       "MaxConsecutiveSameCategory must be >= 0"},
      {&TSRSConfig::SetTooEasySkipToStage, &TSRSConfig::TooEasySkipToStage, -1, 0, "TooEasySkipToStage must be >= 0"},
      {&TSRSConfig::SetTypedTypoMaxDistance, &TSRSConfig::TypedTypoMaxDistance, -1, 0,
       "TypedTypoMaxDistance must be >= 0"},
      {&TSRSConfig::SetPlacementDefaultBaselineMs, &TSRSConfig::PlacementDefaultBaselineMs, 0, 1,
       "PlacementDefaultBaselineMs must be > 0"},
      {&TSRSConfig::SetPlacementBaselineMinSamples, &TSRSConfig::PlacementBaselineMinSamples, -1, 0,
       "PlacementBaselineMinSamples must be >= 0"},
  };
  for (const auto& c : cases) {
    // Taken anew for each row, because the rows share one config and each leaves its accepted
    // value behind.
    const TSRSConfigSnapshot before = Config->ToSnapshot();
    // The accepted value of the previous row may have raised an event.
    Events = 0;
    EXPECT_EQ(AssertionText([&] { std::invoke(c.set, Config, c.refused); }), c.message);
    EXPECT_TRUE(Config->ToSnapshot() == before) << c.message;
    EXPECT_EQ(Events, 0) << c.message;
    std::invoke(c.set, Config, c.accepted);
    EXPECT_EQ(std::invoke(c.get, Config), c.accepted) << c.message;
  }
}

TEST_F(SRSConfig, DoubleValuesOutsideTheirRangeAndNotANumberAreRefused) {
  // Every ordered comparison with NaN is false, so a check that looks for value < 0 or value > 1
  // would let it through. A setter must instead demand that the value lies inside the range.
  const double nan = std::nan("");
  const struct {
    TDoubleSetter set;
    TDoubleGetter get;
    // Lists, because a range with two ends needs a value beyond each. The 0..1 settings accept
    // both ends, while ResponseTimeFastBelowBaseline refuses 0 and 1 themselves and takes 0.01 and
    // 0.99.
    std::vector<double> refused, accepted;
    const char* message;
  } cases[] = {
      {&TSRSConfig::SetKeepGoingRetentionTarget, &TSRSConfig::KeepGoingRetentionTarget, {-0.01, 1.01}, {0, 1},
       "KeepGoingRetentionTarget must be 0..1"},
      {&TSRSConfig::SetResponseTimeModifierFast, &TSRSConfig::ResponseTimeModifierFast, {0, -1}, {1e-9},
       "ResponseTimeModifierFast must be > 0"},
      {&TSRSConfig::SetResponseTimeModifierSlow, &TSRSConfig::ResponseTimeModifierSlow, {0}, {1e-9},
       "ResponseTimeModifierSlow must be > 0"},
      {&TSRSConfig::SetResponseTimeFastBelowBaseline, &TSRSConfig::ResponseTimeFastBelowBaseline, {0, 1}, {0.01, 0.99},
       "ResponseTimeFastBelowBaseline must be between 0 and 1"},
      {&TSRSConfig::SetResponseTimeSlowAboveBaseline, &TSRSConfig::ResponseTimeSlowAboveBaseline, {1, 0.5}, {1.01},
       "ResponseTimeSlowAboveBaseline must be > 1"},
      {&TSRSConfig::SetNewCardsMaxPercent, &TSRSConfig::NewCardsMaxPercent, {-0.01, 1.01}, {0, 1},
       "NewCardsMaxPercent must be 0..1"},
      {&TSRSConfig::SetNewCardsRetentionThreshold, &TSRSConfig::NewCardsRetentionThreshold, {-0.01, 1.01}, {0, 1},
       "NewCardsRetentionThreshold must be 0..1"},
      {&TSRSConfig::SetPlacementAccuracyThreshold, &TSRSConfig::PlacementAccuracyThreshold, {-0.01, 1.01}, {0, 1},
       "PlacementAccuracyThreshold must be 0..1"},
      {&TSRSConfig::SetLowerBandSamplePercent, &TSRSConfig::LowerBandSamplePercent, {-0.01, 1.01}, {0, 1},
       "LowerBandSamplePercent must be 0..1"},
      {&TSRSConfig::SetHigherBandSamplePercent, &TSRSConfig::HigherBandSamplePercent, {-0.01, 1.01}, {0, 1},
       "HigherBandSamplePercent must be 0..1"},
      {&TSRSConfig::SetImportantIntervalMultiplier, &TSRSConfig::ImportantIntervalMultiplier, {0}, {1e-9},
       "ImportantIntervalMultiplier must be > 0"},
  };
  for (const auto& c : cases) {
    std::vector<double> refused = c.refused;
    // NaN is tried on every row and must give the same message as an ordinary value out of range.
    refused.push_back(nan);
    for (const double value : refused) {
      const TSRSConfigSnapshot before = Config->ToSnapshot();
      Events = 0;
      EXPECT_EQ(AssertionText([&] { std::invoke(c.set, Config, value); }), c.message) << value;
      EXPECT_TRUE(Config->ToSnapshot() == before) << c.message << " " << value;
      EXPECT_EQ(Events, 0) << c.message << " " << value;
    }
    for (const double value : c.accepted) {
      std::invoke(c.set, Config, value);
      // Exact equality is intended: the setter must store the value without rounding or clamping,
      // even one as small as 1e-9.
      EXPECT_EQ(std::invoke(c.get, Config), value) << c.message;
    }
  }
}

TEST_F(SRSConfig, ArraysAndThrottleModeAreChecked) {
  const TIntegerArray intervals = Config->StageIntervals();
  EXPECT_EQ(AssertionText([&] { Config->SetStageIntervals({}); }), "StageIntervals cannot be empty");
  EXPECT_EQ(Config->StageIntervals(), intervals);
  const TIntegerArray resets = Config->LapseResetToStage();
  EXPECT_EQ(AssertionText([&] { Config->SetLapseResetToStage({}); }), "LapseResetToStage cannot be empty");
  EXPECT_EQ(Config->LapseResetToStage(), resets);
  // "counts" and "perc" show that the whole word must match: neither a longer word nor a shortened
  // one will do.
  for (const char* mode : {"weekly", "", "counts", "perc"}) {
    EXPECT_EQ(AssertionText([&] { Config->SetNewCardsThrottleMode(mode); }),
              "NewCardsThrottleMode must be count, percentage, or both")
        << mode;
  }
  EXPECT_EQ(Config->NewCardsThrottleMode(), "percentage");
  // Covers all six refusals above, since nothing has reset the counter or made a valid change
  // before this.
  EXPECT_EQ(Events, 0);

  Config->SetStageIntervals({5});
  // MaxStage depends on the number of entries, not on their values: the single entry 5 gives stage
  // 0.
  EXPECT_EQ(Config->ToSnapshot().MaxStage(), 0);
  Config->SetIncludeTags({"a", "b"});
  EXPECT_EQ(Config->IncludeTags(), (TStringArray{"a", "b"}));
}

TEST(SRSThrottleMode, ThreeModesInAnyAsciiCase) {
  // The bytes C3 B6 are the UTF-8 form of an o with umlaut, which must not pass for a plain o. The
  // trailing space in "both " is not trimmed either.
  const struct { const char* text; bool valid; } cases[] = {
      {"count", true}, {"Percentage", true}, {"BOTH", true}, {"b\xC3\xB6th", false}, {"both ", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsThrottleModeValid(c.text), c.valid) << c.text;
}

TEST_F(SRSConfig, CopyFromCopiesEveryValueThroughTheSetters) {
  // The event handler is attached to Config alone, so changes made to this second object are not
  // counted.
  TSRSConfig* other = New<TSRSConfig>(Root.get());
  Config->CopyFrom(*other);
  EXPECT_EQ(Events, 4);  // only the four arrays: every other value is equal
  EXPECT_TRUE(Config->ToSnapshot() == other->ToSnapshot());

  other->SetStageIntervals({0, 2, 4});
  other->SetKeepGoingRetentionTarget(0.75);
  other->SetNewCardsThrottleMode("count");
  other->SetIncludeTags({"verbs"});
  other->SetInterleaveCategories(false);
  other->SetPlacementBaselineMinSamples(3);
  Events = 0;
  Config->CopyFrom(*other);
  // All four arrays raise an event whether changed or not, which already covers the new
  // StageIntervals and IncludeTags. The other four come from the retention target, the throttle
  // mode, InterleaveCategories and PlacementBaselineMinSamples.
  EXPECT_EQ(Events, 4 + 4);
  EXPECT_TRUE(Config->ToSnapshot() == other->ToSnapshot());

  // The copies are separate: changing one leaves the other.
  other->SetIncludeTags({"nouns"});
  EXPECT_EQ(Config->IncludeTags(), (TStringArray{"verbs"}));
}

TEST_F(SRSConfig, SnapshotsAreValuesThatLaterChangesDoNotReach) {
  const TSRSConfigSnapshot before = Config->ToSnapshot();
  Config->SetStageIntervals({0, 1, 2});
  Config->SetExcludeTags({"hard"});
  Config->SetLeechLapseThreshold(3);
  // The config now has three intervals, but the earlier snapshot keeps its own fifteen.
  EXPECT_EQ(before.StageIntervals.size(), 15u);
  EXPECT_EQ(before.MaxStage(), 14);
  EXPECT_TRUE(before.ExcludeTags.empty());
  EXPECT_EQ(before.LeechLapseThreshold, 8);

  TSRSConfigSnapshot copy = Config->ToSnapshot();
  // The other direction: writing into a snapshot's array must not reach the config it came from.
  copy.StageIntervals[0] = 99;
  EXPECT_EQ(Config->StageIntervals()[0], 0);
}

}  // namespace
}  // namespace Kova
