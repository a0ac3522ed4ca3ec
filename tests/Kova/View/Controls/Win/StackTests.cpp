#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ControlWindows.h"
#include "Kova.View.Win.Stack.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::PumpMessages;
using Testing::RaisedMessage;
using Testing::TCapture;
using Testing::TRecordingButton;

constexpr TAlphaColor kSand = 0xFFF4F1EA;

// Shows whether the window is being made.
class TOpenStack : public TWinStack {
public:
  using TWinStack::TWinStack;
  bool Creating() const { return FCreating; }
};

class WinStacks : public Testing::ControlWindows {
protected:
  // A horizontal stack of 360 x 60 at 20, 30, spacing 10, the free space
  // shared evenly, children centred across.
  TOpenStack* Stack(TKovaControl* AParent) {
    auto* stack = Make<TOpenStack>(nullptr, 20, 30, 360, 60);
    stack->Orientation(soHorizontal);
    stack->Spacing(10);
    stack->Distribution(sdSpaceEvenly);
    stack->CrossAxisAlignment(saCenter);
    if (AParent) stack->SetParent(AParent);
    return stack;
  }
  // A button that asks for 80 x 30 (bounds alone would leave it asking for
  // the 120 x 30 it was made with).
  TRecordingButton* Button(TKovaControl* AParent, const std::string& ACaption) {
    auto* button = New<TRecordingButton>(runtime.Runtime());
    button->Width(80);
    button->Height(30);
    button->Caption(ACaption);
    button->SetParent(AParent);
    return button;
  }

  static std::wstring ClassName(HWND AWindow) {
    wchar_t name[32] = {};
    GetClassNameW(AWindow, name, 32);
    return name;
  }
  static RECT RectIn(HWND AWindow, HWND AParent) {
    RECT rect{};
    GetWindowRect(AWindow, &rect);
    MapWindowPoints(nullptr, AParent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  static std::vector<LONG> Box(const RECT& ARect) { return {ARect.left, ARect.top, ARect.right, ARect.bottom}; }
};

// Three buttons of 80 in 360 with spacing 10: 100 to share, 25 before each.
const std::vector<std::vector<LONG>> kButtonBoxes{{25, 15, 105, 45}, {140, 15, 220, 45}, {255, 15, 335, 45}};

TEST_F(WinStacks, AStaticWindowBehindTheContainerProcedureHostsTheChildren) {
  for (bool before : {true, false}) {
    SCOPED_TRACE(before ? "children added before the window" : "children added to the window");
    TOpenStack* stack = Stack(before ? nullptr : View);
    std::vector<TKovaControl*> buttons;
    for (const char* caption : {"One", "Two", "Three"}) buttons.push_back(Button(stack, caption));
    if (before) {
      EXPECT_FALSE(stack->IsHandleAllocated());
      EXPECT_EQ(WindowOf(buttons[0]), nullptr);
      stack->SetParent(View);
    }
    const HWND window = WindowOf(stack);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CompareStringOrdinal(ClassName(window).c_str(), -1, L"STATIC", -1, TRUE), CSTR_EQUAL);
    EXPECT_EQ(StyleOf(stack), 0x52000000);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE), 0);
    EXPECT_EQ(GetParent(window), WindowOf(View));
    EXPECT_EQ(Box(RectIn(window, WindowOf(View))), (std::vector<LONG>{20, 30, 380, 90}));
    EXPECT_EQ(TWinControlHelper::ControlFromHandle(window), stack);
    // The framework's procedure stands in front of the static class's own.
    EXPECT_NE(static_cast<ULONG_PTR>(GetWindowLongPtrW(window, GWLP_WNDPROC)), GetClassLongPtrW(window, GCLP_WNDPROC));
    EXPECT_FALSE(stack->Creating());
    for (size_t i = 0; i < buttons.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(GetParent(WindowOf(buttons[i])), window);
      EXPECT_EQ(Box(RectIn(WindowOf(buttons[i]), window)), kButtonBoxes[i]);
    }

