/*
 * Keeps a native push button in step with the neutral button's caption and style, and turns raw
 * mouse and key input into clicks. The style setters run the neutral setter first, then
 * UpdateButtonStyle works out the bits from the fields and writes them to the window if there is
 * one. The caption is held in FCaption as well, which answers whenever FHandle is null.
 */
#include "Kova.View.Win.Button.h"

#include "Kova.Platform.Host.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The bits GetButtonStyle decides: type, multi-line, centring.
constexpr LONG_PTR kButtonStyleBits = BS_TYPEMASK | BS_MULTILINE | BS_CENTER | BS_VCENTER;
}  // namespace

TWinWindowDeclaration TWinButton::DeclareWindow() const {
  KOVA_TRACK();
  return {L"BUTTON", FCaption, GetButtonStyle(), 0, "Failed to create button window"};
}

void TWinButton::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinNativeControl::SyncPropertiesToNative();
  UpdateButtonStyle();
}

void TWinButton::BeforeDestroyWnd() {
  KOVA_TRACK();
  // Must run while the handle is still valid: without a window, GetCaption answers from FCaption,
  // and DeclareWindow starts the next window with it.
  if (FHandle) FCaption = TWinControlHelper::GetCaption(FHandle);
}

void TWinButton::SetCaption(const std::string& Value) {
  KOVA_TRACK();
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
  KOVA_TRACK();
  return FHandle ? TWinControlHelper::GetCaption(FHandle) : FCaption;
}

void TWinButton::SetDefault(bool Value) {
  KOVA_TRACK();
  // The neutral setter has to come first, because GetButtonStyle reads FDefault when the bits are
  // worked out.
  TKovaButton::SetDefault(Value);
  UpdateButtonStyle();
}

void TWinButton::SetStyle(TButtonStyle Value) {
  KOVA_TRACK();
  TKovaButton::SetStyle(Value);
  UpdateButtonStyle();
}

void TWinButton::SetWordWrap(bool Value) {
  KOVA_TRACK();
  TKovaButton::SetWordWrap(Value);
  UpdateButtonStyle();
}

DWORD TWinButton::GetButtonStyle() const {
  KOVA_TRACK();
  return (FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (FWordWrap ? BS_MULTILINE : 0) | BS_CENTER | BS_VCENTER;
}

void TWinButton::UpdateButtonStyle() {
  KOVA_TRACK();
  ApplyButtonStyle(FHandle, GetButtonStyle(), kButtonStyleBits);
}

void TWinButton::ApplyButtonStyle(HWND AHandle, DWORD AStyle, LONG_PTR AStyleBits) {
  KOVA_TRACK();
  if (!AHandle) return;
  // BM_SETSTYLE takes only the button type, so the other bits (multi-line)
  // go into the window style directly.
  const LONG_PTR old = GetWindowLongPtrW(AHandle, GWL_STYLE);
  // Clearing the named bits first lets a style drop a bit as well as add one. From default push to
  // wrapped plain push, 0x50000F01 without the mask 0x2F0F leaves 0x50000000, and adding 0x2F00
  // gives 0x50002F00, so the window's general bits survive.
  const LONG_PTR updated = (old & ~AStyleBits) | static_cast<LONG_PTR>(AStyle);
  if (updated != old) SetWindowLongPtrW(AHandle, GWL_STYLE, updated);
  SendMessageW(AHandle, BM_SETSTYLE, AStyle, TRUE);
  ::InvalidateRect(AHandle, nullptr, TRUE);
}

void TWinButton::GuardedClick() {
  KOVA_TRACK();
  // A raising handler must not keep the message from the native button, which
  // would stay pressed.
  TApplication::Instance().Guard(this, [this] { Click(); });
}

bool TWinButton::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case WM_KEYDOWN:
      return !FCreating && OfferKey(Message.WParam, kmtKeyDown);
    case WM_KEYUP:
      if (FCreating) return false;
      if (OfferKey(Message.WParam, kmtKeyUp)) return true;
      if (Message.WParam == VK_SPACE || Message.WParam == VK_RETURN) GuardedClick();
      // False passes the key on even after a click, so the native button still gets the key-up
      // that ends its pressed look.
      return false;
    case WM_LBUTTONUP:
      if (!FCreating) GuardedClick();
      return false;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
      TWinControlHelper::TrackMouse(this, FMouseInControl, FHandle, Message.Msg);
      return false;
  }
  return false;
}

}  // namespace Kova
