// Items marked to finish before the application's shutdown: the shutdown flag
// waits for them.
#include <gtest/gtest.h>

#include <algorithm>

#include "../Threading/ThreadingTestSupport.h"

namespace Kova::Testing {
namespace {

// These two are beginnings of log lines, without the number of milliseconds that follows, so one
// fragment finds the line whatever the bound was.
constexpr char OverrunLine[] = "Global application shutdown goes on after";
constexpr char WaitBeganLine[] = "Global application shutdown waits up to";

class FinishBeforeShutdownTest : public ThreadingTest {
protected:
  // Each case begins with the application running again and a root of its own.
  void InNewApplicationLife(const std::function<void()>& ACase) {
    // Clears the flag the previous case set; without this, ShouldStop would be true from the
    // start. The cases drop their root at the end, so the next line makes a new one when needed.
    TGlobalShutdownManager::Reset();
    if (!root) root.reset(New<TTestRoot>());
    ACase();
  }

  // Returns the matching lines themselves and not a yes or no, so a test can require that there
  // are none or compare the exact text and number of them.
  std::vector<std::string> LinesWith(const std::string& fragment) const {
    std::vector<std::string> found;
    for (const std::string& line : log.Lines())
      if (line.find(fragment) != std::string::npos) found.push_back(line);
    return found;
  }

