#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ControlWindows.h"
#include "Kova.View.Win.ListView.h"
#include "Kova.View.Win.ProgressBar.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Items = std::vector<std::string>;
using Testing::PumpMessages;
using Testing::TCapture;

class WinListViews : public Testing::ControlWindows {
protected:
  // A list view of 150 x 120 at 10, 10 with the items; its selection changes
  // are counted, each with the index it reads in its handler.
  TWinListView* List(TKovaControl* AParent, const Items& AItems) {
    auto* list = Make<TWinListView>(nullptr, 10, 10, 150, 120);
    list->Items(AItems);
    if (AParent) list->SetParent(AParent);
    list->OnSelectionChange = [this](TCoreObject* sender) {
      Seen.push_back(dynamic_cast<TKovaListView*>(sender)->ItemIndex());
    };
    return list;
  }

  // What the list box shows, in its order.
  static Items Shown(TKovaControl* AList) {
    Items shown;
    const HWND handle = WindowOf(AList);
    const int count = static_cast<int>(SendMessageW(handle, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::wstring text(static_cast<size_t>(SendMessageW(handle, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), L'\0');
      SendMessageW(handle, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      shown.push_back(FromWide(text));
    }
    return shown;
  }
  static int Selected(TKovaControl* AList) {
    return static_cast<int>(SendMessageW(WindowOf(AList), LB_GETCURSEL, 0, 0));
  }
  // The middle of the item's rectangle in the list box.
  static LPARAM ItemPoint(TKovaControl* AList, int AIndex) {
    RECT item{};
    SendMessageW(WindowOf(AList), LB_GETITEMRECT, static_cast<WPARAM>(AIndex), reinterpret_cast<LPARAM>(&item));
    return MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  }
  // Input as the window gets it from the system, through the message queue.
  static void Post(HWND AWindow, UINT AMsg, WPARAM wParam, LPARAM lParam) {
    PostMessageW(AWindow, AMsg, wParam, lParam);
    PumpMessages();
  }
  static void Click(TKovaControl* AList, int AIndex) {
    Post(WindowOf(AList), WM_LBUTTONDOWN, MK_LBUTTON, ItemPoint(AList, AIndex));
    Post(WindowOf(AList), WM_LBUTTONUP, 0, ItemPoint(AList, AIndex));
  }

  // The index each selection change read, in order.
  std::vector<int> Seen;
};

TEST_F(WinListViews, StylesOfTheListBox) {
  const struct {
    const char* Name;
    std::function<void(TKovaListView*)> Change;
    LONG_PTR Style;
  } cases[] = {
      {"plain", nullptr, 0x50A00441},
      {"multiple selection", [](TKovaListView* l) { l->MultiSelect(true); }, 0x50A00841},
      {"sorted", [](TKovaListView* l) { l->Sorted(true); }, 0x50A00443},
      {"without tab stop, which it never is", [](TKovaListView* l) { l->TabStop(false); }, 0x50A00441},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* list = New<TWinListView>(runtime.Runtime());
    // More items than it can show: the list box shows its scroll bar only then.
    for (int i = 0; i < 20; ++i) list->Add("item " + std::to_string(i));
    if (c.Change) c.Change(list);
    list->SetParent(View);
    ASSERT_NE(WindowOf(list), nullptr);
    wchar_t name[16] = {};
    GetClassNameW(WindowOf(list), name, 16);
    EXPECT_EQ(_wcsicmp(name, L"LISTBOX"), 0);
    EXPECT_EQ(StyleOf(list), c.Style);
    EXPECT_EQ(GetWindowLongPtrW(WindowOf(list), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    RECT frame{};
    GetWindowRect(WindowOf(list), &frame);
    EXPECT_EQ(frame.right - frame.left, 120);
    // The list box keeps to whole items.
    const int itemHeight = static_cast<int>(SendMessageW(WindowOf(list), LB_GETITEMHEIGHT, 0, 0));
    EXPECT_LE(frame.bottom - frame.top, 150);
    EXPECT_GT(frame.bottom - frame.top, 150 - itemHeight);
    list->Free();
  }
}

TEST_F(WinListViews, TheListBoxShowsTheItemsAndKeepsItsSelection) {
  // Items and a selection made before the window.
  TWinListView* list = List(nullptr, {"one", "two", "three"});
  list->ItemIndex(1);
  EXPECT_EQ(Seen, std::vector<int>{1});
  Seen.clear();
  list->SetParent(View);
  EXPECT_EQ(Shown(list), (Items{"one", "two", "three"}));
  EXPECT_EQ(Selected(list), 1);
  EXPECT_EQ(list->ItemIndex(), 1);
  // Each change refills it; the selection stays where it is still an item.
  list->Add("four");
  EXPECT_EQ(Shown(list), (Items{"one", "two", "three", "four"}));
  EXPECT_EQ(Selected(list), 1);
  list->Delete(0);
  EXPECT_EQ(Shown(list), (Items{"two", "three", "four"}));
  EXPECT_EQ(Selected(list), 1);
  EXPECT_EQ(Seen, std::vector<int>{});
  list->Delete(1);  // the selected item: the one after it is selected
  EXPECT_EQ(Selected(list), 1);
  EXPECT_EQ(Seen, std::vector<int>{1});
  list->Items({"x"});
  EXPECT_EQ(Shown(list), Items{"x"});
  EXPECT_EQ(Selected(list), -1);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(Seen, (std::vector<int>{1, -1}));
  list->Clear();
  EXPECT_EQ(Shown(list), Items{});
}

// Clamped first: an index out of range changes nothing while nothing is selected.
TEST_F(WinListViews, SettingTheIndexSelectsInTheListBox) {
  const struct {
    int From;
    int Value;
    int Index;
    std::vector<int> Seen;
  } cases[] = {{-1, 2, 2, {2}}, {-1, 5, -1, {}}, {1, 5, -1, {-1}}, {1, 1, 1, {}}, {1, -4, -1, {-1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.From) + " -> " + std::to_string(c.Value));
    TWinListView* list = List(View, {"a", "b", "c"});
    list->ItemIndex(c.From);
    Seen.clear();
    list->ItemIndex(c.Value);
    EXPECT_EQ(Selected(list), c.Index);
    EXPECT_EQ(list->ItemIndex(), c.Index);
    EXPECT_EQ(Seen, c.Seen);
    list->Free();
  }
}

// A click selects when the button goes down; the button going up, or a click
// on the item selected, raises nothing more.
TEST_F(WinListViews, AClickSelectsTheItemUnderIt) {
  TWinListView* list = List(View, {"alpha", "beta", "gamma", "delta"});
  int clicks = 0;
  list->OnClick = [&](TCoreObject*) { ++clicks; };
  PumpMessages(100);
  Post(WindowOf(list), WM_LBUTTONDOWN, MK_LBUTTON, ItemPoint(list, 2));
  EXPECT_EQ(Seen, std::vector<int>{2});
  Post(WindowOf(list), WM_LBUTTONUP, 0, ItemPoint(list, 2));
  EXPECT_EQ(Seen, std::vector<int>{2});
  Click(list, 2);
  Click(list, 0);
  EXPECT_EQ(Seen, (std::vector<int>{2, 0}));
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(clicks, 0);
}

// The notifications the list view's parent window gets, in order with the
// list view's double clicks.
std::vector<std::string>* Order = nullptr;
WNDPROC ParentProcedure = nullptr;
LRESULT CALLBACK RecordingParent(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  if (AMsg == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK && Order) Order->push_back("list box double click");
  return CallWindowProcW(ParentProcedure, AHandle, AMsg, wParam, lParam);
}

// A double click as the system sends it: the first click selects, the list
// view hears the second before the list box does.
TEST_F(WinListViews, ADoubleClickIsRaisedBeforeTheListBoxHandlesIt) {
  TWinListView* list = List(View, {"alpha", "beta", "gamma"});
  PumpMessages(100);
  std::vector<std::string> order;
  int clicks = 0;
  list->OnClick = [&](TCoreObject*) { ++clicks; };
  list->OnDblClick = [&](TCoreObject*) { order.push_back("double click"); };
  Order = &order;
  ParentProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(WindowOf(View), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingParent)));
  const LPARAM at = ItemPoint(list, 2);
  for (const auto& [message, keys] : std::vector<std::pair<UINT, WPARAM>>{
           {WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, 0}})
    Post(WindowOf(list), message, keys, at);
  SetWindowLongPtrW(WindowOf(View), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ParentProcedure));
  Order = nullptr;
  EXPECT_EQ(order, (std::vector<std::string>{"double click", "list box double click"}));
  EXPECT_EQ(Seen, std::vector<int>{2});
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(clicks, 0);
}

// Navigation keys move the list box's selection as they go down; the list
// view takes it when they come up. Left and right are not navigation keys.
TEST_F(WinListViews, KeysMoveTheSelectionWhenTheyComeUp) {
  Items items;
  for (int i = 0; i < 30; ++i) items.push_back("item " + std::to_string(i));
  TWinListView* list = List(View, items);
  list->ItemIndex(5);
  list->SetFocus();
  ASSERT_EQ(GetFocus(), WindowOf(list));
  const struct {
    WPARAM Key;
    const char* Name;
  } keys[] = {{VK_DOWN, "down"}, {VK_UP, "up"},     {VK_END, "end"},     {VK_HOME, "home"},
              {VK_NEXT, "next"}, {VK_PRIOR, "prior"}, {VK_RIGHT, "right"}, {VK_LEFT, "left"}};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.Name);
    const int before = Selected(list);
    Seen.clear();
    Post(GetFocus(), WM_KEYDOWN, key.Key, 0x00000001);
    EXPECT_EQ(Seen, std::vector<int>{});
    const int moved = Selected(list);
    Post(GetFocus(), WM_KEYUP, key.Key, 0xC0000001);
    const bool navigation = key.Key != VK_LEFT && key.Key != VK_RIGHT;
    if (navigation) {
      EXPECT_NE(moved, before);
      EXPECT_EQ(Seen, std::vector<int>{moved});
    } else {
      EXPECT_EQ(Seen, std::vector<int>{});
    }
  }
}

