/*
 * Checks the scroll box on real windows: which bars it shows, how far each action scrolls, and
 * where the child windows end up. One scroll position has to agree in three places, namely the
 * box's properties, the native bar's nPos and the offset of the children's windows, so the tests
 * read it from each. Bar and Placement do the reading from the system's side. The last test looks
 * at captured pixels to see that bars and buttons are really drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ControlWindows.h"
#include "Kova.View.Win.Button.h"
#include "Kova.View.Win.LabelUnit.h"
#include "Kova.View.Win.ScrollBox.h"
#include "Kova.View.Win.Slider.h"

namespace Kova {
namespace {

using Testing::PumpMessages;
using Testing::TCapture;

// Gives the tests a box of fixed size, so expected positions can be worked out from the children
// alone, and two readers that ask the system rather than the control.
class WinScrollBoxes : public Testing::ControlWindows {
protected:
  // A box of 200 x 100 at 10, 10 under AParent.
  TWinScrollBox* Box(TKovaControl* AParent) { return Make<TWinScrollBox>(AParent, 10, 10, 200, 100); }

  static SCROLLINFO Bar(TKovaControl* ABox, int ABar) {
    SCROLLINFO info{};
    // The system checks the size before it fills the structure, so it has to be set ahead of the
    // call.
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(WindowOf(ABox), ABar, &info);
    return info;
  }
  // Where the control's window sits in its parent window, and how large it is.
  static std::vector<LONG> Placement(TKovaControl* AControl) {
    RECT rect{};
    const HWND handle = WindowOf(AControl);
    GetWindowRect(handle, &rect);
    // Treats the rectangle as two points and maps both from screen to the parent's client
    // coordinates. A child at content top 0 in a box scrolled down by 60 therefore yields a top of
    // -60.
    MapWindowPoints(nullptr, GetParent(handle), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  }
};

TEST_F(WinScrollBoxes, AWindowOfItsOwnClassWithBothScrollBars) {
  struct Case {
    const char* Name;
    bool Visible;
    TScrollBarVisibility Bars;
    LONG_PTR Style;
  };
  // Visibility accounts for 0x10000000 of the style and the two bars together for 0x00300000. With
  // sbvAuto and no children neither bar is wanted, so that part is absent.
  const Case cases[] = {
      {"hidden, bars always", false, sbvVisible, 0x42300000},
      {"shown, bars always", true, sbvVisible, 0x52300000},
      {"shown, nothing to scroll", true, sbvAuto, 0x52000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWinScrollBox* box = Box(nullptr);
    box->SetVisible(c.Visible);
    box->SetHorizontalScrollBarVisibility(c.Bars);
    box->SetVerticalScrollBarVisibility(c.Bars);
    box->SetParent(View);
    wchar_t className[64] = {};
    GetClassNameW(WindowOf(box), className, 64);
    EXPECT_EQ(std::wstring(className), L"KovaScrollBox");
    EXPECT_EQ(StyleOf(box), c.Style);
    EXPECT_EQ(GetParent(WindowOf(box)), WindowOf(View));
  }
}

TEST_F(WinScrollBoxes, EachBarShowsByItsRule) {
  struct Case {
    const char* Name;
    KovaPoints ChildWidth;
    KovaPoints ChildHeight;
    TScrollBarVisibility Horizontal;
    TScrollBarVisibility Vertical;
    bool ShowsHorizontal;
    bool ShowsVertical;
  };
  // The limits are the box's 200 x 100: a child of exactly that size needs no bar, one more unit
  // of width does. In "wider" the horizontal bar must not bring up the vertical one by taking away
  // height.
  const Case cases[] = {
      {"content fits", 150, 80, sbvAuto, sbvAuto, false, false},
      {"exactly as large", 200, 100, sbvAuto, sbvAuto, false, false},
      {"wider", 201, 100, sbvAuto, sbvAuto, true, false},
      {"taller", 100, 300, sbvAuto, sbvAuto, false, true},
      {"always, fitting", 50, 50, sbvVisible, sbvVisible, true, true},
      {"never, larger", 500, 500, sbvHidden, sbvHidden, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWinScrollBox* box = Box(View);
    box->SetHorizontalScrollBarVisibility(c.Horizontal);
    box->SetVerticalScrollBarVisibility(c.Vertical);
    Make<TWinLabel>(box, 0, 0, c.ChildWidth, c.ChildHeight);
    EXPECT_EQ((StyleOf(box) & WS_HSCROLL) != 0, c.ShowsHorizontal);
    EXPECT_EQ((StyleOf(box) & WS_VSCROLL) != 0, c.ShowsVertical);
    const SCROLLINFO vertical = Bar(box, SB_VERT);
    // The range includes both ends, so content 300 high runs from 0 to 299. It is set even where
    // the rule hides the bar.
    EXPECT_EQ(vertical.nMax, static_cast<int>(c.ChildHeight) - 1);
    // The system keeps a page within the range.
    EXPECT_EQ(vertical.nPage, std::min(100u, static_cast<UINT>(c.ChildHeight)));
  }
}

// Scroll bar actions on a box of 100 pixels' height over 300 of content.
TEST_F(WinScrollBoxes, TheBarsScrollByTheirStepEachTimeAndStopAtTheEnds) {
  struct Case {
    const char* Name;
    std::vector<std::pair<WORD, WORD>> Actions;  // code, thumb position
    int Position;
  };
  // A line is 20 and a page the box's 100; 300 of content less 100 visible leaves 200 as the last
  // position. So "page down, line up" gives 100 - 20 = 80, and "past the end" would reach 220 but
  // stops at 200. The codes for up and down have the same values as those for left and right, so
  // one table serves both bars.
  const Case cases[] = {
      {"three lines down", {{SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}}, 60},
      {"a line up from the top", {{SB_LINEUP, 0}}, 0},
      {"two pages down", {{SB_PAGEDOWN, 0}, {SB_PAGEDOWN, 0}}, 200},
      {"past the end", {{SB_PAGEDOWN, 0}, {SB_PAGEDOWN, 0}, {SB_LINEDOWN, 0}}, 200},
      {"page down, line up", {{SB_PAGEDOWN, 0}, {SB_LINEUP, 0}}, 80},
      {"dragged", {{SB_THUMBTRACK, 150}, {SB_THUMBPOSITION, 170}, {SB_ENDSCROLL, 0}}, 170},
      {"dragged beyond", {{SB_THUMBTRACK, 500}}, 200},
      {"bottom, then a line up", {{SB_BOTTOM, 0}, {SB_LINEUP, 0}}, 180},
      {"bottom, then top", {{SB_BOTTOM, 0}, {SB_TOP, 0}}, 0},
  };
  for (int bar : {SB_VERT, SB_HORZ}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (bar == SB_VERT ? "vertical: " : "horizontal: ") << c.Name);
      TWinScrollBox* box = Box(View);
      // A square box with square content gives both directions the same limits, and so the same
      // expected positions.
      box->SetBounds(10, 10, 100, 100);
      auto* child = Make<TWinLabel>(box, 0, 0, 300, 300);
      for (const auto& [code, thumb] : c.Actions)
        SendMessageW(WindowOf(box), bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, thumb), 0);
      EXPECT_EQ(Bar(box, bar).nPos, c.Position);
      const KovaPoints position = bar == SB_VERT ? box->ScrollPositionTop() : box->ScrollPositionLeading();
      EXPECT_EQ(position, c.Position);
      // Placement lists left before top, hence index 1 for the vertical bar. The child starts at
      // 0, so its offset is the scroll position negated.
      EXPECT_EQ(Placement(child)[bar == SB_VERT ? 1 : 0], -c.Position);
      box->Free();
    }
  }
}

// Bars, code and realignments in turn: every child's window sits at its
// content position less the scroll position.
TEST_F(WinScrollBoxes, ChildWindowsSitAtTheirContentPositionLessTheScrollPosition) {
  TWinScrollBox* box = Box(View);
  auto* first = Make<TWinButton>(box, 10, 10, 80, 30);
  auto* second = Make<TWinButton>(box, 120, 200, 80, 30);
  auto* wide = Make<TWinLabel>(box, 0, 260, 400, 20);
  auto* banner = Make<TWinLabel>(box, 0, 0, 10, 15);
  // An aligned child is placed anew by Realign. It has to land at the top of the content, not of
  // the visible part, or it would stay put while the others scroll.
  banner->SetAlign(alTop);
  struct Placed {
    TKovaControl* Child;
    LONG Leading;
    LONG Top;
  };
  const Placed placed[] = {{first, 10, 10}, {second, 120, 200}, {wide, 0, 260}, {banner, 0, 0}};
  // Leading and Top are the scroll position expected after the step. The steps build on each
  // other, so their order matters.
  struct Step {
    const char* Name;
    std::function<void()> Act;
    LONG Leading;
    LONG Top;
  };
  // Taken once for all steps, so the box has to keep this window throughout, also when it is
  // resized.
  const HWND handle = WindowOf(box);
  // The content is 400 x 280, from wide's width and its bottom edge at 260 + 20. A page right is
  // the box's 200, just the furthest position (400 - 200). At 180 x 90 the limits grow to 220 and
  // 190, so resizing leaves 200, 50 alone.
  const Step steps[] = {
      {"a line down", [&] { SendMessageW(handle, WM_VSCROLL, SB_LINEDOWN, 0); }, 0, 20},
      {"in code", [&] { box->SetScrollPositionTop(70); }, 0, 70},
      {"realigned", [&] { box->Realign(); }, 0, 70},
      {"a page right", [&] { SendMessageW(handle, WM_HSCROLL, SB_PAGEDOWN, 0); }, 200, 70},
      {"a line up", [&] { SendMessageW(handle, WM_VSCROLL, SB_LINEUP, 0); }, 200, 50},
      {"resized", [&] { box->SetBounds(10, 10, 180, 90); }, 200, 50},
      {"home in code", [&] {
         box->SetScrollPositionLeading(0);
         box->SetScrollPositionTop(0);
       }, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Act();
    PumpMessages();
    for (const Placed& p : placed) {
      const std::vector<LONG> placement = Placement(p.Child);
      // After "a page right", for example, second sits at 120 - 200 = -80 and 200 - 70 = 130.
      EXPECT_EQ(placement[0], p.Leading - step.Leading);
      EXPECT_EQ(placement[1], p.Top - step.Top);
    }
    EXPECT_EQ(Bar(box, SB_HORZ).nPos, step.Leading);
    EXPECT_EQ(Bar(box, SB_VERT).nPos, step.Top);
  }
}

TEST_F(WinScrollBoxes, ChildrenComeAndGoWithOrWithoutWindows) {
  // Made before the box has a window: they get theirs with it.
  TWinScrollBox* box = Box(nullptr);
  auto* button = Make<TWinButton>(box, 0, 150, 80, 30);
  auto* plain = Make<TKovaControl>(box, 0, 0, 300, 20);
  EXPECT_EQ(WindowOf(button), nullptr);
  // The lowest edge counts: the button ends at 150 + 30 = 180, plain already at 20.
  EXPECT_EQ(box->ContentHeight(), 180);
  // A child without a window, and one that is no back end, leave quietly.
  button->SetParent(nullptr);
  plain->SetParent(nullptr);
  EXPECT_EQ(box->ContentHeight(), 0);
  button->SetParent(box);
  box->SetParent(View);
  ASSERT_NE(WindowOf(button), nullptr);
  EXPECT_EQ(GetParent(WindowOf(button)), WindowOf(box));
  EXPECT_EQ(Bar(box, SB_VERT).nMax, 179);
  button->SetParent(View);
  EXPECT_EQ(GetParent(WindowOf(button)), WindowOf(View));
  // Plain left earlier, so with the button gone nothing is left to count, and the box must not
  // hold on to its old extent.
  EXPECT_EQ(box->ContentHeight(), 0);
}

// A scroll box holding a slider and a few buttons, scrolled a little, as a
// person sees it; KOVA_SCREENSHOT names a folder to keep the picture in.
TEST_F(WinScrollBoxes, ASliderAndButtonsAsAPersonSeesThem) {
  // The host window large enough to show the whole view.
  SetWindowPos(WindowOf(Host), nullptr, 0, 0, 440, 360, SWP_NOMOVE | SWP_NOZORDER);
  View->Color(0xFFF4F1EA);
  TWinScrollBox* box = Make<TWinScrollBox>(View, 20, 20, 300, 200);
  // At 400 wide it is wider than the box's 300 and calls for the horizontal bar; the buttons,
  // ending at 60 + 150 + 30 = 240, call for the vertical one.
  auto* slider = Make<TWinSlider>(box, 10, 10, 400, 40);
  slider->SetTickFrequency(10);
  slider->SetValue(30);
  std::vector<TWinButton*> buttons;
  for (int i = 0; i < 4; ++i) {
    auto* button = Make<TWinButton>(box, 10, 60 + 50 * i, 120, 30);
    button->Caption("Button " + std::to_string(i + 1));
    buttons.push_back(button);
  }
  // Content of 240 in a box of 200 can scroll by at least 40, so 25 isn't cut short.
  box->SetScrollPositionTop(25);
  PumpMessages(500);

  const TCapture shot(WindowOf(View));
  if (const char* folder = std::getenv("KOVA_SCREENSHOT")) shot.Save(std::string(folder) + "/scroll-box.bmp");
  // Both bars are drawn at the box's trailing and bottom edges.
  EXPECT_NE(StyleOf(box) & WS_VSCROLL, 0);
  EXPECT_NE(StyleOf(box) & WS_HSCROLL, 0);
  const std::vector<LONG> boxAt = Placement(box);
  // Arrows and thumb edges drawn in the vertical bar's strip.
  int barInk = 0;
  // Scans the box's last 16 columns, 304 to 319 in the view, and adds one for each pixel whose
  // colour value is below the threshold.
  for (int y = boxAt[1]; y < boxAt[1] + boxAt[3]; ++y)
    for (int x = boxAt[0] + boxAt[2] - 16; x < boxAt[0] + boxAt[2]; ++x) barInk += shot.Rgb(x, y) < 0xA0A0A0;
  EXPECT_GT(barInk, 8);  // a box without bars has none here
  // The first button shows scrolled up by 25, its caption drawn in it.
  const std::vector<LONG> first = Placement(buttons[0]);
  // Content position 60 less the scroll position 25.
  EXPECT_EQ(first[1], 35);
  int ink = 0;
  // The button's placement is relative to the box and the capture shows the view, so the box's own
  // offset is added: rows 20 + 35 = 55 up to 84.
  for (int y = boxAt[1] + first[1]; y < boxAt[1] + first[1] + first[3]; ++y)
    for (int x = boxAt[0] + first[0]; x < boxAt[0] + first[0] + first[2]; ++x) ink += shot.Rgb(x, y) < 0x808080;
  EXPECT_GT(ink, 20);
}

}  // namespace
}  // namespace Kova
