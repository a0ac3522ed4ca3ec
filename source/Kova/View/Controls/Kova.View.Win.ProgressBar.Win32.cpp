#include "Kova.View.Win.ProgressBar.h"

#include <commctrl.h>

#include "Kova.Platform.Math.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The bar's whole numbers.
WPARAM Whole(double AValue) { return static_cast<WPARAM>(RoundHalfEven(AValue)); }
}  // namespace

TWinWindowDeclaration TWinProgressBar::DeclareWindow() const {
  KOVA_TRACK_CHECKED("TWinProgressBar.DeclareWindow");
  return {PROGRESS_CLASSW, "", PBS_SMOOTH, 0, "Failed to create progress bar window"};
}

void TWinProgressBar::SyncPropertiesToNative() {
  KOVA_TRACK_CHECKED("TWinProgressBar.SyncPropertiesToNative");
  TWinNativeControl::SyncPropertiesToNative();
  UpdateProgressRange();
  UpdateProgressValue();
}

bool TWinProgressBar::TakesTabStops() const {
  KOVA_TRACK_CHECKED("TWinProgressBar.TakesTabStops");
  return false;
}

void TWinProgressBar::BeforeDestroyWnd() {
  KOVA_TRACK_CHECKED("TWinProgressBar.BeforeDestroyWnd");
  if (FHandle) FLocalValue = NativePosition();
}

void TWinProgressBar::SetValue(double Value) {
  KOVA_TRACK_CHECKED("TWinProgressBar.SetValue");
  if (!StoreChanged(FLocalValue, Value)) return;
  UpdateProgressValue();
}

double TWinProgressBar::GetValue() const {
  KOVA_TRACK_CHECKED("TWinProgressBar.GetValue");
  return FHandle ? NativePosition() : FLocalValue;
}

void TWinProgressBar::SetMin(double Value) {
  KOVA_TRACK_CHECKED("TWinProgressBar.SetMin");
  if (!StoreChanged(FLocalMin, Value)) return;
  UpdateProgressRange();
  UpdateProgressValue();
}

double TWinProgressBar::GetMin() const {
  KOVA_TRACK_CHECKED("TWinProgressBar.GetMin");
  return FLocalMin;
}

void TWinProgressBar::SetMax(double Value) {
  KOVA_TRACK_CHECKED("TWinProgressBar.SetMax");
  if (!StoreChanged(FLocalMax, Value)) return;
  UpdateProgressRange();
  UpdateProgressValue();
}

double TWinProgressBar::GetMax() const {
  KOVA_TRACK_CHECKED("TWinProgressBar.GetMax");
  return FLocalMax;
}

void TWinProgressBar::UpdateProgressValue() {
  KOVA_TRACK_CHECKED("TWinProgressBar.UpdateProgressValue");
  if (FHandle) SendMessageW(FHandle, PBM_SETPOS, Whole(FLocalValue), 0);
}

void TWinProgressBar::UpdateProgressRange() {
  KOVA_TRACK_CHECKED("TWinProgressBar.UpdateProgressRange");
  if (FHandle) SendMessageW(FHandle, PBM_SETRANGE32, Whole(FLocalMin), static_cast<LPARAM>(Whole(FLocalMax)));
}

int TWinProgressBar::NativePosition() const {
  KOVA_TRACK_CHECKED("TWinProgressBar.NativePosition");
  return static_cast<int>(SendMessageW(FHandle, PBM_GETPOS, 0, 0));
}

}  // namespace Kova
