/*
 * Keeps a native list box and the list view's items and index in step. Items flow one way, from
 * Items into the box, while the selection flows both ways: SetItemIndex pushes it, and input
 * handling reads it back once the box has processed the message. FItemIndex holds the last known
 * selection, against which a change is judged. Style flags are fixed at creation, so their setters
 * store the flag and go through RecreateWnd, which carries the selection over.
 */
#include "Kova.View.Win.ListView.h"

#include "Kova.Platform.Host.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The keys whose release moved the list box's selection.
bool IsNavigationKey(WPARAM AKey) {
  switch (AKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
      return true;
  }
  return false;
}
}  // namespace

TWinWindowDeclaration TWinListView::DeclareWindow() const {
  KOVA_TRACK();
  return {L"LISTBOX", "", GetListBoxStyle(), WS_EX_CLIENTEDGE,
          "TWinListView.CreateWnd: Exception - Failed to create listbox control"};
}

DWORD TWinListView::GetListBoxStyle() const {
  KOVA_TRACK();
  return WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS |
         (FMultiSelect ? LBS_EXTENDEDSEL : LBS_WANTKEYBOARDINPUT) | (FSorted ? LBS_SORT : 0);
}

void TWinListView::SyncPropertiesToNative() {
  KOVA_TRACK();
  // The items must be in the box before the index is selected, as an empty list box has nothing to
  // select.
  TWinNativeControl::SyncPropertiesToNative();
  UpdateItemsInControl();
  // A selection made before the window shows in it.
  if (FItemIndex >= 0) SendMessageW(FHandle, LB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

bool TWinListView::TakesTabStops() const {
  KOVA_TRACK();
  return false;
}

int TWinListView::GetItemIndex() {
  KOVA_TRACK();
  // LB_GETCURSEL answers LB_ERR, which is -1, when nothing is selected, the same value ItemIndex
  // uses for none.
  if (FHandle) FItemIndex = static_cast<int>(SendMessageW(FHandle, LB_GETCURSEL, 0, 0));
  return FItemIndex;
}

void TWinListView::SetItemIndex(int Value) {
  KOVA_TRACK();
  if (Value < -1 || Value >= Items().Count()) Value = -1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  // A value of -1 clears the selection. The list box sends no notification for LB_SETCURSEL, so
  // the event is raised by hand below.
  if (FHandle) SendMessageW(FHandle, LB_SETCURSEL, static_cast<WPARAM>(Value), 0);
  DoSelectionChange();
}

void TWinListView::SetMultiSelect(bool Value) {
  KOVA_TRACK();
  if (Value == FMultiSelect) return;
  TKovaListView::SetMultiSelect(Value);
  RecreateWnd(false, "TWinListView.SetMultiSelect: Exception - Failed to recreate listbox control");
}

void TWinListView::SetSorted(bool Value) {
  KOVA_TRACK();
  if (Value == FSorted) return;
  // The list box sorts what it shows; Items keep their order.
  FSorted = Value;
  // Sorted on, the kept index would name another item.
  RecreateWnd(Value, "TWinListView.SetSorted: Exception - Failed to recreate listbox control");
}

void TWinListView::RecreateWnd(bool AForgetSelection, const char* AFailure) {
  KOVA_TRACK();
  if (!FHandle || !TWinControlHelper::FindNativeParentHandle(this)) return;
  // Stores the current selection in FItemIndex before the window goes; SyncPropertiesToNative
  // selects it in the new one.
  GetItemIndex();
  if (AForgetSelection) FItemIndex = -1;
  DestroyNativeWindow();
  try {
    CreateWnd();
  } catch (const Exception&) {
    // The setter that asked for the new window is what failed.
    throw Exception(AFailure);
  }
}

void TWinListView::ItemsChanged(TCoreObject* Sender) {
  KOVA_TRACK();
  TKovaListView::ItemsChanged(Sender);
  UpdateItemsInControl();
}

void TWinListView::SetFocus() {
  KOVA_TRACK();
  if (FHandle) ::SetFocus(FHandle);
}

void TWinListView::UpdateItemsInControl() {
  KOVA_TRACK();
  if (!FHandle) return;
  // Read first, because LB_RESETCONTENT drops the selection. It is restored by position, not by
  // text: with index 4 selected and three items left, nothing is selected again.
  const LRESULT selection = SendMessageW(FHandle, LB_GETCURSEL, 0, 0);
  SendMessageW(FHandle, LB_RESETCONTENT, 0, 0);
  for (const std::string& item : Items().Strings()) {
    const std::wstring text = ToWide(item);
    SendMessageW(FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (selection >= 0 && selection < Items().Count())
    SendMessageW(FHandle, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void TWinListView::UpdateSelectionFromControl() {
  KOVA_TRACK();
  if (!FHandle) return;
  const int selection = static_cast<int>(SendMessageW(FHandle, LB_GETCURSEL, 0, 0));
  if (!StoreChanged(FItemIndex, selection)) return;
  DoSelectionChange();
}

bool TWinListView::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  if (FCreating) return false;
  switch (Message.Msg) {
    case WM_KEYDOWN:
      Message.Result = 0;
      return OfferKey(Message.WParam, kmtKeyDown);
    case WM_KEYUP:
      Message.Result = 0;
      if (OfferKey(Message.WParam, kmtKeyUp)) return true;
      // The list box handles the key before its selection is read, and the result is then true
      // because the message has already been delivered. Holding Down moves through many rows but
      // raises one change, at the release.
      Message.Result = PassToSystem(Message);
      if (IsNavigationKey(Message.WParam)) UpdateSelectionFromControl();
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      // A release after a plain click finds the index already stored by the press and raises
      // nothing; after a drag to another row it reports the new one.
      Message.Result = PassToSystem(Message);
      UpdateSelectionFromControl();
      return true;
    case WM_LBUTTONDBLCLK:
      // A raising handler must not keep the click from the list box.
      TApplication::Instance().Guard(this, [this] { DoDblClick(); });
      return false;
  }
  return AnswerCommonKeys(Message);
}

}  // namespace Kova
