#pragma once
// TWinView: the Windows view, a plain container that owns one native child
// window of the class "KovaView" (WS_CHILD | WS_CLIPCHILDREN, plus WS_VISIBLE
// while the view is visible).
//  - The window is made when the view gets a parent whose chain leads to a
//    native window, and destroyed when the view loses its parent or is freed;
//    the descendants' windows go with it. Every new window of the view has
//    its descendants make theirs in it, parents before children.
//  - It paints a solid background of the view's colour unless the colour is 0,
//    the view is transparent or shows its parent's background.
//  - Its children's windows follow the control tree; their notifications go
//    back to them (plus 0xBC00).
//  - Keys that reach the view's own window are offered to the stage above it
//    first; a key the stage consumes answers 0.
//  - Hiding the view hides its window, also inside an update bracket.
// Main thread only; Win32 only.
#include "Kova.View.View.h"
#include "Kova.View.Win.ControlHelper.h"

namespace Kova {

class TWinView : public TKovaView, public IKovaChildable, public IKovaParentable, public TWinNativeWindow {
public:
  using TKovaView::TKovaView;

  bool IsHandleAllocated() const override;
  void SetVisible(bool Value) override;
  void SetParent(TKovaControl* Value) override;
  void DoAddChild(TKovaControl* AChild) override;
  void DoRemoveChild(TKovaControl* AChild) override;
  void DoBackgroundColorChanged() override;
  void UpdateBounds() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void CreateWnd() override;
  void DestroyWnd() override;

  void UpdateBackgroundBrush();
  static void RegisterViewWindowClass();
  static LRESULT CALLBACK ViewWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);

protected:
  void BeforeDestruction() override;

private:
  static LRESULT ViewBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);

  TWinBackground FBackgroundBrush;
};

}  // namespace Kova
