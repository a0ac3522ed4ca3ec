/*
 * Mirrors the check box's state between the neutral fields and a native automatic check box.
 * Setters push FState or FChecked to the window through ApplyMark, while a user's click travels
 * the other way: the window changes its mark, CNCommand reads it back and then raises the change.
 * MarkOf is the single reader of the native mark, and BeforeDestroyWnd uses it to save the state
 * for the next window. Background messages are answered by painting the parent behind the box.
 */
#include "Kova.View.Win.CheckBox.h"

#include <uxtheme.h>

#include "Kova.View.Win.Button.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The bits GetCheckBoxStyle decides: type, text side, multi-line.
constexpr LONG_PTR kCheckBoxStyleBits = BS_TYPEMASK | BS_LEFTTEXT | BS_MULTILINE;

// BM_GETCHECK's answers are the states in their order.
TCheckBoxState MarkOf(HWND AHandle) {
  KOVA_TRACK();
  return static_cast<TCheckBoxState>(SendMessageW(AHandle, BM_GETCHECK, 0, 0));
}
}  // namespace

TWinWindowDeclaration TWinCheckBox::DeclareWindow() const {
  KOVA_TRACK();
  return {L"BUTTON", FCaption, GetCheckBoxStyle(), WS_EX_TRANSPARENT, "Failed to create checkbox window"};
}

void TWinCheckBox::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinNativeControl::SyncPropertiesToNative();
  // FState is used rather than FChecked, since a bool cannot carry the grayed state to a new
  // window.
  ApplyMark(FState);
  UpdateCheckBoxStyle();
}

void TWinCheckBox::BeforeDestroyWnd() {
  KOVA_TRACK();
  if (!FHandle) return;
  // Mark and caption are read while the window still exists; FChecked is derived from the mark, so
  // a grayed box is kept as not checked.
  FState = MarkOf(FHandle);
  SetCheckedInternal(FState == cbChecked);
  FCaption = TWinControlHelper::GetCaption(FHandle);
}

void TWinCheckBox::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  if (!StoreChanged(FCaption, Value)) return;
  TWinControlHelper::SetCaption(FHandle, Value);
}

std::string TWinCheckBox::GetCaption() const {
  KOVA_TRACK();
  return FHandle ? TWinControlHelper::GetCaption(FHandle) : FCaption;
}

void TWinCheckBox::SetChecked(bool Value) {
  KOVA_TRACK();
  if (Value == FChecked) return;
  // The mark first, so OnChange finds the box as it reports it.
  ApplyMark(Value ? cbChecked : cbUnchecked);
  TKovaCheckBox::SetChecked(Value);
}

bool TWinCheckBox::GetChecked() const {
  KOVA_TRACK();
  return FHandle ? MarkOf(FHandle) == cbChecked : FChecked;
}

void TWinCheckBox::SetState(TCheckBoxState Value) {
  KOVA_TRACK();
  if (!StoreChanged(FState, Value)) return;
  // FState and FChecked are both updated before the mark is sent, and nothing here calls DoChange.
  SetCheckedInternal(Value == cbChecked);
  ApplyMark(Value);
}

void TWinCheckBox::SetAllowGrayed(bool Value) {
  KOVA_TRACK();
  if (!StoreChanged(FAllowGrayed, Value)) return;
  UpdateCheckBoxStyle();
  // FState still holds cbGrayed at this point, so SetState sees a difference and goes on to clear
  // the mark; a box that is checked or unchecked keeps its state.
  if (!Value && FState == cbGrayed) SetState(cbUnchecked);
}

void TWinCheckBox::SetAlignment(TCheckAlignment Value) {
  KOVA_TRACK();
  TKovaCheckBox::SetAlignment(Value);
  UpdateCheckBoxStyle();
}

void TWinCheckBox::SetWordWrap(bool Value) {
  KOVA_TRACK();
  TKovaCheckBox::SetWordWrap(Value);
  UpdateCheckBoxStyle();
}

void TWinCheckBox::UpdateCheckedWithoutEvent(bool Value) {
  KOVA_TRACK();
  TKovaCheckBox::UpdateCheckedWithoutEvent(Value);
  ApplyMark(Value ? cbChecked : cbUnchecked);
}

DWORD TWinCheckBox::GetCheckBoxStyle() const {
  KOVA_TRACK();
  // caTrailing: the box stands after the text.
  return (FAllowGrayed ? BS_AUTO3STATE : BS_AUTOCHECKBOX) | (FAlignment == caTrailing ? BS_LEFTTEXT : 0) |
         (FWordWrap ? BS_MULTILINE : 0);
}

void TWinCheckBox::UpdateCheckBoxStyle() {
  KOVA_TRACK();
  // The mask lists only the bits GetCheckBoxStyle can produce, so switching AllowGrayed off
  // replaces the three-state type instead of mixing it with the two-state one.
  TWinButton::ApplyButtonStyle(FHandle, GetCheckBoxStyle(), kCheckBoxStyleBits);
}

void TWinCheckBox::ApplyMark(TCheckBoxState AState) {
  KOVA_TRACK();
  if (FHandle) SendMessageW(FHandle, BM_SETCHECK, AState, 0);
}

void TWinCheckBox::Dispatch(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case CN_COMMAND:
      CNCommand(Message);
      break;
    case CN_CTLCOLORSTATIC:
      CNCtlColorStatic(Message);
      break;
  }
}

void TWinCheckBox::CNCommand(TWinMessage& Message) {
  KOVA_TRACK();
  // The high word of WParam is the notification code and the low word the control's id: 0x00000005
  // is BN_CLICKED (0) from control 5. Notifications sent while the window is being made are
  // dropped.
  if (HIWORD(Message.WParam) != BN_CLICKED || FCreating) return;
  // The box has changed its own mark; the neutral values follow it.
  FState = MarkOf(FHandle);
  SetCheckedInternal(FState == cbChecked);
  // Raised last, so a handler that asks for State or Checked gets the mark the user has just set.
  DoChange();
}

void TWinCheckBox::CNCtlColorStatic(TWinMessage& Message) {
  KOVA_TRACK();
  const auto dc = reinterpret_cast<HDC>(Message.WParam);
  DrawThemeParentBackground(FHandle, dc, nullptr);
  SetBkMode(dc, TRANSPARENT);
  // The returned brush fills the area behind the text; a hollow one leaves the parent background
  // just drawn visible. As a stock object it needs no deleting.
  Message.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

bool TWinCheckBox::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(FHandle, &client);
      DrawThemeParentBackground(FHandle, reinterpret_cast<HDC>(Message.WParam), &client);
      // A nonzero result tells Windows the background is erased, so it is not filled again with
      // the class brush.
      Message.Result = 1;
      return true;
    }
    case WM_KEYDOWN:
      return OfferKey(Message.WParam, kmtKeyDown);
    case WM_KEYUP:
      return OfferKey(Message.WParam, kmtKeyUp);
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
      TWinControlHelper::TrackMouse(this, FMouseInControl, FHandle, Message.Msg);
      return false;
    case CN_CTLCOLORSTATIC:
      Dispatch(Message);
      // True keeps the brush that CNCtlColorStatic placed in Message.Result as the answer.
      return true;
  }
  return false;
}

}  // namespace Kova
