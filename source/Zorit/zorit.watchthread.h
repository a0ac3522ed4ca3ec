#pragma once
// The background thread of one of the kit's watchers, and the slot the
// watcher keeps it in.
//  - TZoritWatchThread runs its body once on a thread of its own. The body
//    loops until Terminated, resting between passes in WaitForWake, which
//    Wake cuts short. Freeing the object sets the terminate flag, wakes the
//    thread and waits for it to end.
//  - TZoritWatchSlot holds at most one such thread under its own lock. Stop
//    takes the thread out under the lock and frees it outside the lock; with
//    no thread in the slot it does nothing.
// The kit's routines report nothing to the tracking hooks.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Zorit {

class TZoritWatchThread {
public:
  using TBody = std::function<void(TZoritWatchThread& thread)>;

  explicit TZoritWatchThread(TBody body);
  ~TZoritWatchThread();
  TZoritWatchThread(const TZoritWatchThread&) = delete;
  TZoritWatchThread& operator=(const TZoritWatchThread&) = delete;

  bool Terminated() const;
  void Terminate();
  void Wake();
  // Rests up to milliseconds; true when woken meanwhile (the wake is used up).
  bool WaitForWake(uint32_t milliseconds);
private:
  std::atomic<bool> FTerminated{false};
  std::mutex FWakeLock;
  std::condition_variable FWakeEvent;
  bool FWoken = false;  // guarded by FWakeLock
  TBody FBody;
  std::thread FThread;  // last: started once the rest exists
};

class TZoritWatchSlot {
public:
  // Puts the thread in the slot; one already there is stopped first.
  void Install(std::unique_ptr<TZoritWatchThread> thread);
  void Stop();

private:
  std::mutex FLock;
  std::unique_ptr<TZoritWatchThread> FThread;  // guarded by FLock
};

}  // namespace Zorit