TEST_F(WinListViews, SortingIsTheListBoxs) {
  TWinListView* list = List(View, {"pear", "Apple", "fig"});
  list->ItemIndex(0);
  Seen.clear();
  list->Sorted(true);
  EXPECT_EQ(Shown(list), (Items{"Apple", "fig", "pear"}));
  EXPECT_EQ(list->Items().Strings(), (Items{"pear", "Apple", "fig"}));
  EXPECT_EQ(list->ItemIndex(), -1);  // the order changed under it
  list->Add("banana");
  EXPECT_EQ(Shown(list), (Items{"Apple", "banana", "fig", "pear"}));
  // The index counts in the order shown.
  list->ItemIndex(1);
  EXPECT_EQ(Selected(list), 1);
  EXPECT_EQ(Seen, std::vector<int>{1});
  list->Sorted(false);
  EXPECT_EQ(Shown(list), (Items{"pear", "Apple", "fig", "banana"}));
  EXPECT_EQ(Selected(list), 1);
  EXPECT_EQ(Seen, std::vector<int>{1});
}

TEST_F(WinListViews, ANewStyleMakesANewWindowWithTheSameItemsFontAndSelection) {
  TWinListView* list = List(View, {"one", "two", "three"});
  list->ItemIndex(2);
  Seen.clear();
  LOGFONTW before{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(WindowOf(list), WM_GETFONT, 0, 0)), sizeof(before), &before);
  const HWND old = WindowOf(list);
  list->MultiSelect(true);
  ASSERT_NE(WindowOf(list), nullptr);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(GetParent(WindowOf(list)), WindowOf(View));
  EXPECT_EQ(StyleOf(list) & LBS_EXTENDEDSEL, LBS_EXTENDEDSEL);
  EXPECT_EQ(Shown(list), (Items{"one", "two", "three"}));
  // An extended-selection list box reports its caret as the selection.
  EXPECT_EQ(list->ItemIndex(), Selected(list));
  LOGFONTW after{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(WindowOf(list), WM_GETFONT, 0, 0)), sizeof(after), &after);
  EXPECT_EQ(std::wstring(after.lfFaceName), std::wstring(before.lfFaceName));
  EXPECT_EQ(after.lfHeight, before.lfHeight);
  EXPECT_NE(after.lfHeight, 0);
  // Back without multiple selection: the list box takes the keyboard again.
  const int reported = list->ItemIndex();
  list->MultiSelect(false);
  EXPECT_EQ(StyleOf(list) & (LBS_EXTENDEDSEL | LBS_WANTKEYBOARDINPUT), LBS_WANTKEYBOARDINPUT);
  EXPECT_EQ(Shown(list), (Items{"one", "two", "three"}));
  EXPECT_EQ(Selected(list), reported);
  EXPECT_EQ(Seen, std::vector<int>{});
  // Without a window the flags wait for one.
  TWinListView* waiting = List(nullptr, {"b", "a"});
  waiting->Sorted(true);
  waiting->SetParent(View);
  EXPECT_EQ(Shown(waiting), (Items{"a", "b"}));
}

