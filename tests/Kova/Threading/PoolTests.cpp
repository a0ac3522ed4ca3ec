/*
 * Exercises TCoreThreadPool and TCoreTask: worker count, the bounded queue, the path of a failure,
 * cancellation and shutdown. Many tests use a single worker and an item that signals `started` and
 * then waits for `release`, so the items behind it stay queued until the test lets go. An item's
 * exception is kept by its task and logged, and reaches the fixture's `raised` list only once the
 * main thread handles its messages. Tests therefore wait for the task first and pump afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Kova.Platform.Thread.h"
#include "ThreadingTestSupport.h"

namespace Kova::Testing {
namespace {

using PoolTest = ThreadingTest;

// An exception_ptr cannot be read directly, so it is rethrown and caught here. The pointer must
// not be null, and something not derived from std::exception would pass through to the caller.
std::string ExceptionText(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& caught) {
    return ExceptionClassName(caught) + ": " + ExceptionMessage(caught);
  }
}

TEST_F(PoolTest, ThreadCountDefaultsToTheProcessorCountButAtMostThree) {
  // With eight processors the default is 3, with two it is 2.
  const int defaultCount = std::min(ProcessorCount(), 3);
  const struct {
    int32_t asked;
    // The limit of three binds only the default: an explicit 5 is honoured, while zero and
    // negative counts select the default.
    int expected;
  } cases[] = {{1, 1}, {5, 5}, {0, defaultCount}, {-4, defaultCount}};
  for (const auto& c : cases) {
    TOwnedPtr<TCoreThreadPool> pool(New<TCoreThreadPool>(c.asked));
    EXPECT_EQ(pool->ThreadCount(), c.expected) << "asked for " << c.asked;
  }
}

TEST_F(PoolTest, TheEleventhQueueWorkBlocksUntilTheWorkerTakesAnItem) {
  TOwnedPtr<TCoreThreadPool> pool(New<TCoreThreadPool>(1));
  TManualEvent started, release;
  std::atomic<int> ran{0};
  pool->QueueWork([&] { started.SetEvent(); release.WaitFor(10000); }, "Test.Blocker");
  // Once the blocker runs it no longer takes a place in the queue, so the next ten items fill the
  // queue exactly.
  ASSERT_TRUE(started.WaitFor(5000));
  for (int i = 0; i < 10; ++i) pool->QueueWork([&] { ++ran; }, "Test.Waiting");

  std::shared_ptr<ICoreTask> eleventh;
  std::atomic<bool> queued{false};
  // The blocking call needs a thread of its own. On the test's thread it would wait for a release
  // that comes only further down.
  std::thread producer([&] {
    eleventh = pool->QueueWork([&] { ++ran; }, "Test.Eleventh");
    // Set after QueueWork returns, so the flag stays false for as long as the call blocks.
    queued = true;
  });
  // Gives the producer time to enter the call; otherwise the flag might be false merely because
  // the thread had not begun.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(queued) << "ten items wait, so the eleventh must block";
  release.SetEvent();
  // The freed worker takes an item, which makes room and lets the producer finish. The join must
  // come before `eleventh` is read, as that is a plain pointer written by the other thread.
  producer.join();
  EXPECT_TRUE(queued);
  eleventh->Wait(5000);
  EXPECT_EQ(eleventh->GetStatus(), tsCompleted);
  // The single worker takes items in order, so the end of the eleventh means the ten before it
  // have run too: 10 + 1 = 11.
  EXPECT_EQ(ran, 11);
}

TEST_F(PoolTest, AFailingItemFaultsItsTaskAndIsRaisedAgainOnTheMainThread) {
  TOwnedPtr<TCoreThreadPool> pool(New<TCoreThreadPool>(1));
  auto task = pool->QueueWork([] { throw EKovaException("disk full"); }, "SRS.RecordAnswer");
  // Wait also returns for a task that failed; the failure is read from the task and is not thrown
  // here.
  task->Wait(5000);
  EXPECT_EQ(task->GetStatus(), tsFaulted);
  EXPECT_EQ(ExceptionText(task->GetException()), "EKovaException: disk full");

  ASSERT_TRUE(PumpUntil([&] { return !raised.empty(); }));
  // The fixture puts the class name in front, here Exception, because the pool raises a new
  // exception. The class and message of the first failure follow on the second line.
  EXPECT_EQ(raised, std::vector<std::string>{
                        "Exception: Unhandled exception in background task \"SRS.RecordAnswer\"\r\n"
                        "EKovaException: disk full"});
  EXPECT_TRUE(log.Contains("EXCEPTION in Background task \"SRS.RecordAnswer\""));
}

TEST_F(PoolTest, AnItemFailingDuringShutdownIsLoggedButNotRaisedOnTheMainThread) {
  TOwnedPtr<TCoreThreadPool> pool(New<TCoreThreadPool>(1));
  TCoreThreadPool* const raw = pool.get();
  TManualEvent started;
  auto task = pool->QueueWork(
      [&] {
        // The item then spins until the shutdown flag is up, so its exception is sure to fall
        // within Shutdown.
        started.SetEvent();
        while (!raw->IsShuttingDown()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        throw EKovaException("too late");
      },
      "Test.Late");
  ASSERT_TRUE(started.WaitFor(5000));
  EXPECT_TRUE(pool->Shutdown(5000));
  EXPECT_EQ(task->GetStatus(), tsFaulted);
  EXPECT_TRUE(log.Contains("EXCEPTION in Background task \"Test.Late\""));
  // Handles anything that was posted, so that an empty list means nothing was raised rather than
  // not yet delivered.
  app.ProcessMessages();
  EXPECT_TRUE(raised.empty());
}

TEST_F(PoolTest, AWorkerSurvivesAnUnwrappedItemThatRaises) {
  TOwnedPtr<TCoreThreadPool> pool(New<TCoreThreadPool>(1));
  // Pushing straight into the pool's state bypasses QueueWork, so no task is there to catch the
  // exception and it reaches the worker's own handling. The log shows the difference: "Pool thread
  // task" instead of "Background task".
  pool->State()->Push(TWorkItem{[] { throw EKovaException("raw failure"); }, "Test.Raw"});
  auto after = pool->QueueWork([] {}, "Test.After");
  // With one worker, this item can complete only if the thread outlived the failure before it.
  after->Wait(5000);
  EXPECT_EQ(after->GetStatus(), tsCompleted);
  EXPECT_TRUE(log.Contains("EXCEPTION in Pool thread task \"Test.Raw\""));
  ASSERT_TRUE(PumpUntil([&] { return !raised.empty(); }));
  EXPECT_EQ(raised[0], "Exception: Unhandled exception in background task \"Test.Raw\"\r\nEKovaException: raw failure");
}

TEST_F(PoolTest, AnItemThatRaisesANonExceptionFailsAndTheWorkerGoesOn) {
  TOwnedPtr<TCoreThreadPool> pool(New<TCoreThreadPool>(1));
  // An int does not match a handler for std::exception. One item goes through QueueWork and the
  // next is pushed directly, so both the task and the worker must cope with it.
  auto task = pool->QueueWork([] { throw 42; }, "Test.Int");
  pool->State()->Push(TWorkItem{[] { throw 43; }, "Test.RawInt"});
  auto after = pool->QueueWork([] {}, "Test.After");
  after->Wait(5000);
  EXPECT_EQ(after->GetStatus(), tsCompleted);
  EXPECT_EQ(task->GetStatus(), tsFaulted);
  EXPECT_TRUE(task->GetException() != nullptr);

  ASSERT_TRUE(PumpUntil([&] { return raised.size() == 2; }));
  // Both ints give the same text, since their values are not carried into the message.
  const std::string unknown = "EUnknownException: Unknown exception: the raised value is not an exception object";
  EXPECT_EQ(raised, (std::vector<std::string>{
                        "Exception: Unhandled exception in background task \"Test.Int\"\r\n" + unknown,
                        "Exception: Unhandled exception in background task \"Test.RawInt\"\r\n" + unknown}));
  EXPECT_TRUE(log.Contains("EXCEPTION in Background task \"Test.Int\""));
}

// QueueWork leaves the handlers nil; an item pushed with its own gets them run
// on the worker, and what a handler raises goes no further than the log.
TEST_F(PoolTest, AnItemsOwnHandlersFollowItsWorkAndTheirFailuresStayInTheLog) {
  TOwnedPtr<TCoreThreadPool> pool(New<TCoreThreadPool>(1));
  std::vector<std::string> seen;  // written by the one worker, read once it is past them
  // The returned procedure keeps its own copy of the text, because AText is gone by the time the
  // worker calls it; `seen` is shared by reference.
  const auto note = [&](const std::string& AText) { return [&seen, AText] { seen.push_back(AText); }; };
  const auto state = pool->State();
  // Successful work is followed by its completion handler, and the error handler must stay silent.
  state->Push(TWorkItem{note("work"), "Test.Done", note("completed"), [&](const std::exception&) { seen.push_back("failed"); }});
  // Failing work skips the completion handler and runs the error handler, which records the
  // message before it raises in turn.
  state->Push(TWorkItem{[] { throw EKovaException("broke"); }, "Test.Broke", note("completed"),
                        [&](const std::exception& e) {
                          seen.push_back("failed: " + ExceptionMessage(e));
                          throw EKovaException("the handler broke too");
                        }});
  // Here the work succeeds and the completion handler raises, which the log marks with OnComplete.
  state->Push(TWorkItem{[] {}, "Test.Handler", [] { throw EKovaException("completion broke"); }, nullptr});
  auto after = pool->QueueWork([] {}, "Test.After");
  after->Wait(5000);
  EXPECT_EQ(after->GetStatus(), tsCompleted);
  // The first two entries come from Test.Done and the third from Test.Broke; Test.Handler adds
  // none.
  EXPECT_EQ(seen, (std::vector<std::string>{"work", "completed", "failed: broke"}));
  EXPECT_TRUE(log.Contains("EXCEPTION in Pool thread task \"Test.Broke\" OnError"));
  EXPECT_TRUE(log.Contains("EXCEPTION in Pool thread task \"Test.Handler\" OnComplete"));
  ASSERT_TRUE(PumpUntil([&] { return !raised.empty(); }));
  // Pumps once more, so that a handler's failure wrongly sent to the main thread would show up as
  // a second entry.
  app.ProcessMessages();
  EXPECT_EQ(raised, std::vector<std::string>{"Exception: Unhandled exception in background task \"Test.Broke\"\r\n"
                                             "EKovaException: broke"});
}

TEST(CoreTask, EachTaskHasACancelTokenOfItsOwnThatGoesWithIt) {
  // The callback below captures nothing, so it can reach these two only because they are static.
  static TObjectDestroyedProc previous = nullptr;
  static std::vector<const TCoreObject*> freed;
  auto task = std::make_unique<TCoreTask>("Test.Token");
  auto other = std::make_unique<TCoreTask>("Test.Other");
  const TCoreObject* token = task->CancelToken();
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(task->CancelToken(), token);
  EXPECT_NE(other->CancelToken(), token);
  // A static list keeps its contents when the test is repeated in the same process.
  freed.clear();
  // The earlier callback is still called, so whoever installed it keeps seeing destroyed objects.
  previous = TCoreObject::ObjectDestroyedCallback.exchange([](TCoreObject* AObject) {
    freed.push_back(AObject);
    if (previous) previous(AObject);
  });
  task.reset();
  // Restored before `other` goes out of scope, so its token is not recorded. The addresses in
  // `freed` are only compared, as the objects behind them are gone.
  TCoreObject::ObjectDestroyedCallback = previous;
  EXPECT_EQ(freed, std::vector<const TCoreObject*>{token});
}

TEST_F(PoolTest, CancelMarksATaskInEveryStateAndAQueuedOneNeverRuns) {
  TOwnedPtr<TCoreThreadPool> pool(New<TCoreThreadPool>(1));
  TManualEvent started, release;
  std::atomic<bool> runningFinished{false}, queuedRan{false};
  auto running = pool->QueueWork(
      [&] {
        started.SetEvent();
        release.WaitFor(10000);
        runningFinished = true;
      },
      "Test.Running");
  ASSERT_TRUE(started.WaitFor(5000));
  auto queued = pool->QueueWork([&] { queuedRan = true; }, "Test.Queued");
  auto last = pool->QueueWork([] {}, "Test.Last");
  // One cancel meets a running item and the next a queued one. The running body goes on to its
  // end, yet its task stays cancelled instead of turning completed.
  running->Cancel();
  queued->Cancel();
  release.SetEvent();
  // The last item is behind the other two on the only worker, so its end means both have been
  // dealt with.
  last->Wait(5000);

  EXPECT_TRUE(runningFinished) << "cancelling does not interrupt a running item";
  EXPECT_EQ(running->GetStatus(), tsCancelled);
  EXPECT_FALSE(queuedRan);
  EXPECT_EQ(queued->GetStatus(), tsCancelled);
  EXPECT_EQ(last->GetStatus(), tsCompleted);
  // Even a completed task changes to cancelled.
  last->Cancel();
  EXPECT_EQ(last->GetStatus(), tsCancelled);
}

TEST_F(PoolTest, ACancelRacingTheWorkerAlwaysWins) {
  TOwnedPtr<TCoreThreadPool> pool(New<TCoreThreadPool>(3));
  std::vector<std::shared_ptr<ICoreTask>> tasks;
  for (int i = 0; i < 60; ++i) {
    tasks.push_back(pool->QueueWork([] {}, "Test.Race"));
    // Depending on timing, the cancel lands before, during or after the empty item's run; the
    // final status must be the same in each case.
    tasks.back()->Cancel();
  }
  // Ends the workers before the statuses are read, so none can change during the check.
  EXPECT_TRUE(pool->Shutdown(5000));
  for (const auto& task : tasks) EXPECT_EQ(task->GetStatus(), tsCancelled);
}

TEST_F(PoolTest, ShutdownDropsQueuedItemsAndEndsEveryThread) {
  TOwnedPtr<TCoreThreadPool> pool(New<TCoreThreadPool>(2));
  TCoreThreadPool* const raw = pool.get();
  // The counter is shared by the whole program, so only the difference belongs to this pool.
  const int endedBefore = gEndedPoolThreads;
  TManualEvent started, release;
  std::atomic<int> queuedRuns{0};
  auto first = pool->QueueWork([&] { started.SetEvent(); release.WaitFor(10000); }, "Test.First");
  auto second = pool->QueueWork([&] { started.WaitFor(10000); release.WaitFor(10000); }, "Test.Second");
  ASSERT_TRUE(started.WaitFor(5000));
  // Both workers are taken, so these wait in the queue.
  std::vector<std::shared_ptr<ICoreTask>> queued;
  for (int i = 0; i < 3; ++i) queued.push_back(pool->QueueWork([&] { ++queuedRuns; }, "Test.Queued"));
  // `started` proves only that the first item has begun, so this waits, for up to 500 rounds,
  // until both tasks are running.
  for (int i = 0; i < 500 && !(first->GetIsRunning() && second->GetIsRunning()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  bool finishedInTime = false;
  // Shutdown waits for the workers, and they wait for `release`. It therefore runs on another
  // thread while this one watches for the flag.
  std::thread stopper([&] { finishedInTime = raw->Shutdown(5000); });
  while (!raw->IsShuttingDown()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Released only after the flag is up; earlier, the workers would simply go on to run the queued
  // items.
  release.SetEvent();
  stopper.join();

  EXPECT_TRUE(finishedInTime);
  EXPECT_EQ(first->GetStatus(), tsCompleted);
  EXPECT_EQ(queuedRuns, 0);
  // A worker freed by the release may take one queued item in the moment between
  // the shutdown flag and the queue's end; that item is cancelled, never run.
  for (const auto& task : queued)
    EXPECT_TRUE(task->GetStatus() == tsNotStarted || task->GetStatus() == tsCancelled) << int(task->GetStatus());
  EXPECT_EQ(gEndedPoolThreads - endedBefore, 2) << "each ending thread runs the clean-up handler";
  // ADD_FAILURE records a failure without throwing, so the handler below sees only what QueueWork
  // raised.
  try {
    pool->QueueWork([] {}, "Test.TooLate");
    ADD_FAILURE() << "QueueWork after Shutdown must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Cannot queue work - thread pool is shutting down");
  }
}

}  // namespace
}  // namespace Kova::Testing
