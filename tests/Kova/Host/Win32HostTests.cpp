// The Win32 host's real message loop, timers and modal message boxes (Wine).
#ifdef _WIN32
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "HostTestSupport.h"
#include "Kova.Core.Timer.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Thread.h"

namespace HostTests {
namespace {

using Kova::IsMainThread;
using Kova::New;
using Kova::TCoreObject;
using Kova::TKovaTimer;

// Collects the texts of the window's children, each cut to 255 characters. The callback has to be
// a lambda without captures to convert to a function pointer, so the vector travels through the
// LPARAM.
std::vector<std::wstring> ChildTexts(HWND window) {
  std::vector<std::wstring> texts;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM result) -> BOOL {
        wchar_t text[256] = {};
        GetWindowTextW(child, text, 256);
        reinterpret_cast<std::vector<std::wstring>*>(result)->push_back(text);
        // FALSE would end the enumeration after the first child.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

class Win32Host : public HostTest {
protected:
  // ShowMessage blocks in its modal loop; this tells callbacks that it is open.
  void ShowBox(const std::string& text) {
    InBox = true;
    App.ShowMessage(text);
    InBox = false;
  }
  std::atomic<bool> InBox{false};
};

TEST_F(Win32Host, TimerTicksArriveOnTheMainThreadThroughRun) {
  TWatchdog watchdog;
  int ticks = 0;
  bool allOnMainThread = true;
  auto* timer = New<TKovaTimer>(Root.get());
  timer->Interval(10);
  timer->OnTimer([&](TCoreObject*) {
    allOnMainThread = allOnMainThread && IsMainThread();
    // Ends Run from inside a tick, so the count stops at 3.
    if (++ticks == 3) App.Terminate();
  });
  App.Run();
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(allOnMainThread);
  EXPECT_FALSE(watchdog.Fired());
}

TEST_F(Win32Host, AProcedurePostedByAWorkerRunsInsideAnOpenMessageBox) {
  TWatchdog watchdog;
  std::atomic<bool> ran{false}, ranOnMainThread{false}, ranInBox{false};
  // Started before the box opens, because ShowBox blocks the main thread until something closes
  // the box.
  std::thread worker([&] {
    HWND box = WaitForOwnDialog();
    if (!box) return;
    // box is copied because the worker's own variable may be gone when the procedure runs; the
    // flags live in the test and outlast both.
    App.PostToMainThread([&, box] {
      ranOnMainThread = IsMainThread();
      ranInBox = InBox && IsWindow(box);
      ran = true;
      // Comes last: it closes the box, which IsWindow above still has to find, and lets ShowBox
      // return.
      EndDialog(box, IDOK);
    });
  });
  ShowBox("Waiting for a posted procedure");
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranOnMainThread);
  EXPECT_TRUE(ranInBox);
  EXPECT_FALSE(watchdog.Fired());
}

TEST_F(Win32Host, TimersTickInsideAnOpenMessageBox) {
  TWatchdog watchdog;
  bool closedFromTick = false;
  auto* timer = New<TKovaTimer>(Root.get());
  timer->Interval(10);
  timer->OnTimer([&](TCoreObject*) {
    if (!InBox) return;
    // A tick that finds no box yet changes nothing, and the next one tries again.
    if (HWND box = FindOwnDialog()) {
      closedFromTick = true;
      // Disabled before the box ends, so that no later tick tries to close it again.
      timer->Enabled(false);
      EndDialog(box, IDOK);
    }
  });
  ShowBox("Waiting for a timer");
  EXPECT_TRUE(closedFromTick);
  EXPECT_FALSE(watchdog.Fired());
}

TEST_F(Win32Host, WithoutAnExceptionHandlerTheMessageIsShownInABox) {
  // The literal is split before the "e" because a hex escape takes in all hex digits that follow
  // it, and e is one.
  const std::string message = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x9C\x93 failed";  // "Größe ✓ failed" in UTF-8
  TWatchdog watchdog;
  std::vector<std::wstring> texts;
  std::thread worker([&] {
    if (HWND box = WaitForOwnDialog()) {
      texts = ChildTexts(box);
      // Posted and not sent, so the worker does not wait for the main thread to handle it.
      PostMessageW(box, WM_CLOSE, 0, 0);
    }
  });
  App.PostToMainThread([&] { throw Kova::Exception(message); });
  App.ProcessMessages();
  // The worker fills texts, so it must have ended before the vector is read.
  worker.join();
  EXPECT_NE(std::find(texts.begin(), texts.end(), Kova::ToWide(message)), texts.end());
  EXPECT_FALSE(watchdog.Fired());
}

}  // namespace
}  // namespace HostTests
#endif
