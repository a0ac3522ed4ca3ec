#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlWindows.h"
#include "Kova.View.Win.ProgressBar.h"
#include "RaisedMessage.h"

// After <windows.h>, which it needs.
#include <commctrl.h>

namespace Kova {
namespace {

class WinProgressBars : public Testing::ControlWindows {
protected:
  // A bar of 200 x 20; its change events are counted.
  TWinProgressBar* Bar(TKovaControl* AParent) {
    auto* bar = Make<TWinProgressBar>(AParent, 10, 10, 200, 20);
    bar->OnChange = [this](TCoreObject*) { ++changes; };
    return bar;
  }
  static int Position(TKovaControl* ABar) {
    return static_cast<int>(SendMessageW(WindowOf(ABar), PBM_GETPOS, 0, 0));
  }
  static std::vector<int> Range(TKovaControl* ABar) {
    PBRANGE range{};
    SendMessageW(WindowOf(ABar), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    return {range.iLow, range.iHigh};
  }

  int changes = 0;
};

TEST_F(WinProgressBars, TheWindowIsASmoothBarThatIsNoTabStop) {
  TWinProgressBar* bar = Bar(nullptr);
  EXPECT_EQ((std::vector<double>{bar->Min(), bar->Max(), bar->Value()}), (std::vector<double>{0, 100, 0}));
  bar->SetParent(View);
  ASSERT_NE(WindowOf(bar), nullptr);
  wchar_t name[32] = {};
  GetClassNameW(WindowOf(bar), name, 32);
  EXPECT_EQ(_wcsicmp(name, L"msctls_progress32"), 0);
  EXPECT_EQ(StyleOf(bar), 0x50000001);
  EXPECT_EQ(GetWindowLongPtrW(WindowOf(bar), GWL_EXSTYLE), 0);
  EXPECT_EQ(Range(bar), (std::vector<int>{0, 100}));
}

// Half-way values go to the even neighbour.
TEST_F(WinProgressBars, TheBarGetsWholeNumbersRoundedHalfToEven) {
  TWinProgressBar* bar = Bar(View);
  const struct {
    double Value;
    int Position;
  } cases[] = {{42.5, 42}, {43.5, 44}, {10.4, 10}, {10.6, 11}, {0.5, 0}};
  for (const auto& c : cases) {
    bar->Value(c.Value);
    EXPECT_EQ(Position(bar), c.Position) << c.Value;
    EXPECT_EQ(bar->Value(), c.Position) << c.Value;
  }
  bar->Max(99.5);
  bar->Min(2.5);
  EXPECT_EQ(Range(bar), (std::vector<int>{2, 100}));
  EXPECT_EQ(changes, 0);
}

// The bar clamps what it shows; the value set stays until there is a window.
TEST_F(WinProgressBars, AValueOutsideTheRangeIsTheBarsToClamp) {
  TWinProgressBar* bar = Bar(nullptr);
  bar->Value(150);
  EXPECT_EQ(bar->Value(), 150);
  bar->SetParent(View);
  EXPECT_EQ(Position(bar), 100);
  EXPECT_EQ(bar->Value(), 100);
  // Min and Max are not moved against each other.
  bar->Min(120);
  EXPECT_EQ(bar->Min(), 120);
  EXPECT_EQ(bar->Max(), 100);
  EXPECT_EQ(changes, 0);
}

TEST_F(WinProgressBars, ANewEndSendsTheRangeAndThenThePositionAgain) {
  TWinProgressBar* bar = Bar(View);
  bar->Min(50);
  EXPECT_EQ(Range(bar), (std::vector<int>{50, 100}));
  // The value 0 sent again lands on the new lower end.
  EXPECT_EQ(Position(bar), 50);
  EXPECT_EQ(bar->Value(), 50);
  bar->Max(80);
  EXPECT_EQ(Range(bar), (std::vector<int>{50, 80}));
  // Without a window the range waits for one.
  TWinProgressBar* waiting = Bar(nullptr);
  waiting->Min(-20);
  waiting->Max(20);
  waiting->Value(-10);
  waiting->SetParent(View);
  EXPECT_EQ(Range(waiting), (std::vector<int>{-20, 20}));
  EXPECT_EQ(Position(waiting), -10);
  EXPECT_EQ(changes, 0);
}

TEST_F(WinProgressBars, LosingTheParentKeepsThePositionTheBarShowed) {
  TWinProgressBar* bar = Bar(View);
  bar->Value(150);
  bar->SetParent(nullptr);
  EXPECT_FALSE(bar->IsHandleAllocated());
  EXPECT_EQ(bar->Value(), 100);
  // A wider range later shows the position the bar had, not the value set.
  bar->Max(200);
  bar->SetParent(View);
  EXPECT_EQ(Position(bar), 100);
  EXPECT_EQ(Range(bar), (std::vector<int>{0, 200}));
}

TEST_F(WinProgressBars, AWindowTheSystemRefusesRaisesAndLeavesNoWindow) {
  auto* stale = New<Testing::TStaleParent>(runtime.Runtime(), 0, 0, 100, 100);
  stale->MakeStale();
  TWinProgressBar* bar = Bar(nullptr);
  EXPECT_EQ(Testing::RaisedMessage([&] { bar->SetParent(stale); }), "Failed to create progress bar window");
  EXPECT_FALSE(bar->IsHandleAllocated());
  bar->SetParent(View);
  EXPECT_TRUE(bar->IsHandleAllocated());
  stale->Forget();
}

}  // namespace
}  // namespace Kova
