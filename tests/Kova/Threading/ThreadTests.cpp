/*
 * Exercises TCoreThread through a probe whose body each test supplies: how a thread starts, fails,
 * is freed and calls into the main thread. The test body is the main thread, so a Synchronize call
 * from the probe gets through only while the test pumps messages. A probe is freed either by the
 * test or by itself when it ends, never by both.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Kova.Core.Threading.h"
#include "Kova.Core.Types.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Thread.h"
#include "PumpUntil.h"

namespace Kova {
namespace {

// Runs a test-supplied body and reports its own end of life.
class TProbeThread : public TCoreThread {
public:
  // A suspended thread waits for Start. `freed` may be null; otherwise the event must outlive the
  // thread, which does not own it.
  TProbeThread(bool suspended, bool freeOnTerminate, std::function<void(TProbeThread&)> body, TManualEvent* freed)
      : TCoreThread(suspended, freeOnTerminate), FBody(std::move(body)), FFreed(freed) {}
  using TCoreThread::Terminated;

protected:
  // Hands the thread to its body, which can then check Terminated or call Synchronize.
  void DoExecute() override { FBody(*this); }
  void BeforeDestruction() override {
    TCoreThread::BeforeDestruction();
    // Set only after the base class has done its part, so a waiting test is not told too early.
    if (FFreed) FFreed->SetEvent();
  }

private:
  std::function<void(TProbeThread&)> FBody;
  TManualEvent* FFreed;
};

// Polls for up to 5000 rounds of at least 1 ms. The last look at the flag decides, so a thread
// that never ends gives false instead of a hang.
bool WaitUntilFinished(const TCoreThread& thread) {
  for (int i = 0; i < 5000 && !thread.Finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread.Finished();
}

TEST(CoreThread, WhatDoExecuteRaisesIsKeptAsTheFatalException) {
  TOwnedPtr<TProbeThread> thread(
      New<TProbeThread>(false, false, [](TProbeThread&) { throw EKovaException("worker failed"); }, nullptr));
  ASSERT_TRUE(WaitUntilFinished(*thread));
  ASSERT_TRUE(thread->FatalException());
  try {
    std::rethrow_exception(thread->FatalException());
  } catch (const EKovaException& e) {
    EXPECT_EQ(e.Message, "worker failed");
  }
}

TEST(CoreThread, FreeAsksTheRunningThreadToEndAndWaitsForIt) {
  std::atomic<bool> ended{false};
  TProbeThread* thread = New<TProbeThread>(
      false, false,
      [&](TProbeThread& self) {
        while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Reached only after the loop has seen Terminated, so a true value after Free shows that
        // Free both asked and waited.
        ended = true;
      },
      nullptr);
  thread->Free();
  EXPECT_TRUE(ended);
}

TEST(CoreThread, ASuspendedThreadRunsOnlyOnceStarted) {
  std::atomic<int> runs{0};
  TOwnedPtr<TProbeThread> never(New<TProbeThread>(true, false, [&](TProbeThread&) { ++runs; }, nullptr));
  // Freeing a thread that was never started must neither hang nor run its body.
  never.reset();
  EXPECT_EQ(runs, 0);

  TOwnedPtr<TProbeThread> started(New<TProbeThread>(true, false, [&](TProbeThread&) { ++runs; }, nullptr));
  started->Start();
  ASSERT_TRUE(WaitUntilFinished(*started));
  EXPECT_EQ(runs, 1);
}

TEST(CoreThread, AThreadSetToFreeItselfDoesSoWhenItEnds) {
  TManualEvent freed;
  // The pointer is not kept, because the thread may already have freed itself when New returns.
  New<TProbeThread>(false, true, [](TProbeThread&) {}, &freed);
  EXPECT_TRUE(freed.WaitFor(5000));
}

TEST(CoreThread, FreeOnTerminateIfRunningHandsOnlyARunningThreadOver) {
  TManualEvent release;
  TManualEvent runningFreed;
  TProbeThread* running = New<TProbeThread>(false, false, [&](TProbeThread&) { release.WaitFor(5000); }, &runningFreed);
  // The body is held by `release`, so the thread is surely running. After true it belongs to
  // itself, and the test must not touch the pointer again.
  EXPECT_TRUE(running->FreeOnTerminateIfRunning());
  release.SetEvent();
  EXPECT_TRUE(runningFreed.WaitFor(5000));

  TManualEvent finishedFreed;
  TProbeThread* finished = New<TProbeThread>(false, false, [](TProbeThread&) {}, &finishedFreed);
  ASSERT_TRUE(WaitUntilFinished(*finished));
  // False means the handover came too late: the thread has ended, nothing will free it, and the
  // caller must still do so.
  EXPECT_FALSE(finished->FreeOnTerminateIfRunning());
  EXPECT_FALSE(finishedFreed.IsSet());
  finished->Free();
  EXPECT_TRUE(finishedFreed.IsSet());
}

TEST(CoreThread, SynchronizeRunsOnTheMainThreadAndRaisesItsFailureInTheCaller) {
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> done{false};
  std::string caught;
  TProbeThread* thread = New<TProbeThread>(
      false, false,
      [&](TProbeThread& self) {
        self.Synchronize([&] { ranOnMain = IsMainThread(); });
        try {
          // The exception is thrown on the main thread but arrives here, in the worker that made
          // the call.
          self.Synchronize([] { throw EKovaException("failed on the main thread"); });
        } catch (const std::exception& e) {
          caught = ExceptionClassName(e) + ": " + ExceptionMessage(e);
        }
        done = true;
      },
      nullptr);
  // Pumping is what runs both calls. Free must wait until `done` is set, since it blocks the main
  // thread and the calls would be dropped.
  ASSERT_TRUE(Testing::PumpUntil([&] { return done.load(); }));
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(caught, "EKovaException: failed on the main thread");
  thread->Free();
}

TEST(CoreThread, FreeingAThreadThatWaitsInSynchronizeDropsTheCall) {
  std::atomic<bool> calling{false};
  std::atomic<bool> ran{false};
  TProbeThread* thread = New<TProbeThread>(
      false, false,
      [&](TProbeThread& self) {
        // Set just before the call, so Free finds the thread in Synchronize or about to enter it.
        calling = true;
        self.Synchronize([&] { ran = true; });
      },
      nullptr);
  while (!calling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  thread->Free();  // on the main thread, which therefore cannot run the call
  // Shows that the dropped call was not left behind for a later round of messages.
  TApplication::Instance().ProcessMessages();
  EXPECT_FALSE(ran);
}

TEST(CoreThread, ThreadSleepWaitsAtLeastTheTimeAsked) {
  const auto start = std::chrono::steady_clock::now();
  TCoreThread::ThreadSleep(30);
  // Only the lower bound is checked, as a sleep may last longer than asked.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace Kova
