#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Kova.Platform.Windows.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.h"
#include "Kova.View.Win.Monitor.h"
#include "Kova.View.Win.Points.h"
#include "ChildProcess.h"
#include "TempFolder.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

// The process-wide factors as a test found them, put back when it ends.
class ScaleFactors : public testing::Test {
private:
  const Testing::TKeptScaleFactors FKept;
};

// Run as the child process of ScaleFollowsLogPixels, in a prefix at 144 DPI.
constexpr char kChildVariable[] = "KOVA_DPI_CHILD";

TEST_F(ScaleFactors, TheScaleComesFromThePrimaryMonitorsDpi) {
  if (std::getenv(kChildVariable)) GTEST_SKIP() << "the parent's case";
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
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs as the child of ScaleFollowsLogPixels";
  WinPointsHelper().UpdateScaleFactor();
  EXPECT_EQ(WinPointsHelper().GetDPI(), 144);
  EXPECT_EQ(TPointsHelper::GetScaleFactor(), 0.9);
}

// Sets the prefix's LogPixels and puts the old value back (or removes it)
// when it goes, also when the test fails, so later tests see 96 DPI again.
class TLogPixels {
public:
  explicit TLogPixels(DWORD AValue) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                    &FKey, nullptr);
    DWORD size = sizeof(FOld);
    FHadOld = RegQueryValueExW(FKey, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&FOld), &size) ==
              ERROR_SUCCESS;
    RegSetValueExW(FKey, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&AValue), sizeof(AValue));
  }
  ~TLogPixels() {
    if (FHadOld)
      RegSetValueExW(FKey, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&FOld), sizeof(FOld));
    else
      RegDeleteValueW(FKey, L"LogPixels");
    RegCloseKey(FKey);
  }

private:
  HKEY FKey = nullptr;
  DWORD FOld = 0;
  bool FHadOld = false;
};

// A process reads the DPI when it starts, so the 144 DPI case runs in a child
// process of this executable; the registry value is set only while it runs.
TEST_F(ScaleFactors, ScaleFollowsLogPixels) {
  if (std::getenv(kChildVariable)) GTEST_SKIP() << "the parent's case";
  Testing::TTempFolder folder;
  DWORD exitCode = 1;
  {
    TLogPixels dpi(144);
    SetEnvironmentVariableW(ToWide(kChildVariable).c_str(), L"1");
    exitCode = Testing::RunTestCases(Testing::SelfPath(), "ScaleFactors.ReadsTheDpiOfTheChildsPrefix",
                                     folder / "child.txt");
    SetEnvironmentVariableW(ToWide(kChildVariable).c_str(), nullptr);
  }
  const std::string report = Testing::TTempFolder::ReadBytes(folder / "child.txt");
  EXPECT_EQ(exitCode, 0u) << report;
  EXPECT_NE(report.find("[       OK ] ScaleFactors.ReadsTheDpiOfTheChildsPrefix"), std::string::npos) << report;
}

}  // namespace
}  // namespace Kova
