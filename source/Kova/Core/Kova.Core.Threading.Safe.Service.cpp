// TCoreThreadedService and the state it shares with its work.
#include <chrono>
#include <thread>

#include "Kova.Core.Exceptions.h"
#include "Kova.Core.Logging.h"
#include "Kova.Core.Threading.Safe.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Thread.h"
#include "zorit.tracking.h"

namespace Kova {

// Ties background work and timers to a service that may be freed before they end. Work and timers
// hold one shared state block, which carries the shutdown flag and the pool's state and so can
// still be asked once the service is gone. RunAsync and CreateTimer refuse new entries after the
// flag is set and otherwise record them in lists guarded by FLock. BeforeDestruction sets the flag
// first, then takes down timers, tasks and pool in a fixed order.
TThreadedServiceState::TThreadedServiceState(std::shared_ptr<TThreadPoolState> APool) : FPool(std::move(APool)) {
  KOVA_TRACK();
}

bool TThreadedServiceState::IsShuttingDown() const {
  KOVA_TRACK();
  return FShuttingDown;
}

bool TThreadedServiceState::ShouldStop() const {
  KOVA_TRACK();
  return FShuttingDown || TGlobalShutdownManager::IsShuttingDown();
}

void TThreadedServiceState::RunOnMainThread(TWorkProc AProc) {
  KOVA_TRACK();
  // Dropped silently, on the main thread too: the caller gets no sign that AProc did not run.
  if (FShuttingDown) return;
  if (IsMainThread()) {
    AProc();
    return;
  }
  // Checked again on arrival: the service may have been freed meanwhile, and
  // the procedure usually works on it.
  TApplication::Instance().PostToMainThread([self = shared_from_this(), proc = std::move(AProc)] {
    // The captured self keeps this block alive until the posted call is gone, so the flag can be
    // read even after the service was freed.
    if (!self->IsShuttingDown()) proc();
  });
}

bool TThreadedServiceState::WaitForRunningWork(uint32_t ATimeoutMs) const {
  KOVA_TRACK();
  // Asks the pool's shared state, not the pool, so it still works after the service has freed its
  // pool.
  return FPool->WaitForRunningWork(ATimeoutMs);
}

void TThreadedServiceState::SetShuttingDown() {
  KOVA_TRACK();
  FShuttingDown = true;
}

// FThreadPool must stay declared before FState in the class: members are initialised in
// declaration order, and the state block is built from the pool.
TCoreThreadedService::TCoreThreadedService(TKovaObject* AOwner, int32_t AThreadCount)
    : TKovaComponent(AOwner),
      FThreadPool(New<TCoreThreadPool>(AThreadCount)),
      FState(std::make_shared<TThreadedServiceState>(FThreadPool->State())) {
  KOVA_TRACK();
}

bool TCoreThreadedService::IsShuttingDown() const {
  KOVA_TRACK();
  return FState->IsShuttingDown();
}

std::shared_ptr<TThreadedServiceState> TCoreThreadedService::SharedState() const {
  KOVA_TRACK();
  return FState;
}

std::shared_ptr<ICoreTask> TCoreThreadedService::RunAsync(TWorkProc AProc, const std::string& AName,
                                                          TWorkUrgency AUrgency) {
  KOVA_TRACK();
  if (FState->IsShuttingDown()) throw Exception("Cannot run async - service is shutting down");
  // Queued before FLock is taken: QueueWork blocks while the queue is full, and holding the lock
  // meanwhile would stall CreateTimer and CleanupCompletedTasks.
  std::shared_ptr<ICoreTask> task = FThreadPool->QueueWork(std::move(AProc), AName, AUrgency);
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FTasks.push_back(task);
  // The 101st entry triggers the pruning. CleanupCompletedTasks takes FLock again, which works
  // only because the mutex is recursive.
  if (FTasks.size() > MaxKeptTasks) CleanupCompletedTasks();
  return task;
}

void TCoreThreadedService::RunOnMainThread(TWorkProc AProc) {
  KOVA_TRACK();
  FState->RunOnMainThread(std::move(AProc));
}

bool TCoreThreadedService::ShouldStop() const {
  KOVA_TRACK();
  return FState->ShouldStop();
}

std::shared_ptr<ICoreTimer> TCoreThreadedService::CreateTimer(int32_t AInterval, TWorkProc AOnTimer) {
  KOVA_TRACK();
  if (FState->IsShuttingDown()) throw Exception("Cannot create timer - service is shutting down");
  auto timer = TCoreThreadedTimer::Create(this, AInterval, std::move(AOnTimer));
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FTimers.push_back(timer);
  return timer;
}

void TCoreThreadedService::CleanupCompletedTasks() {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  std::erase_if(FTasks, [](const std::shared_ptr<ICoreTask>& task) {
    // Read once, since a worker may change the status between the two comparisons.
    const TTaskStatus status = task->GetStatus();
    return status == tsCompleted || status == tsCancelled;
  });
}

void TCoreThreadedService::DoShutdown() { KOVA_TRACK(); }

const TManualEvent& TCoreThreadedService::ShutdownEvent() const {
  KOVA_TRACK();
  return FShutdownEvent;
}

void TCoreThreadedService::BeforeDestruction() {
  KOVA_TRACK();
  const std::string name = ClassName();
  auto phaseStart = std::chrono::steady_clock::now();
  // Moves phaseStart on at each call, so phases ending 30 ms and 80 ms after the start are logged
  // as 30 and 50.
  const auto logPhase = [&](const char* phase) {
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - phaseStart).count();
    LogText(Format("%s.Destroy: %s (%d ms)", name, phase, static_cast<int>(ms)), LogThreadedServices);
    phaseStart = now;
  };

  // The flag goes up before the event, so a thread woken by the event already sees the service as
  // shutting down.
  FState->SetShuttingDown();
  FShutdownEvent.SetEvent();
  logPhase("shutdown signalled");

  try {
    DoShutdown();
  } catch (...) {
    // The phases below must still run, or the pool's threads would be left behind.
    TKovaExceptionHandler::LogException(Format("%s.DoShutdown", name), CurrentException());
  }
  logPhase("DoShutdown done");

  {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Stopped one by one because clearing the list frees only the timers that nobody else still
    // holds.
    for (const auto& timer : FTimers) timer->Stop();
    FTimers.clear();
  }
  logPhase("timers stopped");

  {
    // Only marks them; running work goes on until it returns or sees ShouldStop.
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Cancelling also wakes callers blocked in Wait, although the work itself may still be
    // running.
    for (const auto& task : FTasks)
      if (task->GetStatus() == tsRunning) task->Cancel();
  }
  logPhase("running tasks cancelled");

  if (FThreadPool) {
    if (!FThreadPool->Shutdown(PoolShutdownTimeoutMs))
      LogText(Format("%s.Destroy: work still running after the %d ms shutdown time-out is left to end on its "
                            "own; owners wait for it through SharedState()->WaitForRunningWork",
                            name, static_cast<int>(PoolShutdownTimeoutMs)),
                     LogThreadedServices);
    // FState keeps its own reference to the pool's state, so WaitForRunningWork stays usable after
    // this.
    FThreadPool.reset();
  }
  logPhase("thread pool shut down");

  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  logPhase("pause");

  {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FTasks.clear();
  }
  logPhase("task list freed");

  TKovaComponent::BeforeDestruction();
}

}  // namespace Kova
