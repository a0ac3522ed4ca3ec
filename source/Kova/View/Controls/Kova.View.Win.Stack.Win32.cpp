#include "Kova.View.Win.Stack.h"

#include "zorit.tracking.h"

namespace Kova {

bool TWinStack::IsHandleAllocated() const {
  KOVA_TRACK("TWinStack.IsHandleAllocated");
  return FHandle != nullptr;
}

void TWinStack::SetVisible(bool Value) {
  KOVA_TRACK("TWinStack.SetVisible");
  TKovaStack::SetVisible(Value);
  TWinControlHelper::ApplyVisibility(FHandle, Value);
}

void TWinStack::SetParent(TKovaControl* Value) {
  KOVA_TRACK("TWinStack.SetParent");
  TKovaControl* oldParent = Parent();
  TKovaStack::SetParent(Value);
  TWinControlHelper::FollowParent(this, oldParent);
}

void TWinStack::DoAddChild(TKovaControl* AChild) {
  KOVA_TRACK("TWinStack.DoAddChild");
  TWinControlHelper::AttachChildWindow(this, AChild);
  TKovaStack::DoAddChild(AChild);
}

void TWinStack::DoRemoveChild(TKovaControl* AChild) {
  KOVA_TRACK("TWinStack.DoRemoveChild");
  TWinControlHelper::DetachChildWindow(AChild);
  TKovaStack::DoRemoveChild(AChild);
}

void TWinStack::UpdateBounds() {
  KOVA_TRACK("TWinStack.UpdateBounds");
  TKovaStack::UpdateBounds();
  TWinControlHelper::Position(FHandle, CoordinatesHelper());
}

void TWinStack::BeginUpdate() {
  KOVA_TRACK("TWinStack.BeginUpdate");
  TKovaStack::BeginUpdate();
  TWinControlHelper::BeginUpdate(FHandle);
}

void TWinStack::EndUpdate() {
  KOVA_TRACK("TWinStack.EndUpdate");
  TKovaStack::EndUpdate();
  TWinControlHelper::EndUpdate(FHandle);
}

void TWinStack::CreateWnd() {
  KOVA_TRACK("TWinStack.CreateWnd");
  TKovaStack::CreateWnd();
  if (FHandle) return;
  FHandle = TWinControlHelper::CreateContainerWindow(this, FCreating, L"STATIC", WS_CHILD | WS_CLIPCHILDREN,
                                                     "Failed to create stack window");
  if (!FHandle) return;
  // The static control's procedure answers whatever the container one leaves.
  SetPropW(FHandle, kOrigWndProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(FHandle, GWLP_WNDPROC)));
  SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TWinControlHelper::ContainerWndProc));
  TWinControlHelper::CreateDescendantWindows(this);
}

void TWinStack::DestroyWnd() {
  KOVA_TRACK("TWinStack.DestroyWnd");
  if (FHandle) {
    RemovePropW(FHandle, kOrigWndProcProperty);
    DestroyWindow(FHandle);
  }
  FHandle = nullptr;
  TKovaStack::DestroyWnd();
}

void TWinStack::BeforeDestruction() {
  KOVA_TRACK("TWinStack.BeforeDestruction");
  DestroyWnd();
  TKovaStack::BeforeDestruction();
}

}  // namespace Kova
