#pragma once
// TWinScreen: the Windows screen, base of every product screen. It owns one
// native child window of the class "KovaScreen" (WS_CLIPSIBLINGS |
// WS_CLIPCHILDREN). Where its children leave it free it shows its colour, or
// nothing when it has none. Built on TWinNativeContainer, which holds the
// window's life and its descendants' windows:
//  - A screen builds its controls before it has a parent, so none of them can
//    make a window then; the screen's own window adopts them all.
//  - Losing its parent destroys the window and with it every descendant's,
//    whose handles become 0; a new parent adopts them all again.
//  - An exception from a descendant's window creation passes out; the screen
//    window and the descendants made before it keep their windows.
// Main thread only; Win32 only.
#include "Kova.View.Screen.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinScreen : public TWinNativeContainer<TKovaScreen> {
public:
  using TWinNativeContainer::TWinNativeContainer;

  HWND Handle() const { return FHandle; }
  HWND GetHandle() const;

  // The window keeps drawing through an update bracket: the children bracket
  // their own windows, and a whole screen redrawn after every alignment
  // would flicker.
  void BeginUpdate() override;
  void EndUpdate() override;
  // Repaints the window in the new colour.
  void DoBackgroundColorChanged() override;
  void CreateWnd() override;
  // The screen itself: its children's windows are made in its window.
  TKovaControl* GetNativeParentControl() const override;
  uint64_t GetNativeHandle() override;
  using TWinNativeWindow::GetNativeHandle;

protected:
  // "KovaScreen"; "Failed to create screen window" when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  bool HandleWindowMessage(TWinMessage& Message) override;
};

}  // namespace Kova
