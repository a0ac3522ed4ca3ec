/*
 * Puts a control's tab stop into its window style and raises its window among its siblings, whose
 * order the system follows when tabbing.
 */
#include "Kova.View.Win.TabHelper.h"

#include "zorit.tracking.h"

namespace Kova {

DWORD TWinTabHelper::GetTabStyle(bool ATabStop) {
  KOVA_TRACK();
  return ATabStop ? WS_TABSTOP : 0;
}

void TWinTabHelper::UpdateTabStop(HWND AHandle, bool ATabStop) {
  KOVA_TRACK();
  if (!AHandle) return;
  const LONG_PTR style = GetWindowLongPtrW(AHandle, GWL_STYLE);
  const LONG_PTR updated = ATabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
  if (updated != style) SetWindowLongPtrW(AHandle, GWL_STYLE, updated);
}

void TWinTabHelper::UpdateTabOrder(HWND AHandle, int ATabOrder, TKovaControl* AParent) {
  KOVA_TRACK();
  (void)ATabOrder;
  if (!AHandle || !AParent) return;
  // Size, position and activation stay as they are; only the window's place among its siblings
  // changes.
  SetWindowPos(AHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

}  // namespace Kova
