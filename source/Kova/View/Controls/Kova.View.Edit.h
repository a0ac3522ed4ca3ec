#pragma once
// TKovaEdit: the platform-neutral single-line text entry; a back end owns the
// native control and supplies focus and selection.
//  - A new edit has no size (0 x 0); left-aligned, normal case, editable,
//    no password character, no maximum length, AutoSelect on, single border.
//  - CharCase: upper or lower case turns the 26 ASCII letters of the current
//    text (no other letter); normal leaves the text.
//  - NumbersOnly switched on keeps of the current text only the digits and
//    the characters + , - . (a text it does not change is not set again);
//    switched off it changes nothing.
//  - Setters store a changed value and repaint. AutoSelect, BorderStyle and
//    OEMConvert are stored only. Setting the text raises no OnChange.
// Main thread only.
#include <string>

#include "Kova.View.TextControl.h"

namespace Kova {

class TKovaEdit : public TKovaTextControl {
public:
  explicit TKovaEdit(TKovaObject* AOwner);
  TKovaEdit(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight,
            const std::string& AText);

  bool AutoSelect() const { return FAutoSelect; }
  void AutoSelect(bool value) { SetAutoSelect(value); }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void BorderStyle(TBorderStyle value) { SetBorderStyle(value); }
  TEditCharCase CharCase() const { return FCharCase; }
  void CharCase(TEditCharCase value) { SetCharCase(value); }
  bool NumbersOnly() const { return FNumbersOnly; }
  void NumbersOnly(bool value) { SetNumbersOnly(value); }
  // 0: the text is shown as it is.
  char16_t PasswordChar() const { return FPasswordChar; }
  void PasswordChar(char16_t value) { SetPasswordChar(value); }

  virtual void SetAutoSelect(bool Value);
  virtual void SetBorderStyle(TBorderStyle Value);
  virtual void SetCharCase(TEditCharCase Value);
  virtual void SetNumbersOnly(bool Value);
  virtual void SetPasswordChar(char16_t Value);
  virtual bool HasFocus() const = 0;

private:
  bool FAutoSelect = true;
  TBorderStyle FBorderStyle = bsSingle;
  TEditCharCase FCharCase = ecNormal;
  bool FNumbersOnly = false;
  char16_t FPasswordChar = 0;
};

}  // namespace Kova
