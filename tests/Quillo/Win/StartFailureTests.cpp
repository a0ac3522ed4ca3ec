// Starts of Pellu.exe that cannot go the usual way: one whose main window
// cannot be made (KOVA_REFUSE_THEATER_WINDOW set for that process), and one
// that finds another instance's mutex but no window of it.
#include <gtest/gtest.h>

#include <string>

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "Kova.Runtime.Win.h"
#include "PelluProcess.h"
#include "TempFolder.h"

namespace {

using Kova::Testing::TTempFolder;
using Quillo::Testing::CrashReports;
using Quillo::Testing::TPelluProcess;

// The failed start tells the learner, writes its crash report and ends by
// itself, so that it holds the instance mutex no longer: the next start is
// the one instance and shows its window.
TEST(PelluStartFailure, AStartWhoseWindowCannotBeMadeEndsAndTheNextStartShowsItsWindow) {
  TTempFolder root;
  SetEnvironmentVariableW(L"KOVA_REFUSE_THEATER_WINDOW", L"1");
  TPelluProcess failing(root.Path() + "\\");
  SetEnvironmentVariableW(L"KOVA_REFUSE_THEATER_WINDOW", nullptr);
  ASSERT_TRUE(failing.Started());
  EXPECT_EQ(failing.CloseMessageBox(),
            "Startup Error\r\n\r\nTWinTheater.Create: Exception - Failed to create window");
  EXPECT_EQ(failing.WaitForExit(), 1u) << failing.Describe();
  EXPECT_NE(CrashReports(root / "Pellu").find("Failed to create window"), std::string::npos);

  TPelluProcess next(root.Path() + "\\");
  const HWND window = next.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << next.Describe();
  EXPECT_TRUE(next.MessageBoxes().empty());
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(next.WaitForExit(), 0u);
}

// Another process holds the mutex and shows no Pellu window: the start says
// so, rather than ending without a word.
TEST(PelluStartFailure, ASecondStartThatFindsNoWindowOfTheFirstSaysSo) {
  TTempFolder root;
  const HANDLE held =
      CreateMutexW(nullptr, TRUE, Kova::ToWide(Kova::TWinRuntime::InstanceMutexName("Pellu")).c_str());
  ASSERT_NE(held, nullptr);
  TPelluProcess second(root.Path() + "\\");
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.CloseMessageBox(),
            "Pellu is already running\r\n\r\nIts window cannot be found. If it does not show soon, end Pellu in "
            "the Task Manager and start it again.");
  EXPECT_EQ(second.WaitForExit(), 0u) << second.Describe();
  CloseHandle(held);
}

}  // namespace
