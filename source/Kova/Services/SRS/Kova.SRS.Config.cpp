/*
 * Holds the tunable values of the spaced repetition scheduler in one record and tells a single
 * handler when they change. A setter first asserts the range of its own value, then stores it
 * through Change or Replace, which call DoChanged after the store. LoadDefaults writes the record
 * directly and notifies once, while CopyFrom runs through the setters and so may notify many
 * times. ToSnapshot hands out the whole record for readers that need values which stay put.
 */
#include "Kova.SRS.Config.h"

#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Stores a scalar and fires the event, only when it differs from the stored one.
template <class T>
void Change(TSRSConfig& config, T& field, const T& value) {
  // The comparison is exact, also for doubles, so the smallest difference counts as a change.
  // Field and value share the type parameter T, so a setter whose argument type differs from its
  // field does not compile.
  if (field == value) return;
  field = value;
  config.DoChanged();
}

// Stores an array and fires the event, always.
template <class T>
void Replace(TSRSConfig& config, T& field, const T& value) {
  // There is no comparison, so assigning an equal array notifies as well; a handler that does
  // costly work has to expect events without a real difference.
  field = value;
  config.DoChanged();
}

}  // namespace

// Range checks are written so that a not-a-number fails every one of them.

TSRSConfig::TSRSConfig(TKovaObject* AOwner) : TKovaObject(AOwner) {
  KOVA_TRACK();
  // No caller can have assigned a handler before the constructor ends, so the defaults are in
  // place before anyone listens.
  LoadDefaults();
}

