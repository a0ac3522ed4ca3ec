/*
 * Checks how points become pixels and how a change of zoom spreads. Scale and zoom live in
 * variables the whole program shares: a monitor helper's UpdateScaleFactor writes the scale,
 * SetZoomFactor writes the zoom, and the conversions multiply by both. A fake monitor therefore
 * only has to exist for the update, after which the plain helper converts with its result. The
 * last test starts a runtime and follows a zoom change from the setter through the registered
 * stages to their child controls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.Control.h"
#include "Kova.View.Points.h"
#include "TestTheater.h"

namespace Kova {
namespace {

// A monitor whose DPI the test chooses; no value: the DPI cannot be read.
class TFakeMonitorPoints : public TMonitorPointsHelper {
public:
  explicit TFakeMonitorPoints(int ADpi, bool AReadable = true) : FDpi(ADpi), FReadable(AReadable) {}

protected:
  // ADpi is filled in even when the read is reported as failed, so a caller that ignored the
  // result would show up with the wrong DPI.
  bool ReadMonitorDPI(int& ADpi) const override {
    ADpi = FDpi;
    return FReadable;
  }

private:
  int FDpi;
  bool FReadable;
};

// Every test starts as the program does: zoom 1, scale and bitmap scale unset.
class Points : public testing::Test {
protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Writes the variables directly instead of calling the setters: the tests need the unset scale
  // of 0, and no runtime is to be told of the change.
  static void Reset() {
    ZoomFactor = 1.0;
    ScaleFactor = 0;
    BitmapScale = 0;
  }
  const TPointsHelper& helper = PointsHelper();
};

// Two rows are exact ties in the fifth decimal: 97 / 160 = 0.60625 goes down to the even 0.6062,
// while 99 / 160 = 0.61875 goes up to the even 0.6188.
TEST_F(Points, ScaleFactorIsTheMonitorDpiOver160ToFourDecimalsHalvesToEven) {
  const std::vector<std::pair<int, double>> table = {{72, 0.45}, {96, 0.6},  {97, 0.6062}, {99, 0.6188}, {120, 0.75},
                                                     {144, 0.9}, {160, 1.0}, {192, 1.2},   {240, 1.5}};
  for (const auto& [dpi, scale] : table) {
    SCOPED_TRACE(dpi);
    // Cleared on each pass so that the 1.0 checked below comes from this update and not from the
    // one before.
    BitmapScale = 0;
    TFakeMonitorPoints(dpi).UpdateScaleFactor();
    EXPECT_EQ(ScaleFactor, scale);  // exactly: four decimals, nothing more
    EXPECT_EQ(TPointsHelper::GetScaleFactor(), scale);
    EXPECT_EQ(BitmapScale, 1.0f);
  }
  // With the read refused, the 300 is dropped for a DPI of 96, giving 96 / 160 = 0.6 and not 300 /
  // 160 = 1.875.
  const TFakeMonitorPoints unreadable(300, false);
  EXPECT_EQ(unreadable.GetDPI(), 96);
  unreadable.UpdateScaleFactor();
  EXPECT_EQ(ScaleFactor, 0.6);

  // The neutral helper knows no monitor: scale 1.
  helper.UpdateScaleFactor();
  EXPECT_EQ(ScaleFactor, 1.0);
}

// At 96 DPI and zoom 1.5 a point is 0.6 * 1.5 = 0.9 pixels. The ties again go to the even
// neighbour: 5 points are 4.5 and give 4, 15 are 13.5 and give 14, -5 are -4.5 and give -4.
TEST_F(Points, ConversionsAtTheProgramsScaleAndZoom) {
  TFakeMonitorPoints(96).UpdateScaleFactor();
  TZoomHelper::SetZoomFactor(1.5);
  const std::vector<std::pair<KovaPoints, int>> toPixels = {
      {100, 90}, {10, 9}, {1, 1}, {5, 4} /* 4.5 */, {15, 14} /* 13.5 */, {0.5, 0}, {-5, -4}};
  for (const auto& [points, pixels] : toPixels) {
    SCOPED_TRACE(points);
    EXPECT_EQ(helper.PointsToPixels(points), pixels);
    EXPECT_EQ(helper.PointsToPixelsForBitmap(points), pixels);
  }
  EXPECT_DOUBLE_EQ(helper.PixelsToPoints(90), 100);
  // The raw conversion leaves the zoom out: 90 / 0.6 = 150, against 90 / 0.9 = 100 above.
  EXPECT_DOUBLE_EQ(helper.PixelsToPointsRaw(90), 150);
  EXPECT_DOUBLE_EQ(TZoomHelper::ApplyZoom(10), 15);
  EXPECT_DOUBLE_EQ(TZoomHelper::RemoveZoom(15), 10);
  // Pixels stop at the ends of the 32-bit range.
  EXPECT_EQ(helper.PointsToPixels(1e12), std::numeric_limits<int>::max());
  EXPECT_EQ(helper.PointsToPixels(-1e12), std::numeric_limits<int>::min());
}

