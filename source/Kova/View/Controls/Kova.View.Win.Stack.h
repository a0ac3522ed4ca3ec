#pragma once
// TWinStack: the stack's Windows back end, one native "STATIC" child window
// (WS_CHILD, WS_CLIPCHILDREN, plus WS_VISIBLE while the stack is visible; no
// tab stop) that hosts the windows of the stack's children.
//  - The window is made once the stack has a parent whose chain leads to a
//    window, in the nearest native ancestor's, and destroyed when the stack
//    loses its parent or is freed. Children added before it exists get their
//    windows in it when it is made.
//  - The helper's container procedure stands in front of the static
//    control's own, which the window keeps in its "OrigWndProc" property: the
//    children's notifications (commands, scrolling) and colour requests go to
//    their controls, static children draw their text over what lies beneath.
//  - Children's windows move in and out of it with the children; one without
//    a window has nothing to move.
//  - Bounds place the window in pixels; an update bracket suspends its drawing.
// Main thread only; Win32 only.
#include "Kova.View.Stack.h"
#include "Kova.View.Win.ControlHelper.h"

namespace Kova {

class TWinStack : public TKovaStack, public IKovaChildable, public IKovaParentable, public TWinNativeWindow {
public:
  using TKovaStack::TKovaStack;

  bool IsHandleAllocated() const override;
  void SetVisible(bool Value) override;
  void SetParent(TKovaControl* Value) override;
  void DoAddChild(TKovaControl* AChild) override;
  void DoRemoveChild(TKovaControl* AChild) override;
  void UpdateBounds() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  // Raises "Failed to create stack window" when the system makes none.
  void CreateWnd() override;
  void DestroyWnd() override;

protected:
  void BeforeDestruction() override;
};

}  // namespace Kova
