#pragma once
// The machinery under every background service: a fixed pool of worker threads
// over a bounded blocking queue, the task that reports on one queued item, the
// service timer, the threaded service component and the process-wide shutdown
// flag.
//
// Lifetimes: a service, its pool and its threads may be gone while an item the
// shutdown time-out gave up on is still running. What such an item (and its
// thread) still reaches lives in shared state blocks (TThreadPoolState,
// TThreadedServiceState) that outlive their owners; tasks and timers are held
// by std::shared_ptr.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kova.Core.Component.h"
#include "Kova.Core.Threading.h"
#include "Kova.Platform.Host.h"

namespace Kova {

using TWorkProc = std::function<void()>;

enum TTaskStatus : uint8_t { tsNotStarted, tsRunning, tsCompleted, tsCancelled, tsFaulted };

// How the application's shutdown (TGlobalShutdownManager) meets a queued item.
// A normal item that has not started once the shutdown flag is set never runs;
// while the shutdown waits, it still starts only if its pool holds marked items
// the shutdown waits for (it may be queued ahead of them). The shutdown waits
// for items marked wuFinishBeforeShutdown, so marked work must not wait on the
// main thread: that may be the thread waiting, and what the item hands over
// with RunOnMainThread meanwhile may be dropped. Only a service's own shutdown
// drops a queued marked item.
enum TWorkUrgency : uint8_t { wuNormal, wuFinishBeforeShutdown };

using TWorkErrorProc = std::function<void(const std::exception& AException)>;

// QueueWork leaves OnComplete and OnError nil. A worker runs OnComplete after
// Proc returns, and OnError with what Proc raised, neither once the pool is
// shutting down; what either raises is logged and swallowed.
struct TWorkItem {
  TWorkProc Proc;
  std::string Name;
  TWorkProc OnComplete = nullptr;
  TWorkErrorProc OnError = nullptr;
};

// A bounded blocking FIFO. Push waits while the queue is full, Pop while it is
// empty; after Shutdown both return false at once and the queued items are
// dropped.
class TWorkQueue {
public:
  explicit TWorkQueue(size_t ADepth);
  bool Push(TWorkItem AItem);
  bool Pop(TWorkItem& AItem);
  void Shutdown();

private:
  const size_t FDepth;
  std::mutex FLock;
  std::condition_variable FNotFull;
  std::condition_variable FNotEmpty;
  std::deque<TWorkItem> FItems;
  bool FShutDown = false;
};

// What a pool shares with its threads and the wrappers of its work; it lives
// on while a thread the pool left behind still runs.
class TThreadPoolState {
public:
  static constexpr size_t QueueDepth = 10;

  TThreadPoolState();
  bool IsShuttingDown() const;
  void SetShuttingDown();
  // Releases waiting producers and workers and drops the queued items.
  void ShutdownQueue();
  // Waits while the queue is full; false when the queue was shut down.
  bool Push(TWorkItem AItem);
  // Clears AItem, then waits for the next item; false when none came.
  bool GetWork(TWorkItem& AItem);
  // Runs the item, counting it as running until the item and what it
  // captured are released.
  void RunItem(TWorkItem AItem);
  // The pool whose item the calling thread runs; null outside of an item.
  static const TThreadPoolState* Running();
  // Waits until no item is running; false when the time-out passed first. An
  // item counts from the moment it starts; once shutdown has begun, items
  // taken but not yet started no longer run.
  bool WaitForRunningWork(uint32_t ATimeoutMs) const;

private:
  void ChangeRunning(int ADelta);

  TWorkQueue FQueue;
  // Set by Shutdown on one thread, read by workers on others.
  std::atomic<bool> FShuttingDown{false};
  mutable std::mutex FRunningLock;
  mutable std::condition_variable FRunningChanged;
  int FRunning = 0;
};

// One queued work item, as its caller sees it.
class ICoreTask {
public:
  virtual ~ICoreTask() = default;
  virtual bool GetIsRunning() const = 0;
  virtual bool GetIsCompleted() const = 0;
  virtual bool GetIsCancelled() const = 0;
  // What the work raised; empty unless the task is faulted.
  virtual std::exception_ptr GetException() const = 0;
  virtual TTaskStatus GetStatus() const = 0;
  // Marks the task cancelled, whatever its status; a queued item then never
  // runs, a running one is not interrupted.
  virtual void Cancel() = 0;
  // Returns when the task completes, is cancelled or fails, or after the time-out.
  virtual void Wait(uint32_t ATimeoutMs) = 0;
};

// Every status change is one atomic step, so a Cancel that lands while a
// worker is about to start the item wins and the item does not run.
class TCoreTask : public ICoreTask {
public:
  explicit TCoreTask(std::string AName);

