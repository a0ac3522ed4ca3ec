#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ControlWindows.h"
#include "Kova.Dev.Logger.h"
#include "Kova.View.Win.Button.h"
#include "Kova.View.Win.LabelUnit.h"
#include "Kova.View.Win.PageControl.h"
#include "Kova.View.Win.Stage.h"
#include "Kova.View.Win.Theater.h"
#include "RaisedMessage.h"

// After <windows.h>, which it needs.
#include <commctrl.h>

namespace Kova {
namespace {

using Testing::PumpMessages;
using Testing::TCapture;

constexpr TAlphaColor kTeal = 0xFF2A9D8F;

// A page that takes no bounds.
class TBoundlessPage : public TWinPage {
public:
  using TWinPage::TWinPage;
  void SetBounds(KovaPoints, KovaPoints, KovaPoints, KovaPoints) override { throw Exception("no room"); }
};

// A page control whose page hooks a test calls, whose new pages may refuse
// their bounds and whose tab control window may go behind its back.
class TTestPageControl : public TWinPageControl {
public:
  using TWinPageControl::TWinPageControl;
  using TWinPageControl::DoHidePage;
  using TWinPageControl::DoShowPage;

  // The tab control's window destroyed, its handle kept: the system makes no
  // window in it. Forget it before the control goes.
  void MakeStale() {
    const HWND handle = FHandle;
    DestroyWindow(handle);
    FHandle = handle;
  }
  void Forget() { FHandle = nullptr; }

  bool RefuseBounds = false;

protected:
  TKovaPage* CreatePage() override {
    return RefuseBounds ? New<TBoundlessPage>(this) : TWinPageControl::CreatePage();
  }
};

class WinPageControls : public Testing::ControlWindows {
protected:
  // A page control of 360 x 240 at 20, 20 with the pages "Tab 0", "Tab 1" ...;
  // its page changes are counted.
  TTestPageControl* Pages(TKovaControl* AParent, int ACount) {
    auto* control = New<TTestPageControl>(runtime.Runtime());
    control->SetBounds(20, 20, 360, 240);
    for (int i = 0; i < ACount; ++i) control->AddPage("Tab " + std::to_string(i));
    if (AParent) control->SetParent(AParent);
    control->OnPageChange = [this](TCoreObject*) { ++changes; };
    return control;
  }

