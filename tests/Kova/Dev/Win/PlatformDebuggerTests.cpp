// The platform debugger's reports on real windows: the tree below the active
// window with its indents, totals, shortened captions and style words, and
// the system report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Dev.Win.Debugger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "TrackedNames.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

// The reports print a handle as a signed decimal number, so the expected text is built the same
// way.
std::string HandleText(HWND AHandle) { return std::to_string(reinterpret_cast<intptr_t>(AHandle)); }

// Counts the leading spaces. A line without any other character gives npos, which matches no
// expected indent.
size_t Indent(const std::string& ALine) { return ALine.find_first_not_of(' '); }

// A shown main window with two children, the second with a child of its own
// whose caption is 150 characters long.
class PlatformDebuggerTest : public testing::Test {
protected:
  // Parents are created before their children, and First before Second, which is the order the
  // tree test expects in the report.
  void SetUp() override {
    Testing::RegisterTestClass(L"KovaDebuggerProbe", DefWindowProcW);
    Main = CreateWindowExW(0, L"KovaDebuggerProbe", L"Probe main", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 400,
                           300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    First = CreateWindowExW(0, L"STATIC", L"first", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, Main, nullptr, nullptr,
                            nullptr);
    Second = CreateWindowExW(WS_EX_CONTROLPARENT, L"KovaDebuggerProbe", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                             10, 40, 300, 200, Main, nullptr, nullptr, nullptr);
    // The caption is 50 characters longer than the 100 the report keeps, so it has to be
    // shortened.
    Grandchild = CreateWindowExW(0, L"STATIC", ToWide(std::string(150, 'x')).c_str(), WS_CHILD | WS_VISIBLE, 5, 5,
                                 200, 20, Second, nullptr, nullptr, nullptr);
    ShowWindow(Main, SW_SHOW);
    SetForegroundWindow(Main);
    // The report starts from the active window, so Main is made active and the messages this
    // causes are pumped before a test begins.
    SetActiveWindow(Main);
    Testing::PumpMessages(100);
  }
  // Destroying Main also destroys its child windows, including those a test adds below it.
  void TearDown() override { DestroyWindow(Main); }

  HWND Main = nullptr;
  HWND First = nullptr;
  HWND Second = nullptr;
  HWND Grandchild = nullptr;
  TWinPlatformDebugger Debugger{DevLogger};
};

TEST_F(PlatformDebuggerTest, TheTreeShowsEachWindowOnceIndentedByItsDepth) {
  // If another window were active, the report would start elsewhere and every check below would
  // fail for the wrong reason.
  ASSERT_EQ(GetActiveWindow(), Main);
  TLogCapture capture;
  Debugger.LogNativeHierarchy("after start");
  const std::vector<std::string> lines = capture.Lines();
  // Three heading lines, one line for each of the four windows and five closing lines make 12. The
  // windows therefore stand at 3 to 6 and the closing lines from 7 on.
  ASSERT_EQ(lines.size(), 12u) << JoinText(lines, "\n");
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "=== Windows Native Hierarchy: after start ===");
  EXPECT_EQ(lines[2], "Starting from main window (handle=" + HandleText(Main) + "):");
  const std::vector<std::string> windows(lines.begin() + 3, lines.begin() + 7);
  const HWND order[] = {Main, First, Second, Grandchild};
  // Two spaces for each level: the children of Main get 2 and the grandchild gets 4.
  const size_t indents[] = {0, 2, 2, 4};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Indent(windows[i]), indents[i]) << windows[i];
    // Finding the handle exactly at the indent shows that it is the first thing on the line after
    // the spaces.
    EXPECT_TRUE(windows[i].find("HWND=" + HandleText(order[i]) + ", ") == indents[i]) << windows[i];
  }
  EXPECT_EQ(windows[0].find(", Parent="), std::string::npos) << "the main window has none";
  EXPECT_NE(windows[0].find("Class=\"KovaDebuggerProbe\", Text=\"Probe main\""), std::string::npos) << windows[0];
  // VISIBLE comes from ShowWindow and CLIPCHILDREN from the creation style. CLIPSIBLINGS was not
  // asked for; the system adds it to top-level windows.
  EXPECT_NE(windows[0].find(", Size=400x300, Styles=[VISIBLE CLIPCHILDREN CLIPSIBLINGS]"), std::string::npos) << windows[0];
  EXPECT_NE(windows[1].find("Class=\"Static\", Text=\"first\""), std::string::npos) << windows[1];
  EXPECT_NE(windows[1].find(", Styles=[VISIBLE CHILD], Parent=" + HandleText(Main)), std::string::npos) << windows[1];
  EXPECT_EQ(windows[2].find("Text="), std::string::npos) << "an empty caption is left out: " << windows[2];
  EXPECT_NE(windows[2].find("Styles=[VISIBLE CHILD CLIPSIBLINGS CONTROLPARENT], Parent=" + HandleText(Main)),
            std::string::npos)
      << windows[2];
  // Of the 150 characters 100 remain, followed by three dots inside the quotes.
  EXPECT_NE(windows[3].find("Text=\"" + std::string(100, 'x') + "...\""), std::string::npos) << windows[3];
  EXPECT_NE(windows[3].find("Parent=" + HandleText(Second)), std::string::npos) << windows[3];
  RECT rect{};
  // The rectangle is in screen coordinates and depends on Main's frame and caption, so it is read
  // from the system. Only the size, 100x20, is known beforehand.
  GetWindowRect(First, &rect);
  EXPECT_NE(windows[1].find(Format(", Rect=(%d,%d,%d,%d), Size=100x20", static_cast<int>(rect.left),
                                   static_cast<int>(rect.top), static_cast<int>(rect.right),
                                   static_cast<int>(rect.bottom))),
            std::string::npos)
      << windows[1];
  // The total equals the number of unique windows, so no window was visited twice.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()),
            (std::vector<std::string>{"", "Total windows enumerated: 4", "Unique windows found: 4",
                                      "=== End Windows Native Hierarchy ===", ""}));
}

