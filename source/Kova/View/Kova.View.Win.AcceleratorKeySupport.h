#pragma once
// TWinAcceleratorKeySupport: Alt with a letter clicks the button whose caption
// marks that letter with "&". Never instantiated.
//  - The search is depth first, each control before its children, children
//    in order; the first button whose key matches wins. Letters match without
//    regard to case. Only buttons match: other controls are passed through to
//    their children. Hidden and disabled buttons are found like any other.
// Main thread only.
#include "Kova.View.Control.h"

namespace Kova {

class TWinAcceleratorKeySupport {
public:
  TWinAcceleratorKeySupport() = delete;

  // True when a button under AParent (or AParent itself) was found and clicked.
  static bool ProcessAcceleratorKey(TKovaControl* AParent, char16_t AKey);
  // The first button of the key; nil for none or a nil AParent.
  static TKovaControl* FindControlWithAccelerator(TKovaControl* AParent, char16_t ATargetKey);
  // Clicks a button and answers true; false for anything else.
  static bool TriggerControlAction(TKovaControl* AControl);
};

}  // namespace Kova
