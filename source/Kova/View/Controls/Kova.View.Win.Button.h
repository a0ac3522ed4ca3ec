#pragma once
// TWinButton: the push button's Windows back end, one native "BUTTON" child
// window, made once the button has a parent whose chain leads to a window and
// destroyed when it loses its parent or is freed; the caption survives.
//  - Clicks come from the window's own input, before the native button sees
//    it: each left-button-up, and each Space or Enter key-up the stage's key
//    handlers leave alone. Input that arrives while the window is being made
//    clicks nothing. The native BN_CLICKED is ignored, so a click counts once.
//  - Keys go to the stage's key handlers first; a key they consume never
//    reaches the native button.
//  - Style: push or default push, multi-line with WordWrap, caption centred;
//    every Style value gives the same native bits.
//  - Whatever a handler raises goes to the application's exception handling.
// Built on TWinNativeControl, which holds the rest of the window's life.
// Main thread only; Win32 only.
#include "Kova.View.Button.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinButton : public TWinNativeControl<TKovaButton> {
public:
  using TWinNativeControl::TWinNativeControl;

  void SetCaption(const std::string& Value) override;
  // The window's text while there is a window.
  std::string GetCaption() const override;
  void SetDefault(bool Value) override;
  void SetStyle(TButtonStyle Value) override;
  void SetWordWrap(bool Value) override;

  DWORD GetButtonStyle() const;
  // The "BUTTON" window AHandle gets AStyle in the bits AStyleBits names, and
  // is redrawn; nothing for 0. The check box and radio button use it too.
  static void ApplyButtonStyle(HWND AHandle, DWORD AStyle, LONG_PTR AStyleBits);

protected:
  // "BUTTON"; "Failed to create button window" when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  void SyncPropertiesToNative() override;
  // The caption survives the window.
  void BeforeDestroyWnd() override;
  bool HandleWindowMessage(TWinMessage& Message) override;

private:
  // Click, with whatever it raises handed to the application.
  void GuardedClick();
  void UpdateButtonStyle();

  bool FMouseInControl = false;
};

}  // namespace Kova
