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

  const TIntegerArray& StageIntervals() const { return FStageIntervals; }
  double KeepGoingRetentionTarget() const { return FKeepGoingRetentionTarget; }
  double ResponseTimeModifierFast() const { return FResponseTimeModifierFast; }
  double ResponseTimeModifierSlow() const { return FResponseTimeModifierSlow; }
  int32_t ResponseTimeModifierStartsAtStage() const { return FResponseTimeModifierStartsAtStage; }
  double ResponseTimeFastBelowBaseline() const { return FResponseTimeFastBelowBaseline; }
  double ResponseTimeSlowAboveBaseline() const { return FResponseTimeSlowAboveBaseline; }
  int32_t RTMinThresholdMs() const { return FRTMinThresholdMs; }
  int32_t RTOutlierThresholdMs() const { return FRTOutlierThresholdMs; }
  int32_t BaselineWarmupCards() const { return FBaselineWarmupCards; }
  const TIntegerArray& LapseResetToStage() const { return FLapseResetToStage; }
  int32_t LeechLapseThreshold() const { return FLeechLapseThreshold; }
  int32_t NewCardsMaxPerDay() const { return FNewCardsMaxPerDay; }
  double NewCardsMaxPercent() const { return FNewCardsMaxPercent; }
  const std::string& NewCardsThrottleMode() const { return FNewCardsThrottleMode; }
  double NewCardsRetentionThreshold() const { return FNewCardsRetentionThreshold; }
  int32_t PlacementBandSize() const { return FPlacementBandSize; }
  int32_t PlacementSamplePerBand() const { return FPlacementSamplePerBand; }
  double PlacementAccuracyThreshold() const { return FPlacementAccuracyThreshold; }
  int32_t PlacementFailBandsToConfirm() const { return FPlacementFailBandsToConfirm; }
  double LowerBandSamplePercent() const { return FLowerBandSamplePercent; }
  double HigherBandSamplePercent() const { return FHigherBandSamplePercent; }
  bool LowerBandStageSkipEnabled() const { return FLowerBandStageSkipEnabled; }
  int32_t LowerBandSkipToStageEarly() const { return FLowerBandSkipToStageEarly; }
  int32_t LowerBandSkipToStageMid() const { return FLowerBandSkipToStageMid; }
  int32_t DopamineTriggerMinMisses() const { return FDopamineTriggerMinMisses; }
  int32_t DopamineTriggerMaxMisses() const { return FDopamineTriggerMaxMisses; }
  int32_t SessionTimeoutMinutes() const { return FSessionTimeoutMinutes; }
  bool InterleaveCategories() const { return FInterleaveCategories; }
  int32_t MaxConsecutiveSameCategory() const { return FMaxConsecutiveSameCategory; }
  const TStringArray& IncludeTags() const { return FIncludeTags; }
  const TStringArray& ExcludeTags() const { return FExcludeTags; }
  int32_t TooEasySkipToStage() const { return FTooEasySkipToStage; }
  double ImportantIntervalMultiplier() const { return FImportantIntervalMultiplier; }
  bool TypedAccentIsLapse() const { return FTypedAccentIsLapse; }
  bool TypedTypoIsLapse() const { return FTypedTypoIsLapse; }
  int32_t TypedTypoMaxDistance() const { return FTypedTypoMaxDistance; }
  int32_t PlacementDefaultBaselineMs() const { return FPlacementDefaultBaselineMs; }
  int32_t PlacementBaselineMinSamples() const { return FPlacementBaselineMinSamples; }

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
  TIntegerArray FStageIntervals;
  double FKeepGoingRetentionTarget = 0;
  double FResponseTimeModifierFast = 0;
  double FResponseTimeModifierSlow = 0;
  int32_t FResponseTimeModifierStartsAtStage = 0;
  double FResponseTimeFastBelowBaseline = 0;
  double FResponseTimeSlowAboveBaseline = 0;
  int32_t FRTMinThresholdMs = 0;
  int32_t FRTOutlierThresholdMs = 0;
  int32_t FBaselineWarmupCards = 0;
  TIntegerArray FLapseResetToStage;
  int32_t FLeechLapseThreshold = 0;
  int32_t FNewCardsMaxPerDay = 0;
  double FNewCardsMaxPercent = 0;
  std::string FNewCardsThrottleMode;
  double FNewCardsRetentionThreshold = 0;
  int32_t FPlacementBandSize = 0;
  int32_t FPlacementSamplePerBand = 0;
  double FPlacementAccuracyThreshold = 0;
  int32_t FPlacementFailBandsToConfirm = 0;
  double FLowerBandSamplePercent = 0;
  double FHigherBandSamplePercent = 0;
  bool FLowerBandStageSkipEnabled = false;
  int32_t FLowerBandSkipToStageEarly = 0;
  int32_t FLowerBandSkipToStageMid = 0;
  int32_t FDopamineTriggerMinMisses = 0;
  int32_t FDopamineTriggerMaxMisses = 0;
  int32_t FSessionTimeoutMinutes = 0;
  bool FInterleaveCategories = false;
  int32_t FMaxConsecutiveSameCategory = 0;
  TStringArray FIncludeTags;
  TStringArray FExcludeTags;
  int32_t FTooEasySkipToStage = 0;
  double FImportantIntervalMultiplier = 0;
  bool FTypedAccentIsLapse = false;
  bool FTypedTypoIsLapse = false;
  int32_t FTypedTypoMaxDistance = 0;
  int32_t FPlacementDefaultBaselineMs = 0;
  int32_t FPlacementBaselineMinSamples = 0;
};

// True for "count", "percentage" or "both" in any ASCII letter case.
bool IsThrottleModeValid(std::string_view AValue);

}  // namespace Kova