TEST_F(WinListViews, AWindowTheSystemRefusesRaisesAndLeavesNoWindow) {
  auto* stale = New<Testing::TStaleParent>(runtime.Runtime(), 0, 0, 100, 100);
  stale->MakeStale();
  TWinListView* list = List(nullptr, {"kept"});
  EXPECT_EQ(Testing::RaisedMessage([&] { list->SetParent(stale); }),
            "TWinListView.CreateWnd: Exception - Failed to create listbox control");
  EXPECT_FALSE(list->IsHandleAllocated());
  list->SetParent(View);
  EXPECT_EQ(Shown(list), Items{"kept"});
  stale->Forget();
}

// The list box made anew for a new style, where the system makes none: the
// setter raises, the list view is left without a window, with the new flag
// and its items, and a later parent makes one.
TEST_F(WinListViews, ANewStyleTheSystemRefusesRaisesTheSettersFailure) {
  struct Case {
    const char* Name;
    std::function<void(TWinListView*)> Switch;
    std::function<bool(TWinListView*)> Flag;
    std::string Failure;
  };
  const Case cases[] = {
      {"multiple selection", [](TWinListView* l) { l->MultiSelect(true); },
       [](TWinListView* l) { return l->MultiSelect(); },
       "TWinListView.SetMultiSelect: Exception - Failed to recreate listbox control"},
      {"sorted", [](TWinListView* l) { l->Sorted(true); }, [](TWinListView* l) { return l->Sorted(); },
       "TWinListView.SetSorted: Exception - Failed to recreate listbox control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* stale = New<Testing::TStaleParent>(runtime.Runtime(), 0, 0, 100, 100);
    stale->MakeStale();
    TWinListView* list = List(View, {"b", "a"});
    // Moved under a parent whose window is gone, it keeps the one it has.
    list->SetParent(stale);
    ASSERT_TRUE(list->IsHandleAllocated());
    EXPECT_EQ(Testing::RaisedMessage([&] { c.Switch(list); }), c.Failure);
    EXPECT_FALSE(list->IsHandleAllocated());
    EXPECT_TRUE(c.Flag(list));
    EXPECT_EQ(list->Items().Strings(), (Items{"b", "a"}));
    list->SetParent(View);
    EXPECT_EQ(Shown(list).size(), 2u);
    stale->Forget();
    list->Free();
  }
}

// A list with its second item selected over a bar at 60 per cent, as a
// person sees them; KOVA_SCREENSHOT names a folder to keep the picture in.
TEST_F(WinListViews, AListAndABarAsAPersonSeesThem) {
  // The host window large enough to show the whole view.
  SetWindowPos(WindowOf(Host), nullptr, 0, 0, 440, 360, SWP_NOMOVE | SWP_NOZORDER);
  TWinListView* list = List(View, {"Alpha", "Beta", "Gamma", "Delta"});
  list->ItemIndex(1);
  auto* bar = Make<TWinProgressBar>(View, 10, 150, 200, 20);
  bar->Value(60);
  PumpMessages(500);

  const TCapture shot(WindowOf(View));
  if (const char* folder = std::getenv("KOVA_SCREENSHOT")) shot.Save(std::string(folder) + "/list-and-bar.bmp");
  // The selected item is drawn in the highlight colour, the others are not.
  RECT item{};
  SendMessageW(WindowOf(list), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  MapWindowPoints(WindowOf(list), WindowOf(View), reinterpret_cast<POINT*>(&item), 2);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_EQ(shot.At(item.right - 4, (item.top + item.bottom) / 2), highlight);
  EXPECT_NE(shot.At(item.right - 4, item.bottom + (item.bottom - item.top) / 2), highlight);
  // Text in the items.
  int ink = 0;
  for (int y = item.top; y < item.bottom; ++y)
    for (int x = item.left; x < item.right; ++x) ink += shot.At(x, y) != highlight;
  EXPECT_GT(ink, 10);
  // The bar is filled up to 60 per cent of its inside, not beyond.
  RECT frame{};
  GetWindowRect(WindowOf(bar), &frame);
  MapWindowPoints(nullptr, WindowOf(View), reinterpret_cast<POINT*>(&frame), 2);
  const int middle = (frame.top + frame.bottom) / 2;
  const int width = frame.right - frame.left;
  const COLORREF filled = shot.At(frame.left + width / 4, middle);
  EXPECT_EQ(shot.At(frame.left + width / 2, middle), filled);
  EXPECT_NE(shot.At(frame.left + width * 3 / 4, middle), filled);
  EXPECT_NE(shot.At(frame.right - 4, middle), filled);
}

}  // namespace
}  // namespace Kova
