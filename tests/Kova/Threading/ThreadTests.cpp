#include <gtest/gtest.h>

#include <atomic>

#include "Kova.Core.Threading.h"
#include "Kova.Core.Types.h"

namespace Kova {
namespace {

// Runs a test-supplied body and reports its own end of life.
class TProbeThread : public TCoreThread {
public:
  TProbeThread(bool suspended, bool freeOnTerminate, std::function<void(TProbeThread&)> body, TManualEvent* freed)
      : TCoreThread(suspended, freeOnTerminate), FBody(std::move(body)), FFreed(freed) {}
  using TCoreThread::Terminated;

protected:
  void DoExecute() override { FBody(*this); }
  void BeforeDestruction() override {
    TCoreThread::BeforeDestruction();
    if (FFreed) FFreed->SetEvent();
  }

private:
  std::function<void(TProbeThread&)> FBody;
  TManualEvent* FFreed;
};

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
        ended = true;
      },
      nullptr);
  thread->Free();
  EXPECT_TRUE(ended);
}

TEST(CoreThread, ASuspendedThreadRunsOnlyOnceStarted) {
  std::atomic<int> runs{0};
  TOwnedPtr<TProbeThread> never(New<TProbeThread>(true, false, [&](TProbeThread&) { ++runs; }, nullptr));
  never.reset();
  EXPECT_EQ(runs, 0);

  TOwnedPtr<TProbeThread> started(New<TProbeThread>(true, false, [&](TProbeThread&) { ++runs; }, nullptr));
  started->Start();
  ASSERT_TRUE(WaitUntilFinished(*started));
  EXPECT_EQ(runs, 1);
}

TEST(CoreThread, AThreadSetToFreeItselfDoesSoWhenItEnds) {
  TManualEvent freed;
  New<TProbeThread>(false, true, [](TProbeThread&) {}, &freed);
  EXPECT_TRUE(freed.WaitFor(5000));
}

TEST(CoreThread, FreeOnTerminateIfRunningHandsOnlyARunningThreadOver) {
  TManualEvent release;
  TManualEvent runningFreed;
  TProbeThread* running = New<TProbeThread>(false, false, [&](TProbeThread&) { release.WaitFor(5000); }, &runningFreed);
  EXPECT_TRUE(running->FreeOnTerminateIfRunning());
  release.SetEvent();
  EXPECT_TRUE(runningFreed.WaitFor(5000));

  TManualEvent finishedFreed;
  TProbeThread* finished = New<TProbeThread>(false, false, [](TProbeThread&) {}, &finishedFreed);
  ASSERT_TRUE(WaitUntilFinished(*finished));
  EXPECT_FALSE(finished->FreeOnTerminateIfRunning());
  EXPECT_FALSE(finishedFreed.IsSet());
  finished->Free();
  EXPECT_TRUE(finishedFreed.IsSet());
}

}  // namespace
}  // namespace Kova
