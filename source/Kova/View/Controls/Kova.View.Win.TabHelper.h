#pragma once
// TWinTabHelper: the tab stop and tab order of native controls' windows.
// Stateless; a 0 window (and UpdateTabOrder without a parent) does nothing.
//  - UpdateTabStop sets or clears WS_TABSTOP and leaves the other style bits.
//  - UpdateTabOrder puts the window first among its siblings; no finer order.
// Main thread only; Win32 only.
#include "Kova.Platform.Windows.h"

namespace Kova {

class TKovaControl;

class TWinTabHelper {
public:
  TWinTabHelper() = delete;

  // WS_TABSTOP or 0.
  static DWORD GetTabStyle(bool ATabStop);
  static void UpdateTabStop(HWND AHandle, bool ATabStop);
  static void UpdateTabOrder(HWND AHandle, int ATabOrder, TKovaControl* AParent);
};

}  // namespace Kova
