/*
 * Tests views and layouts without a stage or theater, and the size a monitor reports. TBoundsProbe
 * records when bounds arrive, and TFakeMonitor supplies fixed pixels for the conversion to points.
 * Zoom and scale are global values that this conversion reads, so the fixture resets them after
 * each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.Layout.h"
#include "Kova.View.Monitor.h"
#include "Kova.View.Points.h"
#include "Kova.View.View.h"

namespace Kova {
namespace {

// A view that notes every SetBounds and what its own constructor saw.
class TBoundsProbe : public TKovaView {
public:
  explicit TBoundsProbe(TKovaObject* AOwner) : TKovaView(AOwner) { WidthInConstructor = Width(); }
  TBoundsProbe(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight)
      : TKovaView(AOwner, ALeading, ATop, AWidth, AHeight) {
    WidthInConstructor = Width();
  }
  // Starts at -1 because 0 is the width expected in the constructor; a constructor that noted
  // nothing would stand out.
  KovaPoints WidthInConstructor = -1;
  std::vector<std::vector<double>> Calls;
  // Reached only once the base constructor is done: a virtual call made inside that one would go
  // to TKovaView's version and leave Calls empty.
  void SetBounds(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight) override {
    Calls.push_back({ALeading, ATop, AWidth, AHeight});
    TKovaView::SetBounds(ALeading, ATop, AWidth, AHeight);
  }
};

// A screen of the size the test chooses, in pixels.
class TFakeMonitor : public TPixelMonitor {
public:
  TFakeMonitor(TKovaObject* AOwner, int AWidth, int AHeight) : TPixelMonitor(AOwner), FWidth(AWidth), FHeight(AHeight) {}

protected:
  void ReadScreenPixels(int& AWidth, int& AHeight) const override {
    AWidth = FWidth;
    AHeight = FHeight;
  }

private:
  int FWidth;
  int FHeight;
};

class Views : public testing::Test {
protected:
  // Runs after a failed test as well. Otherwise the scale of 0.6 from the monitor test would still
  // apply to the next one.
  void TearDown() override {
    ZoomFactor = 1.0;
    ScaleFactor = 0;
  }
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
};

TEST_F(Views, AViewWithBoundsGetsThemThroughOneSetBoundsAfterItsConstructor) {
  auto* view = New<TBoundsProbe>(root.get(), 10, 20, 300, 200);
  EXPECT_EQ(view->WidthInConstructor, 0);
  // The bounds passed to New arrive in a single SetBounds before New returns, after the
  // constructor has seen a width of 0.
  EXPECT_EQ(view->Calls, (std::vector<std::vector<double>>{{10, 20, 300, 200}}));
  const TKovaRect bounds = view->BoundsRect();
  EXPECT_EQ((std::vector<double>{bounds.Leading, bounds.Top, bounds.Width, bounds.Height}),
            (std::vector<double>{10, 20, 300, 200}));
  EXPECT_TRUE(New<TBoundsProbe>(root.get())->Calls.empty());
}

TEST_F(Views, LayoutDefaultsDependOnTheConstructor) {
  auto* plain = New<TKovaLayout>(root.get());
  EXPECT_FALSE(plain->AlphaBlend());
  EXPECT_EQ(plain->AlphaBlendValue(), 255);
  EXPECT_EQ(plain->BorderRadius(), 0);
  // The control's own constructor with bounds skips the layout's defaults.
  auto* bounded = New<TKovaLayout>(root.get(), 0, 0, 50, 50);
  // Switching AlphaBlend on for such a layout is not enough; the value has to be set too, as done
  // below.
  EXPECT_EQ(bounded->AlphaBlendValue(), 0);
  EXPECT_EQ(bounded->Width(), 50);
  bounded->SetAlphaBlend(true);
  bounded->SetAlphaBlendValue(128);
  bounded->SetBorderRadius(6);
  EXPECT_TRUE(bounded->AlphaBlend());
  EXPECT_EQ(bounded->AlphaBlendValue(), 128);
  EXPECT_EQ(bounded->BorderRadius(), 6);
}

TEST_F(Views, TheNativeParentOfALayoutIsFoundThroughNeutralLayouts) {
  auto* view = New<TKovaView>(root.get(), 0, 0, 300, 200);
  auto* outer = New<TKovaLayout>(root.get());
  auto* middle = New<TKovaLayout>(root.get());
  auto* inner = New<TKovaLayout>(root.get());
  EXPECT_EQ(inner->GetNativeParentControl(), nullptr);
  outer->Parent(view);
  middle->Parent(outer);
  inner->Parent(middle);
  // The search passes middle and outer, which are layouts, and stops at view, the first parent
  // that is not one.
  EXPECT_EQ(inner->GetNativeParentControl(), view);
  EXPECT_EQ(outer->GetNativeParentControl(), view);
}

TEST_F(Views, AViewAlignsItsChildren) {
  auto* view = New<TKovaView>(root.get(), 0, 0, 300, 200);
  auto* layout = New<TKovaLayout>(root.get());
  // Set before the parent, so giving the layout its parent is enough to stretch it to 300 x 200.
  layout->Align(alClient);
  layout->Parent(view);
  EXPECT_EQ(layout->Width(), 300);
  EXPECT_EQ(layout->Height(), 200);
}

TEST_F(Views, TheMonitorGivesTheScreenInPointsWithoutTheZoom) {
  ScaleFactor = 0.6;
  TZoomHelper::SetZoomFactor(1.5);
  auto* monitor = New<TFakeMonitor>(root.get(), 1920, 1080);
  // Pixels are divided by zoom and scale: 1920 / 1.5 / 0.6 is about 2133.33, and 1080 / 1.5 / 0.6
  // is 1200.
  EXPECT_NEAR(monitor->Width(), 2133.33, 0.005);
  EXPECT_DOUBLE_EQ(monitor->Height(), 1200);
  KovaPoints width = 0, height = 0;
  monitor->GetSize(width, height);
  EXPECT_DOUBLE_EQ(width, 1920 / 1.5 / 0.6);
  // Read at each call: a new zoom changes the answer.
  TZoomHelper::SetZoomFactor(1.0);
  // 1080 / 0.6 = 1800 from the same monitor object, so it must not keep points from an earlier
  // call.
  EXPECT_DOUBLE_EQ(monitor->Height(), 1800);
}

}  // namespace
}  // namespace Kova
