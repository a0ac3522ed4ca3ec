#pragma once
// TWinCheckBox: the check box's Windows back end, one automatic native
// "BUTTON" check box (three-state while AllowGrayed), made once the check box
// has a parent whose chain leads to a window and destroyed when it loses its
// parent or is freed; caption and state survive the window.
//  - The native box holds the mark while there is a window; Checked reads it.
//    The neutral Checked and State follow every change of the mark, the
//    user's clicks included, so a setter compares with what the box shows.
//  - A user's click toggles the box natively; the parent reflects its
//    BN_CLICKED, which raises OnChange once.
//  - SetState, and AllowGrayed switched off while grayed, change the mark
//    without OnChange; SetChecked raises it as the neutral class does.
//  - Keys go to the stage's key handlers first; a key they consume never
//    reaches the native box.
//  - The box draws its parent's background behind itself, so it looks
//    transparent on any parent.
// Built on TWinNativeControl, which holds the rest of the window's life.
// Main thread only; Win32 only.
#include "Kova.View.CheckBox.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinCheckBox : public TWinNativeControl<TKovaCheckBox> {
public:
  using TWinNativeControl::TWinNativeControl;

  void SetCaption(const std::string& Value) override;
  // The window's text while there is a window.
  std::string GetCaption() const override;
  void SetChecked(bool Value) override;
  // The native mark while there is a window; a grayed box is not checked.
  bool GetChecked() const override;
  void SetState(TCheckBoxState Value) override;
  void SetAllowGrayed(bool Value) override;
  void SetAlignment(TCheckAlignment Value) override;
  void SetWordWrap(bool Value) override;
  void UpdateCheckedWithoutEvent(bool Value) override;

  // CN_COMMAND and CN_CTLCOLORSTATIC.
  void Dispatch(TWinMessage& Message) override;
  DWORD GetCheckBoxStyle() const;

protected:
  // "BUTTON", WS_EX_TRANSPARENT; "Failed to create checkbox window" when the
  // system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  void SyncPropertiesToNative() override;
  // Caption and state survive the window.
  void BeforeDestroyWnd() override;
  bool HandleWindowMessage(TWinMessage& Message) override;

private:
  void UpdateCheckBoxStyle();
  // The mark of AState on the window; nothing without one.
  void ApplyMark(TCheckBoxState AState);
  void CNCommand(TWinMessage& Message);
  void CNCtlColorStatic(TWinMessage& Message);

  bool FMouseInControl = false;
};

}  // namespace Kova
