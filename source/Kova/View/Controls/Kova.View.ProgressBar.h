#pragma once
// TKovaProgressBar: the platform-neutral horizontal progress bar over a range
// of real numbers, 0 to 100 and at 0 when new. It keeps Min <= Max and the
// value inside the range; a back end shows it.
//  - SetValue clamps to the range; a value that differs then is stored and
//    raises OnChange (sender: the bar). An equal one does nothing.
//  - SetMin above Max raises Max with it, SetMax below Min lowers Min with it;
//    the value is clamped into the new range without OnChange.
//  - Each change is reported to the developer logger as a state change.
//  - Percentage: where the value stands in the range, 0 to 100; 0 for an
//    empty range.
// Main thread only.
#include "Kova.View.Control.h"

namespace Kova {

class TKovaProgressBar : public TKovaControl {
public:
  using TKovaControl::TKovaControl;

  double Value() const { return GetValue(); }
  void Value(double value) { SetValue(value); }
  double Min() const { return GetMin(); }
  void Min(double value) { SetMin(value); }
  double Max() const { return GetMax(); }
  void Max(double value) { SetMax(value); }

  TNotifyEvent OnChange;

  virtual void SetValue(double Value);
  virtual double GetValue() const;
  virtual void SetMin(double Value);
  virtual double GetMin() const;
  virtual void SetMax(double Value);
  virtual double GetMax() const;
  virtual void DoChange();

  // Min when Value is below the range, Max when above, else Value.
  double ClampValue(double Value) const;
  double GetPercentage() const;

private:
  double FValue = 0;
  double FMin = 0;
  double FMax = 100;
};

}  // namespace Kova
