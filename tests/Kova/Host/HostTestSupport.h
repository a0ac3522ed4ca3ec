#pragma once
// What the host tests share: a fixture that leaves the process-wide
// application as it found it, a root to own timers, and a bounded pump.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Kova.Platform.Host.h"
#include "OwnDialogs.h"
#include "TestRoot.h"

namespace HostTests {

using Kova::Testing::TTestRoot;

#ifdef _WIN32
// A visible dialog (a message box) of this process, or nullptr.
inline HWND FindOwnDialog() {
  const std::vector<HWND> dialogs = Kova::Testing::OwnDialogs();
  return dialogs.empty() ? nullptr : dialogs.front();
}

// Waits (bounded) until this process shows a dialog.
inline HWND WaitForOwnDialog() {
  for (int i = 0; i < 1000; ++i) {
    if (HWND box = FindOwnDialog()) return box;
    Sleep(10);
  }
  return nullptr;
}
#endif

// Ends a Run (and on Win32 a message box) that outlives its test by 10 s, so
// that a fault fails the test instead of hanging it.
class TWatchdog {
public:
  TWatchdog()
      : FThread([this] {
          std::unique_lock<std::mutex> lock(FLock);
          if (FWake.wait_for(lock, std::chrono::seconds(10), [this] { return FDone; })) return;
          FFired = true;
          Kova::TApplication::Instance().Terminate();
          // Wakes a loop even if Terminate alone fails to.
          Kova::TApplication::Instance().PostToMainThread([] {});
#ifdef _WIN32
          if (HWND box = FindOwnDialog()) PostMessageW(box, WM_CLOSE, 0, 0);
#endif
        }) {}
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FDone = true;
    }
    FWake.notify_all();
    FThread.join();
  }
  bool Fired() const { return FFired; }

private:
  std::mutex FLock;
  std::condition_variable FWake;
  bool FDone = false;
  std::atomic<bool> FFired{false};
  std::thread FThread;  // last: it uses the members above
};

class HostTest : public testing::Test {
protected:
  void SetUp() override {
    App.ProcessMessages();  // nothing left over from an earlier test
    App.OnException = nullptr;
#ifndef _WIN32
    App.ClearShownMessages();
#endif
  }
  void TearDown() override { App.OnException = nullptr; }

  // Pumps the host until done() holds or a bound is reached; answers done().
  // POSIX moves the virtual clock by 10 ms a round; Win32 waits for messages.
  bool PumpUntil(const std::function<bool()>& done) {
#ifdef _WIN32
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      App.ProcessMessages();
    }
#else
    for (int round = 0; round < 1000 && !done(); ++round) {
      App.AdvanceTime(10);
      App.ProcessMessages();
    }
#endif
    return done();
  }

  Kova::TApplication& App = Kova::TApplication::Instance();
  Kova::TOwnedPtr<TTestRoot> Root{Kova::New<TTestRoot>()};
};

}  // namespace HostTests
