#include "Kova.View.Win.Button.h"

#include "Kova.Platform.Host.h"
#include "Kova.View.Win.Font.h"
#include "Kova.View.Win.TabHelper.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The bits GetButtonStyle decides: type, multi-line, centring.
constexpr LONG_PTR kButtonStyleBits = BS_TYPEMASK | BS_MULTILINE | BS_CENTER | BS_VCENTER;

TWinSubclasses& Subclasses() {
  static TWinSubclasses subclasses;
  return subclasses;
}
}  // namespace

bool TWinButton::IsHandleAllocated() const {
  KOVA_TRACK("TWinButton.IsHandleAllocated");
  return FHandle != nullptr;
}

void TWinButton::SetVisible(bool Value) {
  KOVA_TRACK("TWinButton.SetVisible");
  if (Value == GetVisible()) return;
  TKovaButton::SetVisible(Value);
  // Also under a hidden parent, so the button shows with it later.
  TWinControlHelper::ApplyVisibility(FHandle, Value);
}

void TWinButton::SetParent(TKovaControl* Value) {
  KOVA_TRACK("TWinButton.SetParent");
  TKovaControl* oldParent = Parent();
  TKovaButton::SetParent(Value);
  TWinControlHelper::FollowParent(this, oldParent);
}

void TWinButton::SetEnabled(bool Value) {
  KOVA_TRACK("TWinButton.SetEnabled");
  TKovaButton::SetEnabled(Value);
  if (FHandle) EnableWindow(FHandle, Value);
}

void TWinButton::SetTabOrder(int Value) {
  KOVA_TRACK("TWinButton.SetTabOrder");
  if (Value == TabOrder()) return;
  TKovaButton::SetTabOrder(Value);
  TWinTabHelper::UpdateTabOrder(FHandle, Value, Parent());
}

void TWinButton::SetTabStop(bool Value) {
  KOVA_TRACK("TWinButton.SetTabStop");
  if (Value == TabStop()) return;
  TKovaButton::SetTabStop(Value);
  TWinTabHelper::UpdateTabStop(FHandle, Value);
}

TKovaFont* TWinButton::CreatePlatformFont() {
  KOVA_TRACK("TWinButton.CreatePlatformFont");
  return New<TWinFont>();
}

void TWinButton::SetFont(TKovaFont* Value) {
  KOVA_TRACK("TWinButton.SetFont");
  TKovaButton::SetFont(Value);
  ApplyFont();
}

void TWinButton::FontChanged(TCoreObject* Sender) {
  KOVA_TRACK("TWinButton.FontChanged");
  TKovaButton::FontChanged(Sender);
  // A changed name, size or weight shows at once.
  ApplyFont();
}

void TWinButton::ApplyFont() {
  KOVA_TRACK("TWinButton.ApplyFont");
  // The window keeps one font handle; applying deletes the one before.
  if (auto* font = dynamic_cast<TWinFont*>(Font()); font && FHandle) font->ApplyToHandle(FHandle);
}

void TWinButton::UpdateBounds() {
  KOVA_TRACK("TWinButton.UpdateBounds");
  TKovaButton::UpdateBounds();
  TWinControlHelper::Position(FHandle, CoordinatesHelper());
}

void TWinButton::BeginUpdate() {
  KOVA_TRACK("TWinButton.BeginUpdate");
  TKovaButton::BeginUpdate();
  TWinControlHelper::BeginUpdate(FHandle);
}

void TWinButton::EndUpdate() {
  KOVA_TRACK("TWinButton.EndUpdate");
  TKovaButton::EndUpdate();
  TWinControlHelper::EndUpdate(FHandle);
}

void TWinButton::CreateWnd() {
  KOVA_TRACK("TWinButton.CreateWnd");
  TKovaButton::CreateWnd();
  if (FHandle) return;
  const TWinCreating creating(FCreating);
  const DWORD style = GetButtonStyle() | WS_CHILD | TWinTabHelper::GetTabStyle(TabStop());
  HWND handle =
      TWinControlHelper::CreateControlWindow(this, L"BUTTON", FCaption, style, 0, "Failed to create button window");
  if (!handle) return;
  FHandle = handle;
  Subclasses().Subclass(FHandle, ButtonWndProc);
  SyncPropertiesToNative();
}

void TWinButton::SyncPropertiesToNative() {
  KOVA_TRACK("TWinButton.SyncPropertiesToNative");
  if (!FHandle) return;
  TWinControlHelper::SetCaption(FHandle, FCaption);
  ApplyFont();
  UpdateButtonStyle();
  TWinTabHelper::UpdateTabStop(FHandle, TabStop());
  TWinTabHelper::UpdateTabOrder(FHandle, TabOrder(), Parent());
  if (!Enabled()) EnableWindow(FHandle, FALSE);
}

