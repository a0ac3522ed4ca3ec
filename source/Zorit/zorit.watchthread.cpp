/*
 * Runs a watcher's body on its own thread, lets it rest in interruptible waits, and ends it by
 * flag, wake and join in that order.
 */
#include "zorit.watchthread.h"

#include <chrono>
#include <utility>

namespace Zorit {

TZoritWatchThread::TZoritWatchThread(TBody body)
    : FBody(std::move(body)), FThread([this] { FBody(*this); }) {}

TZoritWatchThread::~TZoritWatchThread() {
  Terminate();
  // Without the wake, join would sit out the rest of the current WaitForWake.
  Wake();
  FThread.join();
}

bool TZoritWatchThread::Terminated() const { return FTerminated.load(); }

void TZoritWatchThread::Terminate() { FTerminated.store(true); }

void TZoritWatchThread::Wake() {
  std::lock_guard<std::mutex> lock(FWakeLock);
  FWoken = true;
  FWakeEvent.notify_all();
}

bool TZoritWatchThread::WaitForWake(uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(FWakeLock);
  const bool woken = FWakeEvent.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return FWoken; });
  // Clearing the flag under the lock uses up one wake; a Wake sent before the wait began still
  // counts, because the predicate is checked first.
  FWoken = false;
  return woken;
}

void TZoritWatchSlot::Install(std::unique_ptr<TZoritWatchThread> thread) {
  Stop();
  std::lock_guard<std::mutex> lock(FLock);
  FThread = std::move(thread);
}

void TZoritWatchSlot::Stop() {
  std::unique_ptr<TZoritWatchThread> thread;
  {
    std::lock_guard<std::mutex> lock(FLock);
    thread = std::move(FThread);
  }
  thread.reset();  // outside the lock: the thread may take a while to end
}

}  // namespace Zorit
