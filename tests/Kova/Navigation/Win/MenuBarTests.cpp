/*
 * Checks the Windows menu bar and keyboard handling on real windows: the fixture builds a runtime,
 * a theater and a navigation manager with four destinations, and the tests read the results back
 * through the Win32 API. A selection takes effect within the call, but typed keys arrive as window
 * messages, so PumpMessages has to run before their result is checked. The bar is made by the
 * first selection, so a test selects index 0 before it reads the bar. Menu commands and Ctrl+digit
 * lead to the same switch as a direct selection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Kova.Navigation.Manager.h"
#include "Kova.Navigation.Win.Presenter.h"
#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.Win.h"
#include "Kova.Storage.h"
#include "Kova.View.Win.Button.h"
#include "Kova.View.Win.CheckBox.h"
#include "Kova.View.Win.Edit.h"
#include "Kova.View.Win.ListView.h"
#include "Kova.View.Win.Memo.h"
#include "Kova.View.Win.PageControl.h"
#include "Kova.View.Win.RadioButton.h"
#include "Kova.View.Win.Screen.h"
#include "Kova.View.Win.Slider.h"
#include "Kova.View.Win.Stage.h"
#include "Kova.View.Win.Theater.h"
#include "TempFolder.h"
#include "WinProductScreens.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

using Testing::PumpMessages;

// Counts quit requests instead of ending anything.
class TQuitCountingWinRuntime : public TWinRuntime {
public:
  void RequestQuit() override { ++Quits; }
  int Quits = 0;
};

using Testing::TDeveloperScreen;
using Testing::THomeScreen;
using Testing::TPlayScreen;
using Testing::TStatsScreen;

// Text and command id of every item of the bar, separators left out, and
// the titles of its menus.
struct TReadBar {
  std::vector<std::string> Titles;
  std::vector<std::pair<std::string, UINT>> Items;
};

std::string MenuText(HMENU AMenu, UINT APosition) {
  // Zeroed, so a failed read gives an empty text. The buffer takes 255 characters and the
  // terminator; a longer text is cut.
  wchar_t text[256] = {};
  GetMenuStringW(AMenu, APosition, text, 256, MF_BYPOSITION);
  return FromWide(text);
}

TReadBar ReadBar(HMENU ABar) {
  TReadBar bar;
  // GetMenuItemCount returns -1 for a null or invalid menu, so neither loop runs then: a missing
  // bar reads as empty lists, and a title without a popup adds no items.
  for (int m = 0; m < GetMenuItemCount(ABar); ++m) {
    bar.Titles.push_back(MenuText(ABar, m));
    HMENU popup = GetSubMenu(ABar, m);
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
      if (!(GetMenuState(popup, i, MF_BYPOSITION) & MF_SEPARATOR))
        bar.Items.push_back({MenuText(popup, i), GetMenuItemID(popup, i)});
  }
  return bar;
}

class MenuBar : public testing::Test {
protected:
  MenuBar() {
    runtime->AppName = "Pellu";
    // Points the documents path at the temporary folder before a screen is made, so that what is
    // stored under it stays out of the user's own folder.
    Storage().SetPathOverride(sptDocuments, documents.Path(), false);
    theater->SetBounds(40, 30, 640, 420);
    nav->AddDestinations({{"home", "Home", "house", ScreenClassOf<THomeScreen>()},
                          {"play", "Play", "rectangle.stack", ScreenClassOf<TPlayScreen>()},
                          {"stats", "Stats", "chart.bar", ScreenClassOf<TStatsScreen>()},
                          {"developer", "Developer", "hammer", ScreenClassOf<TDeveloperScreen>()}});
    // Play is displayed first, then the index asked for. A test that selects index 0 therefore has
    // Play's screen made as well as Home's.
    nav->InitialDestinationId = "play";
    nav->Theaters().push_back(theater);
  }
  ~MenuBar() override {
    // The flag outlives the fixture, so it is put back here, which also happens when a test stops
    // early at an ASSERT.
    Testing::FailPlay() = false;
    runtime->Free();  // the navigation, newer than the theater, goes first
    // A quit message left in the thread's queue could end a message loop of the next test.
    Testing::DropQuitMessages();
  }

  HWND Window() const { return static_cast<HWND>(theater->GetNativeWindowHandle()); }
  HWND StageWindow(int AIndex) const {
    return dynamic_cast<TWinStage*>(nav->StackManager(AIndex)->Stage())->GetNativeHandle();
  }
  // IsWindowVisible also looks at the parents, so the list stays empty while the theater's own
  // window is hidden.
  std::vector<int> VisibleStages() const {
    std::vector<int> visible;
    for (int i = 0; i < nav->DestinationCount(); ++i)
      if (IsWindowVisible(StageWindow(i))) visible.push_back(i);
    return visible;
  }
  // After ClearDestinations there is no presenter and at(0) throws.
  TWinMenuPresenter* Menu() const { return dynamic_cast<TWinMenuPresenter*>(nav->Presenters().at(0)); }

  Testing::TTempFolder documents;
  TQuitCountingWinRuntime* runtime = TKovaRuntime::Start<TQuitCountingWinRuntime>();
  TWinTheater* theater = New<TWinTheater>(runtime);
  TKovaNavigationManager* nav = runtime->GetNavigation();
};

// Ids count up from 1000 through the bar, separators skipped. The destination at index i gets 1007
// + i, so Play is 1008 and Developer 1010; a new item placed before Go would shift the numbers the
// tests below use.
const std::vector<std::pair<std::string, UINT>> kProductItems = {
    {"Exit", 1000},          {"Undo\tCtrl+Z", 1001},  {"Redo\tCtrl+Shift+Z", 1002}, {"Cut\tCtrl+X", 1003},
    {"Copy\tCtrl+C", 1004},  {"Paste\tCtrl+V", 1005}, {"Select All\tCtrl+A", 1006}, {"Home\tCtrl+1", 1007},
    {"Play\tCtrl+2", 1008},  {"Stats\tCtrl+3", 1009}, {"Developer\tCtrl+4", 1010}, {"Minimize\tCtrl+M", 1011},
    {"About Pellu", 1012}};

TEST_F(MenuBar, FourStagesOneVisibleAfterEverySwitchWithTheScreenFillingItsContainer) {
  nav->SelectDestinationByIndex(0);
  PumpMessages(100);
  ASSERT_EQ(theater->Stages().size(), 4u);
  EXPECT_TRUE(IsWindowVisible(Window()));
  EXPECT_EQ(VisibleStages(), (std::vector<int>{0}));
  // Stats and developer are shown for the first time here; play and home come back with screens
  // made earlier, so both paths are measured.
  for (const char* id : {"play", "stats", "developer", "play", "home"}) {
    SCOPED_TRACE(id);
    nav->SelectDestination(id);
    PumpMessages(20);
    const int index = nav->ActiveDestinationIndex();
    EXPECT_EQ(VisibleStages(), (std::vector<int>{index}));
    TWinScreenAdapter* top = nav->StackManager(index)->GetTopAdapter();
    ASSERT_TRUE(top->IsAttached());
    const HWND screen = reinterpret_cast<HWND>(top->NativeHandle());
    const HWND container = reinterpret_cast<HWND>(nav->StackManager(index)->ContainerHandle());
    EXPECT_EQ(GetParent(screen), container);
    EXPECT_TRUE(IsWindowVisible(screen));
    RECT screenRect{}, containerRect{};
    GetClientRect(screen, &screenRect);
    GetClientRect(container, &containerRect);
    // Rules out two empty rectangles, which would pass the comparisons below. A client rectangle
    // starts at 0,0, so right and bottom are its width and height.
    EXPECT_GT(containerRect.right, 0);
    EXPECT_EQ(screenRect.right, containerRect.right);
    EXPECT_EQ(screenRect.bottom, containerRect.bottom);
  }
}

TEST_F(MenuBar, TheBarReadsBackWithItsTitlesTextsAndIdsAndKeepsThemOnUpdate) {
  nav->SelectDestinationByIndex(0);
  const HMENU bar = GetMenu(Window());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar, static_cast<HMENU>(Menu()->MainMenu()->MenuHandle()));
  const TReadBar read = ReadBar(bar);
  EXPECT_EQ(read.Titles, (std::vector<std::string>{"File", "Edit", "Go", "Window", "Help"}));
  EXPECT_EQ(read.Items, kProductItems);
  // Twice, because ids handed out anew on each update would drift away from 1000 to 1012.
  Menu()->MainMenu()->Update();
  Menu()->MainMenu()->Update();
  EXPECT_EQ(ReadBar(GetMenu(Window())).Items, kProductItems);

  // A disabled item is greyed and its command is not taken; a checked one is marked.
  TKovaMenu& go = *Menu()->MenuModel()->Menus().at(2);
  // Go holds the destinations in order: item 2 is Stats, command 1009, and item 3 is Developer,
  // command 1010.
  go.Items().at(2)->Enabled = false;
  go.Items().at(3)->Checked = true;
  Menu()->MainMenu()->Update();
  const HMENU rebuilt = GetMenu(Window());
  EXPECT_TRUE(GetMenuState(rebuilt, 1009, MF_BYCOMMAND) & MF_GRAYED);
  // GetMenuState gives -1, all bits set, for an unknown id, so this check also shows that command
  // 1008 was found.
  EXPECT_FALSE(GetMenuState(rebuilt, 1008, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(rebuilt, 1010, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(nav->HandleMenuCommand(1009));
  EXPECT_EQ(nav->ActiveDestination()->Id(), "home");

  // Freed, the presenter takes the bar off the window.
  nav->ClearDestinations();
  EXPECT_EQ(GetMenu(Window()), nullptr);

  if (const char* path = std::getenv("KOVA_SCREENSHOT")) {
    nav->AddDestinations({{"home", "Home", "", ScreenClassOf<THomeScreen>()},
                          {"play", "Play", "", ScreenClassOf<TPlayScreen>()},
                          {"stats", "Stats", "", ScreenClassOf<TStatsScreen>()},
                          {"developer", "Developer", "", ScreenClassOf<TDeveloperScreen>()}});
    nav->SelectDestinationByIndex(0);
    PumpMessages(600);
    Testing::TCapture::Frame(Window()).Save(path);
  }
}

TEST_F(MenuBar, CommandsSelectDestinationsAndQuitAlsoAfterPlayFailedToAppear) {
  for (bool failPlay : {false, true}) {
    SCOPED_TRACE(failPlay);
    Testing::FailPlay() = failPlay;
    if (failPlay) {
      // The start shows Play before Home, so its failure passes out of the call that asked for
      // index 0.
      EXPECT_THROW(nav->SelectDestinationByIndex(0), Exception);
      ASSERT_NE(GetMenu(Window()), nullptr);  // the bar came before the first display
    } else {
      nav->SelectDestinationByIndex(0);
    }
    // The runtime lives through both rounds and its count goes on, so each round compares with its
    // own start.
    const int quits = runtime->Quits;
    // After the failure the command goes to Developer, 1007 + 3, since the flag that makes Play
    // fail is still set.
    const uint16_t target = failPlay ? 1010 : 1008;
    EXPECT_TRUE(nav->HandleMenuCommand(target));
    EXPECT_EQ(nav->ActiveDestination()->Id(), failPlay ? "developer" : "play");
    EXPECT_EQ(VisibleStages(), (std::vector<int>{nav->ActiveDestinationIndex()}));
    EXPECT_TRUE(nav->HandleMenuCommand(1000));
    EXPECT_EQ(runtime->Quits, quits + 1);
    nav->ClearDestinations();
    nav->AddDestinations({{"home", "Home", "", ScreenClassOf<THomeScreen>()},
                          {"play", "Play", "", ScreenClassOf<TPlayScreen>()},
                          {"stats", "Stats", "", ScreenClassOf<TStatsScreen>()},
                          {"developer", "Developer", "", ScreenClassOf<TDeveloperScreen>()}});
  }
}

// A Ctrl key typed into any control that has the focus reaches the menu
// before the control and the stage: Ctrl+3 selects Stats from each; with Alt
// held as well it selects nothing.
TEST_F(MenuBar, CtrlDigitsTypedIntoEveryFocusableControlSelectDestinations) {
  nav->SelectDestinationByIndex(0);
  TKovaControl* home = nav->StackManager(0)->GetTopAdapter()->Screen();
  TKovaStage* stage = nav->StackManager(0)->Stage();
  std::vector<uint16_t> heard;
  stage->KeyPreview(true);
  stage->OnKeyDown = [&heard](TCoreObject*, uint16_t& AKey, TShiftState) { heard.push_back(AKey); };
  KovaPoints top = 0;
  const auto placed = [&](TKovaControl* AControl) {
    AControl->SetBounds(10, top += 40, 200, 30);
    AControl->SetParent(home);
    return AControl;
  };
  auto* pages = New<TWinPageControl>(home);
  pages->AddPage("First");
  pages->AddPage("Second");
  const std::pair<const char*, TKovaControl*> controls[] = {
      {"tab strip", placed(pages)},
      {"button", placed(New<TWinButton>(home))},
      {"check box", placed(New<TWinCheckBox>(home))},
      {"radio button", placed(New<TWinRadioButton>(home))},
      {"edit", placed(New<TWinEdit>(home))},
      {"memo", placed(New<TWinMemo>(home))},
      {"list", placed(New<TWinListView>(home))},
      {"slider", placed(New<TWinSlider>(home))}};
  PumpMessages(100);
  const auto focusedOn = [&](TKovaControl* AControl) {
    // The round before ended on Stats, and the focus belongs in a window that is shown, so Home
    // comes back first.
    nav->SelectDestinationByIndex(0);
    const HWND window = TWinControlHelper::GetNativeHandleFromInterface(dynamic_cast<IKovaChildable*>(AControl));
    SetFocus(window);
    PumpMessages(20);
    heard.clear();
    // A control without a window gives null, and GetFocus may be null as well; testing window
    // first keeps that from counting as focused.
    return window && GetFocus() == window;
  };
  for (const auto& [name, control] : controls) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(focusedOn(control));
    Testing::TypeOnKeyboard(Window(), '3', {VK_CONTROL});
    PumpMessages(100);
    EXPECT_EQ(nav->ActiveDestination()->Id(), "stats");
    // Only '3' is counted because the Ctrl key itself may reach the stage. For digits and letters
    // the virtual key code equals the ASCII character.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), '3'), 0);
  }
  ASSERT_TRUE(focusedOn(pages));
  // Windows treats Ctrl+Alt as AltGr, which types characters on many layouts. Home is shown, so a
  // wrongly taken Ctrl+2 would be seen as a switch to Play.
  Testing::TypeOnKeyboard(Window(), '2', {VK_CONTROL, VK_MENU});
  PumpMessages(100);
  EXPECT_EQ(nav->ActiveDestination()->Id(), "home");
}

// A key typed on the keyboard while the window is in front reaches the stage
// on show: right after the first display and after every switch, by the
// menu or by Ctrl+digit; the focus is never left in a hidden window.
TEST_F(MenuBar, TypedKeysReachTheShownStageAfterEverySwitch) {
  nav->SelectDestinationByIndex(0);
  std::vector<std::pair<int, uint16_t>> seen;
  for (int i = 0; i < nav->DestinationCount(); ++i) {
    TKovaStage* stage = nav->StackManager(i)->Stage();
    stage->KeyPreview(true);
    // i is captured by value so that each stage's handler reports its own index.
    stage->OnKeyDown = [&seen, i](TCoreObject*, uint16_t& AKey, TShiftState) { seen.push_back({i, AKey}); };
  }
  const auto typed = [&](WORD AKey, std::initializer_list<WORD> AModifiers = {}) {
    seen.clear();
    Testing::TypeOnKeyboard(Window(), AKey, AModifiers);
    PumpMessages(100);
  };
  const auto focusShown = [&] {
    const HWND focus = GetFocus();
    return focus && IsWindowVisible(focus);
  };
  PumpMessages(100);
  typed('K');
  EXPECT_TRUE(focusShown());
  EXPECT_EQ(seen, (std::vector<std::pair<int, uint16_t>>{{0, 'K'}}));
  for (const uint16_t command : {1008, 1009, 1007, 1010}) {  // Play, Stats, Home, Developer
    SCOPED_TRACE(command);
    ASSERT_TRUE(nav->HandleMenuCommand(command));
    PumpMessages(20);
    EXPECT_TRUE(focusShown());
    typed('K');
    // Comparing the whole list shows that the key arrived once and at no other stage.
    EXPECT_EQ(seen, (std::vector<std::pair<int, uint16_t>>{{nav->ActiveDestinationIndex(), 'K'}}));
  }
  // Ctrl+3 switches to the third destination; the next key reaches it.
  typed('3', {VK_CONTROL});
  EXPECT_EQ(nav->ActiveDestination()->Id(), "stats");
  EXPECT_TRUE(focusShown());
  typed('K');
  EXPECT_EQ(seen, (std::vector<std::pair<int, uint16_t>>{{2, 'K'}}));
}

}  // namespace
}  // namespace Kova
