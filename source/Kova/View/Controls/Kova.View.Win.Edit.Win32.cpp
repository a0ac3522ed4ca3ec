/*
 * Runs a single-line native edit whose text, selection and limits are carried between the window
 * and the neutral edit. While FHandle is set, GetText reads the window; otherwise it reads the
 * neutral text, which DeclareWindow also uses as the starting content. BeforeDestroyWnd saves text
 * and selection, and the next CreateWnd that really makes a window puts the selection back once.
 */
#include "Kova.View.Win.Edit.h"

#include "zorit.tracking.h"

namespace Kova {

TWinWindowDeclaration TWinEdit::DeclareWindow() const {
  KOVA_TRACK();
  return {L"EDIT", TKovaEdit::GetText(), GetEditStyle() | ES_AUTOHSCROLL, 0, nullptr};
}

void TWinEdit::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinTextControl::SyncPropertiesToNative();
  // Only a positive limit is sent, so a new window without a maximum keeps the limit it was made
  // with.
  if (MaxLength() > 0) SendMessageW(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(MaxLength()), 0);
  if (PasswordChar() != 0) SendMessageW(FHandle, EM_SETPASSWORDCHAR, PasswordChar(), 0);
}

bool TWinEdit::IsTextChangeCode(WORD ACode) const {
  KOVA_TRACK();
  return ACode == 0 || TWinTextControl::IsTextChangeCode(ACode);
}

void TWinEdit::BeforeDestroyWnd() {
  KOVA_TRACK();
  if (!FHandle) return;
  // The qualified call stores the text in the neutral edit only, while the unqualified GetText
  // still reads the window.
  TKovaEdit::SetText(GetText());
  FOldSelStart = GetSelStart();
  FOldSelLength = GetSelLength();
}

void TWinEdit::CreateWnd() {
  KOVA_TRACK();
  const bool hadWindow = FHandle != nullptr;
  TWinTextControl::CreateWnd();
  // Nothing is restored when the window already existed, when none was made, or when the saved
  // selection is used up. A failed attempt therefore keeps the selection for a later one. A saved
  // start 2 and length 3 are applied once, then both become -1 until BeforeDestroyWnd fills them
  // again.
  if (hadWindow || !FHandle || FOldSelStart < 0) return;
  SetSelection(FOldSelStart, FOldSelLength);
  FOldSelStart = -1;
  FOldSelLength = -1;
}

DWORD TWinEdit::GetEditStyle() const {
  KOVA_TRACK();
  // ES_LEFT is 0, so the alignment bits below can simply be added: a right-aligned, read-only edit
  // with HideSelection on gives 0x0002 | 0x0800 = 0x0802.
  DWORD style = ES_LEFT;
  if (Alignment() == taRightJustify) style |= ES_RIGHT;
  if (Alignment() == taCenter) style |= ES_CENTER;
  if (CharCase() == ecUpperCase) style |= ES_UPPERCASE;
  if (CharCase() == ecLowerCase) style |= ES_LOWERCASE;
  if (ReadOnly()) style |= ES_READONLY;
  if (PasswordChar() != 0) style |= ES_PASSWORD;
  if (NumbersOnly()) style |= ES_NUMBER;
  if (!HideSelection()) style |= ES_NOHIDESEL;
  return style;
}

void TWinEdit::UpdateEditStyle() {
  KOVA_TRACK();
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

std::string TWinEdit::GetText() const {
  KOVA_TRACK();
  return FHandle ? TWinControlHelper::GetControlText(FHandle) : TKovaEdit::GetText();
}

void TWinEdit::SetText(const std::string& Value) {
  KOVA_TRACK();
  // Compares with what the window shows, so text the user typed counts as current.
  if (Value == GetText()) return;
  TKovaEdit::SetText(Value);
  SetWindowText(Value);
}

void TWinEdit::SetAlignment(TAlignment Value) {
  KOVA_TRACK();
  TWinTextControl::SetAlignment(Value);
  UpdateEditStyle();
}

void TWinEdit::SetCharCase(TEditCharCase Value) {
  KOVA_TRACK();
  TWinTextControl::SetCharCase(Value);
  UpdateEditStyle();
}

void TWinEdit::SetHideSelection(bool Value) {
  KOVA_TRACK();
  TWinTextControl::SetHideSelection(Value);
  UpdateEditStyle();
}

void TWinEdit::SetNumbersOnly(bool Value) {
  KOVA_TRACK();
  TWinTextControl::SetNumbersOnly(Value);
  UpdateEditStyle();
}

void TWinEdit::SetMaxLength(int Value) {
  KOVA_TRACK();
  if (Value == MaxLength()) return;
  TWinTextControl::SetMaxLength(Value);
  // 0 lifts the window's limit, as it means no maximum here.
  if (FHandle) SendMessageW(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(Value), 0);
}

void TWinEdit::SetPasswordChar(char16_t Value) {
  KOVA_TRACK();
  if (Value == PasswordChar()) return;
  TWinTextControl::SetPasswordChar(Value);
  // Sending 0 removes the mask character, and the window shows the plain text again.
  if (FHandle) SendMessageW(FHandle, EM_SETPASSWORDCHAR, Value, 0);
  UpdateEditStyle();
}

bool TWinEdit::HasFocus() const {
  KOVA_TRACK();
  // The handle is tested first because GetFocus may return null, which would otherwise match an
  // edit without a window.
  return FHandle && GetFocus() == FHandle;
}

}  // namespace Kova
