// Pellu.exe as a learner starts it: its window found and looked at from
// outside. KOVA_SCREENSHOT names a folder to keep a picture of it in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Kova.Platform.Windows.h"
#include "PelluProcess.h"
#include "TempFolder.h"
#include "WinTestWindows.h"

namespace {

using Kova::Testing::TCapture;
using Kova::Testing::TTempFolder;
using Quillo::Testing::TPelluProcess;

TEST(Pellu, StartsWithItsWindowAndMenuAndQuitsOnClose) {
  TTempFolder root;
  TPelluProcess pellu(root.Path() + "\\");
  ASSERT_TRUE(pellu.Started());
  const HWND window = pellu.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << pellu.Describe();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));

  RECT frame{};
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 450);
  EXPECT_EQ(frame.top, 90);
  EXPECT_EQ(frame.right - frame.left, 338);
  EXPECT_EQ(frame.bottom - frame.top, 731);

  // A menu bar (whose handle is the other process's) between caption and client area.
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_GE(frame.bottom - frame.top - client.bottom, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));
  if (const char* folder = std::getenv("KOVA_SCREENSHOT"))
    TCapture::Frame(window).Save(std::string(folder) + "\\pellu-start.bmp");

  // Its data lands under the root it was given.
  EXPECT_TRUE(std::filesystem::is_directory(root / "Pellu"));

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(pellu.WaitForExit(), 0u);
}

}  // namespace