TEST_F(PlatformDebuggerTest, StyleWordsAndCaptionsOfSingleWindows) {
  const HWND plain = CreateWindowExW(0, L"KovaDebuggerProbe", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
  EXPECT_EQ(TWinPlatformDebugger::GetStyleText(plain), "CLIPSIBLINGS") << "the system clips every top-level window";
  // A child whose stored style holds none of the five words.
  const HWND bare = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, Main, nullptr, nullptr, nullptr);
  // Writes the whole style as 0, which clears even WS_CHILD. The window still belongs to Main and
  // goes with it in TearDown.
  SetWindowLongPtrW(bare, GWL_STYLE, 0);
  EXPECT_EQ(TWinPlatformDebugger::GetStyleText(bare), "No notable styles");
  EXPECT_EQ(TWinPlatformDebugger::GetCaptionText(plain), "");
  // Exactly at the limit: 100 characters stay as they are with no dots, while the fixture's 150
  // are cut.
  SetWindowTextW(plain, ToWide(std::string(100, 'y')).c_str());
  EXPECT_EQ(TWinPlatformDebugger::GetCaptionText(plain), std::string(100, 'y')) << "100 characters are kept whole";
  SetWindowTextW(plain, L"a\u00F1o");
  // The caption is read as wide text and returned as UTF-8, where ñ is the two bytes C3 B1.
  EXPECT_EQ(TWinPlatformDebugger::GetCaptionText(plain), "a\xC3\xB1o");
  EXPECT_EQ(TWinPlatformDebugger::GetClassNameText(plain), "KovaDebuggerProbe");
  DestroyWindow(plain);
  EXPECT_EQ(TWinPlatformDebugger::GetClassNameText(plain), "<Unknown>") << "a window that is gone";
}

TEST_F(PlatformDebuggerTest, TheSystemReportNamesTheVersionAndTheKeyWindows) {
  TLogCapture capture;
  Debugger.LogPlatformSpecificInfo();
  Debugger.LogTouchEventDiagnostics(nullptr);
  const std::vector<std::string> lines = capture.Lines();
  ASSERT_GE(lines.size(), 7u) << JoinText(lines, "\n");
  EXPECT_EQ(lines.front(), "=== Windows Platform Info ===");
  EXPECT_TRUE(lines[1].starts_with("Windows Version: ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("Platform ID: 2")) << lines[2];
  // The last five lines are counted from the end, so the test does not depend on how many lines
  // the report writes before them.
  const size_t n = lines.size();
  EXPECT_EQ(lines[n - 5], "Desktop Window: " + HandleText(GetDesktopWindow()));
  EXPECT_EQ(lines[n - 4], "Active Window: " + HandleText(Main));
  // Asked from the system instead of expecting Main, because Windows may refuse
  // SetForegroundWindow.
  EXPECT_EQ(lines[n - 3], "Foreground Window: " + HandleText(GetForegroundWindow()));
  EXPECT_EQ(lines[n - 2], std::string(30, '='));
  EXPECT_EQ(lines[n - 1], "Touch event diagnostics not applicable on Windows platform");
}

TEST_F(PlatformDebuggerTest, ItsReportsReportNothingToTheTrackingHooks) {
  Testing::TTrackedNames tracked;
  TLogCapture capture;
  Debugger.LogNativeHierarchy("tracked");
  Debugger.LogPlatformSpecificInfo();
  Debugger.LogTouchEventDiagnostics(nullptr);
  // The hierarchy alone writes 12 lines for these windows, so more than 12 shows that other
  // reports ran too and that the empty list below is not due to silence.
  EXPECT_GT(capture.Lines().size(), 12u);
  EXPECT_EQ(tracked.StartingWith({"TWinPlatformDebugger.", "HandleNumber", "DirectChildren"}),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace Kova
