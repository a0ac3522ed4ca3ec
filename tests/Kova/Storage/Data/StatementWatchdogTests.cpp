// The statement watchdog on its own: a call that outlives the time-out is
// cancelled once, while it runs; quick calls, and the calls after a cancelled
// one, are left alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "Kova.Storage.Data.StatementWatchdog.h"

namespace Kova {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A call that runs until the cancel reaches it, or gives up after five seconds.
struct TCancellableCall {
  std::atomic<int> Cancels{0};
  std::atomic<bool> Stop{false};
  void operator()() {
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (!Stop && Clock::now() < limit) std::this_thread::sleep_for(milliseconds(1));
  }
};

TEST(StatementWatchdog, ALongCallIsCancelledOnceWhileItRunsAndLaterCallsAreNot) {
  TCancellableCall call;
  std::atomic<bool> running{false};
  std::atomic<bool> cancelledWhileRunning{false};
  // Far longer than the quick calls below, also when a loaded machine wakes
  // their sleeps late.
  TStatementWatchdog watchdog(500, [&] {
    ++call.Cancels;
    cancelledWhileRunning = running.load();
    call.Stop = true;
  });
  const auto started = Clock::now();
  EXPECT_TRUE(watchdog.Watch([&] {
    running = true;
    call();
    running = false;
  }));
  const auto took = Clock::now() - started;
  EXPECT_GE(took, milliseconds(500));
  EXPECT_LT(took, milliseconds(4000));
  EXPECT_EQ(call.Cancels, 1);
  EXPECT_TRUE(cancelledWhileRunning);

  for (int i = 0; i < 3; ++i) EXPECT_FALSE(watchdog.Watch([] { std::this_thread::sleep_for(milliseconds(20)); }));
  // Idle, the watchdog cancels nothing.
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(call.Cancels, 1);
}

TEST(StatementWatchdog, EachCallHasTheWholeTimeOutAndARaisingCallEndsItsWatch) {
  std::atomic<int> cancels{0};
  TStatementWatchdog watchdog(400, [&] { ++cancels; });
  // Together far longer than the time-out, each well within it, also when a
  // loaded machine wakes a sleep late.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(watchdog.Watch([] { std::this_thread::sleep_for(milliseconds(60)); }));
  EXPECT_THROW(watchdog.Watch([] { throw std::runtime_error("failed"); }), std::runtime_error);
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_EQ(cancels, 0);
}

}  // namespace
}  // namespace Kova
