#pragma once
// TSRSConfig: the engine's 39 tuning values with fixed defaults, a validating
// setter per value and a change event. A setter that gets a value outside its
// range fails an assertion naming the value and changes nothing; one that gets
// the stored value again changes nothing and fires nothing, except the four
// array setters, which always store and fire. The engine reads only snapshots
// (ToSnapshot), which later changes never reach. No rule ties values to each
// other. Used on the thread of its owner's calls; the event runs inside the setter.
#include <string>
#include <string_view>

#include "Kova.SRS.Types.h"

namespace Kova {

class TSRSConfig : public TKovaObject {
public:
  // Starts with the defaults (LoadDefaults).
  explicit TSRSConfig(TKovaObject* AOwner);

  // Assigns every default without validation, then fires the change event once.
  void LoadDefaults();
  // Copies all 39 values of ASource through the setters, in table order. A
  // failing value stops the copy; the values before it stay copied.
  void CopyFrom(const TSRSConfig& ASource);
  TSRSConfigSnapshot ToSnapshot() const;
  // Calls OnChanged with this configuration as sender when it is set.
  void DoChanged();

  const TNotifyEvent& OnChanged() const { return FOnChanged; }
  void OnChanged(TNotifyEvent AValue) { FOnChanged = std::move(AValue); }

  const TIntegerArray& StageIntervals() const { return FValues.StageIntervals; }
  double KeepGoingRetentionTarget() const { return FValues.KeepGoingRetentionTarget; }
  double ResponseTimeModifierFast() const { return FValues.ResponseTimeModifierFast; }
  double ResponseTimeModifierSlow() const { return FValues.ResponseTimeModifierSlow; }
  int32_t ResponseTimeModifierStartsAtStage() const { return FValues.ResponseTimeModifierStartsAtStage; }
  double ResponseTimeFastBelowBaseline() const { return FValues.ResponseTimeFastBelowBaseline; }
  double ResponseTimeSlowAboveBaseline() const { return FValues.ResponseTimeSlowAboveBaseline; }
  int32_t RTMinThresholdMs() const { return FValues.RTMinThresholdMs; }
  int32_t RTOutlierThresholdMs() const { return FValues.RTOutlierThresholdMs; }
  int32_t BaselineWarmupCards() const { return FValues.BaselineWarmupCards; }
  const TIntegerArray& LapseResetToStage() const { return FValues.LapseResetToStage; }
  int32_t LeechLapseThreshold() const { return FValues.LeechLapseThreshold; }
  int32_t NewCardsMaxPerDay() const { return FValues.NewCardsMaxPerDay; }
  double NewCardsMaxPercent() const { return FValues.NewCardsMaxPercent; }
  const std::string& NewCardsThrottleMode() const { return FValues.NewCardsThrottleMode; }
  double NewCardsRetentionThreshold() const { return FValues.NewCardsRetentionThreshold; }
  int32_t PlacementBandSize() const { return FValues.PlacementBandSize; }
  int32_t PlacementSamplePerBand() const { return FValues.PlacementSamplePerBand; }
  double PlacementAccuracyThreshold() const { return FValues.PlacementAccuracyThreshold; }
  int32_t PlacementFailBandsToConfirm() const { return FValues.PlacementFailBandsToConfirm; }
  double LowerBandSamplePercent() const { return FValues.LowerBandSamplePercent; }
  double HigherBandSamplePercent() const { return FValues.HigherBandSamplePercent; }
  bool LowerBandStageSkipEnabled() const { return FValues.LowerBandStageSkipEnabled; }
  int32_t LowerBandSkipToStageEarly() const { return FValues.LowerBandSkipToStageEarly; }
  int32_t LowerBandSkipToStageMid() const { return FValues.LowerBandSkipToStageMid; }
  int32_t DopamineTriggerMinMisses() const { return FValues.DopamineTriggerMinMisses; }
  int32_t DopamineTriggerMaxMisses() const { return FValues.DopamineTriggerMaxMisses; }
  int32_t SessionTimeoutMinutes() const { return FValues.SessionTimeoutMinutes; }
  bool InterleaveCategories() const { return FValues.InterleaveCategories; }
  int32_t MaxConsecutiveSameCategory() const { return FValues.MaxConsecutiveSameCategory; }
  const TStringArray& IncludeTags() const { return FValues.IncludeTags; }
  const TStringArray& ExcludeTags() const { return FValues.ExcludeTags; }
  int32_t TooEasySkipToStage() const { return FValues.TooEasySkipToStage; }
  double ImportantIntervalMultiplier() const { return FValues.ImportantIntervalMultiplier; }
  bool TypedAccentIsLapse() const { return FValues.TypedAccentIsLapse; }
  bool TypedTypoIsLapse() const { return FValues.TypedTypoIsLapse; }
  int32_t TypedTypoMaxDistance() const { return FValues.TypedTypoMaxDistance; }
  int32_t PlacementDefaultBaselineMs() const { return FValues.PlacementDefaultBaselineMs; }
  int32_t PlacementBaselineMinSamples() const { return FValues.PlacementBaselineMinSamples; }

