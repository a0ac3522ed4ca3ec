/*
 * Keeps the slider's state in its own fields and the track bar's thumb in step with them. Setters
 * store a value and send it on; a user's move comes the other way, through Dispatch to ThumbMoved,
 * which reads the thumb, stores its position and raises the change. FLocalValue is what both
 * directions compare against, and FIgnoreChange keeps SetValue from moving the thumb during a
 * change that is already being handled.
 */
#include "Kova.View.Win.Slider.h"

#include <commctrl.h>

#include <cmath>

#include "zorit.tracking.h"

namespace Kova {

namespace {
// Whole numbers for the track bar, ties to even.
LPARAM Whole(double AValue) { return static_cast<LPARAM>(std::nearbyint(AValue)); }
}  // namespace

TWinWindowDeclaration TWinSlider::DeclareWindow() const {
  KOVA_TRACK();
  return {TRACKBAR_CLASSW, "", static_cast<DWORD>(TBS_AUTOTICKS | (FLocalOrientation == sloVertical ? TBS_VERT : 0)),
          0, "Failed to create slider window"};
}

void TWinSlider::CreateWnd() {
  KOVA_TRACK();
  // The track bar class must be registered before the base makes a window of it.
  TWinControlHelper::EnsureCommonControlClasses(ICC_BAR_CLASSES);
  TWinNativeControl::CreateWnd();
}

void TWinSlider::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinNativeControl::SyncPropertiesToNative();
  // Both ends go before the position, because the track bar clamps the thumb to its range: 150
  // sent under a maximum of 100 would land on 100.
  Send(TBM_SETRANGEMIN, FLocalMin);
  Send(TBM_SETRANGEMAX, FLocalMax);
  Send(TBM_SETPOS, FLocalValue);
  if (FLocalTickFrequency > 0) SendTickFrequency();
}

bool TWinSlider::TakesTabStops() const {
  KOVA_TRACK();
  return false;
}

void TWinSlider::BeforeDestroyWnd() {
  KOVA_TRACK();
  // The thumb holds whole numbers, so a value of 42.5 sent as 42 comes back as 42.
  if (FHandle) FLocalValue = static_cast<double>(SendMessageW(FHandle, TBM_GETPOS, 0, 0));
}

void TWinSlider::Send(UINT AMsg, double AValue) const {
  KOVA_TRACK();
  // These messages take a redraw flag first and the number second; the tick frequency travels in
  // the first parameter, hence its own method.
  if (FHandle) SendMessageW(FHandle, AMsg, TRUE, Whole(AValue));
}

void TWinSlider::SendTickFrequency() const {
  KOVA_TRACK();
  const LPARAM frequency = FLocalTickFrequency > 0 ? Whole(FLocalTickFrequency) : 0;
  if (FHandle) SendMessageW(FHandle, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
}

void TWinSlider::SetValue(double Value) {
  KOVA_TRACK();
  if (!StoreChanged(FLocalValue, Value)) return;
  // The thumb is where the user put it while its own move is handled.
  if (!FIgnoreChange) Send(TBM_SETPOS, Value);
}

double TWinSlider::GetValue() const {
  KOVA_TRACK();
  return FHandle ? static_cast<double>(SendMessageW(FHandle, TBM_GETPOS, 0, 0)) : FLocalValue;
}

void TWinSlider::SetMin(double Value) {
  KOVA_TRACK();
  // Without a window only the end is stored, and the value stays as it is even when outside the
  // range.
  if (!StoreChanged(FLocalMin, Value) || !FHandle) return;
  Send(TBM_SETRANGEMIN, Value);
  // With the value at 10, a new minimum of 30 takes value and thumb to 30.
  if (FLocalMin > FLocalValue) SetValue(FLocalMin);
}

double TWinSlider::GetMin() const {
  KOVA_TRACK();
  return FLocalMin;
}

void TWinSlider::SetMax(double Value) {
  KOVA_TRACK();
  if (!StoreChanged(FLocalMax, Value) || !FHandle) return;
  Send(TBM_SETRANGEMAX, Value);
  if (FLocalValue > FLocalMax) SetValue(FLocalMax);
}

double TWinSlider::GetMax() const {
  KOVA_TRACK();
  return FLocalMax;
}

void TWinSlider::SetTickFrequency(double Value) {
  KOVA_TRACK();
  if (StoreChanged(FLocalTickFrequency, Value)) SendTickFrequency();
}

double TWinSlider::GetTickFrequency() const {
  KOVA_TRACK();
  return FLocalTickFrequency;
}

void TWinSlider::SetOrientation(TSliderOrientation Value) {
  KOVA_TRACK();
  if (!StoreChanged(FLocalOrientation, Value) || !FHandle) return;
  const LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
  const LONG_PTR vertical = TBS_VERT;
  // Only the TBS_VERT bit changes; the rest of the style is carried over as read.
  SetWindowLongPtrW(FHandle, GWL_STYLE, Value == sloVertical ? style | vertical : style & ~vertical);
  ::InvalidateRect(FHandle, nullptr, TRUE);
}

TSliderOrientation TWinSlider::GetOrientation() const {
  KOVA_TRACK();
  return FLocalOrientation;
}

void TWinSlider::UpdateValueWithoutEvent(double AValue) {
  KOVA_TRACK();
  SetValueInternal(AValue);
  // The value follows the thumb, so a later SetValue of the old value moves it back.
  FLocalValue = AValue;
  if (!FHandle) return;
  const TWinCreating ignoring(FIgnoreChange);
  Send(TBM_SETPOS, AValue);
}

void TWinSlider::Dispatch(TWinMessage& Message) {
  KOVA_TRACK();
  // Neither message's own position is used; ThumbMoved asks the track bar.
  if (Message.Msg == CN_HSCROLL || Message.Msg == CN_VSCROLL) ThumbMoved();
}

void TWinSlider::ThumbMoved() {
  KOVA_TRACK();
  const double position = GetValue();
  // One move can bring several notifications: going from 40 to 45 passes once, and a repeat at 45
  // ends here.
  if (position == FLocalValue || FCreating) return;
  // The value follows the thumb: the next notification of this position is no change.
  FLocalValue = position;
  const TWinCreating ignoring(FIgnoreChange);
  SetValueInternal(position);
  DoChange();
}

}  // namespace Kova
