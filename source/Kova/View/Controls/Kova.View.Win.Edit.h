#pragma once
// TWinEdit: the edit's Windows back end, one single-line native "EDIT" child
// window (automatic horizontal scroll), made once the edit has a parent whose
// chain leads to a window. The text is the window's while there is one, whole
// however long, and the edit's own before: the window starts with it.
//  - Style at creation: alignment, letter case, read-only, password, numbers
//    only and a kept selection (HideSelection off). Later changes of these
//    repaint the window without changing its style bits; ReadOnly, the
//    password character and MaxLength (which limits typing) reach it at once.
//  - DestroyWnd keeps the window's text and selection in the edit and leaves
//    the window in place. A window made later starts with that selection; the
//    first one with the caret at the start.
//  - The system making no window raises nothing; a later parent tries again.
//  - Besides EN_CHANGE, a reflected command with notification code 0 makes the
//    edit look for a changed text.
// Built on TWinNativeControl, which holds the rest of the window's life.
// Main thread only; Win32 only.
#include "Kova.View.Edit.h"
#include "Kova.View.Win.TextControl.h"

namespace Kova {

class TWinEdit : public TWinTextControl<TKovaEdit> {
public:
  using TWinTextControl::TWinTextControl;

  std::string GetText() const override;
  // A text other than the current one, without OnChange.
  void SetText(const std::string& Value) override;
  void SetAlignment(TAlignment Value) override;
  void SetCharCase(TEditCharCase Value) override;
  void SetHideSelection(bool Value) override;
  void SetNumbersOnly(bool Value) override;
  void SetMaxLength(int Value) override;
  void SetPasswordChar(char16_t Value) override;
  bool HasFocus() const override;
  void CreateWnd() override;

  DWORD GetEditStyle() const;

protected:
  // "EDIT" with the edit's text; no failure raised.
  TWinWindowDeclaration DeclareWindow() const override;
  void SyncPropertiesToNative() override;
  bool IsTextChangeCode(WORD ACode) const override;
  // The window's text and selection stay with the edit.
  void BeforeDestroyWnd() override;

private:
  // The style bits wait for the next window; the living one repaints.
  void UpdateEditStyle();

  // The selection a new window starts with; -1: none.
  int FOldSelStart = 0;
  int FOldSelLength = 0;
};

}  // namespace Kova