// Resets every value by writing to the record instead of calling the setters, which gives one
// event at the end rather than one for each field. The setters' assertions do not run here, so a
// default edited below must be checked by hand against the range in its setter. The event fires
// even when the values were already the defaults.
void TSRSConfig::LoadDefaults() {
  KOVA_TRACK();
  // Fifteen entries, so the indices run from 0 to 14. The values rise throughout and double from
  // 32 onwards. SetStageIntervals checks neither order nor length, only that the array is not
  // empty.
  FValues.StageIntervals = TIntegerArray{0, 1, 2, 3, 4, 7, 10, 15, 21, 32, 64, 128, 256, 512, 1024};
  FValues.KeepGoingRetentionTarget = 0.9;
  FValues.ResponseTimeModifierFast = 1.3;
  FValues.ResponseTimeModifierSlow = 0.7;
  FValues.ResponseTimeModifierStartsAtStage = 5;
  FValues.ResponseTimeFastBelowBaseline = 0.7;
  FValues.ResponseTimeSlowAboveBaseline = 1.4;
  FValues.RTMinThresholdMs = 300;
  FValues.RTOutlierThresholdMs = 60000;
  FValues.BaselineWarmupCards = 2;
  // Also fifteen entries, matching the table of intervals. Indices 0 to 5 hold 0, and from index 6
  // on each entry is its index minus 3: index 6 holds 3 and index 14 holds 11. Every entry is thus
  // a valid index into the default intervals; whoever changes one table should look at the other.
  FValues.LapseResetToStage = TIntegerArray{0, 0, 0, 0, 0, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  FValues.LeechLapseThreshold = 8;
  FValues.NewCardsMaxPerDay = 20;
  FValues.NewCardsMaxPercent = 0.3;
  // Must be one of the words IsThrottleModeValid accepts, since this assignment bypasses that
  // check.
  FValues.NewCardsThrottleMode = "percentage";
  FValues.NewCardsRetentionThreshold = 0.85;
  FValues.PlacementBandSize = 100;
  FValues.PlacementSamplePerBand = 10;
  FValues.PlacementAccuracyThreshold = 0.8;
  FValues.PlacementFailBandsToConfirm = 2;
  FValues.LowerBandSamplePercent = 0.1;
  FValues.HigherBandSamplePercent = 0.03;
  FValues.LowerBandStageSkipEnabled = true;
  FValues.LowerBandSkipToStageEarly = 5;
  FValues.LowerBandSkipToStageMid = 9;
  FValues.DopamineTriggerMinMisses = 2;
  FValues.DopamineTriggerMaxMisses = 4;
  FValues.SessionTimeoutMinutes = 5;
  FValues.InterleaveCategories = true;
  FValues.MaxConsecutiveSameCategory = 2;
  // Both tag lists start empty, which their setters accept, unlike those of the two stage tables.
  FValues.IncludeTags = TStringArray{};
  FValues.ExcludeTags = TStringArray{};
  FValues.TooEasySkipToStage = 9;
  FValues.ImportantIntervalMultiplier = 0.8;
  FValues.TypedAccentIsLapse = false;
  FValues.TypedTypoIsLapse = false;
  FValues.TypedTypoMaxDistance = 1;
  FValues.PlacementDefaultBaselineMs = 2000;
  FValues.PlacementBaselineMinSamples = 10;
  // Comes last so that a handler finds the full set of defaults and not a mixture.
  DoChanged();
}

// Copies value by value through the setters, so each one is asserted again and the handler runs in
// between. A handler called early sees new values beside old ones until the last setter is done.
// Copying from an equal configuration still fires four events, one for each array. The handler
// itself is not copied. A new setting needs a line here, or copies will silently keep their old
// value.
void TSRSConfig::CopyFrom(const TSRSConfig& ASource) {
  KOVA_TRACK();
  SetStageIntervals(ASource.StageIntervals());
  SetKeepGoingRetentionTarget(ASource.KeepGoingRetentionTarget());
  SetResponseTimeModifierFast(ASource.ResponseTimeModifierFast());
  SetResponseTimeModifierSlow(ASource.ResponseTimeModifierSlow());
  // Since each assertion looks only at the new value and not at other settings, the order of these
  // calls cannot make a valid source fail.
  SetResponseTimeModifierStartsAtStage(ASource.ResponseTimeModifierStartsAtStage());
  SetResponseTimeFastBelowBaseline(ASource.ResponseTimeFastBelowBaseline());
  SetResponseTimeSlowAboveBaseline(ASource.ResponseTimeSlowAboveBaseline());
  SetRTMinThresholdMs(ASource.RTMinThresholdMs());
  SetRTOutlierThresholdMs(ASource.RTOutlierThresholdMs());
  SetBaselineWarmupCards(ASource.BaselineWarmupCards());
  SetLapseResetToStage(ASource.LapseResetToStage());
  SetLeechLapseThreshold(ASource.LeechLapseThreshold());
  SetNewCardsMaxPerDay(ASource.NewCardsMaxPerDay());
  SetNewCardsMaxPercent(ASource.NewCardsMaxPercent());
  SetNewCardsThrottleMode(ASource.NewCardsThrottleMode());
  SetNewCardsRetentionThreshold(ASource.NewCardsRetentionThreshold());
  SetPlacementBandSize(ASource.PlacementBandSize());
  SetPlacementSamplePerBand(ASource.PlacementSamplePerBand());
  SetPlacementAccuracyThreshold(ASource.PlacementAccuracyThreshold());
  SetPlacementFailBandsToConfirm(ASource.PlacementFailBandsToConfirm());
  SetLowerBandSamplePercent(ASource.LowerBandSamplePercent());
  SetHigherBandSamplePercent(ASource.HigherBandSamplePercent());
  SetLowerBandStageSkipEnabled(ASource.LowerBandStageSkipEnabled());
  SetLowerBandSkipToStageEarly(ASource.LowerBandSkipToStageEarly());
  SetLowerBandSkipToStageMid(ASource.LowerBandSkipToStageMid());
  SetDopamineTriggerMinMisses(ASource.DopamineTriggerMinMisses());
  SetDopamineTriggerMaxMisses(ASource.DopamineTriggerMaxMisses());
  SetSessionTimeoutMinutes(ASource.SessionTimeoutMinutes());
  SetInterleaveCategories(ASource.InterleaveCategories());
  SetMaxConsecutiveSameCategory(ASource.MaxConsecutiveSameCategory());
  SetIncludeTags(ASource.IncludeTags());
  SetExcludeTags(ASource.ExcludeTags());
  SetTooEasySkipToStage(ASource.TooEasySkipToStage());
  SetImportantIntervalMultiplier(ASource.ImportantIntervalMultiplier());
  SetTypedAccentIsLapse(ASource.TypedAccentIsLapse());
  SetTypedTypoIsLapse(ASource.TypedTypoIsLapse());
  SetTypedTypoMaxDistance(ASource.TypedTypoMaxDistance());
  SetPlacementDefaultBaselineMs(ASource.PlacementDefaultBaselineMs());
  SetPlacementBaselineMinSamples(ASource.PlacementBaselineMinSamples());
}

TSRSConfigSnapshot TSRSConfig::ToSnapshot() const {
  KOVA_TRACK();
  // Returned by value, so later setter calls on this object do not alter a snapshot already taken.
  return FValues;
}

void TSRSConfig::DoChanged() {
  KOVA_TRACK();
  // A copy: the handler may replace itself.
  const TNotifyEvent handler = FOnChanged;
  // Having no handler is allowed. The object passes itself as the sender, so one handler can serve
  // several configurations. A handler that sets a differing value here causes a nested call of
  // DoChanged before this one returns.
  if (handler) handler(this);
}


void TSRSConfig::SetStageIntervals(const TIntegerArray& Value) {
  KOVA_TRACK();
  // An empty table is refused, but the entries themselves are not examined.
  KOVA_ASSERT(!Value.empty(), "StageIntervals cannot be empty");
  Replace(*this, FValues.StageIntervals, Value);
}

void TSRSConfig::SetKeepGoingRetentionTarget(double Value) {
  KOVA_TRACK();
  // Both ends are allowed, so 0 and 1 are valid targets.
  KOVA_ASSERT(Value >= 0 && Value <= 1, "KeepGoingRetentionTarget must be 0..1");
  Change(*this, FValues.KeepGoingRetentionTarget, Value);
}

void TSRSConfig::SetResponseTimeModifierFast(double Value) {
  KOVA_TRACK();
  // Zero is excluded, as it is for the slow modifier below. Nothing requires the fast modifier to
  // be the larger of the two; only the defaults, 1.3 and 0.7, make it so.
  KOVA_ASSERT(Value > 0, "ResponseTimeModifierFast must be > 0");
  Change(*this, FValues.ResponseTimeModifierFast, Value);
}

void TSRSConfig::SetResponseTimeModifierSlow(double Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value > 0, "ResponseTimeModifierSlow must be > 0");
  Change(*this, FValues.ResponseTimeModifierSlow, Value);
}

