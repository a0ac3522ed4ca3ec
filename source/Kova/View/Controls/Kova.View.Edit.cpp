/*
 * Keeps an edit's settings and rewrites its text when a case or number rule is switched on. The
 * rewrite reads and stores through the virtual GetText and SetText, so a subclass's overrides take
 * part. It happens once, at the switch: these setters do not convert text that arrives later.
 */
#include "Kova.View.Edit.h"

#include <algorithm>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
bool IsNumberCharacter(char C) { return (C >= '0' && C <= '9') || C == '+' || C == ',' || C == '-' || C == '.'; }
}  // namespace

TKovaEdit::TKovaEdit(TKovaObject* AOwner) : TKovaTextControl(AOwner) { KOVA_TRACK(); }

TKovaEdit::TKovaEdit(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                     KovaPoints AHeight, const std::string& AText)
    : TKovaEdit(AOwner) {
  KOVA_TRACK();
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
  // The text stays in the control until a back end makes its window.
  TKovaControl::SetText(AText);
}

void TKovaEdit::SetAutoSelect(bool Value) {
  KOVA_TRACK();
  FAutoSelect = Value;
}

void TKovaEdit::SetBorderStyle(TBorderStyle Value) {
  KOVA_TRACK();
  if (StoreChanged(FBorderStyle, Value)) InvalidatePaint();
}

void TKovaEdit::SetCharCase(TEditCharCase Value) {
  KOVA_TRACK();
  if (!StoreChanged(FCharCase, Value)) return;
  if (Value == ecUpperCase) SetText(UpperCase(GetText()));
  if (Value == ecLowerCase) SetText(LowerCase(GetText()));
  InvalidatePaint();
}

void TKovaEdit::SetNumbersOnly(bool Value) {
  KOVA_TRACK();
  // The new value is stored before the second test, so switching off is recorded too.
  if (!StoreChanged(FNumbersOnly, Value) || !Value) return;
  const std::string text = GetText();
  std::string numbers;
  // Judges each char alone, not its place: "a1-2.x" becomes "1-2.", so the result need not be a
  // number.
  std::copy_if(text.begin(), text.end(), std::back_inserter(numbers), IsNumberCharacter);
  if (numbers == text) return;
  SetText(numbers);
  InvalidatePaint();
}

void TKovaEdit::SetPasswordChar(char16_t Value) {
  KOVA_TRACK();
  if (StoreChanged(FPasswordChar, Value)) InvalidatePaint();
}

}  // namespace Kova
