/*
 * Holds a list of strings together with one selected index and keeps the two consistent. Edits go
 * to the item list, whose OnChange leads back to the control's ItemsChanged, where an index past
 * the end is dropped. Selection changes made through SetItemIndex end in DoSelectionChange, which
 * raises the event.
 */
#include "Kova.View.ListView.h"

#include <algorithm>
#include <utility>

#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

const std::string& TListViewItems::operator[](int AIndex) const {
  KOVA_TRACK();
  if (AIndex < 0 || AIndex >= Count()) throw EKovaException(Format("List index out of bounds (%d)", AIndex));
  return FItems[static_cast<size_t>(AIndex)];
}

void TListViewItems::SetSorted(bool Value) {
  KOVA_TRACK();
  if (!StoreChanged(FSorted, Value) || !Value) return;
  // Stable, so items that differ only in case keep their relative order. Equal items already in
  // the list all stay; only Add turns them away.
  std::stable_sort(FItems.begin(), FItems.end(), TTextLess());
  Changed();
}

int TListViewItems::Add(const std::string& AItem) {
  KOVA_TRACK();
  auto at = FItems.end();
  if (FSorted) {
    at = std::lower_bound(FItems.begin(), FItems.end(), AItem, TTextLess());
    // The lower bound is the first item not less than the new one, so an equal item can only be
    // found here. With "apple" and "Pear", adding "PEAR" returns 1 and changes nothing, while
    // "Fig" goes in at 1.
    if (at != FItems.end() && SameText(*at, AItem)) return static_cast<int>(at - FItems.begin());
  }
  at = FItems.insert(at, AItem);
  Changed();
  return static_cast<int>(at - FItems.begin());
}

void TListViewItems::Delete(int AIndex) {
  KOVA_TRACK();
  (void)(*this)[AIndex];
  // An index outside the list has already thrown in the operator above, before anything was
  // touched.
  FItems.erase(FItems.begin() + AIndex);
  Changed();
}

void TListViewItems::Clear() {
  KOVA_TRACK();
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TListViewItems::Assign(const std::vector<std::string>& AItems) {
  KOVA_TRACK();
  // The copy first: AItems may be this list's own.
  std::vector<std::string> items = AItems;
  {
    // Each Add would run OnChange, so the handler is set aside for the loop. The block ends before
    // Changed, which therefore finds it back in place and reports once. On a sorted list "b", "A",
    // "a" ends up as "A", "b".
    TScopeGuard restore([this, change = std::exchange(OnChange, nullptr)]() mutable { OnChange = std::move(change); });
    FItems.clear();
    for (const std::string& item : items) Add(item);
  }
  Changed();
}

int TListViewItems::IndexOf(const std::string& AItem) const {
  KOVA_TRACK();
  const auto at = std::find_if(FItems.begin(), FItems.end(), [&](const std::string& item) {
    return SameText(item, AItem);
  });
  return at == FItems.end() ? -1 : static_cast<int>(at - FItems.begin());
}

void TListViewItems::Changed() {
  KOVA_TRACK();
  if (OnChange) OnChange();
}

TKovaListView::TKovaListView(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK();
  // Called later, so it reaches the ItemsChanged of the whole object.
  FItems.OnChange = [this] { ItemsChanged(this); };
  SetWidth(120);
  SetHeight(150);
}

TKovaListView::TKovaListView(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                             KovaPoints AHeight)
    : TKovaListView(AOwner) {
  KOVA_TRACK();
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
}

TListViewItems& TKovaListView::GetItems() {
  KOVA_TRACK();
  return FItems;
}

void TKovaListView::SetItems(const std::vector<std::string>& Value) {
  KOVA_TRACK();
  // The selected index survives if it still fits: index 3 stays 3 in a new list of ten, naming
  // whatever is there now, but becomes -1 in a list of two.
  FItems.Assign(Value);
}

int TKovaListView::GetItemIndex() {
  KOVA_TRACK();
  return FItemIndex;
}

void TKovaListView::SetItemIndex(int Value) {
  KOVA_TRACK();
  if (Value == FItemIndex) return;
  FItemIndex = Value < -1 || Value >= FItems.Count() ? -1 : Value;
  DoSelectionChange();
}

void TKovaListView::SetMultiSelect(bool Value) {
  KOVA_TRACK();
  FMultiSelect = Value;
}

void TKovaListView::SetSorted(bool Value) {
  KOVA_TRACK();
  // Off, the items keep the order they have and take new ones at the end.
  if (StoreChanged(FSorted, Value)) FItems.SetSorted(Value);
}

void TKovaListView::DoClick() {
  KOVA_TRACK();
  if (OnClick) OnClick(this);
}

void TKovaListView::DoDblClick() {
  KOVA_TRACK();
  if (OnDblClick) OnDblClick(this);
}

void TKovaListView::DoSelectionChange() {
  KOVA_TRACK();
  if (OnSelectionChange) OnSelectionChange(this);
}

void TKovaListView::ItemsChanged(TCoreObject* Sender) {
  KOVA_TRACK();
  (void)Sender;
  // With nothing selected the index is -1, which is below any count, so no event comes from here.
  if (FItemIndex >= FItems.Count()) SetItemIndex(-1);
}

void TKovaListView::Clear() {
  KOVA_TRACK();
  FItems.Clear();
  // Clearing a list that is already empty runs no OnChange, so the index is also reset directly.
  FItemIndex = -1;
}

int TKovaListView::Add(const std::string& S) {
  KOVA_TRACK();
  return FItems.Add(S);
}

void TKovaListView::Delete(int Index) {
  KOVA_TRACK();
  if (Index < 0 || Index >= FItems.Count()) return;
  // ItemsChanged has cleared an index left past the end by now.
  FItems.Delete(Index);
  // With three items and index 1 selected, deleting 1 leaves the index at 1 on a new item, so the
  // event is raised here. Had 2 been selected and deleted, ItemsChanged would have set -1 and
  // raised it already, and this test fails.
  if (Index == FItemIndex) DoSelectionChange();
}

int TKovaListView::IndexOf(const std::string& S) const {
  KOVA_TRACK();
  return FItems.IndexOf(S);
}

}  // namespace Kova