void TSRSConfig::SetResponseTimeModifierStartsAtStage(int32_t Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0, "ResponseTimeModifierStartsAtStage must be >= 0");
  Change(*this, FValues.ResponseTimeModifierStartsAtStage, Value);
}

void TSRSConfig::SetResponseTimeFastBelowBaseline(double Value) {
  KOVA_TRACK();
  // Both ends are excluded here, and the slow limit must be above 1. Together the two ranges keep
  // the fast limit below the slow one, whatever order the setters are called in.
  KOVA_ASSERT(Value > 0 && Value < 1, "ResponseTimeFastBelowBaseline must be between 0 and 1");
  Change(*this, FValues.ResponseTimeFastBelowBaseline, Value);
}

void TSRSConfig::SetResponseTimeSlowAboveBaseline(double Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value > 1, "ResponseTimeSlowAboveBaseline must be > 1");
  Change(*this, FValues.ResponseTimeSlowAboveBaseline, Value);
}

void TSRSConfig::SetRTMinThresholdMs(int32_t Value) {
  KOVA_TRACK();
  // Zero is allowed. The value is not compared with RTOutlierThresholdMs, so a caller that changes
  // both has to keep them in order itself.
  KOVA_ASSERT(Value >= 0, "RTMinThresholdMs must be >= 0");
  Change(*this, FValues.RTMinThresholdMs, Value);
}

void TSRSConfig::SetRTOutlierThresholdMs(int32_t Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0, "RTOutlierThresholdMs must be >= 0");
  Change(*this, FValues.RTOutlierThresholdMs, Value);
}

void TSRSConfig::SetBaselineWarmupCards(int32_t Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0, "BaselineWarmupCards must be >= 0");
  Change(*this, FValues.BaselineWarmupCards, Value);
}

void TSRSConfig::SetLapseResetToStage(const TIntegerArray& Value) {
  KOVA_TRACK();
  // The length is not compared with that of StageIntervals, so the two tables can be replaced one
  // after the other without failing in between.
  KOVA_ASSERT(!Value.empty(), "LapseResetToStage cannot be empty");
  Replace(*this, FValues.LapseResetToStage, Value);
}

