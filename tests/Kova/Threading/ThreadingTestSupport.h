#pragma once
// Shared by the threading test executables: a service that exposes its
// protected operations, and a fixture that keeps what reaches the main
// thread's exception event and counts ending pool threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Core.Exceptions.h"
#include "Kova.Core.Threading.Safe.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Host.h"
#include "PumpUntil.h"
#include "TestRoot.h"

namespace Kova::Testing {

class TTestService : public TCoreThreadedService {
public:
  using TCoreThreadedService::TCoreThreadedService;
  using TCoreThreadedService::CreateTimer;
  using TCoreThreadedService::RunAsync;
  using TCoreThreadedService::RunOnMainThread;
  using TCoreThreadedService::ShouldStop;
  using TCoreThreadedService::ShutdownEvent;

  std::function<void()> OnDoShutdown;

protected:
  void DoShutdown() override {
    if (OnDoShutdown) OnDoShutdown();
  }
};

inline std::atomic<int> gEndedPoolThreads{0};
inline void CountEndingThread() { ++gEndedPoolThreads; }

// Lets the host's timers see the time pass, then handles what came due.
// The POSIX host's clock is virtual; the Win32 one is real.
inline void PassTime(uint32_t milliseconds) {
#ifdef _WIN32
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
#else
  TApplication::Instance().AdvanceTime(milliseconds);
#endif
  TApplication::Instance().ProcessMessages();
}

// Passes time in steps until the condition holds; false after 200 steps.
inline bool PassTimeUntil(const std::function<bool()>& condition, uint32_t stepMs) {
  for (int i = 0; i < 200; ++i) {
    PassTime(stepMs);
    if (condition()) return true;
  }
  return false;
}

class ThreadingTest : public ::testing::Test {
protected:
  void SetUp() override {
    app.Initialize();
    FSavedEvent = app.OnException;
    app.OnException = [this](TCoreObject*, const std::exception& e) {
      raised.push_back(ExceptionClassName(e) + ": " + ExceptionMessage(e));
    };
    TKovaExceptionHandler::RegisterThreadCleanupHandler(&CountEndingThread);
    root.reset(New<TTestRoot>());
  }

  void TearDown() override {
    root.reset();
    app.ProcessMessages();
    TKovaExceptionHandler::RegisterThreadCleanupHandler(nullptr);
    app.OnException = FSavedEvent;
  }

  TTestService* NewService(int32_t threadCount) { return New<TTestService>(root.get(), threadCount); }

  TApplication& app = TApplication::Instance();
  TLogCapture log;
  // What reached the main thread's exception event: "<class>: <message>".
  std::vector<std::string> raised;
  TOwnedPtr<TTestRoot> root;

private:
  TApplication::TExceptionEvent FSavedEvent;
};

}  // namespace Kova::Testing