    stack->Visible(false);
    EXPECT_FALSE(IsWindowVisible(window));
    stack->Visible(true);
    EXPECT_TRUE(IsWindowVisible(window));
    // Moved with its bounds.
    stack->SetBounds(10, 40, 360, 60);
    EXPECT_EQ(Box(RectIn(window, WindowOf(View))), (std::vector<LONG>{10, 40, 370, 100}));

    stack->SetParent(nullptr);
    EXPECT_FALSE(stack->IsHandleAllocated());
    EXPECT_FALSE(IsWindow(window));
    stack->Free();
  }
}

TEST_F(WinStacks, RemovingAChildWithoutAWindowWorks) {
  TOpenStack* windowless = Stack(nullptr);
  TOpenStack* stack = Stack(View);
  for (TOpenStack* parent : {windowless, stack}) {
    SCOPED_TRACE(parent == stack ? "stack with a window" : "stack without one");
    TRecordingButton* button = Button(parent, "Gone");
    button->DestroyWnd();
    ASSERT_EQ(WindowOf(button), nullptr);
    EXPECT_EQ(RaisedMessage([&] { button->SetParent(nullptr); }), "(nothing raised)");
    EXPECT_EQ(parent->GetChildCount(), 0);
    EXPECT_EQ(button->Parent(), nullptr);
  }
}

TEST_F(WinStacks, AButtonInAStackGetsItsClickAndItsNotification) {
  TOpenStack* stack = Stack(View);
  TRecordingButton* button = Button(stack, "Click");
  int clicks = 0;
  button->OnClick = [&](TCoreObject*) { ++clicks; };
  PostMessageW(WindowOf(button), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
  PostMessageW(WindowOf(button), WM_LBUTTONUP, 0, MAKELPARAM(5, 7));
  PumpMessages();
  EXPECT_EQ(clicks, 1);
  // The native button told the stack's window, which handed it back.
  EXPECT_EQ(button->Reflected, std::vector<WORD>{BN_CLICKED});
}

TEST_F(WinStacks, AWindowTheSystemRefusesRaisesAndTheNextParentTriesAgain) {
  auto* stale = New<Testing::TStaleParent>(runtime.Runtime(), 0, 0, 100, 100);
  stale->MakeStale();
  TOpenStack* stack = Stack(nullptr);
  EXPECT_EQ(RaisedMessage([&] { stack->SetParent(stale); }), "Failed to create stack window");
  EXPECT_FALSE(stack->IsHandleAllocated());
  EXPECT_FALSE(stack->Creating());
  stack->SetParent(View);
  EXPECT_TRUE(stack->IsHandleAllocated());
  stale->Forget();
}

// Three buttons spread evenly in a stack on a sand-coloured view, as a person
// sees them; KOVA_SCREENSHOT names a BMP file to keep the picture in.
TEST_F(WinStacks, ThreeButtonsInAStackAsAPersonSeesThem) {
  // The host window large enough to show the whole view.
  SetWindowPos(WindowOf(Host), nullptr, 0, 0, 440, 360, SWP_NOMOVE | SWP_NOZORDER);
  View->Color(kSand);
  TOpenStack* stack = Stack(View);
  for (const char* caption : {"Again", "Hard", "Easy"}) Button(stack, caption);
  PumpMessages(500);

  const TCapture shot(WindowOf(View));
  if (const char* path = std::getenv("KOVA_SCREENSHOT")) shot.Save(path);
  const COLORREF sand = TWinControlHelper::ColorRefOf(kSand);
  // The stack shows the view beneath it, between and around the buttons.
  for (int x : {22, 30, 120, 240, 370}) EXPECT_EQ(shot.At(x, 35), sand) << x;
  // Each button is drawn where the stack put it, with its caption.
  for (const std::vector<LONG>& box : kButtonBoxes) {
    const LONG left = 20 + box[0], top = 30 + box[1], right = 20 + box[2], bottom = 30 + box[3];
    int ink = 0;
    for (LONG y = top + 3; y < bottom - 3; ++y)
      for (LONG x = left + 3; x < right - 3; ++x) ink += shot.At(x, y) != shot.At(left + 3, top + 3);
    EXPECT_GT(ink, 20) << left;
    EXPECT_NE(shot.At(left + 3, top + 3), sand) << left;
  }
}

}  // namespace
}  // namespace Kova
