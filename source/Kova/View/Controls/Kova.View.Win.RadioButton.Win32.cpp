#include "Kova.View.Win.RadioButton.h"

#include "Kova.View.Win.Button.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The bits GetRadioButtonStyle decides: type, text side, multi-line.
constexpr LONG_PTR kRadioButtonStyleBits = BS_TYPEMASK | BS_LEFTTEXT | BS_MULTILINE;

bool MarkOf(HWND AHandle) {
  KOVA_TRACK();
  return SendMessageW(AHandle, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
}  // namespace

TWinWindowDeclaration TWinRadioButton::DeclareWindow() const {
  KOVA_TRACK();
  return {L"BUTTON", FCaption, GetRadioButtonStyle(), 0, "Failed to create radio button window"};
}

void TWinRadioButton::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinNativeControl::SyncPropertiesToNative();
  ApplyMark(FChecked);
  UpdateRadioButtonStyle();
}

void TWinRadioButton::BeforeDestroyWnd() {
  KOVA_TRACK();
  if (!FHandle) return;
  FChecked = MarkOf(FHandle);
  FCaption = TWinControlHelper::GetCaption(FHandle);
}

void TWinRadioButton::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  if (!StoreChanged(FCaption, Value)) return;
  TWinControlHelper::SetCaption(FHandle, Value);
}

std::string TWinRadioButton::GetCaption() const {
  KOVA_TRACK();
  return FHandle ? TWinControlHelper::GetCaption(FHandle) : FCaption;
}

void TWinRadioButton::SetChecked(bool Value) {
  KOVA_TRACK();
  if (Value == FChecked) return;
  // The mark first, so the change events find the button as it reports itself.
  ApplyMark(Value);
  TKovaRadioButton::SetChecked(Value);
}

bool TWinRadioButton::GetChecked() const {
  KOVA_TRACK();
  return FHandle ? MarkOf(FHandle) : FChecked;
}

void TWinRadioButton::SetAlignment(TCheckAlignment Value) {
  KOVA_TRACK();
  TKovaRadioButton::SetAlignment(Value);
  UpdateRadioButtonStyle();
}

void TWinRadioButton::SetWordWrap(bool Value) {
  KOVA_TRACK();
  TKovaRadioButton::SetWordWrap(Value);
  UpdateRadioButtonStyle();
}

void TWinRadioButton::UpdateCheckedWithoutEvent(bool Value) {
  KOVA_TRACK();
  ApplyMark(Value);
  TKovaRadioButton::UpdateCheckedWithoutEvent(Value);
}

DWORD TWinRadioButton::GetRadioButtonStyle() const {
  KOVA_TRACK();
  // No WS_GROUP: the group is the group name's, not the window order's.
  return BS_AUTORADIOBUTTON | (FAlignment == caTrailing ? BS_LEFTTEXT : 0) | (FWordWrap ? BS_MULTILINE : 0);
}

void TWinRadioButton::UpdateRadioButtonStyle() {
  KOVA_TRACK();
  TWinButton::ApplyButtonStyle(FHandle, GetRadioButtonStyle(), kRadioButtonStyleBits);
}

void TWinRadioButton::ApplyMark(bool AChecked) {
  KOVA_TRACK();
  if (!FHandle) return;
  SendMessageW(FHandle, BM_SETCHECK, AChecked ? BST_CHECKED : BST_UNCHECKED, 0);
  // The system makes a checked radio button a tab stop and an unchecked one
  // none; the control's TabStop decides.
  TWinTabHelper::UpdateTabStop(FHandle, TabStop());
}

void TWinRadioButton::RestoreSiblingMarks() {
  KOVA_TRACK();
  for (HWND sibling = GetWindow(GetParent(FHandle), GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    auto* other = dynamic_cast<TWinRadioButton*>(TWinControlHelper::ControlFromHandle(sibling));
    if (other && other != this) other->ApplyMark(other->FChecked);
  }
}

void TWinRadioButton::Dispatch(TWinMessage& Message) {
  KOVA_TRACK();
  if (Message.Msg == CN_COMMAND) CNCommand(Message);
}

void TWinRadioButton::CNCommand(TWinMessage& Message) {
  KOVA_TRACK();
  if (HIWORD(Message.WParam) != BN_CLICKED || FCreating) return;
  // The system cleared every automatic radio sibling; only the group's lose their mark.
  RestoreSiblingMarks();
  const bool checked = MarkOf(FHandle);
  if (checked == FChecked) return;
  SetCheckedInternal(checked);
  DoChange();
}

bool TWinRadioButton::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  if (Message.Msg == WM_MOUSEMOVE || Message.Msg == WM_MOUSELEAVE)
    TWinControlHelper::TrackMouse(this, FMouseInControl, FHandle, Message.Msg);
  return false;
}

}  // namespace Kova