  static void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

// Who starts the shutdown while a one-thread service holds a slow item with a
// marked item and then a normal one queued behind it.
enum class TCaller { MainThread, MarkedItemOfAnotherService };

TEST_F(FinishBeforeShutdownTest, TheFlagWaitsForMarkedItemsQueuedSoFarAndNormalOnesBehindThemNeverRun) {
  for (const TCaller caller : {TCaller::MainThread, TCaller::MarkedItemOfAnotherService}) {
    SCOPED_TRACE(static_cast<int>(caller));
    InNewApplicationLife([&] {
      TTestService* service = NewService(1);
      const auto state = service->SharedState();
      // markedSawStop starts as true, so the later check for false also fails if the marked item
      // never ran.
      std::atomic<bool> markedSawStop{true}, normalRan{false};
      // Keeps the service's one thread busy, so the marked and the normal item are both still
      // queued when the shutdown begins.
      service->RunAsync([] { Sleep(150); }, "Test.Slow");
      auto marked = service->RunAsync(
          [&, state] {
            // Leaves time for a flag that was set too early to become visible before the item
            // reads it.
            Sleep(50);
            markedSawStop = state->ShouldStop();
          },
          "Test.Record", wuFinishBeforeShutdown);
      auto normal = service->RunAsync([&] { normalRan = true; }, "Test.Normal");

      if (caller == TCaller::MainThread) {
        TGlobalShutdownManager::InitiateShutdown();
      } else {
        // The caller is now itself a marked item that is still running. If the shutdown waited for
        // it too, it would wait for itself until the bound ran out, and the overrun line checked
        // below would appear.
        TTestService* other = NewService(1);
        auto starter = other->RunAsync([] { TGlobalShutdownManager::InitiateShutdown(); }, "Test.Quit",
                                       wuFinishBeforeShutdown);
        starter->Wait(10000);
        EXPECT_EQ(starter->GetStatus(), tsCompleted);
      }
      EXPECT_TRUE(TGlobalShutdownManager::IsShuttingDown());
      EXPECT_EQ(marked->GetStatus(), tsCompleted) << "finished before the flag was set";
      EXPECT_FALSE(markedSawStop) << "ShouldStop turned true while the marked item ran";
      // The normal item is dropped only when the thread reaches it after the marked one, so its
      // final status has to be waited for.
      normal->Wait(5000);
      EXPECT_EQ(normal->GetStatus(), tsCancelled);
      EXPECT_FALSE(normalRan);
      EXPECT_TRUE(LinesWith(OverrunLine).empty());
      // The root goes while the variables captured by reference in the items still exist.
      root.reset();
    });
  }
}

TEST_F(FinishBeforeShutdownTest, AnOverrunIsLoggedWithThePendingItemsAndTheShutdownGoesOn) {
  InNewApplicationLife([&] {
    TTestService* stuck = NewService(1);
    TTestService* quick = NewService(1);
    TManualEvent release;
    // Holds the thread past the 200 ms bound, so the marked item behind it cannot start in time.
    stuck->RunAsync([&] { release.WaitFor(10000); }, "Test.Stuck");
    auto late = stuck->RunAsync([] {}, "Test.Record", wuFinishBeforeShutdown);
    auto done = quick->RunAsync([] {}, "Test.Quick", wuFinishBeforeShutdown);

    const auto start = std::chrono::steady_clock::now();
    TGlobalShutdownManager::InitiateShutdown(200);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(TGlobalShutdownManager::IsShuttingDown());
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_EQ(done->GetStatus(), tsCompleted);
    // Exactly one line, naming one item: "Test.Quick" had finished, and "Test.Stuck" is not
    // marked, although it is what holds up the queue.
    EXPECT_EQ(LinesWith(OverrunLine),
              std::vector<std::string>{
                  "Global application shutdown goes on after 200 ms - marked item(s) still pending: \"Test.Record\""});
    // The shutdown gave up waiting for it, but the item is not lost.
    release.SetEvent();
    late->Wait(5000);
    // A marked item still runs once the flag is set, unlike a normal one, which ends as
    // tsCancelled.
    EXPECT_EQ(late->GetStatus(), tsCompleted);
    root.reset();
  });
}

TEST_F(FinishBeforeShutdownTest, MarkedItemsQueuedAfterTheWaitBeganAreNotWaitedForAndASecondCallWaitsForTheFlag) {
  InNewApplicationLife([&] {
    TTestService* service = NewService(1);
    TManualEvent releaseSlow, releaseLate;
    service->RunAsync([&] { releaseSlow.WaitFor(10000); }, "Test.Slow");
    auto marked = service->RunAsync([] {}, "Test.Record", wuFinishBeforeShutdown);

    // InitiateShutdown blocks until the marked item is done, and that item needs releaseSlow,
    // which this thread sets further down. Calling it here directly would use up the whole bound.
    std::thread first([] { TGlobalShutdownManager::InitiateShutdown(); });
    // The log line is the sign that the wait has begun. Only after it does "Test.Late" count as
    // queued too late; queued sooner, it would be waited for as well.
    ASSERT_TRUE(PumpUntil([&] { return !LinesWith(WaitBeganLine).empty(); }));
    auto late = service->RunAsync([&] { releaseLate.WaitFor(10000); }, "Test.Late", wuFinishBeforeShutdown);
    std::atomic<bool> secondSawFlag{false};
    // A second caller must not return while the first is still waiting, so it reads the flag right
    // after its own call.
    std::thread second([&] {
      TGlobalShutdownManager::InitiateShutdown();
      secondSawFlag = TGlobalShutdownManager::IsShuttingDown();
    });
    Sleep(50);
    EXPECT_FALSE(TGlobalShutdownManager::IsShuttingDown()) << "the marked item has not run yet";
    releaseSlow.SetEvent();
    first.join();
    second.join();

    EXPECT_TRUE(secondSawFlag);
    EXPECT_EQ(marked->GetStatus(), tsCompleted);
    // The late item is still held by releaseLate, or has not started, so the shutdown cannot have
    // waited for it.
    EXPECT_NE(late->GetStatus(), tsCompleted);
    EXPECT_TRUE(LinesWith(OverrunLine).empty());
    releaseLate.SetEvent();
    late->Wait(5000);
    root.reset();
  });
}

TEST_F(FinishBeforeShutdownTest, AMarkedItemDroppedByItsServicesShutdownIsNotWaitedFor) {
  InNewApplicationLife([&] {
    TTestService* service = NewService(1);
    std::atomic<bool> markedRan{false};
    service->RunAsync([] { Sleep(50); }, "Test.Slow");
    auto marked = service->RunAsync([&] { markedRan = true; }, "Test.Record", wuFinishBeforeShutdown);
    // Frees the service while its thread is in the slow item. The marked item is dropped from the
    // queue, and its handle stays usable and reports that it never started.
    service->Free();

    TGlobalShutdownManager::InitiateShutdown(2000);
    EXPECT_FALSE(markedRan);
    EXPECT_EQ(marked->GetStatus(), tsNotStarted);
    // With no marked item left there is nothing to wait for, so the wait does not even begin, let
    // alone overrun.
    EXPECT_TRUE(LinesWith(WaitBeganLine).empty());
    EXPECT_TRUE(LinesWith(OverrunLine).empty());
    root.reset();
  });
}

}  // namespace
}  // namespace Kova::Testing
