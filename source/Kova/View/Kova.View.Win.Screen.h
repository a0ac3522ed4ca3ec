#pragma once
// TWinScreen: the Windows screen, base of every product screen. It owns one
// native child window of the class "KovaScreen" (WS_CHILD | WS_CLIPSIBLINGS |
// WS_CLIPCHILDREN, plus WS_VISIBLE while the screen is visible). Where its
// children leave it free it shows its colour, or nothing when it has none.
//  - A screen builds its controls before it has a parent, so none of them can
//    make a window then. When the screen's own window comes into being it
//    adopts them: every descendant makes its window, parents before children,
//    each in its parent's window. A descendant without a native parent (below
//    a container that makes no window) is passed over; its children are not.
//  - Losing its parent destroys the window and with it every descendant's,
//    whose handles become 0; a new parent adopts them all again.
//  - An exception from a descendant's window creation passes out; the screen
//    window and the descendants made before it keep their windows.
// Main thread only; Win32 only.
#include "Kova.View.Screen.h"
#include "Kova.View.Win.ControlHelper.h"

namespace Kova {

class TWinScreen : public TKovaScreen, public TWinNativeWindow {
public:
  using TKovaScreen::TKovaScreen;

  HWND Handle() const { return FHandle; }
  HWND GetHandle() const;

  bool IsHandleAllocated() const override;
  // Shows or hides the screen window; its child windows go with it.
  void SetVisible(bool Value) override;
  void SetParent(TKovaControl* Value) override;
  void DoAddChild(TKovaControl* AChild) override;
  void DoRemoveChild(TKovaControl* AChild) override;
  void UpdateBounds() override;
  // Repaints the window in the new colour.
  void DoBackgroundColorChanged() override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // The screen itself: its children's windows are made in its window.
  TKovaControl* GetNativeParentControl() const override;
  uint64_t GetNativeHandle() override;
  using TWinNativeWindow::GetNativeHandle;

  static void RegisterScreenWindowClass();
  static LRESULT CALLBACK ScreenWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);

protected:
  void BeforeDestruction() override;

private:
  static LRESULT ScreenBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
};

}  // namespace Kova
