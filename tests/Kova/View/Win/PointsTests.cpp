#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Kova.Platform.Windows.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.h"
#include "Kova.View.Win.Monitor.h"
#include "Kova.View.Win.Points.h"
#include "LogPixels.h"
#include "TempFolder.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

// The process-wide factors as a test found them, put back when it ends.
class ScaleFactors : public testing::Test {
private:
  const Testing::TKeptScaleFactors FKept;
};

TEST_F(ScaleFactors, TheScaleComesFromThePrimaryMonitorsDpi) {
  if (Testing::IsDpiChild()) GTEST_SKIP() << "the parent's case";
  TWinMonitor::EnableDpiAwareness();  // refused under Wine (already aware), which is no error
  WinPointsHelper().UpdateScaleFactor();
  EXPECT_EQ(WinPointsHelper().GetDPI(), 96);
  EXPECT_EQ(TPointsHelper::GetScaleFactor(), 0.6);
  EXPECT_EQ(TPointsHelper::GetBitmapScale(), 1.0f);

  // The screen in points, zoom removed.
  ZoomFactor = 1.5;
  TOwnedPtr<TKovaRuntime> root(New<TKovaRuntime>());
  auto* monitor = New<TWinMonitor>(root.get());
  EXPECT_DOUBLE_EQ(monitor->Width(), GetSystemMetrics(SM_CXSCREEN) / 1.5 / 0.6);
  EXPECT_DOUBLE_EQ(monitor->Height(), GetSystemMetrics(SM_CYSCREEN) / 1.5 / 0.6);
}

TEST_F(ScaleFactors, ReadsTheDpiOfTheChildsPrefix) {
  if (!Testing::IsDpiChild()) GTEST_SKIP() << "runs as the child of ScaleFollowsLogPixels";
  WinPointsHelper().UpdateScaleFactor();
  EXPECT_EQ(WinPointsHelper().GetDPI(), 144);
  EXPECT_EQ(TPointsHelper::GetScaleFactor(), 0.9);
}

// The 144 DPI case runs in a child process (LogPixels.h).
TEST_F(ScaleFactors, ScaleFollowsLogPixels) {
  if (Testing::IsDpiChild()) GTEST_SKIP() << "the parent's case";
  Testing::TTempFolder folder;
  Testing::ExpectCasePassesAtDpi(144, "ScaleFactors.ReadsTheDpiOfTheChildsPrefix", folder / "child.txt");
}

}  // namespace
}  // namespace Kova
