#include "Kova.Core.Threading.h"

#include <chrono>
#include <memory>

#include "Kova.Platform.Host.h"
#include "Kova.Platform.Thread.h"
#include "zorit.tracking.h"

namespace Kova {

void TManualEvent::SetEvent() {
  KOVA_TRACK();
  // Notified under the lock: a waiter may free the event as soon as it wakes.
  std::lock_guard<std::mutex> lock(FLock);
  FSignalled = true;
  FSignal.notify_all();
}

bool TManualEvent::IsSet() const {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  return FSignalled;
}

bool TManualEvent::WaitFor(uint32_t ATimeoutMs) const {
  KOVA_TRACK();
  std::unique_lock<std::mutex> lock(FLock);
  return FSignal.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [this] { return FSignalled; });
}

TCoreThread::TCoreThread(bool CreateSuspended, bool UseFreeOnTerminate)
    : FCreateSuspended(CreateSuspended), FFreeOnTerminate(UseFreeOnTerminate) {
  KOVA_TRACK();
}

// Started here rather than in the constructor, so that the new thread sees the
// most-derived DoExecute.
void TCoreThread::AfterConstruction() {
  KOVA_TRACK();
  TCoreObject::AfterConstruction();
  if (!FCreateSuspended) Start();
}

void TCoreThread::Start() {
  KOVA_TRACK();
  // Held until FThread is stored: a thread that frees itself at its end takes
  // this lock first, so it never sees (or outlives) a half-assigned FThread.
  std::lock_guard<std::mutex> lock(FEndLock);
  if (FThread.joinable()) return;
  FThread = std::thread([this] { Execute(); });
}

void TCoreThread::RequestTermination() {
  KOVA_TRACK();
  FTerminated = true;
}

bool TCoreThread::Terminated() const {
  KOVA_TRACK();
  return FTerminated;
}

bool TCoreThread::Finished() const {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FEndLock);
  return FFinished;
}

bool TCoreThread::FreeOnTerminateIfRunning() {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FEndLock);
  if (FFinished) return false;
  FFreeOnTerminate = true;
  return true;
}

std::exception_ptr TCoreThread::FatalException() const {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FEndLock);
  return FFatalException;
}

void TCoreThread::Synchronize(const std::function<void()>& AProc) {
  KOVA_TRACK();
  if (IsMainThread()) {
    AProc();
    return;
  }
  // Shared with the posted procedure, which may come to run after this call
  // was dropped.
  struct TCall {
    std::mutex Lock;
    std::condition_variable Done;
    bool Started = false;
    bool Finished = false;
    bool Dropped = false;
    std::exception_ptr Raised;
  };
  const auto call = std::make_shared<TCall>();
  TApplication::Instance().PostToMainThread([call, AProc] {
    {
      std::lock_guard<std::mutex> lock(call->Lock);
      if (call->Dropped) return;
      call->Started = true;
    }
    std::exception_ptr raised;
    try {
      AProc();
    } catch (...) {
      raised = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(call->Lock);
    call->Raised = std::move(raised);
    call->Finished = true;
    call->Done.notify_all();
  });
  std::unique_lock<std::mutex> lock(call->Lock);
  while (!call->Finished) {
    if (!call->Started && Terminated()) {
      call->Dropped = true;
      return;
    }
    call->Done.wait_for(lock, std::chrono::milliseconds(10));
  }
  // Taken out under the lock, so the failure ends its life on this thread:
  // the main thread no longer holds it when it lets go of the call.
  const std::exception_ptr raised = std::move(call->Raised);
  lock.unlock();
  if (raised) std::rethrow_exception(raised);
}

void TCoreThread::ThreadSleep(uint32_t AMilliseconds) {
  KOVA_TRACK();
  std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds));
}

void TCoreThread::Execute() {
  KOVA_TRACK();
  std::exception_ptr fatal;
  try {
    DoExecute();
  } catch (...) {
    fatal = std::current_exception();
  }
  bool freeSelf;
  {
    std::lock_guard<std::mutex> lock(FEndLock);
    FFatalException = fatal;
    FFinished = true;
    freeSelf = FFreeOnTerminate;
  }
  // Nothing may touch this object after it has freed itself.
  if (freeSelf) Free();
}

void TCoreThread::BeforeDestruction() {
  KOVA_TRACK();
  if (FThread.joinable()) {
    if (FThread.get_id() == std::this_thread::get_id()) {
      FThread.detach();  // freeing itself at its end
    } else {
      RequestTermination();
      FThread.join();
    }
  }
  TCoreObject::BeforeDestruction();
}

}  // namespace Kova
