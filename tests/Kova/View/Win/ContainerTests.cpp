/*
 * Checks the container controls against real Win32 windows: styles, background painting, message
 * reflection, clipping, visibility, mouse and key events, and how child windows follow the control
 * tree. The fixture owns a runtime as the root owner and one top-level host window. A test builds
 * controls below that host, or builds them detached and gives them a parent later, since a control
 * gets its window only once a parent with a window is above it. Results are read back from the
 * system through handles, window styles, regions and captured pixels, so a test often has to pump
 * messages before it looks at the screen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "Kova.Platform.Fonts.h"
#include "Kova.Runtime.h"
#include "Kova.View.Win.ContentView.h"
#include "Kova.View.Win.LabelUnit.h"
#include "Kova.View.Win.Layout.h"
#include "Kova.View.Win.Screen.h"
#include "Kova.View.Win.ScrollBox.h"
#include "Kova.View.Win.Stack.h"
#include "Kova.View.Win.View.h"
#include "RaisedMessage.h"
#include "TestTheater.h"
#include "WinTestWindows.h"

// After <windows.h>, which it needs.
#include <commctrl.h>

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::TTestNativeControl;

// These constants hold alpha, red, green and blue from the high byte down, while GDI pixels are
// COLORREF values with red in the low byte. Pixel checks therefore compare with RGB(0, 0, 255) for
// kBlue and RGB(255, 0, 0) for kRed, not with the constants.
constexpr TAlphaColor kBlue = 0xFF0000FF;
constexpr TAlphaColor kRed = 0xFFFF0000;

// The interface is looked up at run time because the parameter is only a TKovaControl. The result
// is null while the control has no window, and the tests use that to tell a detached control from
// one that has been given a window.
HWND WindowOf(TKovaControl* AControl) {
  return TWinControlHelper::GetNativeHandleFromInterface(dynamic_cast<IKovaChildable*>(AControl));
}

// A 20 x 20 white bitmap to hand to window procedures as their DC.
class TMemoryDC {
public:
  TMemoryDC() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 20;
    // A negative height makes the rows run from the top down, so y in the bitmap matches y in
    // client coordinates.
    info.bmiHeader.biHeight = -20;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    DC = CreateCompatibleDC(nullptr);
    FBitmap = CreateDIBSection(DC, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    // The bitmap the DC came with is kept, because the destructor has to select it back before it
    // can delete this one.
    FPrevious = SelectObject(DC, FBitmap);
    RECT all{0, 0, 20, 20};
    // White is the untouched state: a pixel that is still white after a message shows that the
    // window procedure painted nothing there.
    FillRect(DC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~TMemoryDC() {
    // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the old
    // one goes back first, then the bitmap is deleted, then the DC.
    SelectObject(DC, FPrevious);
    DeleteObject(FBitmap);
    DeleteDC(DC);
  }
  // WM_ERASEBKGND and the WM_CTLCOLOR messages carry their DC in wParam, so this can be passed
  // straight to SendMessageW.
  WPARAM Param() const { return reinterpret_cast<WPARAM>(DC); }

  HDC DC;

private:
  HBITMAP FBitmap;
  HGDIOBJ FPrevious;
};

// A child window that colours itself: it answers the reflected colour requests
// with stock brushes of its own.
LRESULT CALLBACK SelfColouredProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  // The two requests get different brushes, so a test can tell from the returned handle which of
  // them reached this window.
  if (AMsg == CN_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(GetStockObject(GRAY_BRUSH));
  if (AMsg == CN_CTLCOLOREDIT) return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
  return DefWindowProcW(AHandle, AMsg, wParam, lParam);
}

// Shared ground for the tests here: a root that owns the controls, a host with a real window, and
// helpers that make controls of a chosen kind. Tests that need another scale set the factors
// themselves before they make controls.
class WinContainers : public testing::Test {
protected:
  WinContainers() {
    // With both factors at 1 a point is one pixel, so bounds given in points can be compared
    // directly with window and pixel coordinates.
    ScaleFactor = 1;
    ZoomFactor = 1;
    // The host needs its window before a test starts; otherwise controls placed under it would
    // stay without windows.
    host->CreateTopLevel(true);
  }

  // A view, layout or screen of the bounds (points), coloured when AColor is
  // not 0, placed under AParent when there is one.
  template <class T>
  T* Make(TKovaControl* AParent, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight,
          TAlphaColor AColor = 0) {
    T* control = New<T>(root.get());
    // Bounds and colour are set before the parent, because SetParent may create the window at once
    // and that window should start with the final values. With a null AParent the control stays
    // detached, so a test can change more before the window exists.
    control->SetBounds(ALeading, ATop, AWidth, AHeight);
    if (AColor) control->Color(AColor);
    if (AParent) control->SetParent(AParent);
    return control;
  }
  // Takes the kind by name so that one table or loop can cover several classes. A name other than
  // "view" or "layout" gives a screen. The control is 10 x 10 points at the origin, so pixels such
  // as (5, 5) lie inside it.
  TKovaControl* MakeKind(const std::string& AKind, TKovaControl* AParent, TAlphaColor AColor = 0) {
    if (AKind == "view") return Make<TWinView>(AParent, 0, 0, 10, 10, AColor);
    if (AKind == "layout") return Make<TWinLayout>(AParent, 0, 0, 10, 10, AColor);
    return Make<TWinScreen>(AParent, 0, 0, 10, 10, AColor);
  }

  // Declared first, so it is constructed before the constructor body changes the two factors and
  // is destroyed last, after the controls are gone.
  Testing::TKeptScaleFactors kept;
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  // Its initializer uses root, so it must stay declared after root. The pointer is plain because
  // root is the owner.
  TTestNativeControl* host = New<TTestNativeControl>(root.get(), 0, 0, 300, 200);
};

TEST_F(WinContainers, WindowsAreMadeOfTheirClassesWithTheirStyles) {
  struct Case {
    const char* Kind;
    bool Visible;
    const wchar_t* Class;
    LONG_PTR Style;
  };
  // Visible and hidden rows of a kind differ only by 0x10000000, which is WS_VISIBLE. The style is
  // compared as a whole, so an additional or missing bit fails the test too.
  const Case cases[] = {
      {"view", true, L"KovaView", 0x52000000},   {"view", false, L"KovaView", 0x42000000},
      {"layout", true, L"KovaLayout", 0x50000000}, {"layout", false, L"KovaLayout", 0x40000000},
      {"screen", true, L"KovaScreen", 0x56000000}, {"screen", false, L"KovaScreen", 0x46000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Kind << (c.Visible ? " visible" : " hidden"));
    // Made without a parent, so that Visible is set before the window exists and has to be carried
    // into the creation style.
    TKovaControl* control = MakeKind(c.Kind, nullptr);
    control->Visible(c.Visible);
    EXPECT_EQ(WindowOf(control), nullptr);  // no window before a parent with one
    control->SetParent(host);
    HWND handle = WindowOf(control);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(control->IsHandleAllocated());
    EXPECT_EQ(GetParent(handle), host->GetNativeHandle());
    EXPECT_EQ(TWinControlHelper::ControlFromHandle(handle), control);
    wchar_t name[32] = {};
    GetClassNameW(handle, name, 32);
    EXPECT_EQ(std::wstring(name), c.Class);
    EXPECT_EQ(GetWindowLongPtrW(handle, GWL_STYLE), c.Style);
    EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE), 0);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), c.Class, &windowClass));
    EXPECT_EQ(windowClass.style, 3u);
    // Without a class brush the default erase paints nothing, which leaves the background entirely
    // to the control's own handling of WM_ERASEBKGND.
    EXPECT_EQ(windowClass.hbrBackground, nullptr);
    EXPECT_NE(windowClass.hCursor, nullptr);
  }
}

TEST_F(WinContainers, AFailedCreationRaisesAndLeavesNoWindow) {
  auto* stale = New<Testing::TStaleParent>(root.get(), 0, 0, 100, 100);
  stale->MakeStale();
  struct Case {
    const char* Kind;
    const char* Message;
  };
  for (const Case& c : {Case{"view", "Failed to create view window"}, Case{"layout", "Failed to create layout window"},
                        Case{"screen", "Failed to create screen window"}}) {
    SCOPED_TRACE(c.Kind);
    // Detached at first, so the creation attempt happens inside the SetParent call that
    // RaisedMessage watches. After the failure the control must report no handle.
    TKovaControl* control = MakeKind(c.Kind, nullptr);
    EXPECT_EQ(RaisedMessage([&] { control->SetParent(stale); }), c.Message);
    EXPECT_FALSE(control->IsHandleAllocated());
  }
  stale->Forget();
}

TEST_F(WinContainers, OnlyAControlThatPaintsItsOwnBackgroundFillsIt) {
  struct Case {
    const char* Name;
    const char* Kind;
    TAlphaColor Color;
    std::function<void(TKovaControl*)> Change;
    bool Erased;  // WM_ERASEBKGND fills the client area
    bool Brush;   // a static child is painted on the brush
  };
  // The two flags are separate because they can differ. A blue layout with a drawn text leaves the
  // erase message unpainted but still colours the area under a static child, while a blue screen
  // fills itself on erase and paints nothing for a static child.
  const Case cases[] = {
      {"view without colour", "view", 0, nullptr, false, false},
      {"blue view", "view", kBlue, nullptr, true, true},
      {"transparent blue view", "view", kBlue, [](TKovaControl* c) { c->Transparent(true); }, false, false},
      {"blue view on its parent's background", "view", kBlue, [](TKovaControl* c) { c->ParentBackground(true); },
       false, false},
      {"layout without colour", "layout", 0, nullptr, false, false},
      {"blue layout", "layout", kBlue, nullptr, true, true},
      {"transparent blue layout", "layout", kBlue, [](TKovaControl* c) { c->Transparent(true); }, false, false},
      {"blue layout with a text", "layout", kBlue,
       [](TKovaControl* c) { static_cast<TWinLayout*>(c)->DrawText("x", {0, 0, 5, 5}, nullptr, taLeftJustify, tlTop); }, false, true},
      {"screen without colour", "screen", 0, nullptr, false, false},
      {"blue screen", "screen", kBlue, nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TKovaControl* control = MakeKind(c.Kind, host, c.Color);
    // Applied after the control has its window under the host. The row with a text depends on
    // this, since DrawText on a layout without a window records nothing.
    if (c.Change) c.Change(control);
    HWND handle = WindowOf(control);
    TMemoryDC erase;
    // The answer is 1 whether or not anything was painted, which tells the system that the erase
    // has been dealt with. Only the pixel below shows whether the control filled the DC.
    EXPECT_EQ(SendMessageW(handle, WM_ERASEBKGND, erase.Param(), 0), 1);
    EXPECT_EQ(GetPixel(erase.DC, 5, 5), c.Erased ? RGB(0, 0, 255) : RGB(255, 255, 255));

    HWND label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 8, 8, handle, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
    // A second, still white DC, so the fill left by the erase message cannot be mistaken for one
    // made by the colour request.
    TMemoryDC colour;
    // The hollow brush is the answer in every row: where a background is wanted, the container
    // paints it into the DC itself before returning, and the child then fills with nothing. A new
    // DC starts in OPAQUE mode, so finding TRANSPARENT proves that the handler set it.
    EXPECT_EQ(SendMessageW(handle, WM_CTLCOLORSTATIC, colour.Param(), reinterpret_cast<LPARAM>(label)),
              reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(GetBkMode(colour.DC), TRANSPARENT);
    EXPECT_EQ(GetPixel(colour.DC, 4, 4), c.Brush ? RGB(0, 0, 255) : RGB(255, 255, 255));
  }
}

TEST_F(WinContainers, NotificationsOfChildrenGoBackToThem) {
  constexpr wchar_t kSelfColoured[] = L"KovaTestSelfColoured";
  Testing::RegisterTestClass(kSelfColoured, SelfColouredProc);
  for (const char* kind : {"view", "layout", "screen"}) {
    SCOPED_TRACE(kind);
    TKovaControl* container = MakeKind(kind, host, kBlue);
    HWND handle = WindowOf(container);
    // A child control's command reaches it, plus 0xBC00, with its answer.
    auto* button = New<TTestNativeControl>(root.get(), 0, 0, 20, 10);
    button->SetParent(container);
    const HWND buttonHandle = button->CreateChild("BUTTON", WS_CHILD);
    // The low word is the control id, the high word the notification code, and lParam names the
    // child that is to get the message back. The 42 is the test button's answer, so receiving it
    // here shows that the container passes the child's result on.
    EXPECT_EQ(SendMessageW(handle, WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), reinterpret_cast<LPARAM>(buttonHandle)), 42);
    ASSERT_EQ(button->Received.size(), 1u);
    EXPECT_EQ(button->Received[0].Msg, CN_COMMAND);
    // So do a track bar's scroll notifications; the container's own bars
    // (no child window) reach no child.
    EXPECT_EQ(SendMessageW(handle, WM_HSCROLL, TB_LINEDOWN, reinterpret_cast<LPARAM>(buttonHandle)), 42);
    EXPECT_EQ(SendMessageW(handle, WM_VSCROLL, TB_LINEUP, reinterpret_cast<LPARAM>(buttonHandle)), 42);
    // A zero lParam marks the container's own scroll bar. The count stays at 3, one command and
    // two scroll messages; a fourth entry would mean that this message was reflected as well.
    SendMessageW(handle, WM_VSCROLL, SB_LINEDOWN, 0);
    ASSERT_EQ(button->Received.size(), 3u);
    EXPECT_EQ(button->Received[1].Msg, CN_HSCROLL);
    EXPECT_EQ(button->Received[1].WParam, static_cast<WPARAM>(TB_LINEDOWN));
    EXPECT_EQ(button->Received[2].Msg, CN_VSCROLL);

    // A child that colours itself keeps its own brushes, and the container
    // paints nothing under it.
    HWND coloured = CreateWindowExW(0, kSelfColoured, L"", WS_CHILD, 0, 0, 8, 8, handle, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    TMemoryDC dc;
    EXPECT_EQ(SendMessageW(handle, WM_CTLCOLORSTATIC, dc.Param(), reinterpret_cast<LPARAM>(coloured)),
              reinterpret_cast<LRESULT>(GetStockObject(GRAY_BRUSH)));
    // The container is blue, so white here means that it left the DC alone once the child had
    // answered with a brush of its own.
    EXPECT_EQ(GetPixel(dc.DC, 4, 4), RGB(255, 255, 255));
    EXPECT_EQ(SendMessageW(handle, WM_CTLCOLOREDIT, dc.Param(), reinterpret_cast<LPARAM>(coloured)),
              reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH)));
  }
}

TEST_F(WinContainers, ARoundedLayoutClipsItsCornersToTheParent) {
  // One point becomes 0.6 * 1.5 = 0.9 pixels, so the 100 x 60 layout has a client area of 90 x 54.
  // Set before any control is made here, so that the sizes are worked out with it.
  ScaleFactor = 0.6;
  ZoomFactor = 1.5;
  auto* view = Make<TWinView>(host, 0, 0, 200, 120, kBlue);
  // Kept detached until the radius is set, so the region has to be applied when the window is
  // created.
  auto* layout = Make<TWinLayout>(nullptr, 20, 20, 100, 60, kRed);
  layout->SetBorderRadius(8);  // 7.2 pixels, rounded to 7
  layout->SetParent(view);
  HWND handle = WindowOf(layout);
  RECT client{};
  GetClientRect(handle, &client);
  ASSERT_EQ(client.right, 90);
  ASSERT_EQ(client.bottom, 54);

  // GetWindowRgn copies into a region that already exists, so an empty one is made first. The copy
  // belongs to this test and is deleted at its end.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(handle, region), COMPLEXREGION);
  // A round-rectangle region leaves out its right and bottom edges: made one
  // pixel wider and higher than the client area, it covers the client area.
  RECT box{};
  GetRgnBox(region, &box);
  EXPECT_EQ(box.right, client.right);
  EXPECT_EQ(box.bottom, client.bottom);
  // CreateRoundRectRgn takes the full width of the corner ellipse, so a radius of 7 needs 14. The
  // neighbours 12 and 16 stand for radii 6 and 8 and must differ, which proves that the comparison
  // can notice an error of one pixel.
  for (int ellipse : {12, 14, 16}) {
    HRGN expected = CreateRoundRectRgn(0, 0, client.right + 1, client.bottom + 1, ellipse, ellipse);
    // The same pixels, however the bands are split.
    HRGN difference = CreateRectRgn(0, 0, 0, 0);
    // The exclusive-or of two regions is empty exactly when they cover the same pixels, so the
    // result must be NULLREGION for 14 and something else for the other two.
    EXPECT_EQ(CombineRgn(difference, region, expected, RGN_XOR) == NULLREGION, ellipse == 14) << ellipse;
    DeleteObject(difference);
    DeleteObject(expected);
  }

  Testing::PumpMessages(300);
  const Testing::TCapture shot(host->GetNativeHandle());
  const int left = 18, top = 18;  // 20 points at 0.9 pixels a point
  EXPECT_EQ(shot.At(left, top), RGB(0, 0, 255));
  // The last pixel of the 90 x 54 area, at (107, 71). Like the first one it is cut off by the
  // rounding, so the blue view shows through.
  EXPECT_EQ(shot.At(left + 89, top + 53), RGB(0, 0, 255));
  // Halfway along the width, one row below the top edge: clear of the corners, so the layout's own
  // red must be there.
  EXPECT_EQ(shot.At(left + 45, top + 1), RGB(255, 0, 0));
  EXPECT_EQ(shot.At(left + 45, top + 27), RGB(255, 0, 0));

  layout->SetBorderRadius(0);
  // A radius of 0 must take the region off the window altogether; ERROR is what GetWindowRgn
  // returns for a window that has none.
  EXPECT_EQ(GetWindowRgn(handle, region), ERROR);
  DeleteObject(region);
}

TEST_F(WinContainers, AHeldLayoutPutsItsWholeTreeOnTheScreenWhenTheOutermostUpdateEnds) {
  auto* view = Make<TWinView>(host, 0, 0, 300, 200, kBlue);
  auto* card = Make<TWinLayout>(view, 10, 10, 200, 120, kBlue);
  card->SetBorderRadius(10);
  auto* button = Make<TWinLayout>(card, 20, 20, 160, 60, kRed);
  auto* label = New<TWinLabel>(root.get());
  label->SetBounds(10, 10, 100, 40);
  label->SetParent(button);
  label->Font()->SetSize(20);
  // Lets the first picture reach the screen, so that the colours checked later can only come from
  // the update.
  Testing::PumpMessages(200);

  // Two nested holds. The two colours are swapped and the caption is set while held, so a stale
  // picture would show the wrong colour at the points checked below.
  card->BeginUpdate();
  card->BeginUpdate();
  card->Color(kRed);
  button->Color(kBlue);
  label->SetCaption("Hola");
  card->EndUpdate();
  EXPECT_FALSE(IsWindowVisible(WindowOf(card)));  // still held
  card->EndUpdate();
  // On the screen at once: no window of the tree waits for a paint.
  for (TKovaControl* control : std::initializer_list<TKovaControl*>{card, button, label})
    EXPECT_FALSE(GetUpdateRect(WindowOf(control), nullptr, FALSE)) << control->ClassName();
  const Testing::TCapture shot(host->GetNativeHandle());
  EXPECT_EQ(shot.At(10, 10), RGB(0, 0, 255));   // the card's corner, cut off by its rounding
  // Points are in host pixels. The card starts at (10, 10) and the button inside it at (30, 30),
  // so (20, 80) is card only; the label starts at (40, 40), so (35, 35) is button only.
  EXPECT_EQ(shot.At(20, 80), RGB(255, 0, 0));   // the card
  EXPECT_EQ(shot.At(35, 35), RGB(0, 0, 255));   // the button
  int ink = 0;                                  // the label's text, on the button's colour
  for (int y = 40; y < 80; ++y)
    for (int x = 40; x < 140; ++x) ink += shot.At(x, y) != RGB(0, 0, 255);
  EXPECT_GT(ink, 20);
}

TEST_F(WinContainers, AlphaBlendingMakesTheLayoutLayered) {
  auto* layout = Make<TWinLayout>(nullptr, 0, 0, 50, 50, kRed);
  layout->SetAlphaBlendValue(128);  // stored only while blending is off
  layout->SetParent(host);
  HWND handle = WindowOf(layout);
  EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_LAYERED, 0);

  layout->SetAlphaBlend(true);
  BYTE alpha = 0;
  DWORD flags = 0;
  // This call fails for a window whose layered attributes were never set, so success already shows
  // that the stored value was applied when blending was switched on.
  ASSERT_TRUE(GetLayeredWindowAttributes(handle, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 128);
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
  layout->SetAlphaBlendValue(64);
  GetLayeredWindowAttributes(handle, nullptr, &alpha, &flags);
  EXPECT_EQ(alpha, 64);

  layout->SetAlphaBlend(false);
  EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_LAYERED, 0);

  // Set before the window exists: applied when it is made.
  auto* early = Make<TWinLayout>(nullptr, 0, 0, 50, 50);
  // Here blending is on before the value is set, the reverse of the first layout, and both
  // settings must wait for the window.
  early->SetAlphaBlend(true);
  early->SetAlphaBlendValue(200);
  early->SetParent(host);
  ASSERT_TRUE(GetLayeredWindowAttributes(WindowOf(early), nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 200);
}

TEST_F(WinContainers, TheLayoutReportsMouseEventsInPixels) {
  auto* layout = Make<TWinLayout>(host, 10, 10, 100, 50);
  HWND handle = WindowOf(layout);
  std::vector<std::string> events;
  layout->OnMouseEnter = [&](TCoreObject* sender) { events.push_back(sender == layout ? "enter" : "?"); };
  layout->OnMouseLeave = [&](TCoreObject*) { events.push_back("leave"); };
  layout->OnClick = [&](TCoreObject*) { events.push_back("click"); };
  // Builds a handler that logs its name, button and position. AName is captured by value because
  // the parameter is gone by the time the handler runs; events is captured by reference so that
  // the handlers share one log with the others.
  auto record = [&](const char* AName) {
    return [&events, AName](TCoreObject*, TMouseButton button, TShiftState, int x, int y) {
      events.push_back(Format("%s %d %d,%d", AName, static_cast<int>(button), x, y));
    };
  };
  layout->OnMouseDown = record("down");
  layout->OnMouseUp = record("up");
  // The real pointer rests on the layout, so leave tracking stays quiet.
  POINT inside{20, 10};
  ClientToScreen(handle, &inside);
  SetCursorPos(inside.x, inside.y);
  Testing::PumpMessages(100);
  // Moving the real pointer can raise events of its own, so the log starts empty from here, with
  // the mouse already counted as inside. That is why the first posted WM_MOUSELEAVE is expected to
  // log a "leave".
  events.clear();

  PostMessageW(handle, WM_MOUSELEAVE, 0, 0);
  PostMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(20, 10));
  PostMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(21, 10));  // still inside: no second enter
  PostMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
  // (70, 40) is still inside the 100 x 50 layout, so the release also counts as a click, logged
  // after the "up".
  PostMessageW(handle, WM_LBUTTONUP, 0, MAKELPARAM(70, 40));
  PostMessageW(handle, WM_MOUSELEAVE, 0, 0);
  PostMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  Testing::PumpMessages();
  EXPECT_EQ(events, (std::vector<std::string>{"leave", "enter", "down 0 20,10", "up 0 70,40", "click", "leave",
                                              "enter"}));
}

TEST_F(WinContainers, ALayoutsNewWindowReportsTheMouseEnteringAgain) {
  auto* layout = Make<TWinLayout>(host, 10, 10, 100, 50);
  int entered = 0;
  layout->OnMouseEnter = [&](TCoreObject*) { ++entered; };
  // The real pointer rests on the layout, so leave tracking stays quiet.
  POINT inside{20, 10};
  ClientToScreen(WindowOf(layout), &inside);
  SetCursorPos(inside.x, inside.y);
  Testing::PumpMessages(100);
  // Brings the layout to a known state, mouse outside, whatever the real pointer caused before;
  // the counter is reset only after that.
  SendMessageW(WindowOf(layout), WM_MOUSELEAVE, 0, 0);
  entered = 0;
  SendMessageW(WindowOf(layout), WM_MOUSEMOVE, 0, MAKELPARAM(20, 10));
  ASSERT_EQ(entered, 1);

  // The window goes with the mouse over it, so its WM_MOUSELEAVE never comes.
  layout->SetParent(nullptr);
  // The new window must start with the mouse outside. If the old state survived, the next move
  // would count as still inside and the counter would stay at 1.
  layout->SetParent(host);
  SendMessageW(WindowOf(layout), WM_MOUSEMOVE, 0, MAKELPARAM(20, 10));
  EXPECT_EQ(entered, 2);
}

TEST_F(WinContainers, HiddenControlsKeepHiddenWindows) {
  auto* parent = Make<TWinView>(host, 0, 0, 200, 100);
  auto* view = Make<TWinView>(parent, 10, 10, 50, 20);
  ASSERT_TRUE(IsWindowVisible(WindowOf(view)));
  view->Visible(false);
  EXPECT_FALSE(IsWindowVisible(WindowOf(view)));
  parent->Realign();  // an update bracket over every child window
  // Reads the window's own style bit, which does not depend on whether its ancestors are visible.
  EXPECT_EQ(GetWindowLongPtrW(WindowOf(view), GWL_STYLE) & WS_VISIBLE, 0);
  view->Visible(true);
  EXPECT_TRUE(IsWindowVisible(WindowOf(view)));

  // Hiding and showing a layout leaves its hidden children hidden.
  auto* layout = Make<TWinLayout>(parent, 0, 0, 100, 50);
  auto* hidden = Make<TWinView>(layout, 0, 0, 10, 10);
  auto* shown = Make<TWinView>(layout, 20, 0, 10, 10);
  hidden->Visible(false);
  layout->Visible(false);
  // IsWindowVisible also looks at the ancestors, so this child reports hidden although its own
  // Visible was not changed.
  EXPECT_FALSE(IsWindowVisible(WindowOf(shown)));
  layout->Visible(true);
  EXPECT_FALSE(IsWindowVisible(WindowOf(hidden)));
  EXPECT_TRUE(IsWindowVisible(WindowOf(shown)));
}

TEST_F(WinContainers, AnUnchangedVisibilityLeavesTheWindowAlone) {
  // Holds factories rather than finished controls, so a control is made only in its own round of
  // the loop, and includes two classes that MakeKind does not offer.
  const std::vector<std::pair<const char*, std::function<TKovaControl*()>>> kinds = {
      {"view", [&] { return Make<TWinView>(host, 0, 0, 50, 20); }},
      {"screen", [&] { return Make<TWinScreen>(host, 0, 0, 50, 20); }},
      {"stack", [&] { return Make<TWinStack>(host, 0, 0, 50, 20); }},
      {"scroll box", [&] { return Make<TWinScrollBox>(host, 0, 0, 50, 20); }},
  };
  for (const auto& [kind, make] : kinds) {
    SCOPED_TRACE(kind);
    TKovaControl* control = make();
    const HWND window = WindowOf(control);
    ASSERT_NE(window, nullptr);
    // Hidden behind the control's back: only a change of Visible shows it again.
    ShowWindow(window, SW_HIDE);
    // Visible is already true, so this assignment must not reach the window. The later step to
    // false and back to true is a real change and does show it.
    control->Visible(true);
    EXPECT_FALSE(IsWindowVisible(window));
    control->Visible(false);
    control->Visible(true);
    EXPECT_TRUE(IsWindowVisible(window));
  }
}

TEST_F(WinContainers, ChildWindowsFollowTheControlTree) {
  // A child without a window leaves any container without complaint.
  for (const char* kind : {"view", "layout", "screen"}) {
    SCOPED_TRACE(kind);
    TKovaControl* container = MakeKind(kind, nullptr);
    auto* child = Make<TWinLayout>(container, 0, 0, 10, 10);
    EXPECT_FALSE(child->IsHandleAllocated());
    EXPECT_NO_THROW(child->SetParent(nullptr));
    EXPECT_EQ(container->GetChildCount(), 0);
  }

  auto* view = Make<TWinView>(host, 0, 0, 200, 100);
  auto* first = Make<TWinLayout>(view, 0, 0, 100, 100);
  auto* second = Make<TWinLayout>(view, 100, 0, 100, 100);
  auto* child = Make<TWinView>(first, 0, 0, 10, 10);
  HWND handle = WindowOf(child);
  // The handle is remembered because moving between two parents that both have windows must keep
  // the same window, while a null parent must destroy it.
  ASSERT_EQ(GetParent(handle), WindowOf(first));
  child->SetParent(second);
  EXPECT_EQ(WindowOf(child), handle);  // moved, not made again
  EXPECT_EQ(GetParent(handle), WindowOf(second));
  child->SetParent(first);
  EXPECT_EQ(GetParent(handle), WindowOf(first));

  child->SetParent(nullptr);
  EXPECT_FALSE(child->IsHandleAllocated());
  EXPECT_FALSE(IsWindow(handle));
}

TEST_F(WinContainers, ADrawnTextIsRepaintedUntilTheLayoutIsHidden) {
  TOwnedPtr<TKovaFont> font(New<TKovaFont>());
  font->Name("DejaVu Sans");
  font->Size(40);
  font->Style({fsBold});
  font->Color(kRed);
  auto* layout = Make<TWinLayout>(nullptr, 0, 0, 200, 60, 0xFFFFFFFF);
  const TKovaRect rect{0, 0, 200, 60};
  layout->DrawText("MMMM", rect, font.get(), taLeftJustify, tlTop);  // no window yet
  // A draw without a window is dropped rather than stored for later, and so is an empty text even
  // when there is a window.
  EXPECT_TRUE(layout->DrawnTextItems().empty());
  layout->SetParent(host);
  layout->DrawText("", rect, font.get(), taLeftJustify, tlTop);
  EXPECT_TRUE(layout->DrawnTextItems().empty());

  // Taken before the draw and compared after several repaints, so a font handle left behind by
  // drawing or repainting would show as a higher count.
  const int fonts = LiveFontHandleCount();
  layout->DrawText("MMMM", rect, font.get(), taLeftJustify, tlTop);
  ASSERT_EQ(layout->DrawnTextItems().size(), 1u);
  EXPECT_EQ(layout->DrawnTextItems()[0].FontName, "DejaVu Sans");
  EXPECT_EQ(layout->DrawnTextItems()[0].FontColor, kRed);

  HWND handle = WindowOf(layout);
  // Gives pending paints time to run, then counts the pure red pixels. Smoothed glyph edges are
  // not counted, so the tests ask for more than 100 rather than an exact number.
  auto redPixels = [&] {
    Testing::PumpMessages(200);
    const Testing::TCapture shot(handle);
    int count = 0;
    for (int y = 0; y < shot.Height; ++y)
      for (int x = 0; x < shot.Width; ++x)
        if (shot.At(x, y) == RGB(255, 0, 0)) ++count;
    return count;
  };
  EXPECT_GT(redPixels(), 100);
  // Erases and repaints at once, which wipes what DrawText put on the screen; the text can only
  // come back from the recorded item.
  RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_GT(redPixels(), 100);
  EXPECT_EQ(LiveFontHandleCount(), fonts);

  layout->Visible(false);
  layout->Visible(true);
  EXPECT_TRUE(layout->DrawnTextItems().empty());
  // Hiding dropped the recorded items, so after this full repaint no red may be left.
  RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(redPixels(), 0);
}

TEST_F(WinContainers, BringToFrontRaisesALayoutAboveItsSiblings) {
  auto* first = Make<TWinLayout>(host, 0, 0, 50, 50);
  auto* second = Make<TWinLayout>(host, 10, 10, 50, 50);
  HWND parent = host->GetNativeHandle();
  second->BringToFront();
  // GW_CHILD gives the child at the top of the Z order. Raising both layouts in turn means at
  // least one call has to change the order, whichever was on top at first.
  EXPECT_EQ(GetWindow(parent, GW_CHILD), WindowOf(second));
  first->BringToFront();
  EXPECT_EQ(GetWindow(parent, GW_CHILD), WindowOf(first));
}

TEST_F(WinContainers, KeysTypedInAViewReachTheStageFirst) {
  auto* stage = New<Testing::TTestStage>(root.get());
  stage->KeyPreview(true);
  host->SetParent(stage);
  auto* content = New<TWinContentView>(root.get());
  EXPECT_EQ(content->Align(), alClient);
  content->SetParent(host);
  std::vector<uint16_t> seen;
  stage->OnKeyDown = [&](TCoreObject*, uint16_t& key, TShiftState) {
    seen.push_back(key);
    // Setting the key to 0 consumes it in the preview, while '4' passes through unchanged. The
    // stage must see both, and both messages are answered with 0.
    if (key == '1') key = 0;
  };
  EXPECT_EQ(SendMessageW(WindowOf(content), WM_KEYDOWN, '1', 0), 0);
  EXPECT_EQ(SendMessageW(WindowOf(content), WM_KEYDOWN, '4', 0), 0);
  EXPECT_EQ(seen, (std::vector<uint16_t>{'1', '4'}));
}

// A screen that builds a tree of three levels: a layout holding a view that
// holds a layout.
class TTreeScreen : public TWinScreen {
public:
  using TWinScreen::TWinScreen;
  // Sets each child's parent before the next level is made, while the screen may still have no
  // window. The controls belong to the screen's owner, not to the screen itself.
  void BuildUI() override {
    Outer = New<TWinLayout>(Owner());
    Outer->SetBounds(10, 10, 200, 100);
    Outer->SetParent(this);
    Middle = New<TWinView>(Owner());
    Middle->SetBounds(5, 5, 100, 50);
    Middle->SetParent(Outer);
    Inner = New<TWinLayout>(Owner());
    Inner->SetBounds(5, 5, 50, 20);
    Inner->SetParent(Middle);
  }
  std::vector<TKovaControl*> Tree() const { return {Outer, Middle, Inner}; }

  // These stay null until BuildUI has run, so Tree() is of use only after EnsureBuilt.
  TWinLayout* Outer = nullptr;
  TWinView* Middle = nullptr;
  TWinLayout* Inner = nullptr;
};

TEST_F(WinContainers, AScreenAdoptsTheTreeItBuiltWithoutWindows) {
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "visible" : "hidden");
    auto* screen = New<TTreeScreen>(root.get());
    screen->SetBounds(0, 0, 250, 150);
    screen->Visible(visible);
    // Builds the tree while the screen has no parent, so SetParent below has to create the windows
    // from the top down for controls that already exist.
    screen->EnsureBuilt();
    for (TKovaControl* control : screen->Tree()) EXPECT_FALSE(control->IsHandleAllocated());

    screen->SetParent(host);
    ASSERT_NE(screen->Handle(), nullptr);
    EXPECT_EQ(screen->GetNativeHandle(), reinterpret_cast<uint64_t>(screen->Handle()));
    EXPECT_EQ(GetWindowLongPtrW(screen->Handle(), GWL_STYLE) & WS_VISIBLE, visible ? WS_VISIBLE : 0);
    for (TKovaControl* control : screen->Tree()) {
      ASSERT_TRUE(control->IsHandleAllocated());
      EXPECT_EQ(GetParent(WindowOf(control)), WindowOf(control->Parent()));
    }
    // Made once: a second CreateWnd keeps every window.
    const HWND inner = WindowOf(screen->Inner);
    // Called directly although the window exists; the unchanged inner handle shows that a repeated
    // call does not rebuild the tree.
    screen->CreateWnd();
    EXPECT_EQ(WindowOf(screen->Inner), inner);

    // Without a parent every window goes; a new parent adopts the tree again.
    screen->SetParent(nullptr);
    EXPECT_EQ(screen->Handle(), nullptr);
    for (TKovaControl* control : screen->Tree()) EXPECT_FALSE(control->IsHandleAllocated());
    EXPECT_FALSE(IsWindow(inner));
    screen->SetParent(host);
    for (TKovaControl* control : screen->Tree())
      EXPECT_EQ(GetParent(WindowOf(control)), WindowOf(control->Parent()));
  }
}

TEST_F(WinContainers, AViewOrLayoutGivenAWindowMakesItsDescendantsWindows) {
  for (const char* kind : {"view", "layout"}) {
    SCOPED_TRACE(kind);
    // Built before it has a parent: a layout holding a view, and a label
    // below a neutral layout, which makes no window and is passed over.
    TKovaControl* container = MakeKind(kind, nullptr);
    container->SetBounds(0, 0, 200, 100);
    auto* layout = Make<TWinLayout>(container, 5, 5, 100, 50);
    auto* view = Make<TWinView>(layout, 5, 5, 50, 20);
    auto* neutral = Make<TKovaLayout>(container, 110, 5, 80, 50);
    auto* label = Make<TWinLabel>(neutral, 0, 0, 40, 20);
    const std::vector<TKovaControl*> tree{layout, view, label};
    for (TKovaControl* control : tree) ASSERT_FALSE(control->IsHandleAllocated());

    // Used after both adoptions. The label's window sits directly in the container's, because the
    // neutral layout between them has none. An ASSERT that fails in here leaves only this lambda,
    // not the whole test.
    const auto expectAdopted = [&] {
      ASSERT_NE(WindowOf(container), nullptr);
      for (TKovaControl* control : tree) ASSERT_TRUE(control->IsHandleAllocated());
      EXPECT_EQ(GetParent(WindowOf(layout)), WindowOf(container));
      EXPECT_EQ(GetParent(WindowOf(view)), WindowOf(layout));
      EXPECT_EQ(GetParent(WindowOf(label)), WindowOf(container));
    };
    container->SetParent(host);
    expectAdopted();

    // Without a parent every window goes; a new parent brings them all back.
    const HWND inner = WindowOf(view);
    container->SetParent(nullptr);
    for (TKovaControl* control : tree) EXPECT_FALSE(control->IsHandleAllocated());
    EXPECT_FALSE(IsWindow(inner));
    container->SetParent(host);
    expectAdopted();
  }
}

TEST_F(WinContainers, AScreenWithAWindowTakesInNewChildren) {
  auto* screen = Make<TWinScreen>(host, 0, 0, 200, 100);
  // A child without a window makes it in the screen's window.
  auto* added = Make<TWinLayout>(screen, 0, 0, 50, 50);
  EXPECT_EQ(GetParent(WindowOf(added)), screen->Handle());
  // A child that has one moves it there.
  auto* moved = Make<TWinView>(host, 0, 0, 50, 50);
  // Noted before the move, so the check below can tell a window that was moved from one that was
  // destroyed and made again.
  const HWND handle = WindowOf(moved);
  moved->SetParent(screen);
  EXPECT_EQ(WindowOf(moved), handle);
  EXPECT_EQ(GetParent(handle), screen->Handle());
}

}  // namespace
}  // namespace Kova