void TSRSConfig::SetLeechLapseThreshold(int32_t Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value > 0, "LeechLapseThreshold must be > 0");
  Change(*this, FValues.LeechLapseThreshold, Value);
}

void TSRSConfig::SetNewCardsMaxPerDay(int32_t Value) {
  KOVA_TRACK();
  // Zero is a valid limit here, whereas the leech threshold above has to be at least 1.
  KOVA_ASSERT(Value >= 0, "NewCardsMaxPerDay must be >= 0");
  Change(*this, FValues.NewCardsMaxPerDay, Value);
}

void TSRSConfig::SetNewCardsMaxPercent(double Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0 && Value <= 1, "NewCardsMaxPercent must be 0..1");
  Change(*this, FValues.NewCardsMaxPercent, Value);
}

void TSRSConfig::SetNewCardsThrottleMode(const std::string& Value) {
  KOVA_TRACK();
  KOVA_ASSERT(IsThrottleModeValid(Value), "NewCardsThrottleMode must be count, percentage, or both");
  // Does not use Change, which compares with ==. SameText is the comparison the validity check
  // uses too, so a spelling it treats as equal to the stored mode keeps the old spelling and fires
  // nothing.
  if (SameText(FValues.NewCardsThrottleMode, Value)) return;
  FValues.NewCardsThrottleMode = Value;
  DoChanged();
}

void TSRSConfig::SetNewCardsRetentionThreshold(double Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0 && Value <= 1, "NewCardsRetentionThreshold must be 0..1");
  Change(*this, FValues.NewCardsRetentionThreshold, Value);
}

void TSRSConfig::SetPlacementBandSize(int32_t Value) {
  KOVA_TRACK();
  // At least 1, and the same holds for the sample count per band; nothing here ties the sample
  // count to the band size.
  KOVA_ASSERT(Value > 0, "PlacementBandSize must be > 0");
  Change(*this, FValues.PlacementBandSize, Value);
}

void TSRSConfig::SetPlacementSamplePerBand(int32_t Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value > 0, "PlacementSamplePerBand must be > 0");
  Change(*this, FValues.PlacementSamplePerBand, Value);
}

void TSRSConfig::SetPlacementAccuracyThreshold(double Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0 && Value <= 1, "PlacementAccuracyThreshold must be 0..1");
  Change(*this, FValues.PlacementAccuracyThreshold, Value);
}

void TSRSConfig::SetPlacementFailBandsToConfirm(int32_t Value) {
  KOVA_TRACK();
  // Zero is accepted here, although the band size and the sample count both have to be positive.
  KOVA_ASSERT(Value >= 0, "PlacementFailBandsToConfirm must be >= 0");
  Change(*this, FValues.PlacementFailBandsToConfirm, Value);
}

void TSRSConfig::SetLowerBandSamplePercent(double Value) {
  KOVA_TRACK();
  // A fraction despite the name: the default 0.1 is ten percent, and a value such as 10 fails the
  // assertion.
  KOVA_ASSERT(Value >= 0 && Value <= 1, "LowerBandSamplePercent must be 0..1");
  Change(*this, FValues.LowerBandSamplePercent, Value);
}

void TSRSConfig::SetHigherBandSamplePercent(double Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0 && Value <= 1, "HigherBandSamplePercent must be 0..1");
  Change(*this, FValues.HigherBandSamplePercent, Value);
}

void TSRSConfig::SetLowerBandStageSkipEnabled(bool Value) {
  KOVA_TRACK();
  // Both values of a bool are valid, so this setter, like the other bool ones, has no assertion.
  Change(*this, FValues.LowerBandStageSkipEnabled, Value);
}

void TSRSConfig::SetLowerBandSkipToStageEarly(int32_t Value) {
  KOVA_TRACK();
  // Only the lower bound is checked. The defaults 5 and 9 lie within the default stage indices 0
  // to 14, but replacing StageIntervals with a shorter table does not adjust the skip stages.
  KOVA_ASSERT(Value >= 0, "LowerBandSkipToStageEarly must be >= 0");
  Change(*this, FValues.LowerBandSkipToStageEarly, Value);
}

