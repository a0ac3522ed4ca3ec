#pragma once
// TKovaListView: the platform-neutral list of text items with one selected
// item (ItemIndex, -1 for none), a multiple-selection flag and sorting, and
// its selection-change event; a back end owns the native list and SetFocus.
//  - A list view built without a size is 120 x 150 points; bounds given to
//    the constructor replace that.
//  - Every change of Items runs ItemsChanged, which drops a selection that
//    fell off the end (SetItemIndex(-1)).
//  - SetItemIndex compares before it clamps: a value other than the current
//    one is stored (below -1 or past the end as -1) and raises
//    OnSelectionChange, so an out-of-range value raises it even while
//    nothing was selected.
//  - Delete keeps the index as it is: with the selected item gone it names
//    the item after it and OnSelectionChange is raised; with an earlier item
//    gone it names the item after the one selected, without an event. An
//    index left past the end is cleared, with OnSelectionChange.
//  - Clear raises OnSelectionChange once when an item was selected.
//  - Sorted on sorts Items and keeps them sorted: Add inserts in order and
//    returns the index of an item equal to the new one (ignoring case)
//    instead of adding it. Sorted off keeps the order they have and appends
//    again.
//  - MultiSelect is stored here; the selection stays one index.
//  - OnClick and OnDblClick are the control's; DoClick and DoDblClick raise them.
// TListViewItems: the item list. Each change (Add, Delete, Clear of a list
// that holds items, Assign, Sort) runs OnChange once; an Add a sorted list
// ignores changes nothing. Indices outside the list raise EKovaException.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "Kova.View.Control.h"

namespace Kova {

class TListViewItems {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& operator[](int AIndex) const;
  const std::vector<std::string>& Strings() const { return FItems; }
  bool Sorted() const { return FSorted; }
  // On: sorts the items now (ignoring case) and keeps them so.
  void SetSorted(bool Value);
  // The new item's index; sorted, the index of an equal item already there.
  int Add(const std::string& AItem);
  void Delete(int AIndex);
  void Clear();
  // A copy of the items, added as Add does; one change.
  void Assign(const std::vector<std::string>& AItems);
  // The first item equal to AItem, ignoring case; -1 when none is.
  int IndexOf(const std::string& AItem) const;

  std::function<void()> OnChange;

private:
  void Changed();

  std::vector<std::string> FItems;
  bool FSorted = false;
};

class TKovaListView : public TKovaControl, public IKovaFocusable {
public:
  explicit TKovaListView(TKovaObject* AOwner);
  TKovaListView(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);

  TListViewItems& Items() { return GetItems(); }
  void Items(const std::vector<std::string>& value) { SetItems(value); }
  int ItemIndex() { return GetItemIndex(); }
  void ItemIndex(int value) { SetItemIndex(value); }
  bool MultiSelect() const { return FMultiSelect; }
  void MultiSelect(bool value) { SetMultiSelect(value); }
  bool Sorted() const { return FSorted; }
  void Sorted(bool value) { SetSorted(value); }

  TNotifyEvent OnSelectionChange;

  virtual TListViewItems& GetItems();
  virtual void SetItems(const std::vector<std::string>& Value);
  // Not const: a back end reads the index from its native list.
  virtual int GetItemIndex();
  virtual void SetItemIndex(int Value);
  virtual void SetMultiSelect(bool Value);
  virtual void SetSorted(bool Value);
  virtual void DoClick();
  virtual void DoDblClick();
  virtual void DoSelectionChange();
  virtual void ItemsChanged(TCoreObject* Sender);
  void SetFocus() override = 0;
  // Empties Items, then forgets the selection without an event of its own.
  virtual void Clear();
  virtual int Add(const std::string& S);
  // Nothing outside 0 .. count - 1.
  virtual void Delete(int Index);
  virtual int IndexOf(const std::string& S) const;

protected:
  int FItemIndex = -1;
  bool FMultiSelect = false;
  bool FSorted = false;

private:
  TListViewItems FItems;
};

}  // namespace Kova
