/*
 * Does the stack manager's window work with Win32 calls, on handles carried as uint64_t where 0
 * means no window. A screen's window is made a child of the stage's container and sized to fill
 * it, then shown, hidden, resized or taken out again.
 */
#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.Platform.Windows.h"
#include "Kova.View.Win.ControlHelper.h"
#include "Kova.View.Win.Stage.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
HWND WindowOf(uint64_t AWindow) {
  KOVA_TRACK();
  return reinterpret_cast<HWND>(AWindow);
}

uint64_t NativeHandleOf(TKovaControl* AControl) {
  KOVA_TRACK();
  // A control that is no native window gives 0, which callers can test.
  auto* native = dynamic_cast<TWinNativeWindow*>(AControl);
  return native ? reinterpret_cast<uint64_t>(native->GetNativeHandle()) : 0;
}
}  // namespace

bool TWinStackManager::IsPlatformStage(TKovaStage* AStage) {
  KOVA_TRACK();
  return dynamic_cast<TWinStage*>(AStage) != nullptr;
}

uint64_t TWinStackManager::ContainerHandleOf(TKovaStage* AStage) {
  KOVA_TRACK();
  const uint64_t view = AStage->ContentView() ? NativeHandleOf(AStage->ContentView()) : 0;
  // Falls back to the stage's own window when the content view is missing or has no handle.
  return view != 0 ? view : NativeHandleOf(AStage);
}

void TWinStackManager::FocusStage(TKovaStage* AStage) {
  KOVA_TRACK();
  const HWND stage = WindowOf(NativeHandleOf(AStage));
  if (!stage) return;
  // The stage's own window passes no keys on; its content view hands them to the stage.
  if (IsWindowVisible(stage)) {
    SetFocus(WindowOf(ContainerHandleOf(AStage)));
    return;
  }
  const HWND focus = GetFocus();
  // The focus would otherwise stay inside a hidden stage, so it moves to the top-level window.
  // IsChild does not count the stage itself, hence the separate comparison.
  if (focus && (focus == stage || IsChild(stage, focus))) SetFocus(GetAncestor(stage, GA_ROOT));
}

void TWinStackManager::ShowNativeWindow(uint64_t AWindow, bool AShow) {
  KOVA_TRACK();
  ShowWindow(WindowOf(AWindow), AShow ? SW_SHOW : SW_HIDE);
}

void TWinStackManager::PlaceInContainer(uint64_t AWindow, uint64_t AContainer) {
  KOVA_TRACK();
  SetParent(WindowOf(AWindow), WindowOf(AContainer));
  RECT client{};
  GetClientRect(WindowOf(AContainer), &client);
  // SWP_NOZORDER makes the null insert-after argument ignored, so the stacking order stays as it
  // is.
  SetWindowPos(WindowOf(AWindow), nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
               SWP_NOZORDER);
  ShowWindow(WindowOf(AWindow), SW_SHOW);
}

void TWinStackManager::TakeOutOfContainer(uint64_t AWindow) {
  KOVA_TRACK();
  // A null parent hands the window to the desktop; it is not destroyed.
  SetParent(WindowOf(AWindow), nullptr);
}

void TWinStackManager::SizeNativeWindow(uint64_t AWindow, int AWidth, int AHeight) {
  KOVA_TRACK();
  // SWP_NOMOVE makes the two zeros ignored, so only the size changes.
  SetWindowPos(WindowOf(AWindow), nullptr, 0, 0, AWidth, AHeight, SWP_NOZORDER | SWP_NOMOVE);
}

void TWinStackManager::ClientSizeOf(uint64_t AWindow, int& AWidth, int& AHeight) {
  KOVA_TRACK();
  // Zeroed first, so a failed GetClientRect gives a size of 0 by 0.
  RECT client{};
  GetClientRect(WindowOf(AWindow), &client);
  AWidth = client.right - client.left;
  AHeight = client.bottom - client.top;
}

}  // namespace Kova