void TSRSConfig::SetLowerBandSkipToStageMid(int32_t Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0, "LowerBandSkipToStageMid must be >= 0");
  Change(*this, FValues.LowerBandSkipToStageMid, Value);
}

void TSRSConfig::SetDopamineTriggerMinMisses(int32_t Value) {
  KOVA_TRACK();
  // Minimum and maximum are each checked against zero and not against each other. This lets a
  // caller move both, say from 2 and 4 to 5 and 6, in either order.
  KOVA_ASSERT(Value > 0, "DopamineTriggerMinMisses must be > 0");
  Change(*this, FValues.DopamineTriggerMinMisses, Value);
}

void TSRSConfig::SetDopamineTriggerMaxMisses(int32_t Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value > 0, "DopamineTriggerMaxMisses must be > 0");
  Change(*this, FValues.DopamineTriggerMaxMisses, Value);
}

void TSRSConfig::SetSessionTimeoutMinutes(int32_t Value) {
  KOVA_TRACK();
  // Whole minutes, so 1 is the shortest timeout that can be set.
  KOVA_ASSERT(Value > 0, "SessionTimeoutMinutes must be > 0");
  Change(*this, FValues.SessionTimeoutMinutes, Value);
}

void TSRSConfig::SetInterleaveCategories(bool Value) {
  KOVA_TRACK();
  Change(*this, FValues.InterleaveCategories, Value);
}

void TSRSConfig::SetMaxConsecutiveSameCategory(int32_t Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0, "MaxConsecutiveSameCategory must be >= 0");
  Change(*this, FValues.MaxConsecutiveSameCategory, Value);
}

void TSRSConfig::SetIncludeTags(const TStringArray& Value) {
  KOVA_TRACK();
  // An empty list is valid and clears the stored tags. The tags are stored as given, without
  // removing duplicates or checking against ExcludeTags.
  Replace(*this, FValues.IncludeTags, Value);
}

void TSRSConfig::SetExcludeTags(const TStringArray& Value) {
  KOVA_TRACK();
  Replace(*this, FValues.ExcludeTags, Value);
}

void TSRSConfig::SetTooEasySkipToStage(int32_t Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0, "TooEasySkipToStage must be >= 0");
  Change(*this, FValues.TooEasySkipToStage, Value);
}

void TSRSConfig::SetImportantIntervalMultiplier(double Value) {
  KOVA_TRACK();
  // Unlike the percentages there is no upper bound, so a value above 1 is accepted as well.
  KOVA_ASSERT(Value > 0, "ImportantIntervalMultiplier must be > 0");
  Change(*this, FValues.ImportantIntervalMultiplier, Value);
}

void TSRSConfig::SetTypedAccentIsLapse(bool Value) {
  KOVA_TRACK();
  Change(*this, FValues.TypedAccentIsLapse, Value);
}

void TSRSConfig::SetTypedTypoIsLapse(bool Value) {
  KOVA_TRACK();
  Change(*this, FValues.TypedTypoIsLapse, Value);
}

void TSRSConfig::SetTypedTypoMaxDistance(int32_t Value) {
  KOVA_TRACK();
  // Zero is allowed, and the distance is kept independently of TypedTypoIsLapse: switching that
  // flag leaves this value alone.
  KOVA_ASSERT(Value >= 0, "TypedTypoMaxDistance must be >= 0");
  Change(*this, FValues.TypedTypoMaxDistance, Value);
}

void TSRSConfig::SetPlacementDefaultBaselineMs(int32_t Value) {
  KOVA_TRACK();
  // Has to be positive, while the minimum sample count below may be 0.
  KOVA_ASSERT(Value > 0, "PlacementDefaultBaselineMs must be > 0");
  Change(*this, FValues.PlacementDefaultBaselineMs, Value);
}

void TSRSConfig::SetPlacementBaselineMinSamples(int32_t Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value >= 0, "PlacementBaselineMinSamples must be >= 0");
  Change(*this, FValues.PlacementBaselineMinSamples, Value);
}

bool IsThrottleModeValid(std::string_view AValue) {
  KOVA_TRACK();
  // An empty text matches none of the three words and is refused. A new mode has to be added here
  // and to the assertion message in SetNewCardsThrottleMode.
  return SameText(AValue, "count") || SameText(AValue, "percentage") || SameText(AValue, "both");
}

}  // namespace Kova