  static HWND PageWindow(TKovaPageControl* AControl, int AIndex) {
    return dynamic_cast<TWinPage*>(AControl->GetPage(AIndex))->GetNativeHandle();
  }
  static int SelectedTab(TWinPageControl* AControl) {
    return static_cast<int>(SendMessageW(AControl->GetNativeHandle(), TCM_GETCURSEL, 0, 0));
  }
  static std::vector<std::string> TabTexts(TWinPageControl* AControl) {
    std::vector<std::string> texts;
    const int count = static_cast<int>(SendMessageW(AControl->GetNativeHandle(), TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[64] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 64;
      SendMessageW(AControl->GetNativeHandle(), TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      texts.push_back(FromWide(text));
    }
    return texts;
  }
  static std::vector<std::string> Captions(TKovaPageControl* AControl) {
    std::vector<std::string> captions;
    for (int i = 0; i < AControl->GetPageCount(); ++i) captions.push_back(AControl->GetPage(i)->Caption());
    return captions;
  }
  // Which page windows are on screen.
  static std::vector<bool> ShownPages(TKovaPageControl* AControl) {
    std::vector<bool> shown;
    for (int i = 0; i < AControl->GetPageCount(); ++i) shown.push_back(IsWindowVisible(PageWindow(AControl, i)) != 0);
    return shown;
  }
  static std::vector<bool> OnlyShown(int ACount, int AIndex) {
    std::vector<bool> shown(static_cast<size_t>(ACount), false);
    if (AIndex >= 0) shown[static_cast<size_t>(AIndex)] = true;
    return shown;
  }
  // The tab, the page window and the page control agree on the active page.
  static void ExpectInStep(TWinPageControl* AControl) {
    EXPECT_EQ(SelectedTab(AControl), AControl->ActivePageIndex());
    EXPECT_EQ(ShownPages(AControl), OnlyShown(AControl->GetPageCount(), AControl->ActivePageIndex()));
    EXPECT_EQ(TabTexts(AControl), Captions(AControl));
  }
  // A mouse click in the middle of the tab, as the tab control gets it.
  static void ClickTab(TWinPageControl* AControl, int AIndex) {
    RECT tab{};
    SendMessageW(AControl->GetNativeHandle(), TCM_GETITEMRECT, static_cast<WPARAM>(AIndex),
                 reinterpret_cast<LPARAM>(&tab));
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    PostMessageW(AControl->GetNativeHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(AControl->GetNativeHandle(), WM_LBUTTONUP, 0, at);
    PumpMessages();
  }
  static RECT RectIn(HWND AWindow, HWND AParent) {
    RECT rect{};
    GetWindowRect(AWindow, &rect);
    MapWindowPoints(nullptr, AParent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  static std::wstring ClassName(HWND AWindow) {
    wchar_t name[32] = {};
    GetClassNameW(AWindow, name, 32);
    return name;
  }
  static bool SameRect(const RECT& A, const RECT& B) {
    return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
  }

  int changes = 0;
};

TEST_F(WinPageControls, ATabControlWithOnePageWindowPerTab) {
  for (bool before : {true, false}) {
    SCOPED_TRACE(before ? "pages added before the window" : "pages added to the window");
    TWinPageControl* control = Pages(before ? nullptr : View, 3);
    control->SetActivePageIndex(2);
    if (before) {
      EXPECT_EQ(control->GetNativeHandle(), nullptr);
      control->SetParent(View);
    }
    const HWND tabs = control->GetNativeHandle();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(ClassName(tabs), L"SysTabControl32");
    EXPECT_EQ(GetParent(tabs), WindowOf(View));
    EXPECT_EQ(StyleOf(control), 0x56010000);
    EXPECT_EQ(GetWindowLongPtrW(tabs, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, WS_EX_CONTROLPARENT);
    EXPECT_EQ(TabTexts(control), (std::vector<std::string>{"Tab 0", "Tab 1", "Tab 2"}));
    EXPECT_EQ(SelectedTab(control), 2);

    const RECT display = control->GetDisplayRect();
    EXPECT_GT(display.top, 0);  // below the tabs
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const HWND page = PageWindow(control, i);
      EXPECT_EQ(ClassName(page), L"KovaPage");
      EXPECT_EQ(GetParent(page), tabs);
      EXPECT_EQ(GetWindowLongPtrW(page, GWL_STYLE) & ~WS_VISIBLE, 0x46000000);
      EXPECT_TRUE(SameRect(RectIn(page, tabs), display));
      EXPECT_EQ(control->GetPage(i)->Width(), display.right - display.left);
      EXPECT_EQ(control->GetPage(i)->Height(), display.bottom - display.top);
    }
    EXPECT_EQ(ShownPages(control), (std::vector<bool>{false, false, true}));

    // A new caption shows at once; a larger control has larger pages.
    control->GetPage(1)->Caption("Words");
    EXPECT_EQ(TabTexts(control), (std::vector<std::string>{"Tab 0", "Words", "Tab 2"}));
    control->SetBounds(10, 10, 380, 280);
    const RECT larger = control->GetDisplayRect();
    EXPECT_EQ(larger.right - display.right, 20);
    EXPECT_EQ(larger.bottom - display.bottom, 40);
    EXPECT_TRUE(SameRect(RectIn(PageWindow(control, 0), tabs), larger));
    EXPECT_EQ(control->GetPage(0)->Height(), larger.bottom - larger.top);
    control->Free();
  }
}

TEST_F(WinPageControls, APageBelongsToAPageControlOnly) {
  TWinPageControl* control = Pages(View, 1);
  TKovaPage* page = control->GetPage(0);
  EXPECT_EQ(Testing::RaisedMessage([&] { page->SetParent(View); }),
            "TWinPage.SetParent: Exception - TWinPage can only be parented to TWinPageControl");
  EXPECT_EQ(page->Parent(), control);
  EXPECT_EQ(GetParent(PageWindow(control, 0)), control->GetNativeHandle());
}

TEST_F(WinPageControls, AHiddenPageControlLeavesTheScreen) {
  View->Color(kTeal);
  TWinPageControl* control = Pages(View, 2);
  PumpMessages(100);
  control->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(control->GetNativeHandle()));
  EXPECT_FALSE(IsWindowVisible(PageWindow(control, 0)));
  PumpMessages(100);
  // Nothing of it is drawn: the view's background shows where the tabs were.
  EXPECT_EQ(TCapture(WindowOf(View)).At(40, 30), TWinControlHelper::ColorRefOf(kTeal));
  control->SetVisible(true);
  EXPECT_TRUE(IsWindowVisible(control->GetNativeHandle()));
  EXPECT_EQ(ShownPages(control), (std::vector<bool>{true, false}));
}

TEST_F(WinPageControls, AfterRemovingAPageTheShownPageAndTheSelectedTabAgree) {
  struct Case {
    int Active;
    int Removed;
    int NowActive;
    int Changes;
  };
  const Case cases[] = {
      {1, 1, 1, 1}, {2, 0, 2, 1}, {2, 3, 2, 0}, {1, 0, 1, 1}, {0, 2, 0, 0}, {3, 3, 2, 1}, {3, 0, 2, 1}, {0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.Active << ", removing " << c.Removed);
    TWinPageControl* control = Pages(View, 4);
    control->SetActivePageIndex(c.Active);
    changes = 0;
    control->RemovePage(c.Removed);
    EXPECT_EQ(control->ActivePageIndex(), c.NowActive);
    EXPECT_EQ(changes, c.Changes);
    ExpectInStep(control);
    control->Free();
  }
}

TEST_F(WinPageControls, TwoPageControlsInOneWindowBothFollowTheirTabs) {
  TWinPageControl* upper = Pages(View, 3);
  TWinPageControl* lower = Pages(View, 2);
  upper->SetBounds(20, 10, 360, 130);
  lower->SetBounds(20, 150, 360, 130);
  ClickTab(upper, 2);
  ClickTab(lower, 1);
  EXPECT_EQ(upper->ActivePageIndex(), 2);
  EXPECT_EQ(lower->ActivePageIndex(), 1);
  EXPECT_EQ(changes, 2);
  ExpectInStep(upper);
  ExpectInStep(lower);

  // A tab control made anew, in the same window, still follows its tabs.
  upper->SetParent(nullptr);
  EXPECT_EQ(upper->GetNativeHandle(), nullptr);
  upper->SetParent(View);
  ClickTab(upper, 0);
  EXPECT_EQ(upper->ActivePageIndex(), 0);
  ExpectInStep(upper);

  // The other one goes; this one stays, and its parent window keeps working.
  lower->Free();
  ClickTab(upper, 1);
  EXPECT_EQ(upper->ActivePageIndex(), 1);
  ExpectInStep(upper);
  EXPECT_EQ(changes, 4);
}

TEST_F(WinPageControls, APageMovedToAnotherPageControlTakesItsWindowAlong) {
  for (bool targetHasWindow : {true, false}) {
    SCOPED_TRACE(targetHasWindow ? "to a tab control" : "to a page control without its window yet");
    TWinPageControl* from = Pages(View, 2);
    from->SetBounds(20, 10, 360, 130);
    TWinPageControl* to = Pages(targetHasWindow ? View : nullptr, 1);
    to->SetBounds(40, 150, 300, 120);
    auto* page = dynamic_cast<TWinPage*>(from->GetPage(1));
    const HWND window = page->GetNativeHandle();
    ASSERT_NE(window, nullptr);
    page->SetParent(to);
    if (targetHasWindow) {
      // The same window, now over the other tab control's display area.
      EXPECT_EQ(page->GetNativeHandle(), window);
      EXPECT_EQ(GetParent(window), to->GetNativeHandle());
      EXPECT_TRUE(SameRect(RectIn(window, to->GetNativeHandle()), to->GetDisplayRect()));
    } else {
      // Nothing stays behind under the old tab control.
      EXPECT_EQ(page->GetNativeHandle(), nullptr);
      EXPECT_FALSE(IsWindow(window));
    }
    from->Free();
    to->Free();
  }
}

TEST_F(WinPageControls, APageAnswersItsChildrensNotifications) {
  struct Case {
    const char* Name;
    UINT Msg;
    UINT Reflected;
  };
  const Case cases[] = {
      {"command", WM_COMMAND, CN_COMMAND},
      {"horizontal scroll", WM_HSCROLL, CN_HSCROLL},
      {"vertical scroll", WM_VSCROLL, CN_VSCROLL},
  };
  TWinPageControl* control = Pages(View, 2);
  const HWND page = PageWindow(control, 1);
  auto* child = Make<Testing::TTestNativeControl>(control->GetPage(1), 10, 10, 100, 20);
  const HWND childWindow = child->CreateChild("STATIC", WS_CHILD | WS_VISIBLE);
  ASSERT_EQ(GetParent(childWindow), page);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    child->Received.clear();
    EXPECT_EQ(SendMessageW(page, c.Msg, 7, reinterpret_cast<LPARAM>(childWindow)), child->ReflectedResult);
    ASSERT_EQ(child->Received.size(), 1u);
    EXPECT_EQ(child->Received[0].Msg, c.Reflected);
    EXPECT_EQ(child->Received[0].WParam, 7u);
  }

  // A label colours itself: its text colour and its own brush.
  auto* label = Make<TWinLabel>(control->GetPage(1), 10, 40, 100, 20);
  label->Color(kTeal);
  label->Font()->Color(0xFFFF0000);
  HDC dc = CreateCompatibleDC(nullptr);
  const LRESULT brush = SendMessageW(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(WindowOf(label)));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0));
  DeleteDC(dc);
  EXPECT_NE(brush, reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(brush)), static_cast<DWORD>(OBJ_BRUSH));
}

// The page hooks of the back end act on one page alone: the tabs, the
// active index and the other pages stay as they are.
TEST_F(WinPageControls, DoShowPageAndDoHidePageActOnOnePage) {
  TTestPageControl* control = Pages(View, 3);
  const HWND tabs = control->GetNativeHandle();
  changes = 0;
  // Out of place and behind the last page made.
  SetWindowPos(PageWindow(control, 1), nullptr, 0, 0, 10, 10, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_NE(GetWindow(tabs, GW_CHILD), PageWindow(control, 1));
  control->DoShowPage(control->GetPage(1));
  EXPECT_TRUE(control->GetPage(1)->Visible());
  EXPECT_EQ(ShownPages(control), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(GetWindow(tabs, GW_CHILD), PageWindow(control, 1));
  EXPECT_TRUE(SameRect(RectIn(PageWindow(control, 1), tabs), control->GetDisplayRect()));
  control->DoHidePage(control->GetPage(0));
  EXPECT_FALSE(control->GetPage(0)->Visible());
  EXPECT_EQ(ShownPages(control), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(control->ActivePageIndex(), 0);
  EXPECT_EQ(SelectedTab(control), 0);
  EXPECT_EQ(changes, 0);
}

// A control that brings its window onto a hidden page is hidden with it and
// shows when the page does; one hidden before stays hidden.
TEST_F(WinPageControls, AChildComesOntoAPageAsThePageIsShown) {
  struct Case {
    const char* Name;
    bool WithWindow;
    bool Visible;
    int Page;
    bool VisibleOnPage;
    bool VisibleWhenShown;
  };
  const Case cases[] = {
      {"moved onto a hidden page", true, true, 1, false, true},
      {"hidden and moved onto a hidden page", true, false, 1, false, false},
      {"moved onto the shown page", true, true, 0, true, true},
      {"made on a hidden page", false, true, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestPageControl* control = Pages(View, 2);
    auto* button = Make<TWinButton>(c.WithWindow ? View : nullptr, 10, 10, 80, 24);
    button->SetVisible(c.Visible);
    button->SetParent(control->GetPage(c.Page));
    ASSERT_EQ(GetParent(WindowOf(button)), PageWindow(control, c.Page));
    EXPECT_EQ(button->Visible(), c.VisibleOnPage);
    EXPECT_EQ((StyleOf(button) & WS_VISIBLE) != 0, c.VisibleOnPage);
    control->SetActivePageIndex(c.Page);
    EXPECT_EQ(button->Visible(), c.VisibleWhenShown);
    EXPECT_EQ(IsWindowVisible(WindowOf(button)) != 0, c.VisibleWhenShown);
    control->Free();
  }
}

// Pages whose windows the system refuses stay without one; that is logged,
// under the call that asked for the window, and nothing is raised.
TEST_F(WinPageControls, APageWindowTheSystemRefusesIsLoggedNotRaised) {
  TTestPageControl* control = Pages(View, 1);
  control->MakeStale();
  TLogCapture log;
  TKovaPage* late = control->AddPage("Late");
  control->GetPage(0)->CreateWnd();
  EXPECT_FALSE(late->IsHandleAllocated());
  EXPECT_FALSE(control->GetPage(0)->IsHandleAllocated());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"TWinPage.SetParent: Failed to create page window!",
                                                    "TWinPage.CreateWnd: Failed to create page window!"}));
  control->Forget();
}

TEST_F(WinPageControls, APageThatRefusesItsBoundsIsLoggedAndRaises) {
  TTestPageControl* control = Pages(View, 1);
  control->RefuseBounds = true;
  TLogCapture log;
  EXPECT_EQ(Testing::RaisedMessage([&] { control->AddPage("Tight"); }), "no room");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"DoAddPage: Exception setting page bounds: no room"});
}

// Three pages, the second with a label on a teal ground, as a person sees
// them; KOVA_SCREENSHOT names a BMP file to keep the picture in.
TEST_F(WinPageControls, ThreePagesAsAPersonSeesThem) {
  // The host window large enough to show the whole view.
  SetWindowPos(WindowOf(Host), nullptr, 0, 0, 440, 360, SWP_NOMOVE | SWP_NOZORDER);
  View->Color(0xFFF4F1EA);
  TWinPageControl* control = New<TWinPageControl>(runtime.Runtime());
  control->SetBounds(20, 20, 360, 240);
  for (const char* caption : {"Device", "Logs", "Word Lists"}) control->AddPage(caption);
  control->SetParent(View);
  TKovaPage* logs = control->GetPage(1);
  logs->Color(kTeal);
  auto* label = Make<TWinLabel>(logs, 20, 20, 200, 30);
  label->Caption("Nothing logged yet");
  ClickTab(control, 1);
  PumpMessages(500);

  const TCapture shot(WindowOf(View));
  if (const char* path = std::getenv("KOVA_SCREENSHOT")) shot.Save(path);
  const RECT display = RectIn(PageWindow(control, 1), WindowOf(View));
  EXPECT_EQ(shot.At(display.right - 5, display.bottom - 5), TWinControlHelper::ColorRefOf(kTeal));
  // The label's text is drawn on the page.
  const RECT text = RectIn(WindowOf(label), WindowOf(View));
  int ink = 0;
  for (int y = text.top; y < text.bottom; ++y)
    for (int x = text.left; x < text.right; ++x) ink += shot.At(x, y) != TWinControlHelper::ColorRefOf(kTeal);
  EXPECT_GT(ink, 30);
  // The tabs are drawn above the page, in more than the view's colour.
  int tabInk = 0;
  for (int x = display.left; x < display.right; ++x)
    tabInk += shot.At(x, display.top - 8) != TWinControlHelper::ColorRefOf(0xFFF4F1EA);
  EXPECT_GT(tabInk, 30);

  // A page without a colour shows the button face.
  ClickTab(control, 0);
  PumpMessages(200);
  EXPECT_EQ(TCapture(WindowOf(View)).At(display.right - 5, display.bottom - 5), GetSysColor(COLOR_BTNFACE));
}

// Ctrl+Tab typed while the tab control has the focus switches pages in the
// stage it is on, Ctrl+Shift+Tab backwards; a plain Tab does not.
TEST_F(WinPageControls, CtrlTabOnTheTabsSwitchesPages) {
  auto* theater = New<TWinTheater>(runtime.Runtime());
  auto* stage = dynamic_cast<TWinStage*>(theater->CreateStage());
  theater->SetBounds(40, 30, 400, 300);
  theater->Show();
  PumpMessages(100);
  TWinPageControl* control = Pages(stage->ContentView(), 3);
  SetFocus(control->GetNativeHandle());
  ASSERT_EQ(GetFocus(), control->GetNativeHandle());

  struct Step {
    bool Shift;
    bool Ctrl;
    int Active;
  };
  const Step steps[] = {{false, true, 1}, {false, true, 2}, {false, true, 0}, {true, true, 2}, {false, false, 2}};
  for (const Step& step : steps) {
    BYTE state[256] = {};
    if (step.Ctrl) state[VK_CONTROL] = 0x80;
    if (step.Shift) state[VK_SHIFT] = 0x80;
    SetKeyboardState(state);
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001);
    PumpMessages();
    EXPECT_EQ(control->ActivePageIndex(), step.Active);
    ExpectInStep(control);
  }
  BYTE none[256] = {};
  SetKeyboardState(none);
  control->Free();
  theater->Free();
  Testing::DropQuitMessages();
}

}  // namespace
}  // namespace Kova