  void SetStageIntervals(const TIntegerArray& Value);
  void SetKeepGoingRetentionTarget(double Value);
  void SetResponseTimeModifierFast(double Value);
  void SetResponseTimeModifierSlow(double Value);
  void SetResponseTimeModifierStartsAtStage(int32_t Value);
  void SetResponseTimeFastBelowBaseline(double Value);
  void SetResponseTimeSlowAboveBaseline(double Value);
  void SetRTMinThresholdMs(int32_t Value);
  void SetRTOutlierThresholdMs(int32_t Value);
  void SetBaselineWarmupCards(int32_t Value);
  void SetLapseResetToStage(const TIntegerArray& Value);
  void SetLeechLapseThreshold(int32_t Value);
  void SetNewCardsMaxPerDay(int32_t Value);
  void SetNewCardsMaxPercent(double Value);
  // Text equal to the stored one regardless of ASCII case changes nothing.
  void SetNewCardsThrottleMode(const std::string& Value);
  void SetNewCardsRetentionThreshold(double Value);
  void SetPlacementBandSize(int32_t Value);
  void SetPlacementSamplePerBand(int32_t Value);
  void SetPlacementAccuracyThreshold(double Value);
  void SetPlacementFailBandsToConfirm(int32_t Value);
  void SetLowerBandSamplePercent(double Value);
  void SetHigherBandSamplePercent(double Value);
  void SetLowerBandStageSkipEnabled(bool Value);
  void SetLowerBandSkipToStageEarly(int32_t Value);
  void SetLowerBandSkipToStageMid(int32_t Value);
  void SetDopamineTriggerMinMisses(int32_t Value);
  void SetDopamineTriggerMaxMisses(int32_t Value);
  void SetSessionTimeoutMinutes(int32_t Value);
  void SetInterleaveCategories(bool Value);
  void SetMaxConsecutiveSameCategory(int32_t Value);
  void SetIncludeTags(const TStringArray& Value);
  void SetExcludeTags(const TStringArray& Value);
  void SetTooEasySkipToStage(int32_t Value);
  void SetImportantIntervalMultiplier(double Value);
  void SetTypedAccentIsLapse(bool Value);
  void SetTypedTypoIsLapse(bool Value);
  void SetTypedTypoMaxDistance(int32_t Value);
  void SetPlacementDefaultBaselineMs(int32_t Value);
  void SetPlacementBaselineMinSamples(int32_t Value);

private:
  TNotifyEvent FOnChanged;
  // The values, kept as the snapshot they are handed out as.
  TSRSConfigSnapshot FValues;
};

// True for "count", "percentage" or "both" in any ASCII letter case.
bool IsThrottleModeValid(std::string_view AValue);

}  // namespace Kova
