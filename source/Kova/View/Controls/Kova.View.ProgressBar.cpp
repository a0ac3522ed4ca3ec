/*
 * Holds a value inside a range of doubles: each setter stores its own field first, then restores
 * the order of the ends and the place of the value.
 */
#include "Kova.View.ProgressBar.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

void TKovaProgressBar::SetValue(double Value) {
  KOVA_TRACK();
  // Clamping comes before the comparison: with the value at a maximum of 100, setting 150 gives
  // 100 again and raises nothing.
  if (!StoreChanged(FValue, ClampValue(Value))) return;
  DoChange();
  DevLogger->LogStateChange("ProgressBar value changed", Format("%.1f (%.0f%%)", FValue, GetPercentage()), this,
                            false);
}

double TKovaProgressBar::GetValue() const {
  KOVA_TRACK();
  return FValue;
}

void TKovaProgressBar::SetMin(double Value) {
  KOVA_TRACK();
  if (!StoreChanged(FMin, Value)) return;
  // The ends are put in order before the value is clamped: from 0 to 100 at 40, a minimum of 120
  // makes both maximum and value 120.
  if (FMax < FMin) FMax = FMin;
  FValue = ClampValue(FValue);
  DevLogger->LogStateChange("ProgressBar min changed", Format("%.1f", FMin), this, false);
}

double TKovaProgressBar::GetMin() const {
  KOVA_TRACK();
  return FMin;
}

void TKovaProgressBar::SetMax(double Value) {
  KOVA_TRACK();
  if (!StoreChanged(FMax, Value)) return;
  if (FMin > FMax) FMin = FMax;
  FValue = ClampValue(FValue);
  DevLogger->LogStateChange("ProgressBar max changed", Format("%.1f", FMax), this, false);
}

double TKovaProgressBar::GetMax() const {
  KOVA_TRACK();
  return FMax;
}

void TKovaProgressBar::DoChange() {
  KOVA_TRACK();
  if (OnChange) OnChange(this);
}

double TKovaProgressBar::ClampValue(double Value) const {
  KOVA_TRACK();
  if (Value < FMin) return FMin;
  if (Value > FMax) return FMax;
  return Value;
}

double TKovaProgressBar::GetPercentage() const {
  KOVA_TRACK();
  // From 50 to 150, a value of 75 gives 25; the test also avoids dividing by zero.
  return FMax > FMin ? (FValue - FMin) / (FMax - FMin) * 100 : 0;
}

}  // namespace Kova