// The variable itself stays 0; it is the getters that read an unset scale as 1. Without that, the
// conversion back to points would divide by zero.
TEST_F(Points, BeforeTheScaleIsSetItReadsAsOneAndTiesGoToEven) {
  EXPECT_EQ(ScaleFactor, 0);
  EXPECT_EQ(TPointsHelper::GetScaleFactor(), 1.0);
  EXPECT_EQ(TPointsHelper::GetBitmapScale(), 1.0f);
  EXPECT_EQ(helper.PointsToPixels(2.5), 2);
  EXPECT_EQ(helper.PointsToPixels(3.5), 4);
  EXPECT_EQ(helper.PixelsToPoints(7), 7);
}

TEST_F(Points, AZoomThatIsNotAPositiveFiniteNumberCountsAsOneWithoutARuntime) {
  ASSERT_FALSE(RuntimeStarted());
  const double inf = std::numeric_limits<double>::infinity();
  for (double zoom : {0.0, -2.0, std::nan(""), inf, -inf}) {
    SCOPED_TRACE(zoom);
    // Starts from a zoom other than 1, so the 1 expected below must have been written by the
    // setter.
    ZoomFactor = 3;
    TZoomHelper::SetZoomFactor(zoom);
    EXPECT_EQ(ZoomFactor, 1.0);
  }
  TZoomHelper::SetZoomFactor(1.5);
  helper.UpdateScaleFactor();
  EXPECT_EQ(helper.PointsToPixels(100), 150);
}

// The helper holds points and works out pixels on each read, so one made before the scale was
// known gives 100 first and 100 * 0.9 = 90 afterwards. The new height of 15 is 13.5 pixels and
// rounds to 14.
TEST_F(Points, TheCoordinatesHelperFollowsTheZoomWithoutASetter) {
  TCoordinatesHelper coordinates(10, 20, 100, 50, 300);
  EXPECT_EQ(coordinates.GetWidthInPixels(), 100);
  TFakeMonitorPoints(96).UpdateScaleFactor();
  TZoomHelper::SetZoomFactor(1.5);
  EXPECT_EQ(coordinates.GetLeadingInPixels(), 9);
  EXPECT_EQ(coordinates.GetTopInPixels(), 18);
  EXPECT_EQ(coordinates.GetWidthInPixels(), 90);
  EXPECT_EQ(coordinates.GetHeightInPixels(), 45);
  coordinates.SetHeight(15);
  EXPECT_EQ(coordinates.GetHeightInPixels(), 14);
  EXPECT_EQ(coordinates.FContainerHeight, 300);
}

// A control or stage that records each zoom change it hears, by name.
template <class TBase>
class TZoomWatcher : public TBase {
public:
  // ALog is held by reference and must outlive the control; the test declares its log ahead of the
  // runtimes that own the watchers.
  TZoomWatcher(TKovaObject* AOwner, std::vector<std::string>& ALog) : TBase(AOwner), FLog(ALog) {}
  void ZoomFactorChanged() override {
    // Logged before the base class passes the change on, which puts a parent ahead of its children
    // in the log.
    FLog.push_back(this->Name() + "@" + std::to_string(ZoomFactor));
    TBase::ZoomFactorChanged();
  }

private:
  std::vector<std::string>& FLog;
};

TEST_F(Points, AZoomChangeReachesEveryLiveStageAndItsTree) {
  std::vector<std::string> log;
  auto make = [&](TKovaObject* owner, const std::string& name) {
    auto* stage = New<TZoomWatcher<Testing::TTestStage>>(owner, log);
    stage->Name(name);
    return stage;
  };
  const TOwnedPtr<TKovaRuntime> unstarted(New<TKovaRuntime>());
  // Owned by a runtime that is never started, so this stage must not appear in the log.
  make(unstarted.get(), "before start");

  const TOwnedPtr<TKovaRuntime> started(TKovaRuntime::Start<TKovaRuntime>());
  TKovaRuntime* runtime = started.get();
  // Stages register as they are made.
  auto* second = make(runtime, "second");
  auto* first = make(runtime, "first");
  auto* child = New<TZoomWatcher<TKovaControl>>(runtime, log);
  child->Name("child");
  child->Parent(second);
  // Has an owner but no parent: the change travels through stages and their children, not through
  // ownership, and misses it.
  New<TZoomWatcher<TKovaControl>>(runtime, log)->Name("not a stage");
  runtime->RegisterStage(second);  // already listed
  runtime->RegisterStage(nullptr);

  TZoomHelper::SetZoomFactor(2);
  // Stages hear the change in the order they were made, each followed by its tree. The repeated
  // registration of the second one adds no second entry.
  EXPECT_EQ(log, (std::vector<std::string>{"second@2.000000", "child@2.000000", "first@2.000000"}));

  // A stage that raises: the zoom stays set and the caller sees nothing.
  class TRaisingStage : public Testing::TTestStage {
  public:
    using TTestStage::TTestStage;
    void ZoomFactorChanged() override { throw Exception("stage gone"); }
  };
  // Its child falls silent as well, since it was reached only through this stage.
  runtime->UnregisterStage(second);
  runtime->UnregisterStage(nullptr);
  New<TRaisingStage>(runtime);
  log.clear();
  TZoomHelper::SetZoomFactor(3);
  EXPECT_EQ(ZoomFactor, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"first@3.000000"}));

  // A freed stage leaves the list with it.
  first->Free();
  // The raising stage is still listed, so this change also has to get past its exception.
  log.clear();
  TZoomHelper::SetZoomFactor(4);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace Kova
