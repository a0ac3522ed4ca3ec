// The global shutdown flag can never be cleared, so these tests have a process
// of their own.
#include <gtest/gtest.h>

#include <algorithm>

#include "../Threading/ThreadingTestSupport.h"

namespace Kova::Testing {
namespace {

using GlobalShutdownTest = ThreadingTest;

TEST_F(GlobalShutdownTest, ShouldStopFollowsTheGlobalShutdownAndTheFlagStaysSet) {
  TTestService* service = NewService(1);
  const auto state = service->SharedState();
  ASSERT_FALSE(TGlobalShutdownManager::IsShuttingDown());
  EXPECT_FALSE(service->ShouldStop());

  TManualEvent started;
  auto watcher = service->RunAsync(
      [&, state] {
        // Tells the test that the worker has started. Were the shutdown to begin before that, the
        // item could be cancelled in the queue and would not show that a running worker sees the
        // flag.
        started.SetEvent();
        while (!state->ShouldStop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      "Test.Watcher");
  ASSERT_TRUE(started.WaitFor(5000));
  TGlobalShutdownManager::InitiateShutdown();
  watcher->Wait(5000);
  EXPECT_EQ(watcher->GetStatus(), tsCompleted) << "the worker saw the flag";
  // ShouldStop answers for the application's shutdown as well as the service's own, while
  // IsShuttingDown on the service covers its own alone.
  EXPECT_TRUE(service->ShouldStop());
  EXPECT_FALSE(service->IsShuttingDown()) << "the service itself is not being destroyed";

  // The second call changes nothing and logs nothing: the message is counted once below.
  TGlobalShutdownManager::InitiateShutdown();
  EXPECT_TRUE(TGlobalShutdownManager::IsShuttingDown());
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Global application shutdown initiated - all threads should stop immediately"),
            1);
}

}  // namespace
}  // namespace Kova::Testing
