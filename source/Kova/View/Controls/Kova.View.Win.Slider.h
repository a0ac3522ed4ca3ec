#pragma once
// TWinSlider: the slider's Windows back end, a common-controls track bar
// ("msctls_trackbar32", automatic ticks, TBS_VERT when vertical, never a tab
// stop). Built on TWinNativeControl, which holds the window's life.
//  - It keeps its own value, range, tick frequency and orientation and hands
//    them to the track bar as whole numbers (rounded half to even); without a
//    window they wait for the next one, and a window that goes leaves its
//    position in the value. The track bar keeps the value within its range.
//  - SetValue moves the thumb and raises no OnChange; a new minimum above
//    the value, or a new maximum below it, moves the thumb there.
//  - A move of the thumb by the user reaches the slider from its parent
//    window reflected (CN_HSCROLL, CN_VSCROLL): the value follows the thumb
//    and OnChange is raised once per new position, never while the window is
//    being made. Meanwhile GetValue reads the thumb, and a SetValue from the
//    handler keeps the value without moving the thumb.
//  - UpdateValueWithoutEvent moves the thumb and keeps the value, silently.
//  - Controls placed in a slider that has a window make theirs in the track
//    bar's.
// Main thread only; Win32 only.
#include "Kova.View.Slider.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinSlider : public TWinNativeControl<TKovaSlider>, public IKovaParentable {
public:
  using TWinNativeControl::TWinNativeControl;

  void SetValue(double Value) override;
  // The thumb's position while there is a window.
  double GetValue() const override;
  void SetMin(double Value) override;
  double GetMin() const override;
  void SetMax(double Value) override;
  double GetMax() const override;
  void SetTickFrequency(double Value) override;
  double GetTickFrequency() const override;
  void SetOrientation(TSliderOrientation Value) override;
  TSliderOrientation GetOrientation() const override;
  void UpdateValueWithoutEvent(double AValue) override;
  void CreateWnd() override;

  // CN_HSCROLL and CN_VSCROLL.
  void Dispatch(TWinMessage& Message) override;

protected:
  // "msctls_trackbar32"; "Failed to create slider window" when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  void SyncPropertiesToNative() override;
  bool TakesTabStops() const override;
  // The thumb's position survives the window.
  void BeforeDestroyWnd() override;

private:
  // The thumb moved by the user.
  void ThumbMoved();
  // A position or an end, redrawn.
  void Send(UINT AMsg, double AValue) const;
  // 0 for none.
  void SendTickFrequency() const;

  bool FIgnoreChange = false;
  double FLocalValue = 0;
  double FLocalMin = 0;
  double FLocalMax = 100;
  double FLocalTickFrequency = 0;
  TSliderOrientation FLocalOrientation = sloHorizontal;
};

}  // namespace Kova
