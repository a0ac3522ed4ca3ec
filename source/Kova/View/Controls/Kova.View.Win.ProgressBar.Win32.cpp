/*
 * Keeps the value and both ends as doubles and sends them to the native bar as whole numbers. Each
 * setter stores first and stops when nothing changed; the update methods do nothing without a
 * window, so the stored fields wait until SyncPropertiesToNative sends them. BeforeDestroyWnd
 * takes the position back.
 */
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
  KOVA_TRACK();
  return {PROGRESS_CLASSW, "", PBS_SMOOTH, 0, "Failed to create progress bar window"};
}

void TWinProgressBar::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinNativeControl::SyncPropertiesToNative();
  // The bar clamps a position to its current range, so a value of 150 sent ahead of a new maximum
  // of 200 would stop at the default 100.
  UpdateProgressRange();
  UpdateProgressValue();
}

bool TWinProgressBar::TakesTabStops() const {
  KOVA_TRACK();
  return false;
}

void TWinProgressBar::BeforeDestroyWnd() {
  KOVA_TRACK();
  if (FHandle) FLocalValue = NativePosition();
}

void TWinProgressBar::SetValue(double Value) {
  KOVA_TRACK();
  if (!StoreChanged(FLocalValue, Value)) return;
  UpdateProgressValue();
}

double TWinProgressBar::GetValue() const {
  KOVA_TRACK();
  return FHandle ? NativePosition() : FLocalValue;
}

void TWinProgressBar::SetMin(double Value) {
  KOVA_TRACK();
  if (!StoreChanged(FLocalMin, Value)) return;
  UpdateProgressRange();
  UpdateProgressValue();
}

double TWinProgressBar::GetMin() const {
  KOVA_TRACK();
  return FLocalMin;
}

void TWinProgressBar::SetMax(double Value) {
  KOVA_TRACK();
  if (!StoreChanged(FLocalMax, Value)) return;
  UpdateProgressRange();
  // The bar may have clamped the stored value before: 150 set under a maximum of 100 shows 100,
  // and raising the maximum to 200 brings 150 back.
  UpdateProgressValue();
}

double TWinProgressBar::GetMax() const {
  KOVA_TRACK();
  return FLocalMax;
}

void TWinProgressBar::UpdateProgressValue() {
  KOVA_TRACK();
  if (FHandle) SendMessageW(FHandle, PBM_SETPOS, Whole(FLocalValue), 0);
}

void TWinProgressBar::UpdateProgressRange() {
  KOVA_TRACK();
  if (FHandle) SendMessageW(FHandle, PBM_SETRANGE32, Whole(FLocalMin), static_cast<LPARAM>(Whole(FLocalMax)));
}

int TWinProgressBar::NativePosition() const {
  KOVA_TRACK();
  return static_cast<int>(SendMessageW(FHandle, PBM_GETPOS, 0, 0));
}

}  // namespace Kova
