#pragma once
// TWinStack: the stack's Windows back end, one native "STATIC" child window
// (WS_CLIPCHILDREN) that hosts the windows of the stack's children. Built on
// TWinNativeContainer, which holds the window's life, its children's windows
// and their notifications: static children draw their text over what lies
// beneath. The static control answers whatever the container leaves.
// Main thread only; Win32 only.
#include "Kova.View.Stack.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinStack : public TWinNativeContainer<TKovaStack> {
public:
  using TWinNativeContainer::TWinNativeContainer;

protected:
  // "STATIC"; "Failed to create stack window" when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
};

}  // namespace Kova