  bool GetIsRunning() const override;
  bool GetIsCompleted() const override;
  bool GetIsCancelled() const override;
  std::exception_ptr GetException() const override;
  TTaskStatus GetStatus() const override;
  void Cancel() override;
  void Wait(uint32_t ATimeoutMs) override;
  // A plain object made with the task and freed with it; nothing consults it.
  TCoreObject* CancelToken() const { return FCancelToken.get(); }

  // tsNotStarted -> tsRunning; false (nothing changes) when cancelled first.
  bool SetRunning();
  // tsRunning -> tsCompleted; a task cancelled meanwhile stays cancelled.
  void SetCompleted();
  void SetCancelled();
  void SetException(std::exception_ptr AException);

private:
  std::atomic<TTaskStatus> FStatus{tsNotStarted};
  mutable std::mutex FExceptionLock;
  std::exception_ptr FException;
  const TOwnedPtr<TCoreObject> FCancelToken;
  TManualEvent FCompletedEvent;
  const std::string FName;
};

class TCoreThreadPool;

// A worker: takes one item at a time until it is shut down, then runs the
// thread clean-up handler. It reaches only the pool's shared state.
class TCorePoolThread : public TCoreThread {
public:
  explicit TCorePoolThread(TCoreThreadPool* APool);
  void Shutdown();

protected:
  void DoExecute() override;

private:
  const std::shared_ptr<TThreadPoolState> FPool;
  TManualEvent FShutdownEvent;
};

// A fixed set of workers (0 or fewer asked: the processor count, at most 3).
// With one thread, items run one at a time in the order queued.
class TCoreThreadPool : public TCoreObject {
public:
  explicit TCoreThreadPool(int32_t AThreadCount);

  // Blocks while 10 items wait. Raises once the pool is shutting down.
  std::shared_ptr<ICoreTask> QueueWork(TWorkProc AProc, const std::string& AName,
                                       TWorkUrgency AUrgency = wuNormal);
  // Drops what is still queued and waits up to ATimeout ms for the running
  // items; true when every thread has ended. Never raises.
  bool Shutdown(uint32_t ATimeout);
  int ThreadCount() const;
  bool IsShuttingDown() const;
  const std::shared_ptr<TThreadPoolState>& State() const;

protected:
  // Shuts down (5000 ms) if not done yet; threads still busy free themselves.
  void BeforeDestruction() override;

private:
  static void RunTask(const TWorkProc& AProc, const std::string& AName, TWorkUrgency AUrgency,
                      const TThreadPoolState& APool, TCoreTask& ATask);

  const std::shared_ptr<TThreadPoolState> FState;
  std::vector<TCorePoolThread*> FThreads;
};

// The timer interface of a service; created stopped.
class ICoreTimer {
public:
  virtual ~ICoreTimer() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void SetInterval(int32_t AInterval) = 0;
  virtual bool GetEnabled() const = 0;
};

class TCoreThreadedService;
class TThreadedServiceState;

// Ticks on the main thread and runs its procedure there, not on the pool;
// what the procedure raises is logged and swallowed. Once its service is
// shutting down it does not start and stops at its next tick.
// The last reference may be dropped on any thread (work that captured the
// timer): there, the timer stops ticking at once and is freed on the main
// thread, which alone may touch its platform timer.
class TCoreThreadedTimer : public ICoreTimer {
public:
  static std::shared_ptr<TCoreThreadedTimer> Create(TCoreThreadedService* AService, int32_t AInterval,
                                                    TWorkProc AOnTimer);

  void Start() override;
  void Stop() override;
  // A negative interval counts as 0, which stops the ticks.
  void SetInterval(int32_t AInterval) override;
  bool GetEnabled() const override;

private:
  TCoreThreadedTimer(TCoreThreadedService* AService, int32_t AInterval, TWorkProc AOnTimer);
  static void Release(TCoreThreadedTimer* ATimer);
  void HandleTimer();

