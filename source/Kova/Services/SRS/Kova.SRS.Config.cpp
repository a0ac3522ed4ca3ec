#include "Kova.SRS.Config.h"

#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Stores a scalar and fires the event, only when it differs from the stored one.
template <class T>
void Change(TSRSConfig& config, T& field, const T& value) {
  if (field == value) return;
  field = value;
  config.DoChanged();
}

// Stores an array and fires the event, always.
template <class T>
void Replace(TSRSConfig& config, T& field, const T& value) {
  field = value;
  config.DoChanged();
}

}  // namespace

// Range checks are written so that a not-a-number fails every one of them.

TSRSConfig::TSRSConfig(TKovaObject* AOwner) : TKovaObject(AOwner) {
  KOVA_TRACK("TSRSConfig.Create");
  LoadDefaults();
}

void TSRSConfig::LoadDefaults() {
  KOVA_TRACK("TSRSConfig.LoadDefaults");
  FStageIntervals = TIntegerArray{0, 1, 2, 3, 4, 7, 10, 15, 21, 32, 64, 128, 256, 512, 1024};
  FKeepGoingRetentionTarget = 0.9;
  FResponseTimeModifierFast = 1.3;
  FResponseTimeModifierSlow = 0.7;
  FResponseTimeModifierStartsAtStage = 5;
  FResponseTimeFastBelowBaseline = 0.7;
  FResponseTimeSlowAboveBaseline = 1.4;
  FRTMinThresholdMs = 300;
  FRTOutlierThresholdMs = 60000;
  FBaselineWarmupCards = 2;
  FLapseResetToStage = TIntegerArray{0, 0, 0, 0, 0, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  FLeechLapseThreshold = 8;
  FNewCardsMaxPerDay = 20;
  FNewCardsMaxPercent = 0.3;
  FNewCardsThrottleMode = "percentage";
  FNewCardsRetentionThreshold = 0.85;
  FPlacementBandSize = 100;
  FPlacementSamplePerBand = 10;
  FPlacementAccuracyThreshold = 0.8;
  FPlacementFailBandsToConfirm = 2;
  FLowerBandSamplePercent = 0.1;
  FHigherBandSamplePercent = 0.03;
  FLowerBandStageSkipEnabled = true;
  FLowerBandSkipToStageEarly = 5;
  FLowerBandSkipToStageMid = 9;
  FDopamineTriggerMinMisses = 2;
  FDopamineTriggerMaxMisses = 4;
  FSessionTimeoutMinutes = 5;
  FInterleaveCategories = true;
  FMaxConsecutiveSameCategory = 2;
  FIncludeTags = TStringArray{};
  FExcludeTags = TStringArray{};
  FTooEasySkipToStage = 9;
  FImportantIntervalMultiplier = 0.8;
  FTypedAccentIsLapse = false;
  FTypedTypoIsLapse = false;
  FTypedTypoMaxDistance = 1;
  FPlacementDefaultBaselineMs = 2000;
  FPlacementBaselineMinSamples = 10;
  DoChanged();
}

void TSRSConfig::CopyFrom(const TSRSConfig& ASource) {
  KOVA_TRACK("TSRSConfig.CopyFrom");
  SetStageIntervals(TIntegerArray(ASource.FStageIntervals));
  SetKeepGoingRetentionTarget(ASource.FKeepGoingRetentionTarget);
  SetResponseTimeModifierFast(ASource.FResponseTimeModifierFast);
  SetResponseTimeModifierSlow(ASource.FResponseTimeModifierSlow);
  SetResponseTimeModifierStartsAtStage(ASource.FResponseTimeModifierStartsAtStage);
  SetResponseTimeFastBelowBaseline(ASource.FResponseTimeFastBelowBaseline);
  SetResponseTimeSlowAboveBaseline(ASource.FResponseTimeSlowAboveBaseline);
  SetRTMinThresholdMs(ASource.FRTMinThresholdMs);
  SetRTOutlierThresholdMs(ASource.FRTOutlierThresholdMs);
  SetBaselineWarmupCards(ASource.FBaselineWarmupCards);
  SetLapseResetToStage(TIntegerArray(ASource.FLapseResetToStage));
  SetLeechLapseThreshold(ASource.FLeechLapseThreshold);
  SetNewCardsMaxPerDay(ASource.FNewCardsMaxPerDay);
  SetNewCardsMaxPercent(ASource.FNewCardsMaxPercent);
  SetNewCardsThrottleMode(ASource.FNewCardsThrottleMode);
  SetNewCardsRetentionThreshold(ASource.FNewCardsRetentionThreshold);
  SetPlacementBandSize(ASource.FPlacementBandSize);
  SetPlacementSamplePerBand(ASource.FPlacementSamplePerBand);
  SetPlacementAccuracyThreshold(ASource.FPlacementAccuracyThreshold);
  SetPlacementFailBandsToConfirm(ASource.FPlacementFailBandsToConfirm);
  SetLowerBandSamplePercent(ASource.FLowerBandSamplePercent);
  SetHigherBandSamplePercent(ASource.FHigherBandSamplePercent);
  SetLowerBandStageSkipEnabled(ASource.FLowerBandStageSkipEnabled);
  SetLowerBandSkipToStageEarly(ASource.FLowerBandSkipToStageEarly);
  SetLowerBandSkipToStageMid(ASource.FLowerBandSkipToStageMid);
  SetDopamineTriggerMinMisses(ASource.FDopamineTriggerMinMisses);
  SetDopamineTriggerMaxMisses(ASource.FDopamineTriggerMaxMisses);
  SetSessionTimeoutMinutes(ASource.FSessionTimeoutMinutes);
  SetInterleaveCategories(ASource.FInterleaveCategories);
  SetMaxConsecutiveSameCategory(ASource.FMaxConsecutiveSameCategory);
  SetIncludeTags(TStringArray(ASource.FIncludeTags));
  SetExcludeTags(TStringArray(ASource.FExcludeTags));
  SetTooEasySkipToStage(ASource.FTooEasySkipToStage);
  SetImportantIntervalMultiplier(ASource.FImportantIntervalMultiplier);
  SetTypedAccentIsLapse(ASource.FTypedAccentIsLapse);
  SetTypedTypoIsLapse(ASource.FTypedTypoIsLapse);
  SetTypedTypoMaxDistance(ASource.FTypedTypoMaxDistance);
  SetPlacementDefaultBaselineMs(ASource.FPlacementDefaultBaselineMs);
  SetPlacementBaselineMinSamples(ASource.FPlacementBaselineMinSamples);
}

TSRSConfigSnapshot TSRSConfig::ToSnapshot() const {
  KOVA_TRACK("TSRSConfig.ToSnapshot");
  TSRSConfigSnapshot snapshot;
  snapshot.StageIntervals = FStageIntervals;
  snapshot.KeepGoingRetentionTarget = FKeepGoingRetentionTarget;
  snapshot.ResponseTimeModifierFast = FResponseTimeModifierFast;
  snapshot.ResponseTimeModifierSlow = FResponseTimeModifierSlow;
  snapshot.ResponseTimeModifierStartsAtStage = FResponseTimeModifierStartsAtStage;
  snapshot.ResponseTimeFastBelowBaseline = FResponseTimeFastBelowBaseline;
  snapshot.ResponseTimeSlowAboveBaseline = FResponseTimeSlowAboveBaseline;
  snapshot.RTMinThresholdMs = FRTMinThresholdMs;
  snapshot.RTOutlierThresholdMs = FRTOutlierThresholdMs;
  snapshot.BaselineWarmupCards = FBaselineWarmupCards;
  snapshot.LapseResetToStage = FLapseResetToStage;
  snapshot.LeechLapseThreshold = FLeechLapseThreshold;
  snapshot.NewCardsMaxPerDay = FNewCardsMaxPerDay;
  snapshot.NewCardsMaxPercent = FNewCardsMaxPercent;
  snapshot.NewCardsThrottleMode = FNewCardsThrottleMode;
  snapshot.NewCardsRetentionThreshold = FNewCardsRetentionThreshold;
  snapshot.PlacementBandSize = FPlacementBandSize;
  snapshot.PlacementSamplePerBand = FPlacementSamplePerBand;
  snapshot.PlacementAccuracyThreshold = FPlacementAccuracyThreshold;
  snapshot.PlacementFailBandsToConfirm = FPlacementFailBandsToConfirm;
  snapshot.LowerBandSamplePercent = FLowerBandSamplePercent;
  snapshot.HigherBandSamplePercent = FHigherBandSamplePercent;
  snapshot.LowerBandStageSkipEnabled = FLowerBandStageSkipEnabled;
  snapshot.LowerBandSkipToStageEarly = FLowerBandSkipToStageEarly;
  snapshot.LowerBandSkipToStageMid = FLowerBandSkipToStageMid;
  snapshot.DopamineTriggerMinMisses = FDopamineTriggerMinMisses;
  snapshot.DopamineTriggerMaxMisses = FDopamineTriggerMaxMisses;
  snapshot.SessionTimeoutMinutes = FSessionTimeoutMinutes;
  snapshot.InterleaveCategories = FInterleaveCategories;
  snapshot.MaxConsecutiveSameCategory = FMaxConsecutiveSameCategory;
  snapshot.IncludeTags = FIncludeTags;
  snapshot.ExcludeTags = FExcludeTags;
  snapshot.TooEasySkipToStage = FTooEasySkipToStage;
  snapshot.ImportantIntervalMultiplier = FImportantIntervalMultiplier;
  snapshot.TypedAccentIsLapse = FTypedAccentIsLapse;
  snapshot.TypedTypoIsLapse = FTypedTypoIsLapse;
  snapshot.TypedTypoMaxDistance = FTypedTypoMaxDistance;
  snapshot.PlacementDefaultBaselineMs = FPlacementDefaultBaselineMs;
  snapshot.PlacementBaselineMinSamples = FPlacementBaselineMinSamples;
  return snapshot;
}

void TSRSConfig::DoChanged() {
  KOVA_TRACK("TSRSConfig.DoChanged");
  // A copy: the handler may replace itself.
  const TNotifyEvent handler = FOnChanged;
  if (handler) handler(this);
}


void TSRSConfig::SetStageIntervals(const TIntegerArray& Value) {
  KOVA_TRACK("TSRSConfig.SetStageIntervals");
  KOVA_ASSERT(!Value.empty(), "StageIntervals cannot be empty");
  Replace(*this, FStageIntervals, Value);
}

void TSRSConfig::SetKeepGoingRetentionTarget(double Value) {
  KOVA_TRACK("TSRSConfig.SetKeepGoingRetentionTarget");
  KOVA_ASSERT(Value >= 0 && Value <= 1, "KeepGoingRetentionTarget must be 0..1");
  Change(*this, FKeepGoingRetentionTarget, Value);
}

void TSRSConfig::SetResponseTimeModifierFast(double Value) {
  KOVA_TRACK("TSRSConfig.SetResponseTimeModifierFast");
  KOVA_ASSERT(Value > 0, "ResponseTimeModifierFast must be > 0");
  Change(*this, FResponseTimeModifierFast, Value);
}

void TSRSConfig::SetResponseTimeModifierSlow(double Value) {
  KOVA_TRACK("TSRSConfig.SetResponseTimeModifierSlow");
  KOVA_ASSERT(Value > 0, "ResponseTimeModifierSlow must be > 0");
  Change(*this, FResponseTimeModifierSlow, Value);
}

void TSRSConfig::SetResponseTimeModifierStartsAtStage(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetResponseTimeModifierStartsAtStage");
  KOVA_ASSERT(Value >= 0, "ResponseTimeModifierStartsAtStage must be >= 0");
  Change(*this, FResponseTimeModifierStartsAtStage, Value);
}

void TSRSConfig::SetResponseTimeFastBelowBaseline(double Value) {
  KOVA_TRACK("TSRSConfig.SetResponseTimeFastBelowBaseline");
  KOVA_ASSERT(Value > 0 && Value < 1, "ResponseTimeFastBelowBaseline must be between 0 and 1");
  Change(*this, FResponseTimeFastBelowBaseline, Value);
}

void TSRSConfig::SetResponseTimeSlowAboveBaseline(double Value) {
  KOVA_TRACK("TSRSConfig.SetResponseTimeSlowAboveBaseline");
  KOVA_ASSERT(Value > 1, "ResponseTimeSlowAboveBaseline must be > 1");
  Change(*this, FResponseTimeSlowAboveBaseline, Value);
}

void TSRSConfig::SetRTMinThresholdMs(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetRTMinThresholdMs");
  KOVA_ASSERT(Value >= 0, "RTMinThresholdMs must be >= 0");
  Change(*this, FRTMinThresholdMs, Value);
}

void TSRSConfig::SetRTOutlierThresholdMs(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetRTOutlierThresholdMs");
  KOVA_ASSERT(Value >= 0, "RTOutlierThresholdMs must be >= 0");
  Change(*this, FRTOutlierThresholdMs, Value);
}

void TSRSConfig::SetBaselineWarmupCards(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetBaselineWarmupCards");
  KOVA_ASSERT(Value >= 0, "BaselineWarmupCards must be >= 0");
  Change(*this, FBaselineWarmupCards, Value);
}

void TSRSConfig::SetLapseResetToStage(const TIntegerArray& Value) {
  KOVA_TRACK("TSRSConfig.SetLapseResetToStage");
  KOVA_ASSERT(!Value.empty(), "LapseResetToStage cannot be empty");
  Replace(*this, FLapseResetToStage, Value);
}

void TSRSConfig::SetLeechLapseThreshold(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetLeechLapseThreshold");
  KOVA_ASSERT(Value > 0, "LeechLapseThreshold must be > 0");
  Change(*this, FLeechLapseThreshold, Value);
}

void TSRSConfig::SetNewCardsMaxPerDay(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetNewCardsMaxPerDay");
  KOVA_ASSERT(Value >= 0, "NewCardsMaxPerDay must be >= 0");
  Change(*this, FNewCardsMaxPerDay, Value);
}

void TSRSConfig::SetNewCardsMaxPercent(double Value) {
  KOVA_TRACK("TSRSConfig.SetNewCardsMaxPercent");
  KOVA_ASSERT(Value >= 0 && Value <= 1, "NewCardsMaxPercent must be 0..1");
  Change(*this, FNewCardsMaxPercent, Value);
}

void TSRSConfig::SetNewCardsThrottleMode(const std::string& Value) {
  KOVA_TRACK("TSRSConfig.SetNewCardsThrottleMode");
  KOVA_ASSERT(IsThrottleModeValid(Value), "NewCardsThrottleMode must be count, percentage, or both");
  if (SameText(FNewCardsThrottleMode, Value)) return;
  FNewCardsThrottleMode = Value;
  DoChanged();
}

void TSRSConfig::SetNewCardsRetentionThreshold(double Value) {
  KOVA_TRACK("TSRSConfig.SetNewCardsRetentionThreshold");
  KOVA_ASSERT(Value >= 0 && Value <= 1, "NewCardsRetentionThreshold must be 0..1");
  Change(*this, FNewCardsRetentionThreshold, Value);
}

void TSRSConfig::SetPlacementBandSize(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetPlacementBandSize");
  KOVA_ASSERT(Value > 0, "PlacementBandSize must be > 0");
  Change(*this, FPlacementBandSize, Value);
}

void TSRSConfig::SetPlacementSamplePerBand(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetPlacementSamplePerBand");
  KOVA_ASSERT(Value > 0, "PlacementSamplePerBand must be > 0");
  Change(*this, FPlacementSamplePerBand, Value);
}

void TSRSConfig::SetPlacementAccuracyThreshold(double Value) {
  KOVA_TRACK("TSRSConfig.SetPlacementAccuracyThreshold");
  KOVA_ASSERT(Value >= 0 && Value <= 1, "PlacementAccuracyThreshold must be 0..1");
  Change(*this, FPlacementAccuracyThreshold, Value);
}

void TSRSConfig::SetPlacementFailBandsToConfirm(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetPlacementFailBandsToConfirm");
  KOVA_ASSERT(Value >= 0, "PlacementFailBandsToConfirm must be >= 0");
  Change(*this, FPlacementFailBandsToConfirm, Value);
}

void TSRSConfig::SetLowerBandSamplePercent(double Value) {
  KOVA_TRACK("TSRSConfig.SetLowerBandSamplePercent");
  KOVA_ASSERT(Value >= 0 && Value <= 1, "LowerBandSamplePercent must be 0..1");
  Change(*this, FLowerBandSamplePercent, Value);
}

void TSRSConfig::SetHigherBandSamplePercent(double Value) {
  KOVA_TRACK("TSRSConfig.SetHigherBandSamplePercent");
  KOVA_ASSERT(Value >= 0 && Value <= 1, "HigherBandSamplePercent must be 0..1");
  Change(*this, FHigherBandSamplePercent, Value);
}

void TSRSConfig::SetLowerBandStageSkipEnabled(bool Value) {
  KOVA_TRACK("TSRSConfig.SetLowerBandStageSkipEnabled");
  Change(*this, FLowerBandStageSkipEnabled, Value);
}

void TSRSConfig::SetLowerBandSkipToStageEarly(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetLowerBandSkipToStageEarly");
  KOVA_ASSERT(Value >= 0, "LowerBandSkipToStageEarly must be >= 0");
  Change(*this, FLowerBandSkipToStageEarly, Value);
}

void TSRSConfig::SetLowerBandSkipToStageMid(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetLowerBandSkipToStageMid");
  KOVA_ASSERT(Value >= 0, "LowerBandSkipToStageMid must be >= 0");
  Change(*this, FLowerBandSkipToStageMid, Value);
}

void TSRSConfig::SetDopamineTriggerMinMisses(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetDopamineTriggerMinMisses");
  KOVA_ASSERT(Value > 0, "DopamineTriggerMinMisses must be > 0");
  Change(*this, FDopamineTriggerMinMisses, Value);
}

void TSRSConfig::SetDopamineTriggerMaxMisses(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetDopamineTriggerMaxMisses");
  KOVA_ASSERT(Value > 0, "DopamineTriggerMaxMisses must be > 0");
  Change(*this, FDopamineTriggerMaxMisses, Value);
}

void TSRSConfig::SetSessionTimeoutMinutes(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetSessionTimeoutMinutes");
  KOVA_ASSERT(Value > 0, "SessionTimeoutMinutes must be > 0");
  Change(*this, FSessionTimeoutMinutes, Value);
}

void TSRSConfig::SetInterleaveCategories(bool Value) {
  KOVA_TRACK("TSRSConfig.SetInterleaveCategories");
  Change(*this, FInterleaveCategories, Value);
}

void TSRSConfig::SetMaxConsecutiveSameCategory(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetMaxConsecutiveSameCategory");
  KOVA_ASSERT(Value >= 0, "MaxConsecutiveSameCategory must be >= 0");
  Change(*this, FMaxConsecutiveSameCategory, Value);
}

void TSRSConfig::SetIncludeTags(const TStringArray& Value) {
  KOVA_TRACK("TSRSConfig.SetIncludeTags");
  Replace(*this, FIncludeTags, Value);
}

void TSRSConfig::SetExcludeTags(const TStringArray& Value) {
  KOVA_TRACK("TSRSConfig.SetExcludeTags");
  Replace(*this, FExcludeTags, Value);
}

void TSRSConfig::SetTooEasySkipToStage(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetTooEasySkipToStage");
  KOVA_ASSERT(Value >= 0, "TooEasySkipToStage must be >= 0");
  Change(*this, FTooEasySkipToStage, Value);
}

void TSRSConfig::SetImportantIntervalMultiplier(double Value) {
  KOVA_TRACK("TSRSConfig.SetImportantIntervalMultiplier");
  KOVA_ASSERT(Value > 0, "ImportantIntervalMultiplier must be > 0");
  Change(*this, FImportantIntervalMultiplier, Value);
}

void TSRSConfig::SetTypedAccentIsLapse(bool Value) {
  KOVA_TRACK("TSRSConfig.SetTypedAccentIsLapse");
  Change(*this, FTypedAccentIsLapse, Value);
}

void TSRSConfig::SetTypedTypoIsLapse(bool Value) {
  KOVA_TRACK("TSRSConfig.SetTypedTypoIsLapse");
  Change(*this, FTypedTypoIsLapse, Value);
}

void TSRSConfig::SetTypedTypoMaxDistance(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetTypedTypoMaxDistance");
  KOVA_ASSERT(Value >= 0, "TypedTypoMaxDistance must be >= 0");
  Change(*this, FTypedTypoMaxDistance, Value);
}

void TSRSConfig::SetPlacementDefaultBaselineMs(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetPlacementDefaultBaselineMs");
  KOVA_ASSERT(Value > 0, "PlacementDefaultBaselineMs must be > 0");
  Change(*this, FPlacementDefaultBaselineMs, Value);
}

void TSRSConfig::SetPlacementBaselineMinSamples(int32_t Value) {
  KOVA_TRACK("TSRSConfig.SetPlacementBaselineMinSamples");
  KOVA_ASSERT(Value >= 0, "PlacementBaselineMinSamples must be >= 0");
  Change(*this, FPlacementBaselineMinSamples, Value);
}

bool IsThrottleModeValid(std::string_view AValue) {
  KOVA_TRACK("IsThrottleModeValid");
  return SameText(AValue, "count") || SameText(AValue, "percentage") || SameText(AValue, "both");
}

}  // namespace Kova