void TWinButton::DestroyWnd() {
  KOVA_TRACK("TWinButton.DestroyWnd");
  if (FHandle) {
    FCaption = TWinControlHelper::GetCaption(FHandle);
    // The window's last message forgets it and deletes its font.
    DestroyWindow(FHandle);
    FHandle = nullptr;
  }
  TKovaButton::DestroyWnd();
}

void TWinButton::BeforeDestruction() {
  KOVA_TRACK("TWinButton.Destroy");
  DestroyWnd();
  TKovaButton::BeforeDestruction();
}

void TWinButton::SetCaption(const std::string& Value) {
  KOVA_TRACK("TWinButton.SetCaption");
  if (Value == FCaption) return;
  FCaption = Value;
  if (FHandle) {
    TWinControlHelper::SetCaption(FHandle, Value);
    ::InvalidateRect(FHandle, nullptr, TRUE);
    UpdateWindow(FHandle);
  }
  if (FAutoSize) UpdateAutoSize();
}

std::string TWinButton::GetCaption() const {
  KOVA_TRACK("TWinButton.GetCaption");
  return FHandle ? TWinControlHelper::GetCaption(FHandle) : FCaption;
}

void TWinButton::SetDefault(bool Value) {
  KOVA_TRACK("TWinButton.SetDefault");
  TKovaButton::SetDefault(Value);
  UpdateButtonStyle();
}

void TWinButton::SetStyle(TButtonStyle Value) {
  KOVA_TRACK("TWinButton.SetStyle");
  TKovaButton::SetStyle(Value);
  UpdateButtonStyle();
}

void TWinButton::SetWordWrap(bool Value) {
  KOVA_TRACK("TWinButton.SetWordWrap");
  TKovaButton::SetWordWrap(Value);
  UpdateButtonStyle();
}

DWORD TWinButton::GetButtonStyle() const {
  KOVA_TRACK("TWinButton.GetButtonStyle");
  return (FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (FWordWrap ? BS_MULTILINE : 0) | BS_CENTER | BS_VCENTER;
}

void TWinButton::UpdateButtonStyle() {
  KOVA_TRACK("TWinButton.UpdateButtonStyle");
  if (!FHandle) return;
  // BM_SETSTYLE takes only the button type, so the other bits (multi-line)
  // go into the window style directly.
  const LONG_PTR old = GetWindowLongPtrW(FHandle, GWL_STYLE);
  const LONG_PTR updated = (old & ~kButtonStyleBits) | static_cast<LONG_PTR>(GetButtonStyle());
  if (updated != old) SetWindowLongPtrW(FHandle, GWL_STYLE, updated);
  SendMessageW(FHandle, BM_SETSTYLE, GetButtonStyle(), TRUE);
  ::InvalidateRect(FHandle, nullptr, TRUE);
}

bool TWinButton::OfferKey(WPARAM wParam, TKeyMessageType AType) {
  KOVA_TRACK("TWinButton.OfferKey");
  uint16_t key = LOWORD(wParam);
  return TWinControlHelper::OfferKeyToStage(this, key, TWinControlHelper::GetCurrentShiftState(), AType);
}

void TWinButton::GuardedClick() {
  KOVA_TRACK("TWinButton.GuardedClick");
  // A raising handler must not keep the message from the native button, which
  // would stay pressed.
  TApplication::Instance().Guard(this, [this] { Click(); });
}

LRESULT CALLBACK TWinButton::ButtonWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK("TWinButton.ButtonWndProc");
  return TWinControlHelper::CallGuarded(ButtonBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinButton::ButtonBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK("TWinButton.ButtonBody");
  auto* button = dynamic_cast<TWinButton*>(TWinControlHelper::ControlFromHandle(AHandle));
  if (button) {
    switch (AMsg) {
      case WM_KEYDOWN:
        if (!button->FCreating && button->OfferKey(wParam, kmtKeyDown)) return 0;
        break;
      case WM_KEYUP:
        if (button->FCreating) break;
        if (button->OfferKey(wParam, kmtKeyUp)) return 0;
        if (wParam == VK_SPACE || wParam == VK_RETURN) button->GuardedClick();
        break;
      case WM_LBUTTONUP:
        if (!button->FCreating) button->GuardedClick();
        break;
      case WM_MOUSEMOVE:
      case WM_MOUSELEAVE:
        TWinControlHelper::TrackMouse(button, button->FMouseInControl, AHandle, AMsg);
        break;
    }
  }
  return Subclasses().CallPrevious(AHandle, AMsg, wParam, lParam);
}

}  // namespace Kova
