#include "Kova.View.ListView.h"

#include <algorithm>
#include <utility>

#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

const std::string& TListViewItems::operator[](int AIndex) const {
  KOVA_TRACK_CHECKED("TListViewItems.operator[]");
  if (AIndex < 0 || AIndex >= Count()) throw EKovaException(Format("List index out of bounds (%d)", AIndex));
  return FItems[static_cast<size_t>(AIndex)];
}

void TListViewItems::SetSorted(bool Value) {
  KOVA_TRACK_CHECKED("TListViewItems.SetSorted");
  if (!StoreChanged(FSorted, Value) || !Value) return;
  std::stable_sort(FItems.begin(), FItems.end(), TTextLess());
  Changed();
}

int TListViewItems::Add(const std::string& AItem) {
  KOVA_TRACK_CHECKED("TListViewItems.Add");
  auto at = FItems.end();
  if (FSorted) {
    at = std::lower_bound(FItems.begin(), FItems.end(), AItem, TTextLess());
    if (at != FItems.end() && SameText(*at, AItem)) return static_cast<int>(at - FItems.begin());
  }
  at = FItems.insert(at, AItem);
  Changed();
  return static_cast<int>(at - FItems.begin());
}

void TListViewItems::Delete(int AIndex) {
  KOVA_TRACK_CHECKED("TListViewItems.Delete");
  (void)(*this)[AIndex];
  FItems.erase(FItems.begin() + AIndex);
  Changed();
}

void TListViewItems::Clear() {
  KOVA_TRACK_CHECKED("TListViewItems.Clear");
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TListViewItems::Assign(const std::vector<std::string>& AItems) {
  KOVA_TRACK_CHECKED("TListViewItems.Assign");
  // The copy first: AItems may be this list's own.
  std::vector<std::string> items = AItems;
  {
    TScopeGuard restore([this, change = std::exchange(OnChange, nullptr)]() mutable { OnChange = std::move(change); });
    FItems.clear();
    for (const std::string& item : items) Add(item);
  }
  Changed();
}

int TListViewItems::IndexOf(const std::string& AItem) const {
  KOVA_TRACK_CHECKED("TListViewItems.IndexOf");
  const auto at = std::find_if(FItems.begin(), FItems.end(), [&](const std::string& item) {
    return SameText(item, AItem);
  });
  return at == FItems.end() ? -1 : static_cast<int>(at - FItems.begin());
}

void TListViewItems::Changed() {
  KOVA_TRACK_CHECKED("TListViewItems.Changed");
  if (OnChange) OnChange();
}

TKovaListView::TKovaListView(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK_CHECKED("TKovaListView.Create");
  // Called later, so it reaches the ItemsChanged of the whole object.
  FItems.OnChange = [this] { ItemsChanged(this); };
  SetWidth(120);
  SetHeight(150);
}

TKovaListView::TKovaListView(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                             KovaPoints AHeight)
    : TKovaListView(AOwner) {
  KOVA_TRACK_CHECKED("TKovaListView.Create");
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
}

TListViewItems& TKovaListView::GetItems() {
  KOVA_TRACK_CHECKED("TKovaListView.GetItems");
  return FItems;
}

void TKovaListView::SetItems(const std::vector<std::string>& Value) {
  KOVA_TRACK_CHECKED("TKovaListView.SetItems");
  FItems.Assign(Value);
}

int TKovaListView::GetItemIndex() {
  KOVA_TRACK_CHECKED("TKovaListView.GetItemIndex");
  return FItemIndex;
}

void TKovaListView::SetItemIndex(int Value) {
  KOVA_TRACK_CHECKED("TKovaListView.SetItemIndex");
  if (Value == FItemIndex) return;
  FItemIndex = Value < -1 || Value >= FItems.Count() ? -1 : Value;
  DoSelectionChange();
}

void TKovaListView::SetMultiSelect(bool Value) {
  KOVA_TRACK_CHECKED("TKovaListView.SetMultiSelect");
  FMultiSelect = Value;
}

void TKovaListView::SetSorted(bool Value) {
  KOVA_TRACK_CHECKED("TKovaListView.SetSorted");
  // Off, the items keep the order they have and take new ones at the end.
  if (StoreChanged(FSorted, Value)) FItems.SetSorted(Value);
}

void TKovaListView::DoClick() {
  KOVA_TRACK_CHECKED("TKovaListView.DoClick");
  if (OnClick) OnClick(this);
}

void TKovaListView::DoDblClick() {
  KOVA_TRACK_CHECKED("TKovaListView.DoDblClick");
  if (OnDblClick) OnDblClick(this);
}

void TKovaListView::DoSelectionChange() {
  KOVA_TRACK_CHECKED("TKovaListView.DoSelectionChange");
  if (OnSelectionChange) OnSelectionChange(this);
}

void TKovaListView::ItemsChanged(TCoreObject* Sender) {
  KOVA_TRACK_CHECKED("TKovaListView.ItemsChanged");
  (void)Sender;
  if (FItemIndex >= FItems.Count()) SetItemIndex(-1);
}

void TKovaListView::Clear() {
  KOVA_TRACK_CHECKED("TKovaListView.Clear");
  FItems.Clear();
  FItemIndex = -1;
}

int TKovaListView::Add(const std::string& S) {
  KOVA_TRACK_CHECKED("TKovaListView.Add");
  return FItems.Add(S);
}

void TKovaListView::Delete(int Index) {
  KOVA_TRACK_CHECKED("TKovaListView.Delete");
  if (Index < 0 || Index >= FItems.Count()) return;
  // ItemsChanged has cleared an index left past the end by now.
  FItems.Delete(Index);
  if (Index == FItemIndex) DoSelectionChange();
}

int TKovaListView::IndexOf(const std::string& S) const {
  KOVA_TRACK_CHECKED("TKovaListView.IndexOf");
  return FItems.IndexOf(S);
}

}  // namespace Kova
