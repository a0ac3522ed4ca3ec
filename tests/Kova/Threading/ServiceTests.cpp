/*
 * Exercises TCoreThreadedService through TTestService, which opens up its protected operations:
 * background items, procedures for the main thread, timers and shutdown. The test body runs on the
 * main thread, so posted procedures and timer ticks happen only when a test pumps messages or
 * passes time. Free shuts the service down and calls the OnDoShutdown hook on the way, which lets
 * a test look at a service that is closing but still there. After Free the service pointer must
 * not be used; tests go on with shared state, tasks or timers they hold themselves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "Kova.Platform.Thread.h"
#include "RaisedMessage.h"
#include "ThreadingTestSupport.h"

namespace Kova::Testing {
namespace {

using ServiceTest = ThreadingTest;
using namespace std::chrono_literals;

TEST_F(ServiceTest, OneThreadRunsItemsInTheOrderQueuedNeverTwoAtOnce) {
  TTestService* service = NewService(1);
  std::mutex lock;
  std::vector<int> order;
  std::atomic<int> active{0}, maxActive{0};
  std::vector<std::shared_ptr<ICoreTask>> tasks;
  for (int i = 0; i < 5; ++i)
    tasks.push_back(service->RunAsync(
        [&, i] {
          // Counts the item in and keeps the highest count seen; two items at once would give 2.
          maxActive = std::max(maxActive.load(), ++active);
          // Keeps the item active for a while, so that an overlap would have time to show.
          std::this_thread::sleep_for(2ms);
          {
            // Needed for the very case the test rules out: overlapping items would otherwise write
            // to the vector at the same time.
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(i);
          }
          --active;
        },
        "Test.Ordered"));
  for (const auto& task : tasks) task->Wait(5000);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(maxActive, 1);
}

TEST_F(ServiceTest, ShutdownGivesUpOnAStuckItemThatMaySafelyOutliveTheService) {
  TTestService* service = NewService(1);
  // This reference keeps the state alive after Free, both for the item and for the checks below.
  const std::shared_ptr<TThreadedServiceState> state = service->SharedState();
  const int endedBefore = gEndedPoolThreads;
  TManualEvent started, serviceFreed, release;
  std::atomic<bool> returned{false}, stopSeenAfterFree{false}, queuedRan{false};
  std::atomic<int> postedAfterFree{0};

  // The item reaches the service only through its shared state, as any work must
  // that can outlive it.
  auto stuck = service->RunAsync(
      [&, state] {
        // Posted before the service goes; it would touch the freed service if it ran.
        state->RunOnMainThread([service] { ++service->Tag; });
        started.SetEvent();
        // Holds the item until the service is gone, so that the loop below works with the shared
        // state alone.
        serviceFreed.WaitFor(10000);
        for (int i = 0; i < 20; ++i) {
          // Overwritten in each round, so the last of the twenty decides. The procedures posted
          // alongside must all be dropped.
          stopSeenAfterFree = state->ShouldStop();
          state->RunOnMainThread([&] { ++postedAfterFree; });
          std::this_thread::sleep_for(1ms);
        }
        // A second hold keeps the item running while the test checks that WaitForRunningWork can
        // time out.
        release.WaitFor(10000);
        returned = true;
      },
      "Test.Stuck");
  ASSERT_TRUE(started.WaitFor(5000));
  // The stuck item occupies the only thread, so these two are still queued when the service goes.
  auto queuedB = service->RunAsync([&] { queuedRan = true; }, "Test.QueuedB");
  auto queuedC = service->RunAsync([&] { queuedRan = true; }, "Test.QueuedC");
  TTaskStatus statusDuringDoShutdown = tsNotStarted;
  // Runs in the middle of Free and catches the task's status before the cancelling that follows.
  service->OnDoShutdown = [&] { statusDuringDoShutdown = stuck->GetStatus(); };

  const auto before = std::chrono::steady_clock::now();
  service->Free();
  const auto took = std::chrono::steady_clock::now() - before;

  EXPECT_FALSE(returned) << "Free must not wait for the stuck item";
  // Only a lower bound is checked: the item gets the full time-out of 1000 ms, and a loaded
  // machine may add to that.
  EXPECT_GE(took, 1000ms);
  EXPECT_EQ(statusDuringDoShutdown, tsRunning) << "DoShutdown runs before running tasks are cancelled";
  EXPECT_EQ(stuck->GetStatus(), tsCancelled);
  EXPECT_FALSE(queuedRan);
  // Items dropped from the queue keep their first status; only the running task is marked
  // cancelled.
  EXPECT_EQ(queuedB->GetStatus(), tsNotStarted);
  EXPECT_EQ(queuedC->GetStatus(), tsNotStarted);
  EXPECT_TRUE(log.Contains("Thread pool shutdown timeout after"));
  EXPECT_TRUE(log.Contains("1 thread(s) still running"));
  EXPECT_TRUE(log.Contains("work still running after the 1000 ms shutdown time-out"));
  app.ProcessMessages();  // the procedure posted before Free arrives and is dropped

  serviceFreed.SetEvent();
  EXPECT_FALSE(state->WaitForRunningWork(50)) << "the item is still running";
  release.SetEvent();
  // The item uses this test's locals by reference, so the test must not go on to its end before
  // the item has finished.
  ASSERT_TRUE(state->WaitForRunningWork(5000));
  EXPECT_TRUE(returned);
  EXPECT_TRUE(stopSeenAfterFree);
  // Would deliver any procedure posted after Free, so the count of zero is meaningful.
  app.ProcessMessages();
  EXPECT_EQ(postedAfterFree, 0);
  // The abandoned thread ends on its own and still runs the clean-up handler.
  for (int i = 0; i < 5000 && gEndedPoolThreads == endedBefore; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(gEndedPoolThreads - endedBefore, 1);
}

TEST_F(ServiceTest, RunOnMainThreadRunsAtOnceOnTheMainThreadAndIsPostedFromAWorker) {
  TTestService* service = NewService(1);
  bool ranInline = false;
  // On the main thread the procedure has run by the time the call returns, with no message
  // handling in between.
  service->RunOnMainThread([&] { ranInline = true; });
  EXPECT_TRUE(ranInline);

  std::atomic<bool> ranPosted{false}, ranOnMainThread{false};
  auto task = service->RunAsync(
      [&] {
        service->RunOnMainThread([&] {
          ranOnMainThread = IsMainThread();
          ranPosted = true;
        });
      },
      "Test.Post");
  // Waits without pumping. That the task completes while its procedure is still pending shows that
  // a worker's post does not block.
  task->Wait(5000);
  ASSERT_EQ(task->GetStatus(), tsCompleted);
  EXPECT_FALSE(ranPosted) << "only the main thread's loop runs posted procedures";
  EXPECT_TRUE(PumpUntil([&] { return ranPosted.load(); }));
  EXPECT_TRUE(ranOnMainThread);
}

TEST_F(ServiceTest, OnceDestructionBeginsWorkIsRefusedAndMainThreadProceduresAreDropped) {
  TTestService* service = NewService(1);
  auto posting = service->RunAsync([service] { service->RunOnMainThread([service] { ++service->Tag; }); },
                                   "Test.PostBeforeFree");
  // Makes sure the procedure is already posted, but not yet run, when Free begins.
  posting->Wait(5000);

  bool stopDuringShutdown = false, eventSet = false, ranInline = false;
  std::string runAsyncError, createTimerError;
  service->OnDoShutdown = [&] {
    stopDuringShutdown = service->ShouldStop();
    eventSet = service->ShutdownEvent().IsSet();
    // RaisedMessage turns the exception into its text, so it does not leave the hook and disturb
    // the shutdown.
    runAsyncError = RaisedMessage([&] { service->RunAsync([] {}, "Test.TooLate"); });
    createTimerError = RaisedMessage([&] { service->CreateTimer(10, [] {}); });
    // On the main thread this would normally run at once; during shutdown it is dropped without an
    // exception.
    service->RunOnMainThread([&] { ranInline = true; });
  };
  service->Free();
  app.ProcessMessages();  // the earlier posted procedure must not reach the freed service

  EXPECT_TRUE(stopDuringShutdown);
  EXPECT_TRUE(eventSet);
  EXPECT_EQ(runAsyncError, "Cannot run async - service is shutting down");
  EXPECT_EQ(createTimerError, "Cannot create timer - service is shutting down");
  EXPECT_FALSE(ranInline);
}

TEST_F(ServiceTest, TheTaskListIsPrunedOfCompletedAndCancelledTasksAbove100) {
  TTestService* service = NewService(3);
  TManualEvent release;
  // Weak references do not keep a task alive, so they reveal when the service's list lets go of
  // it.
  std::vector<std::weak_ptr<ICoreTask>> finished, kept;
  {
    // The strong references are needed for waiting, but must be gone before counting, hence the
    // inner block.
    std::vector<std::shared_ptr<ICoreTask>> done;
    for (int i = 0; i < 2; ++i) {
      done.push_back(service->RunAsync([] { throw EKovaException("failed"); }, "Test.Faulted"));
      kept.push_back(done.back());
    }
    for (int i = 0; i < 97; ++i) {
      done.push_back(service->RunAsync([] {}, "Test.Done"));
      finished.push_back(done.back());
    }
    for (const auto& task : done) task->Wait(5000);
    ASSERT_TRUE(service->SharedState()->WaitForRunningWork(5000));
    done.back()->Cancel();  // a completed task turned cancelled goes too
    // Fills the list exactly: 2 faulted + 97 finished + 1 running = 100.
    kept.push_back(service->RunAsync([&] { release.WaitFor(10000); }, "Test.Running"));
  }
  const auto alive = [](const std::vector<std::weak_ptr<ICoreTask>>& tasks) {
    return std::count_if(tasks.begin(), tasks.end(), [](const auto& t) { return !t.expired(); });
  };
  EXPECT_EQ(alive(finished), 97) << "100 entries are kept";

  // The 101st entry exceeds the limit and sets off the pruning within the call. The 97 finished
  // tasks go, 96 completed and one cancelled, while the other three stay.
  auto hundredAndFirst = service->RunAsync([] {}, "Test.101st");
  EXPECT_EQ(alive(finished), 0);
  EXPECT_EQ(alive(kept), 3) << "faulted and running tasks stay";
  release.SetEvent();
  hundredAndFirst->Wait(5000);
  // Lets both faulted items deliver their exceptions while this test's fixture is still listening.
  EXPECT_TRUE(PumpUntil([&] { return raised.size() == 2; }));
}

TEST_F(ServiceTest, ATimerTicksOnTheMainThreadOnlyWhileStarted) {
  TTestService* service = NewService(1);
  int ticks = 0;
  bool allOnMainThread = true;
  auto timer = service->CreateTimer(20, [&] {
    ++ticks;
    allOnMainThread = allOnMainThread && IsMainThread();
  });
  EXPECT_FALSE(timer->GetEnabled());
  // Five intervals of 20 ms, enough for a running timer to have ticked.
  PassTime(100);
  EXPECT_EQ(ticks, 0) << "a new timer is stopped";

  timer->Start();
  EXPECT_TRUE(PassTimeUntil([&] { return ticks >= 2; }, 20));
  EXPECT_TRUE(allOnMainThread);
  timer->Stop();
  // The count may have passed 2 by now, so the value at the stop is what must not change.
  const int ticksWhenStopped = ticks;
  PassTime(100);
  EXPECT_EQ(ticks, ticksWhenStopped);
}

TEST_F(ServiceTest, ATimerProcedureThatRaisesIsLoggedAndTheTimerKeepsRunning) {
  TTestService* service = NewService(1);
  int ticks = 0;
  auto timer = service->CreateTimer(20, [&] {
    ++ticks;
    // The first tick raises an exception object and the later ones an int. Reaching three ticks
    // shows the timer outlives both kinds.
    if (ticks == 1) throw EKovaException("tick failed");
    throw 42;
  });
  timer->Start();
  EXPECT_TRUE(PassTimeUntil([&] { return ticks >= 3; }, 20));
  EXPECT_TRUE(log.Contains("Timer exception: tick failed"));
  EXPECT_TRUE(log.Contains("Timer exception: Unknown exception: the raised value is not an exception object"));
  // Unlike a failing background item, a failing tick does not reach the main thread's exception
  // event.
  EXPECT_TRUE(raised.empty());
}

TEST_F(ServiceTest, ATimerWhoseLastReferenceDropsOnAWorkerIsFreedOnTheMainThread) {
  TTestService* service = NewService(1);
  std::atomic<int> freedOnMainThread{-1};
  // The timer's procedure holds this pointer, so its deleter runs when the timer lets go of the
  // procedure and notes the thread: 1 for the main thread, 0 for a worker, -1 while still alive.
  std::shared_ptr<int> sentinel(new int(0), [&](int* p) {
    freedOnMainThread = IsMainThread() ? 1 : 0;
    delete p;
  });
  std::shared_ptr<ICoreTimer> timer = service->CreateTimer(10, [sentinel] {});
  // Leaves the timer's procedure as the only holder.
  sentinel.reset();
  timer->Start();
  TManualEvent holding;
  // The item lets go of its copy only once the service has dropped its own.
  service->RunAsync(
      [held = timer, &holding]() mutable {
        holding.SetEvent();
        while (held.use_count() > 1) std::this_thread::sleep_for(1ms);
      },
      "Test.HoldTimer");
  ASSERT_TRUE(holding.WaitFor(5000));
  // Without this the test's own copy would keep the count above 1 and the item would never end.
  // Free then drops the service's copy, leaving the worker with the last.
  timer.reset();
  service->Free();
  // The worker only gives up its reference; the timer is freed once the main thread handles its
  // messages.
  ASSERT_TRUE(PumpUntil([&] { return freedOnMainThread != -1; }));
  EXPECT_EQ(freedOnMainThread, 1);
}

TEST_F(ServiceTest, ATimerStopsAtItsFirstTickAfterItsServiceBeganShuttingDownAndCannotRestart) {
  TTestService* service = NewService(1);
  int ticks = 0;
  auto timer = service->CreateTimer(20, [&] { ++ticks; });
  timer->Start();
  bool stoppedItself = false;
  // Time passes inside Free, while the service is closing, so the timer comes due and must switch
  // itself off.
  service->OnDoShutdown = [&] { stoppedItself = PassTimeUntil([&] { return !timer->GetEnabled(); }, 20); };
  service->Free();
  EXPECT_TRUE(stoppedItself);
  // The tick that stops the timer does not call its procedure.
  EXPECT_EQ(ticks, 0);
  // The test's reference keeps the timer alive beyond its service, but starting it no longer has
  // any effect.
  timer->Start();
  EXPECT_FALSE(timer->GetEnabled());
}

}  // namespace
}  // namespace Kova::Testing
