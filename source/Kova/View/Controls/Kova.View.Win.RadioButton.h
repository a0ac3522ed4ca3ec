#pragma once
// TWinRadioButton: the radio button's Windows back end, one automatic native
// "BUTTON" radio button, made once the button has a parent whose chain leads
// to a window and destroyed when it loses its parent or is freed; caption and
// checked value survive the window.
//  - The native button holds the mark while there is a window; Checked reads
//    it. Every member of a group shows the group's choice natively, whatever
//    its parent window: checking one, by program or by the user, clears the
//    marks of the others. The system's own grouping of sibling radio windows
//    (which knows no group names) is undone for buttons outside the group.
//  - A user's click on an unchecked button checks it natively; the parent
//    reflects its BN_CLICKED, which raises OnChange on the members it
//    unchecks, then on the button. A click on the checked button raises nothing.
//  - Keys go to the native button.
// Built on TWinNativeControl, which holds the rest of the window's life.
// Main thread only; Win32 only.
#include "Kova.View.RadioButton.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinRadioButton : public TWinNativeControl<TKovaRadioButton> {
public:
  using TWinNativeControl::TWinNativeControl;

  void SetCaption(const std::string& Value) override;
  // The window's text while there is a window.
  std::string GetCaption() const override;
  void SetChecked(bool Value) override;
  // The native mark while there is a window.
  bool GetChecked() const override;
  void SetAlignment(TCheckAlignment Value) override;
  void SetWordWrap(bool Value) override;
  void UpdateCheckedWithoutEvent(bool Value) override;

  // CN_COMMAND.
  void Dispatch(TWinMessage& Message) override;
  DWORD GetRadioButtonStyle() const;

protected:
  // "BUTTON"; "Failed to create radio button window" when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  void SyncPropertiesToNative() override;
  // Caption and checked value survive the window.
  void BeforeDestroyWnd() override;
  bool HandleWindowMessage(TWinMessage& Message) override;

private:
  void UpdateRadioButtonStyle();
  // The mark on the window; nothing without one.
  void ApplyMark(bool AChecked);
  // The marks of the sibling radio buttons from their own values.
  void RestoreSiblingMarks();
  void CNCommand(TWinMessage& Message);

  bool FMouseInControl = false;
};

}  // namespace Kova
