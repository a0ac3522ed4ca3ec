#pragma once
// TWinView: the Windows view, a plain container that owns one native child
// window of the class "KovaView" (WS_CLIPCHILDREN). Built on
// TWinNativeContainer, which holds the window's life, its descendants'
// windows and their notifications.
//  - It paints a solid background of the view's colour unless the colour is 0,
//    the view is transparent or shows its parent's background.
//  - Keys that reach the view's own window are offered to the stage above it
//    first; a key the stage consumes answers 0.
//  - Hiding the view hides its window, also inside an update bracket; the end
//    of one repaints its alpha-blended child layouts.
// Main thread only; Win32 only.
#include "Kova.View.View.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinView : public TWinNativeContainer<TKovaView> {
public:
  using TWinNativeContainer::TWinNativeContainer;

  void DoBackgroundColorChanged() override;
  void EndUpdate() override;
  void CreateWnd() override;

  void UpdateBackgroundBrush();

protected:
  // "KovaView"; "Failed to create view window" when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  // The background brush.
  void SyncPropertiesToNative() override;
  void BeforeDestroyWnd() override;
  bool HandleWindowMessage(TWinMessage& Message) override;
  HBRUSH ChildTextFill() const override;

private:
  TWinBackground FBackgroundBrush;
};

}  // namespace Kova
