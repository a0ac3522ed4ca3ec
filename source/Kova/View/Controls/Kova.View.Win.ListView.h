#pragma once
// TWinListView: the list view's Windows back end, one native "LISTBOX" child
// window (sunken border, vertical scroll bar), made once the list view has a
// parent whose chain leads to a window and destroyed when it loses its parent
// or is freed. The window is never a tab stop.
//  - The list box shows Items: every change of them empties and refills it,
//    keeping its selection where that is still an item. A new window shows
//    the items and selects ItemIndex.
//  - ItemIndex is the list box's selection while there is a window (read back
//    without an event); SetItemIndex clamps first (below -1 or past the end
//    becomes -1), so only a change of the index selects and raises
//    OnSelectionChange.
//  - Input: a button going down or up in the window, and the release of Up,
//    Down, Page Up, Page Down, Home or End, read the list box's selection
//    after the list box has handled it; a new selection raises
//    OnSelectionChange. A double click raises OnDblClick before the list box
//    sees it; OnClick is never raised.
//  - Keys go to the stage's key handlers first; a key they consume never
//    reaches the list box. Alt with a letter, Alt+F4 and system characters
//    go to the window's top-level window.
//  - Sorted shows the items sorted by the list box itself (Items keep their
//    order; ItemIndex counts in the order shown). MultiSelect gives an
//    extended-selection list box whose index is the one the system reports as
//    its selection; without it the list box takes keyboard input. A change
//    of either makes the window anew under the same parent with the same
//    items and font, the selected item selected again (none after Sorted was
//    switched on, as the order changed), and no event.
//  - The system making no window raises "TWinListView.CreateWnd: Exception -
//    Failed to create listbox control", or, when a change of MultiSelect or
//    Sorted made it anew, "TWinListView.SetMultiSelect: Exception - Failed to
//    recreate listbox control" (SetSorted likewise); the list view is then
//    without one, keeping the new flag and its items.
// Built on TWinNativeControl, which holds the rest of the window's life.
// Main thread only; Win32 only.
#include "Kova.View.ListView.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinListView : public TWinNativeControl<TKovaListView> {
public:
  using TWinNativeControl::TWinNativeControl;

  int GetItemIndex() override;
  void SetItemIndex(int Value) override;
  void SetMultiSelect(bool Value) override;
  void SetSorted(bool Value) override;
  void ItemsChanged(TCoreObject* Sender) override;
  void SetFocus() override;

  DWORD GetListBoxStyle() const;

protected:
  TWinWindowDeclaration DeclareWindow() const override;
  // Font, items and the selection.
  void SyncPropertiesToNative() override;
  bool TakesTabStops() const override;
  bool HandleWindowMessage(TWinMessage& Message) override;

private:
  // Refills the list box from Items; nothing without a window.
  void UpdateItemsInControl();
  // The list box's selection into ItemIndex; a change raises OnSelectionChange.
  void UpdateSelectionFromControl();
  // The window anew, for a style the list box takes only when it is made;
  // AForgetSelection: the new one selects nothing. Raises AFailure when the
  // system makes none; the list view is then without a window.
  void RecreateWnd(bool AForgetSelection, const char* AFailure);
};

}  // namespace Kova
