#include "Kova.View.Slider.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaSlider::TKovaSlider(TKovaObject* AOwner) : TKovaControl(AOwner) { KOVA_TRACK_CHECKED("TKovaSlider.Create"); }

TKovaSlider::TKovaSlider(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                         KovaPoints AHeight)
    : TKovaSlider(AOwner) {
  KOVA_TRACK_CHECKED("TKovaSlider.Create");
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
}

void TKovaSlider::SetValue(double Value) {
  KOVA_TRACK_CHECKED("TKovaSlider.SetValue");
  if (!StoreChanged(FValue, ClampValue(Value))) return;
  DoChange();
  DevLogger->LogStateChange("Slider value changed", Format("%.1f (%.0f%%)", FValue, GetPercentage()), this, false);
}

double TKovaSlider::GetValue() const {
  KOVA_TRACK_CHECKED("TKovaSlider.GetValue");
  return FValue;
}

void TKovaSlider::SetMin(double Value) {
  KOVA_TRACK_CHECKED("TKovaSlider.SetMin");
  if (!StoreChanged(FMin, Value)) return;
  if (Value > FValue) SetValue(Value);
  DevLogger->LogStateChange("Slider min changed", Format("%.1f", FMin), this, false);
}

double TKovaSlider::GetMin() const {
  KOVA_TRACK_CHECKED("TKovaSlider.GetMin");
  return FMin;
}

void TKovaSlider::SetMax(double Value) {
  KOVA_TRACK_CHECKED("TKovaSlider.SetMax");
  if (!StoreChanged(FMax, Value)) return;
  if (Value < FValue) SetValue(Value);
  DevLogger->LogStateChange("Slider max changed", Format("%.1f", FMax), this, false);
}

double TKovaSlider::GetMax() const {
  KOVA_TRACK_CHECKED("TKovaSlider.GetMax");
  return FMax;
}

void TKovaSlider::SetTickFrequency(double Value) {
  KOVA_TRACK_CHECKED("TKovaSlider.SetTickFrequency");
  if (StoreChanged(FTickFrequency, Value)) DevLogger->LogStateChange("Slider tick frequency changed", "", this, false);
}

double TKovaSlider::GetTickFrequency() const {
  KOVA_TRACK_CHECKED("TKovaSlider.GetTickFrequency");
  return FTickFrequency;
}

void TKovaSlider::SetOrientation(TSliderOrientation Value) {
  KOVA_TRACK_CHECKED("TKovaSlider.SetOrientation");
  if (StoreChanged(FOrientation, Value))
    DevLogger->LogStateChange("Slider orientation changed", Value == sloVertical ? "sloVertical" : "sloHorizontal",
                              this, false);
}

TSliderOrientation TKovaSlider::GetOrientation() const {
  KOVA_TRACK_CHECKED("TKovaSlider.GetOrientation");
  return FOrientation;
}

void TKovaSlider::UpdateValueWithoutEvent(double AValue) {
  KOVA_TRACK_CHECKED("TKovaSlider.UpdateValueWithoutEvent");
  SetValueInternal(AValue);
}

double TKovaSlider::GetPercentage() const {
  KOVA_TRACK_CHECKED("TKovaSlider.GetPercentage");
  return FMin < FMax ? (FValue - FMin) / (FMax - FMin) * 100 : 0;
}

void TKovaSlider::DoChange() {
  KOVA_TRACK_CHECKED("TKovaSlider.DoChange");
  if (OnChange) OnChange(this);
}

void TKovaSlider::SetValueInternal(double Value) {
  KOVA_TRACK_CHECKED("TKovaSlider.SetValueInternal");
  FValue = ClampValue(Value);
}

double TKovaSlider::ClampValue(double Value) const {
  KOVA_TRACK_CHECKED("TKovaSlider.ClampValue");
  if (Value < FMin) return FMin;
  if (Value > FMax) return FMax;
  return Value;
}

}  // namespace Kova
