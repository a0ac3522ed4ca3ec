#pragma once
// TCoreThread: a thread object over std::thread. New<T>() starts it unless it
// is created suspended (Start starts it later); DoExecute runs on the new
// thread, and whatever it raises is kept as the thread's fatal exception.
// Free() asks the thread to end (RequestTermination) and waits for it, so
// DoExecute watches Terminated(). A thread that frees itself when it ends
// (UseFreeOnTerminate, or handed over by FreeOnTerminateIfRunning) must not be
// freed by anyone else.
// TManualEvent: an event with manual reset, not signalled at creation.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "Kova.Core.ObjectUnit.h"

namespace Kova {

class TManualEvent {
public:
  void SetEvent();
  bool IsSet() const;
  // True when the event is signalled within the time-out.
  bool WaitFor(uint32_t ATimeoutMs) const;

private:
  mutable std::mutex FLock;
  mutable std::condition_variable FSignal;
  bool FSignalled = false;
};

class TCoreThread : public TCoreObject {
public:
  TCoreThread(bool CreateSuspended, bool UseFreeOnTerminate);

  // Starts a thread created suspended; does nothing once it has started.
  void Start();
  virtual void RequestTermination();
  bool Terminated() const;
  // True once DoExecute has returned or raised.
  bool Finished() const;
  // If the thread has not finished, it will free itself when it ends and the
  // result is true; otherwise the result is false and the caller frees it.
  bool FreeOnTerminateIfRunning();
  // What DoExecute raised, once Finished; empty otherwise.
  std::exception_ptr FatalException() const;
  // Runs AProc on the main thread and waits for it there; what it raises is
  // raised again here. On the main thread it runs at once. A call that has
  // not started when the thread is asked to end is dropped, so that freeing
  // the thread from the main thread does not wait on itself.
  void Synchronize(const std::function<void()>& AProc);
  static void ThreadSleep(uint32_t AMilliseconds);

protected:
  virtual void DoExecute() = 0;
  void AfterConstruction() override;
  void BeforeDestruction() override;

private:
  void Execute();

  std::thread FThread;
  const bool FCreateSuspended;
  std::atomic<bool> FTerminated{false};
  // Guards the hand-over between Start, the ending thread and FreeOnTerminateIfRunning.
  mutable std::mutex FEndLock;
  bool FFinished = false;
  bool FFreeOnTerminate;
  std::exception_ptr FFatalException;
};

}  // namespace Kova
