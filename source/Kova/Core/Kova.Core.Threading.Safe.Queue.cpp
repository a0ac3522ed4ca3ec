// The bounded work queue and the state a pool shares with its threads.
#include <chrono>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Platform.ScopeGuard.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The pool whose item this thread runs: the global shutdown does not wait for
// that pool's items when an item of it starts the shutdown.
thread_local const TThreadPoolState* tRunningPool = nullptr;
}  // namespace

TWorkQueue::TWorkQueue(size_t ADepth) : FDepth(ADepth) { KOVA_TRACK(); }

bool TWorkQueue::Push(TWorkItem AItem) {
  KOVA_TRACK();
  std::unique_lock<std::mutex> lock(FLock);
  FNotFull.wait(lock, [this] { return FShutDown || FItems.size() < FDepth; });
  if (FShutDown) return false;
  FItems.push_back(std::move(AItem));
  lock.unlock();
  FNotEmpty.notify_one();
  return true;
}

bool TWorkQueue::Pop(TWorkItem& AItem) {
  KOVA_TRACK();
  std::unique_lock<std::mutex> lock(FLock);
  FNotEmpty.wait(lock, [this] { return FShutDown || !FItems.empty(); });
  if (FShutDown) return false;
  AItem = std::move(FItems.front());
  FItems.pop_front();
  lock.unlock();
  FNotFull.notify_one();
  return true;
}

void TWorkQueue::Shutdown() {
  KOVA_TRACK();
  std::deque<TWorkItem> dropped;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FShutDown = true;
    // The items' wrappers hold the pool state that holds this queue: dropping
    // them breaks that cycle. Outside the lock, since they free tasks.
    dropped.swap(FItems);
  }
  FNotFull.notify_all();
  FNotEmpty.notify_all();
}

TThreadPoolState::TThreadPoolState() : FQueue(QueueDepth) { KOVA_TRACK(); }

bool TThreadPoolState::IsShuttingDown() const {
  KOVA_TRACK();
  return FShuttingDown;
}

void TThreadPoolState::SetShuttingDown() {
  KOVA_TRACK();
  FShuttingDown = true;
}

void TThreadPoolState::ShutdownQueue() {
  KOVA_TRACK();
  FQueue.Shutdown();
}

bool TThreadPoolState::Push(TWorkItem AItem) {
  KOVA_TRACK();
  return FQueue.Push(std::move(AItem));
}

bool TThreadPoolState::GetWork(TWorkItem& AItem) {
  KOVA_TRACK();
  AItem = TWorkItem();
  return FQueue.Pop(AItem);
}

void TThreadPoolState::RunItem(TWorkItem AItem) {
  KOVA_TRACK();
  ChangeRunning(+1);
  tRunningPool = this;
  TScopeGuard leave([&] {
    tRunningPool = nullptr;
    // Released before the count drops, so that a waiter may free what the work captured.
    AItem = TWorkItem();
    ChangeRunning(-1);
  });
  AItem.Proc();
  leave.Run();
}

const TThreadPoolState* TThreadPoolState::Running() {
  KOVA_TRACK();
  return tRunningPool;
}

void TThreadPoolState::ChangeRunning(int ADelta) {
  KOVA_TRACK();
  {
    std::lock_guard<std::mutex> lock(FRunningLock);
    FRunning += ADelta;
  }
  FRunningChanged.notify_all();
}

bool TThreadPoolState::WaitForRunningWork(uint32_t ATimeoutMs) const {
  KOVA_TRACK();
  std::unique_lock<std::mutex> lock(FRunningLock);
  return FRunningChanged.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [this] { return FRunning == 0; });
}

}  // namespace Kova
