#pragma once
// TKovaSlider: the platform-neutral slider over a range of real numbers,
// horizontal or vertical, with optional tick marks. A back end owns the
// native track bar.
//  - A new slider: range 0 to 100, value 0, no ticks (a tick frequency of 0
//    or less), horizontal.
//  - SetValue keeps the value inside the range (below the minimum gives the
//    minimum, else above the maximum the maximum) and calls OnChange, with the
//    slider, only when the kept value differs from the one before.
//  - A new minimum above the value, or a new maximum below it, moves the value
//    there through SetValue. Neither end adjusts the other: with the minimum
//    above the maximum the minimum wins for small values, the maximum for
//    large ones.
//  - UpdateValueWithoutEvent keeps the value inside the range, silently.
//  - Every real change of value, range, tick frequency or orientation is
//    reported to the developer logger as a state change; setting the same
//    value again reports nothing.
//  - GetPercentage: where the value lies in the range, 0 to 100; 0 when the
//    range is empty or reversed.
// Main thread only.
#include "Kova.View.Control.h"

namespace Kova {

class TKovaSlider : public TKovaControl {
public:
  explicit TKovaSlider(TKovaObject* AOwner);
  TKovaSlider(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);

  double Value() const { return GetValue(); }
  void Value(double value) { SetValue(value); }
  double Min() const { return GetMin(); }
  void Min(double value) { SetMin(value); }
  double Max() const { return GetMax(); }
  void Max(double value) { SetMax(value); }
  double TickFrequency() const { return GetTickFrequency(); }
  void TickFrequency(double value) { SetTickFrequency(value); }
  TSliderOrientation Orientation() const { return GetOrientation(); }
  void Orientation(TSliderOrientation value) { SetOrientation(value); }

  TNotifyEvent OnChange;

  virtual void SetValue(double Value);
  virtual double GetValue() const;
  virtual void SetMin(double Value);
  virtual double GetMin() const;
  virtual void SetMax(double Value);
  virtual double GetMax() const;
  virtual void SetTickFrequency(double Value);
  virtual double GetTickFrequency() const;
  virtual void SetOrientation(TSliderOrientation Value);
  virtual TSliderOrientation GetOrientation() const;
  virtual void UpdateValueWithoutEvent(double AValue);

  double GetPercentage() const;

protected:
  virtual void DoChange();
  // The value kept inside the range, without OnChange.
  void SetValueInternal(double Value);
  double ClampValue(double Value) const;

private:
  double FValue = 0;
  double FMin = 0;
  double FMax = 100;
  double FTickFrequency = 0;
  TSliderOrientation FOrientation = sloHorizontal;
};

}  // namespace Kova