  const std::shared_ptr<TThreadedServiceState> FService;
  const TWorkProc FOnTimer;
  const std::unique_ptr<TPlatformTimer> FTimer;
  // Set by a release off the main thread; the main thread then frees the timer.
  std::atomic<bool> FReleased{false};
};

// What a service shares with its work and timers. Work that may outlive the
// service reaches ShouldStop and RunOnMainThread through this block, never
// through the service: capture TCoreThreadedService::SharedState() in the work.
// An owner that frees objects its service's work uses waits for that work
// first:
//   auto state = service->SharedState();
//   service->Free();                      // gives up after 1000 ms
//   state->WaitForRunningWork(timeout);   // then free what the work used
class TThreadedServiceState : public std::enable_shared_from_this<TThreadedServiceState> {
public:
  explicit TThreadedServiceState(std::shared_ptr<TThreadPoolState> APool);

  bool IsShuttingDown() const;
  // True once the service shuts down or the application does.
  bool ShouldStop() const;
  // On the main thread: runs AProc at once. Elsewhere: posts it to the main
  // thread, where it runs only if the service has not begun shutting down by
  // then. Once shutting down: drops it.
  void RunOnMainThread(TWorkProc AProc);
  // Waits until none of the service's work is running; false on time-out.
  bool WaitForRunningWork(uint32_t ATimeoutMs) const;

private:
  friend class TCoreThreadedService;
  void SetShuttingDown();

  // Written once on the main thread, read by work on the pool threads.
  std::atomic<bool> FShuttingDown{false};
  const std::shared_ptr<TThreadPoolState> FPool;
};

// The base of every background service: owns a pool, keeps the tasks it
// queued (pruned of completed and cancelled ones above 100) and the timers it
// created. Freeing it runs the shutdown phases: flag and event, DoShutdown,
// timers stopped, running tasks marked cancelled, pool shut down with a
// 1000 ms time-out (queued items never run), a 50 ms pause, lists freed.
class TCoreThreadedService : public TKovaComponent {
public:
  explicit TCoreThreadedService(TKovaObject* AOwner, int32_t AThreadCount = 0);

  bool IsShuttingDown() const;
  std::shared_ptr<TThreadedServiceState> SharedState() const;

protected:
  // Raises once the service is shutting down; blocks while 10 items wait.
  std::shared_ptr<ICoreTask> RunAsync(TWorkProc AProc, const std::string& AName, TWorkUrgency AUrgency = wuNormal);
  void RunOnMainThread(TWorkProc AProc);
  bool ShouldStop() const;
  // Raises once the service is shutting down. The timer is created stopped.
  std::shared_ptr<ICoreTimer> CreateTimer(int32_t AInterval, TWorkProc AOnTimer);
  void CleanupCompletedTasks();
  // Runs once, early in destruction; empty here.
  virtual void DoShutdown();
  // Signalled when destruction begins.
  const TManualEvent& ShutdownEvent() const;

  void BeforeDestruction() override;

private:
  static constexpr size_t MaxKeptTasks = 100;
  static constexpr uint32_t PoolShutdownTimeoutMs = 1000;

  TOwnedPtr<TCoreThreadPool> FThreadPool;
  const std::shared_ptr<TThreadedServiceState> FState;
  std::vector<std::shared_ptr<ICoreTimer>> FTimers;
  std::vector<std::shared_ptr<ICoreTask>> FTasks;
  TManualEvent FShutdownEvent;
  // Guards FTimers and FTasks; RunAsync prunes while holding it.
  std::recursive_mutex FLock;
};

// The process-wide shutdown flag: once set it stays set. Any thread may ask.
// Before it is set, the shutdown waits for the items marked
// wuFinishBeforeShutdown that were queued before the wait began.
class TGlobalShutdownManager {
public:
  // How long the shutdown waits for marked items before it goes on regardless.
  static constexpr uint32_t FinishBeforeShutdownBoundMs = 5000;

  TGlobalShutdownManager() = delete;
  // The first call waits until every marked item queued so far has finished,
  // at most AWaitBoundMs (an overrun is logged with the items' names), then
  // sets the flag. Called from a pool item, it does not wait for the items of
  // that pool. Any other call returns once the flag is set.
  static void InitiateShutdown(uint32_t AWaitBoundMs = FinishBeforeShutdownBoundMs);
  // Clears a finished shutdown, for a process that begins a new application
  // life after the last one ended: the test runner, whose tests each start and
  // free a runtime. Does nothing while a shutdown still waits.
  static void Reset();
  static bool IsShuttingDown();
  // For the pool: keeps a marked item on the shutdown's wait until the handle
  // is released; null once the shutdown has begun, when nothing waits for it.
  static std::shared_ptr<void> EnlistMarkedItem(const std::string& AName, const TThreadPoolState* APool);
  // For the pool: whether a normal item of APool may still start.
  static bool AdmitsNormalItem(const TThreadPoolState* APool);
};

}  // namespace Kova
