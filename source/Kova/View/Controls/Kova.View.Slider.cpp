/*
 * Holds a value within a range and reports changes to a handler and the developer log. Value
 * changes go through SetValue, which clamps, compares, notifies and then logs; the range setters
 * call it when the value falls outside the new end. UpdateValueWithoutEvent goes through
 * SetValueInternal instead, which clamps and stores but neither notifies nor logs.
 */
#include "Kova.View.Slider.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaSlider::TKovaSlider(TKovaObject* AOwner) : TKovaControl(AOwner) { KOVA_TRACK(); }

TKovaSlider::TKovaSlider(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                         KovaPoints AHeight)
    : TKovaSlider(AOwner) {
  KOVA_TRACK();
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
}

void TKovaSlider::SetValue(double Value) {
  KOVA_TRACK();
  if (!StoreChanged(FValue, ClampValue(Value))) return;
  DoChange();
  DevLogger->LogStateChange("Slider value changed", Format("%.1f (%.0f%%)", FValue, GetPercentage()), this, false);
}

double TKovaSlider::GetValue() const {
  KOVA_TRACK();
  return FValue;
}

void TKovaSlider::SetMin(double Value) {
  KOVA_TRACK();
  if (!StoreChanged(FMin, Value)) return;
  // FMin is already stored, so SetValue clamps against the new range. From 0 to 100 at 40, a
  // minimum of 60 moves the value to 60; a minimum of 120 leaves the maximum at 100, and the value
  // ends at 100.
  if (Value > FValue) SetValue(Value);
  DevLogger->LogStateChange("Slider min changed", Format("%.1f", FMin), this, false);
}

double TKovaSlider::GetMin() const {
  KOVA_TRACK();
  return FMin;
}

void TKovaSlider::SetMax(double Value) {
  KOVA_TRACK();
  if (!StoreChanged(FMax, Value)) return;
  if (Value < FValue) SetValue(Value);
  DevLogger->LogStateChange("Slider max changed", Format("%.1f", FMax), this, false);
}

double TKovaSlider::GetMax() const {
  KOVA_TRACK();
  return FMax;
}

void TKovaSlider::SetTickFrequency(double Value) {
  KOVA_TRACK();
  if (StoreChanged(FTickFrequency, Value)) DevLogger->LogStateChange("Slider tick frequency changed", "", this, false);
}

double TKovaSlider::GetTickFrequency() const {
  KOVA_TRACK();
  return FTickFrequency;
}

void TKovaSlider::SetOrientation(TSliderOrientation Value) {
  KOVA_TRACK();
  if (StoreChanged(FOrientation, Value))
    DevLogger->LogStateChange("Slider orientation changed", Value == sloVertical ? "sloVertical" : "sloHorizontal",
                              this, false);
}

TSliderOrientation TKovaSlider::GetOrientation() const {
  KOVA_TRACK();
  return FOrientation;
}

void TKovaSlider::UpdateValueWithoutEvent(double AValue) {
  KOVA_TRACK();
  SetValueInternal(AValue);
}

double TKovaSlider::GetPercentage() const {
  KOVA_TRACK();
  // From 20 to 60, a value of 30 gives 25. A reversed range fails the test and gives 0.
  return FMin < FMax ? (FValue - FMin) / (FMax - FMin) * 100 : 0;
}

void TKovaSlider::DoChange() {
  KOVA_TRACK();
  if (OnChange) OnChange(this);
}

void TKovaSlider::SetValueInternal(double Value) {
  KOVA_TRACK();
  FValue = ClampValue(Value);
}

double TKovaSlider::ClampValue(double Value) const {
  KOVA_TRACK();
  // The order of the tests matters for a reversed range: with minimum 80 and maximum 20, 50 gives
  // 80 and 90 gives 20.
  if (Value < FMin) return FMin;
  if (Value > FMax) return FMax;
  return Value;
}

}  // namespace Kova
