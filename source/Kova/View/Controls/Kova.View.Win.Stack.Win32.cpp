/*
 * Declares the stack's window, whose WS_CLIPCHILDREN keeps its painting off the children's
 * windows.
 */
#include "Kova.View.Win.Stack.h"

#include "zorit.tracking.h"

namespace Kova {

TWinWindowDeclaration TWinStack::DeclareWindow() const {
  KOVA_TRACK();
  return {L"STATIC", "", WS_CLIPCHILDREN, 0, "Failed to create stack window"};
}

}  // namespace Kova
