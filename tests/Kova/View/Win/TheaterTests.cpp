/*
 * Drives real windows and the clipboard through Win32 messages, simulated input and system calls,
 * and compares the outcome with what Windows reports. The WinTheater fixture starts a runtime,
 * adds a theater to its list and creates the stage, so its cases begin with a hidden window at
 * scale and zoom 1. Many steps pump messages afterwards, because part of their effect arrives
 * through the thread's queue. The cases that need 144 DPI or start the global shutdown run in a
 * child process, and the parent judges them from outside. The clipboard cases need no runtime or
 * window of the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "LogPixels.h"
#include "Kova.Core.Threading.Safe.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.Win.h"
#include "Kova.Storage.h"
#include "Kova.View.Button.h"
#include "Kova.View.Clipboard.h"
#include "Kova.View.PageControl.h"
#include "Kova.View.Win.Points.h"
#include "Kova.View.Win.Stage.h"
#include "Kova.View.Win.Theater.h"
#include "PNGReader.h"
#include "TempFolder.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

using Testing::DropQuitMessages;
using Testing::ClipboardText;
using Testing::PumpMessages;

// Takes the Ctrl shortcuts listed in Taken and records every one offered.
class TTestNavigation : public TKovaNavigationManager {
public:
  using TKovaNavigationManager::TKovaNavigationManager;
  bool HandleCtrlAccelerator(uint16_t AVirtualKey) override {
    // Recorded before the answer is worked out, so a declined key is listed too: with Taken empty,
    // 'S' returns false and still appears in Offered.
    Offered.push_back(AVirtualKey);
    return Taken.find(static_cast<char>(AVirtualKey)) != std::string::npos;
  }
  std::vector<uint16_t> Offered;
  std::string Taken;
};

// Counts quit requests instead of ending anything.
class TTestWinRuntime : public TWinRuntime {
public:
  void RequestQuit() override { ++QuitRequests; }
  TKovaNavigationManager* GetNavigation() override {
    if (!Navigation) Navigation = New<TTestNavigation>(this);
    return Navigation;
  }
  int QuitRequests = 0;
  TTestNavigation* Navigation = nullptr;
};

// The thread's key state as GetKeyState reads it: these keys down, the rest up.
void HoldKeys(std::initializer_list<int> AVirtualKeys) {
  // SetKeyboardState replaces the calling thread's whole table, so a key left out counts as up and
  // an empty list releases everything. 0x80 is the bit that marks a key as down. One thread's
  // table is enough here, because a message sent to a window of the same thread is handled on that
  // thread.
  BYTE state[256] = {};
  for (int key : AVirtualKeys) state[key] = 0x80;
  SetKeyboardState(state);
}

// Records what reaches the theater window, as the Windows runtime's
// procedure in front of it would see it, and passes everything on.
std::vector<UINT>* gSeen = nullptr;
LRESULT CALLBACK SeeingProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  // Null once the fixture's destructor has begun, so the messages sent while the window is torn
  // down are passed on without being recorded.
  if (gSeen) gSeen->push_back(AMsg);
  return CallWindowProcW(Testing::OriginalProcedure(AHandle), AHandle, AMsg, wParam, lParam);
}

class WinTheater : public testing::Test {
protected:
  WinTheater() {
    runtime->AppName = "Pellu";
    // Sends the documents path to a temporary folder, which is where the screenshot cases look for
    // their files.
    Storage().SetPathOverride(sptDocuments, documents.Path(), false);
    // The kept factors are a member and so are constructed before this body runs; the values set
    // here are therefore the test's own and do not outlast it.
    ScaleFactor = 1;
    ZoomFactor = 1;
    theater = New<TWinTheater>(runtime);
    runtime->Theaters().push_back(theater);
    stage = dynamic_cast<TWinStage*>(theater->CreateStage());
    gSeen = &seen;
  }
  ~WinTheater() override {
    // Recording stops first, since freeing the theater still sends messages. The theater may
    // already be null, because the case that closes the window frees it itself. Quit messages are
    // dropped last: one left in the thread's queue would reach the loop of the next test.
    gSeen = nullptr;
    HoldKeys({});
    if (theater) theater->Free();
    runtime->Free();
    DropQuitMessages();
  }

  HWND Window() const { return static_cast<HWND>(theater->GetNativeWindowHandle()); }
  void Show(int AWidth = 400, int AHeight = 300) {
    theater->SetBounds(40, 30, AWidth, AHeight);
    theater->Show();
    PumpMessages(100);
  }
  RECT ClientRect() const {
    // A client rectangle starts at 0, 0, so callers may read right and bottom as width and height.
    RECT client{};
    GetClientRect(Window(), &client);
    return client;
  }
  RECT StageRect() const {
    RECT rect{};
    GetWindowRect(stage->GetNativeHandle(), &rect);
    // GetWindowRect answers in screen coordinates. Mapping both corners from the screen (the null
    // window) to the theater gives client coordinates, which can be compared with ClientRect
    // directly.
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  Testing::TKeptScaleFactors kept;
  Testing::TTempFolder documents;
  TTestWinRuntime* runtime = TKovaRuntime::Start<TTestWinRuntime>();
  TWinTheater* theater = nullptr;
  TWinStage* stage = nullptr;
  std::vector<UINT> seen;
};

bool SameRect(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

TEST_F(WinTheater, TheWindowAndItsStageAreMadeAsDeclared) {
  WNDCLASSEXW theaterClass{};
  theaterClass.cbSize = sizeof(theaterClass);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"KovaTheaterWnd", &theaterClass));
  EXPECT_EQ(theaterClass.style, 3u);
  // The window and its stage erase themselves: no class colour shows first.
  EXPECT_EQ(theaterClass.hbrBackground, nullptr);
  const HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
  ASSERT_NE(icon, nullptr);
  // LoadIconW hands out a shared icon, so loading the same resource again gives the same handle
  // and comparing handles is enough.
  EXPECT_EQ(theaterClass.hIcon, icon);
  EXPECT_EQ(theaterClass.hCursor, nullptr);

  const LONG_PTR style = GetWindowLongPtrW(Window(), GWL_STYLE);
  // WS_OVERLAPPEDWINDOW is several bits together, so the masked value is compared with the whole
  // constant; a plain truth test would pass with any one of them.
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_FALSE(style & WS_VISIBLE);
  EXPECT_EQ(GetParent(Window()), nullptr);

  wchar_t name[64] = {};
  GetClassNameW(stage->GetNativeHandle(), name, 64);
  EXPECT_STREQ(name, L"KovaStageChild");
  WNDCLASSEXW stageClass{};
  stageClass.cbSize = sizeof(stageClass);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"KovaStageChild", &stageClass));
  EXPECT_EQ(stageClass.hbrBackground, nullptr);
  // Hidden with the theater, shown with it.
  EXPECT_EQ(GetWindowLongPtrW(stage->GetNativeHandle(), GWL_STYLE), 0x42000000);
  Show();
  // The two values differ by 0x10000000, which is WS_VISIBLE; the rest of the stage's style must
  // stay as it was.
  EXPECT_EQ(GetWindowLongPtrW(stage->GetNativeHandle(), GWL_STYLE), 0x52000000);
  EXPECT_EQ(GetParent(stage->GetNativeHandle()), Window());
  // Asks the stage the way Windows does when a click lands on a child window. MA_NOACTIVATE
  // refuses the activation but lets the click itself through.
  EXPECT_EQ(SendMessageW(stage->GetNativeHandle(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Window()),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  // The content view's window lies in the stage's.
  auto* content = dynamic_cast<TWinNativeWindow*>(stage->ContentView());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(GetParent(content->GetNativeHandle()), stage->GetNativeHandle());
}

// The colour WM_ERASEBKGND leaves in the window's client area.
COLORREF ErasedColor(HWND AWindow) {
  // Erases into a small bitmap in memory, so that other windows on the screen cannot affect the
  // result. The bitmap starts out black: a handler that claims success without painting yields
  // black, and one that answers 0 yields CLR_INVALID, which matches none of the expected colours.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen's context on purpose: a bitmap compatible with a fresh memory context
  // would be monochrome and lose the colour.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  RECT all{0, 0, 8, 8};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const LRESULT answer = SendMessageW(AWindow, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
  const COLORREF color = answer ? GetPixel(memory, 4, 4) : CLR_INVALID;
  // A bitmap cannot be deleted properly while it is selected into a context, so the previous one
  // goes back first.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return color;
}

TEST_F(WinTheater, TheWindowAndItsStageEraseWithTheTheatersColourOrElseTheSystemsWindowColour) {
  // TAlphaColor holds red above green above blue, below the alpha byte, while a COLORREF holds red
  // in its lowest byte. So 0xFF102030 has to come out as RGB(0x10, 0x20, 0x30), which is
  // 0x00302010; mixed-up channels would show. Colour 0 falls back to COLOR_WINDOW.
  const struct {
    TAlphaColor Color;
    COLORREF Shown;
  } cases[] = {{0, GetSysColor(COLOR_WINDOW)},
               {0xFFFDFAF5, RGB(0xFD, 0xFA, 0xF5)},
               {0xFF102030, RGB(0x10, 0x20, 0x30)}};
  Show();
  for (const auto& c : cases) {
    theater->SetColor(c.Color);
    EXPECT_EQ(ErasedColor(Window()), c.Shown) << std::hex << c.Color;
    EXPECT_EQ(ErasedColor(stage->GetNativeHandle()), c.Shown) << std::hex << c.Color;
  }
}

TEST_F(WinTheater, TheStageFillsTheClientAreaAndFollowsItsSize) {
  Show(400, 300);
  EXPECT_TRUE(SameRect(StageRect(), ClientRect()));
  theater->SetBounds(40, 30, 520, 410);
  PumpMessages(50);
  const RECT client = ClientRect();
  EXPECT_TRUE(SameRect(StageRect(), client));
  EXPECT_EQ(stage->Width(), client.right);
  EXPECT_EQ(stage->Height(), client.bottom);
  EXPECT_EQ(theater->ClientWidth(), client.right);

  // Minimized, the stage keeps its size.
  theater->SetWindowState(wsMinimized);
  PumpMessages(100);
  EXPECT_TRUE(IsIconic(Window()));
  EXPECT_EQ(stage->Width(), client.right);
  EXPECT_EQ(stage->Height(), client.bottom);
  RECT stageSize{};
  GetClientRect(stage->GetNativeHandle(), &stageSize);
  // Compared with the client rectangle read before minimizing, because an iconic window no longer
  // reports that size.
  EXPECT_TRUE(SameRect(stageSize, client));
}

// Does without the fixture, which sets both factors to 1 and makes the stage in its constructor.
// Here 0.6 and 1.5 have to be in force before the theater and the stage exist.
TEST(WinStageAttach, TheStageConvertsWithItsWindowSizeBeforeItsFirstSizeMessage) {
  Testing::TKeptScaleFactors kept;
  ScaleFactor = 0.6;
  ZoomFactor = 1.5;
  TTestWinRuntime* runtime = TKovaRuntime::Start<TTestWinRuntime>();
  auto* theater = New<TWinTheater>(runtime);
  runtime->Theaters().push_back(theater);
  theater->SetBounds(0, 0, 400, 300);
  RECT client{};
  GetClientRect(static_cast<HWND>(theater->GetNativeWindowHandle()), &client);
  auto* stage = dynamic_cast<TWinStage*>(theater->CreateStage());
  ASSERT_NE(stage, nullptr);
  // The window's first size message came before the stage was stored in it;
  // the pixels the stage converts with match its window all the same.
  EXPECT_NEAR(stage->CoordinatesHelper().Width(), client.right / 0.9, 0.05);
  EXPECT_NEAR(stage->CoordinatesHelper().Height(), client.bottom / 0.9, 0.05);
  EXPECT_EQ(stage->CoordinatesHelper().GetWidthInPixels(), client.right);
  theater->Free();
  runtime->Free();
  DropQuitMessages();
}

TEST_F(WinTheater, AStageWindow800PixelsWideAtScale06AndZoom15Is888Point9Points) {
  ScaleFactor = 0.6;
  ZoomFactor = 1.5;
  // Sizes the stage's own window without touching the theater. At 0.6 x 1.5 = 0.9 pixels to the
  // point, 800 pixels make 800 / 0.9 = 888.9 points and 100 pixels make 111.1.
  MoveWindow(stage->GetNativeHandle(), 0, 0, 800, 100, FALSE);
  EXPECT_NEAR(stage->GetClientWidth(), 888.9, 0.05);
  EXPECT_NEAR(stage->GetClientHeight(), 111.1, 0.05);
}

TEST_F(WinTheater, ABorderlessWindowMaximizesOverTheMonitorAndComesBack) {
  Show(400, 300);
  SetWindowLongPtrW(Window(), GWL_STYLE, WS_POPUP | WS_VISIBLE);
  // Changing the style bits alone does not make Windows work out the frame again; SWP_FRAMECHANGED
  // does. Without it the window would keep the client area of its old border.
  SetWindowPos(Window(), nullptr, 50, 60, 300, 200, SWP_NOZORDER | SWP_FRAMECHANGED);
  PumpMessages(50);
  RECT before{};
  GetWindowRect(Window(), &before);

  theater->SetWindowState(wsMaximized);
  PumpMessages(50);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(Window(), MONITOR_DEFAULTTONEAREST), &monitor));
  RECT maximized{};
  GetWindowRect(Window(), &maximized);
  // Compared with the whole monitor, not with its work area: without a border the window also
  // covers the taskbar.
  EXPECT_TRUE(SameRect(maximized, monitor.rcMonitor));
  EXPECT_TRUE(SameRect(StageRect(), ClientRect()));

  theater->SetWindowState(wsNormal);
  PumpMessages(50);
  RECT restored{};
  GetWindowRect(Window(), &restored);
  EXPECT_TRUE(SameRect(restored, before));
}

// The mouse pressed at (AX, AY) of the screen, dragged by (ADX, ADY) and let go, as a user does.
void DragWithMouse(int AX, int AY, int ADX, int ADY) {
  // Absolute mouse positions run from 0 to 65535 across the primary screen, whatever its
  // resolution, and the last pixel maps to 65535. On a screen 1920 pixels wide, x = 960 becomes
  // 960 * 65535 / 1919, rounded to 32785.
  const auto at = [](int AXAt, int AYAt, DWORD AFlags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(AXAt, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(AYAt, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = AFlags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    return input;
  };
  // All at once: the press starts the system's sizing loop, which runs until
  // it reads the release.
  INPUT hover = at(AX, AY, 0);
  SendInput(1, &hover, sizeof(INPUT));
  // Lets the window handle the move first, so that the pointer already rests on its border when
  // the press arrives.
  PumpMessages(100);
  INPUT inputs[] = {at(AX, AY, MOUSEEVENTF_LEFTDOWN), at(AX + ADX / 2, AY + ADY / 2, 0), at(AX + ADX, AY + ADY, 0),
                    at(AX + ADX, AY + ADY, MOUSEEVENTF_LEFTUP)};
  SendInput(static_cast<UINT>(std::size(inputs)), inputs, sizeof(INPUT));
  // Should the loop miss the release, a second one ends it rather than the test.
  INPUT release = inputs[std::size(inputs) - 1];
  // Needs a thread of its own, because the sizing loop runs inside PumpMessages below and keeps
  // this thread busy until it ends. The lambda holds a reference to the local release, so the
  // thread must be joined before the function returns; a drag therefore takes at least 1.5
  // seconds.
  std::thread rescue([&release] {
    Sleep(1500);
    SendInput(1, &release, sizeof(INPUT));
  });
  PumpMessages(300);
  rescue.join();
}

// Bounds in the product's points (375 x 812 at 500, 100 and zoom 1.5): whole
// at 96 DPI; at 144 DPI 506 x 1096 pixels, taller than the screen, so
// shrunk to its work area in one factor and moved inside it.
void ExpectTheProductsWindowInsideTheWorkArea(TWinTheater* ATheater) {
  ZoomFactor = 1.5;
  // The fixture has set the scale to 1, so the factor for the actual DPI has to be read again
  // before any bounds are converted.
  WinPointsHelper().UpdateScaleFactor();
  const TWinPointsHelper& points = WinPointsHelper();
  ATheater->SetBounds(500, 100, 375, 812);
  const HWND window = static_cast<HWND>(ATheater->GetNativeWindowHandle());
  RECT bounds{};
  GetWindowRect(window, &bounds);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT& work = monitor.rcWork;
  // What the bounds would be without a work area to respect. At 96 DPI a point is 0.6 x 1.5 = 0.9
  // pixels, which puts 500, 100 at pixel 450, 90; at 144 DPI it is 0.9 x 1.5 = 1.35 pixels, which
  // gives 675, 135.
  const int wanted[] = {points.PointsToPixels(500), points.PointsToPixels(100), points.PointsToPixels(375),
                        points.PointsToPixels(812)};
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  EXPECT_GE(bounds.left, work.left);
  EXPECT_GE(bounds.top, work.top);
  EXPECT_LE(bounds.right, work.right);
  EXPECT_LE(bounds.bottom, work.bottom);
  // Shrinking both sides by one factor keeps the ratio of width to height; the tolerance allows
  // for rounding to whole pixels.
  EXPECT_NEAR(static_cast<double>(width) / height, static_cast<double>(wanted[2]) / wanted[3], 0.005);
  // When the wanted bottom edge lies within the work area, nothing may be changed and the bounds
  // must be exactly those asked for.
  if (wanted[1] + wanted[3] <= work.bottom) {
    EXPECT_EQ(bounds.left, wanted[0]);
    EXPECT_EQ(bounds.top, wanted[1]);
    EXPECT_EQ(width, wanted[2]);
    EXPECT_EQ(height, wanted[3]);
  } else {
    EXPECT_EQ(height, work.bottom - work.top);
  }
}

TEST_F(WinTheater, AWindowTooLargeForTheWorkAreaShrinksKeepingItsShapeAndMovesIn) {
  if (Testing::IsDpiChild()) GTEST_SKIP() << "the parent's case";
  ExpectTheProductsWindowInsideTheWorkArea(theater);
  // Far off the screen's lower right, and three screens wide.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // With both factors at 1, the pixel sizes from GetSystemMetrics can be passed as points
  // unchanged.
  ScaleFactor = 1;
  ZoomFactor = 1;
  theater->SetBounds(screenWidth - 50, screenHeight - 50, 3 * screenWidth, screenHeight / 2);
  RECT bounds{};
  GetWindowRect(Window(), &bounds);
  // Three screens wide has to shrink to a third, and the height goes with it: half a screen
  // becomes a sixth. On a 1920 x 1080 screen, 5760 x 540 becomes 1920 x 180. At full width the
  // only place left is the left edge.
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.right - bounds.left, screenWidth);
  EXPECT_NEAR(bounds.bottom - bounds.top, screenHeight / 6.0, 1);
  EXPECT_LE(bounds.bottom, screenHeight);
}

TEST_F(WinTheater, At144DpiTheProductsWindowIsClampedToTheWorkArea) {
  if (!Testing::IsDpiChild()) GTEST_SKIP() << "runs as the child of TheWindowKeepsToTheWorkAreaAt144Dpi";
  // The checks that follow also hold at 96 DPI, so without this line a child that missed its DPI
  // would pass unnoticed.
  ASSERT_EQ(WinPointsHelper().GetDPI(), 144);
  ExpectTheProductsWindowInsideTheWorkArea(theater);
}

TEST_F(WinTheater, TheWindowKeepsToTheWorkAreaAt144Dpi) {
  if (Testing::IsDpiChild()) GTEST_SKIP() << "the parent's case";
  Testing::ExpectCasePassesAtDpi(144, "WinTheater.At144DpiTheProductsWindowIsClampedToTheWorkArea",
                                 documents / "child.txt");
}

TEST_F(WinTheater, TheUserCannotSizeTheClientAreaBelowTheMinimum) {
  Show(400, 300);
  theater->MinClientWidth = 300;
  theater->MinClientHeight = 250;
  // Simulated input goes to whatever window lies under the pointer, so this one is brought to the
  // front before the drag.
  SetForegroundWindow(Window());
  RECT before{};
  GetWindowRect(Window(), &before);
  // Dragged from the lower right corner far up and to the left.
  DragWithMouse(before.right - 2, before.bottom - 2, -350, -280);
  // The drag asks for a window of 400 - 350 = 50 by 300 - 280 = 20 pixels, well below both
  // minimums, so each of them has to stop it.
  PumpMessages(200);
  const RECT client = ClientRect();
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 250);
}

// Each row sends one key message under a given key state and checks who received it: the quit
// request, a posted accelerator, the page control, the navigation or the stage. With "Ctrl+S
// declined" the navigation is offered S, refuses it, and the stage then gets S with Ctrl; with
// "Ctrl+S taken" the stage gets nothing. The last row lists X as takeable, yet without Ctrl the
// navigation must not even be offered it.
TEST_F(WinTheater, KeysGoWhereTheyBelong) {
  using TStageKeys = std::vector<std::pair<uint16_t, bool>>;  // key, with Ctrl
  struct Case {
    const char* Name;
    UINT Msg;
    WPARAM Key;
    std::initializer_list<int> Held;
    bool PageControl;
    const char* NavigationTakes;
    bool StageConsumes;
    // What follows.
    int QuitRequests;
    bool PostsAccelerator;
    const char* NavigationOffered;
    TStageKeys StageKeys;
    int ActivePage;
  };
  // Every one answers 0, and none turns into WM_CLOSE or a system command.
  const Case cases[] = {
      {"Alt+F4", WM_SYSKEYDOWN, VK_F4, {VK_MENU}, false, "", false, 1, false, "", {}, 0},
      {"Alt+A", WM_SYSKEYDOWN, 'A', {VK_MENU}, false, "", false, 0, true, "", {}, 0},
      {"Alt+1", WM_SYSKEYDOWN, '1', {VK_MENU}, false, "", false, 0, false, "", {}, 0},
      {"Alt+F5", WM_SYSKEYDOWN, VK_F5, {VK_MENU}, false, "", false, 0, false, "", {}, 0},
      {"Alt character", WM_SYSCHAR, 'a', {VK_MENU}, false, "", false, 0, false, "", {}, 0},
      {"Ctrl+Tab", WM_KEYDOWN, VK_TAB, {VK_CONTROL}, true, "", false, 0, false, "", {}, 1},
      {"Ctrl+Shift+Tab", WM_KEYDOWN, VK_TAB, {VK_CONTROL, VK_SHIFT}, true, "", false, 0, false, "", {}, 2},
      {"Ctrl+Tab without pages", WM_KEYDOWN, VK_TAB, {VK_CONTROL}, false, "", true, 0, false, "", {{VK_TAB, true}}, 0},
      {"Ctrl+S taken", WM_KEYDOWN, 'S', {VK_CONTROL}, false, "S", true, 0, false, "S", {}, 0},
      {"Ctrl+S declined", WM_KEYDOWN, 'S', {VK_CONTROL}, false, "", true, 0, false, "S", {{'S', true}}, 0},
      {"key consumed", WM_KEYDOWN, 'X', {}, false, "X", true, 0, false, "", {{'X', false}}, 0},
  };
  Show(300, 200);
  // Makes follow-up messages visible in seen. Left to the system's default handling, Alt+F4 would
  // turn into a system command and then WM_CLOSE, which the end of the loop rules out.
  Testing::Subclass(Window(), SeeingProc);
  auto* pages = New<TKovaPageControl>(runtime);
  for (const char* caption : {"One", "Two", "Three"}) pages->AddPage(caption);
  auto* buttonA = New<TKovaButton>(runtime);
  auto* buttonB = New<TKovaButton>(runtime);
  buttonA->SetCaption("&A");
  buttonB->SetCaption("&B");
  // B goes into the content view before A, so code that simply clicked the first button it found
  // would raise clicksB.
  buttonB->SetParent(stage->ContentView());
  buttonA->SetParent(stage->ContentView());
  int clicksA = 0, clicksB = 0;
  buttonA->OnClick = [&](TCoreObject*) { ++clicksA; };
  buttonB->OnClick = [&](TCoreObject*) { ++clicksB; };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A null parent takes the pages out of the stage, so in those rows there is no page control
    // for Ctrl+Tab to act on.
    pages->SetParent(c.PageControl ? stage->ContentView() : nullptr);
    // Each row starts on the first of the three pages: Ctrl+Tab moves to index 1, and
    // Ctrl+Shift+Tab wraps round to index 2.
    pages->SetActivePageIndex(0);
    // Called for its effect: it creates the manager on first use, and Navigation is null until
    // then.
    runtime->GetNavigation();
    runtime->Navigation->Taken = c.NavigationTakes;
    runtime->Navigation->Offered.clear();
    runtime->QuitRequests = 0;
    TStageKeys stageKeys;
    stage->OnKeyDown = [&](TCoreObject*, uint16_t& Key, TShiftState Shift) {
      stageKeys.emplace_back(Key, Shift.Contains(ssCtrl));
      // Setting the key to 0 is how a handler reports it as consumed.
      if (c.StageConsumes) Key = 0;
    };
    clicksA = clicksB = 0;
    seen.clear();
    HoldKeys(c.Held);

    // The window's procedure runs inside this call, while the keys still count as held. They are
    // released directly afterwards, so the messages pumped later do not find Ctrl or Alt down.
    EXPECT_EQ(SendMessageW(Window(), c.Msg, c.Key, 0x20000001), 0);
    HoldKeys({});
    MSG posted{};
    // Only looks at the message and leaves it in the queue, so that PumpMessages can deliver it
    // and cause the click on A. Its wParam, 0x41, is the letter 'A'.
    const bool postsAccelerator = PeekMessageW(&posted, Window(), WM_APP, WM_APP, PM_NOREMOVE);
    EXPECT_EQ(postsAccelerator, c.PostsAccelerator);
    if (postsAccelerator) {
      EXPECT_EQ(posted.wParam, 0x41u);
    }
    PumpMessages();
    EXPECT_EQ(clicksA, c.PostsAccelerator ? 1 : 0);
    EXPECT_EQ(clicksB, 0);
    EXPECT_EQ(runtime->QuitRequests, c.QuitRequests);
    EXPECT_EQ(std::string(runtime->Navigation->Offered.begin(), runtime->Navigation->Offered.end()),
              c.NavigationOffered);
    EXPECT_EQ(stageKeys, c.StageKeys);
    EXPECT_EQ(pages->ActivePageIndex(), c.ActivePage);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_CLOSE) + std::count(seen.begin(), seen.end(), WM_SYSCOMMAND),
              0);
    EXPECT_TRUE(IsWindowVisible(Window()));
  }
}

TEST_F(WinTheater, KeyUpsAndCharactersReachTheStage) {
  std::vector<uint16_t> keyUps;
  std::u16string characters;
  stage->OnKeyUp = [&](TCoreObject*, uint16_t& Key, TShiftState) { keyUps.push_back(Key); };
  stage->OnKeyPress = [&](TCoreObject*, char16_t& Key) {
    characters += Key;
    // Both characters are recorded before this, so consuming 'q' does not keep it out of the
    // string; the second character is left unconsumed.
    if (Key == u'q') Key = 0;
  };
  Show(300, 200);
  EXPECT_EQ(SendMessageW(Window(), WM_KEYUP, 'Q', 0xC0000001), 0);
  EXPECT_EQ(SendMessageW(Window(), WM_CHAR, u'q', 1), 0);
  SendMessageW(Window(), WM_CHAR, u'\u00E9', 1);
  EXPECT_EQ(keyUps, std::vector<uint16_t>{'Q'});
  EXPECT_EQ(characters, u"q\u00E9");
}

TEST_F(WinTheater, InBackgroundModeClosingOnlyHidesTheWindow) {
  runtime->SetRunInBackground(true);
  runtime->SetShowInStatusArea(true);
  Show(300, 200);
  EXPECT_EQ(SendMessageW(Window(), WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(Window()));
  EXPECT_FALSE(IsWindowVisible(Window()));
  EXPECT_NE(stage->GetNativeHandle(), nullptr);
  MSG quit;
  // No quit message may be waiting, or the message loop would end although the window is merely
  // hidden.
  EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_FALSE(TGlobalShutdownManager::IsShuttingDown());
}

// Run only as a child process by the case below: closing the window starts
// the global shutdown, which stays for the rest of the process.
TEST_F(WinTheater, DISABLED_ChildClosesTheWindow) {
  Show(300, 200);
  auto* content = dynamic_cast<TWinNativeWindow*>(stage->ContentView());
  // Taken before closing, because afterwards the theater reports a null handle. The content view
  // is fetched early as well, so that its own handle can be checked once the windows are gone.
  const HWND window = Window();
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(TGlobalShutdownManager::IsShuttingDown());
  MSG quit;
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_EQ(theater->GetNativeWindowHandle(), nullptr);
  EXPECT_EQ(stage->GetNativeHandle(), nullptr);
  EXPECT_EQ(content->GetNativeHandle(), nullptr);
  // Nothing calls the system with the dead handle afterwards.
  SetLastError(0);
  // A window call with a destroyed or null handle sets the thread's last error, so the final check
  // for 0 notices one made by the calls from here on.
  theater->SetCaption("after");
  theater->SetWindowState(wsMaximized);
  EXPECT_FALSE(theater->TakeScreenshot("after", ""));
  theater->Free();
  // Keeps the fixture's destructor from freeing the theater a second time.
  theater = nullptr;
  EXPECT_EQ(GetLastError(), 0u);
}

TEST(WinTheaterClose, ClosingTheWindowEndsTheLoopAndForgetsEveryHandle) {
  Testing::TTempFolder folder;
  const DWORD exitCode =
      Testing::RunTestCases(Testing::SelfPath(), "WinTheater.DISABLED_ChildClosesTheWindow", folder / "child.txt");
  const std::string report = Testing::TTempFolder::ReadBytes(folder / "child.txt");
  EXPECT_EQ(exitCode, 0u) << report;
  // The exit code alone is not enough: a run whose filter matches no test can end with 0 too. The
  // OK line shows that the case really ran.
  EXPECT_NE(report.find("[       OK ] WinTheater.DISABLED_ChildClosesTheWindow"), std::string::npos) << report;
}

class WinTheaterScreenshots : public WinTheater {
protected:
  // Fixes the time, so that the file names are known in advance. The clock is set after the member
  // has been constructed and taken back before it is destroyed, so the global pointer does not
  // outlive it.
  WinTheaterScreenshots() { SetClock(&clock); }
  ~WinTheaterScreenshots() override { SetClock(nullptr); }

  // 2026-12-09 15:27:20.123 UTC.
  TFixedClock clock{1796830040123, 0};
};

TEST_F(WinTheaterScreenshots, TheClientAreaIsSavedAsPngNamedByIdentifierAndTime) {
  Show(300, 200);
  const RECT client = ClientRect();
  ASSERT_TRUE(theater->TakeScreenshot("home", "the home screen"));
  // The time is UTC with milliseconds, written with dashes where colons and a dot would stand; a
  // colon is not allowed in a Windows file name.
  const std::string path = documents.At({"Screenshots", "home_2026-12-09T15-27-20-123Z.png"});
  const auto image = Testing::ReadPNG(Testing::TTempFolder::ReadBytes(path));
  ASSERT_TRUE(image.Valid) << image.Error;
  EXPECT_EQ(image.Width, static_cast<uint32_t>(client.right));
  EXPECT_EQ(image.Height, static_cast<uint32_t>(client.bottom));
  // The stage shows the window colour.
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  // A COLORREF has red in its lowest byte, whereas the image's value has red on top, so the
  // channels are put together again in that order.
  EXPECT_EQ(image.Rgb(client.right / 2, client.bottom / 2),
            static_cast<uint32_t>(GetRValue(window)) << 16 | GetGValue(window) << 8 | GetBValue(window));

  // An empty identifier is replaced by "screenshot". The clock stands still, so the two names
  // differ in that part alone.
  ASSERT_TRUE(theater->TakeScreenshot("", ""));
  EXPECT_EQ(Testing::TTempFolder::Names(documents.At({"Screenshots"})),
            (std::vector<std::string>{"home_2026-12-09T15-27-20-123Z.png", "screenshot_2026-12-09T15-27-20-123Z.png"}));
}

TEST_F(WinTheaterScreenshots, AFailedWriteRaisesAndKeepsTheEarlierFile) {
  Show(300, 200);
  ASSERT_TRUE(theater->TakeScreenshot("home", ""));
  const std::string path = documents.At({"Screenshots", "home_2026-12-09T15-27-20-123Z.png"});
  const std::string earlier = Testing::TTempFolder::ReadBytes(path);
  // With another window size a second picture would have other bytes. Without this step an
  // overwritten file could look the same as a kept one. The fixed clock makes both attempts use
  // the same path.
  theater->SetBounds(40, 30, 200, 150);
  PumpMessages(50);
  {
    // Held open without sharing write or delete access: the file cannot be replaced.
    HANDLE held = CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_ANY_THROW(theater->TakeScreenshot("home", ""));
    CloseHandle(held);
  }
  EXPECT_EQ(Testing::TTempFolder::ReadBytes(path), earlier);
  EXPECT_TRUE(Testing::ReadPNG(earlier).Valid);
}

TEST(WinClipboard, TextGoesToTheClipboardWhole) {
  // Covers characters of two and three UTF-8 bytes, an empty text and a long one. The literal is
  // split before "e" because e is a hexadecimal digit and would otherwise be read as part of the
  // escape \x9F.
  for (const std::string& text : std::vector<std::string>{"Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93", "", std::string(5000, 'x')}) {
    EXPECT_TRUE(TKovaViewClipboard::CopyToClipboard(text));
    EXPECT_EQ(ClipboardText(), text);
  }
}

TEST(WinClipboard, WhileAnotherThreadHoldsTheClipboardNothingChanges) {
  ASSERT_TRUE(TKovaViewClipboard::CopyToClipboard("before"));
  std::atomic<bool> opened{false}, release{false};
  std::thread holder([&] {
    // Opened for a window of its own, as another program would.
    HWND own = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    // Windows lets one window at a time have the clipboard open, so holding it here makes an
    // attempt from the main thread fail until release is set.
    opened = OpenClipboard(own) != 0;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (opened) CloseClipboard();
    DestroyWindow(own);
  });
  // Waits at most 400 x 5 ms = 2 seconds, so a clipboard that cannot be opened fails the test
  // instead of hanging it.
  for (int tries = 0; !opened && tries < 400; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Must not be an ASSERT: returning here would destroy a thread that is still joinable, which
  // ends the whole process.
  EXPECT_TRUE(opened);
  EXPECT_FALSE(TKovaViewClipboard::CopyToClipboard("after"));
  release = true;
  holder.join();
  EXPECT_EQ(ClipboardText(), "before");
}

// The clipboard's bytes in the format (the block may be longer than what was
// put there); empty when it holds none.
std::string ClipboardBytes(UINT AFormat) {
  // Differs from the empty string, so a clipboard that could not be opened is not mistaken for one
  // without the format.
  if (!OpenClipboard(nullptr)) return "(not opened)";
  std::string bytes;
  if (HANDLE data = GetClipboardData(AFormat)) {
    bytes.assign(static_cast<const char*>(GlobalLock(data)), GlobalSize(data));
    // The block still belongs to the clipboard, so it is unlocked but not freed.
    GlobalUnlock(data);
  }
  CloseClipboard();
  return bytes;
}

// Refuses the first data handed to the clipboard and lets the rest through;
// puts the system call back when it goes.
class TRefusedOnce {
public:
  TRefusedOnce() { SetClipboardDataCall = Refuse; }
  ~TRefusedOnce() { SetClipboardDataCall = ::SetClipboardData; }
  TRefusedOnce(const TRefusedOnce&) = delete;
  TRefusedOnce& operator=(const TRefusedOnce&) = delete;

  // Static because Refuse is a plain callback without an object. It is not reset by the
  // constructor, so a test sets it to 0 before relying on the first refusal.
  static inline int Refused = 0;

private:
  static HANDLE WINAPI Refuse(UINT AFormat, HANDLE AData) {
    // Counts each call and refuses only the one that finds the count at 0. A later call, such as
    // one putting the old content back, reaches the system.
    if (Refused++ == 0) return nullptr;
    return ::SetClipboardData(AFormat, AData);
  }
};

TEST(WinClipboard, TextTheSystemRefusesLeavesTheOldContent) {
  // Text and a format of the program's own, as another program leaves them.
  const UINT own = RegisterClipboardFormatW(L"Kova test bytes");
  // The length is given because the second byte is zero and would otherwise end the string after
  // one byte.
  const std::string bytes("\x01\x00\xFFown", 6);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The size includes the closing zero that CF_UNICODETEXT needs: seven wide characters of two
  // bytes, 14 in all.
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, sizeof(L"before"));
  std::memcpy(GlobalLock(text), L"before", sizeof(L"before"));
  GlobalUnlock(text);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(data), bytes.data(), bytes.size());
  GlobalUnlock(data);
  // Once accepted, the blocks belong to the system, so nothing here frees them.
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, text), nullptr);
  EXPECT_NE(SetClipboardData(own, data), nullptr);
  CloseClipboard();

  {
    const TRefusedOnce refused;
    TRefusedOnce::Refused = 0;
    EXPECT_FALSE(TKovaViewClipboard::CopyToClipboard("after"));
    // Proves that the copy got as far as handing over its data; a false from an earlier step would
    // say nothing about the old content being kept after a refusal.
    EXPECT_GE(TRefusedOnce::Refused, 1);
  }
  EXPECT_EQ(ClipboardText(), "before");
  EXPECT_EQ(ClipboardBytes(own).substr(0, bytes.size()), bytes);

  // Let through, the text replaces all of it.
  EXPECT_TRUE(TKovaViewClipboard::CopyToClipboard("after"));
  EXPECT_EQ(ClipboardText(), "after");
  EXPECT_EQ(ClipboardBytes(own), "");
}

}  // namespace
}  // namespace Kova
