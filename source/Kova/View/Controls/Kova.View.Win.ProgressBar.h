#pragma once
// TWinProgressBar: the progress bar's Windows back end, one native
// "msctls_progress32" child window with a smooth bar, made once the bar has a
// parent whose chain leads to a window and destroyed when it loses its parent
// or is freed. The window is never a tab stop and takes no input of its own.
//  - Value, Min and Max are the back end's own: the neutral range and its
//    clamping are not used and OnChange is never raised. Without a window
//    Value reads back as it was set, even outside the range; with one it is
//    the bar's position, a whole number the bar keeps inside its range.
//  - The bar gets range and position as whole numbers rounded half to even
//    (42.5 shows 42, 43.5 shows 44): the range and then the position when the
//    window is made, the position on each new value, the range and then the
//    position again on each new end. Min and Max are not adjusted against
//    each other.
//  - Losing the window keeps the position the bar held as the value, so a
//    later parent shows the bar as it was.
//  - The system making no window raises "Failed to create progress bar window".
// The common-control classes are the Windows runtime's to register.
// Built on TWinNativeControl, which holds the rest of the window's life.
// Main thread only; Win32 only.
#include "Kova.View.ProgressBar.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinProgressBar : public TWinNativeControl<TKovaProgressBar> {
public:
  using TWinNativeControl::TWinNativeControl;

  void SetValue(double Value) override;
  double GetValue() const override;
  void SetMin(double Value) override;
  double GetMin() const override;
  void SetMax(double Value) override;
  double GetMax() const override;

protected:
  TWinWindowDeclaration DeclareWindow() const override;
  // Range, then position.
  void SyncPropertiesToNative() override;
  bool TakesTabStops() const override;
  // The bar's position becomes the value.
  void BeforeDestroyWnd() override;

private:
  void UpdateProgressValue();
  void UpdateProgressRange();
  // The bar's position; only with a window.
  int NativePosition() const;

  double FLocalValue = 0;
  double FLocalMin = 0;
  double FLocalMax = 100;
};

}  // namespace Kova
