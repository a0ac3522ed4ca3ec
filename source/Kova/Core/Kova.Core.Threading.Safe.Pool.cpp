// The worker threads and the pool that owns them.
#include <algorithm>
#include <chrono>
#include <thread>

#include "Kova.Core.Exceptions.h"
#include "Kova.Core.Logging.h"
#include "Kova.Core.Threading.Safe.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Thread.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr int MaxDefaultThreads = 3;
constexpr uint32_t DestroyShutdownTimeoutMs = 5000;
constexpr uint32_t PollIntervalMs = 10;

// Raises the failure again on the main thread, where the global exception
// handler reports it. The text is built now: the exception dies with the task.
void PostBackgroundFailure(const std::string& AName, const std::exception& E) {
  KOVA_TRACK();
  const std::string text = Format("Unhandled exception in background task \"%s\"\r\n%s: %s", AName,
                                  ExceptionClassName(E), ExceptionMessage(E));
  TApplication::Instance().PostToMainThread([text] { throw Exception(text); });
}

// Runs an item's OnComplete or OnError; what it raises goes no further than the log.
void RunItemHandler(const std::string& AName, const char* AHandler, const std::function<void()>& ARun) {
  KOVA_TRACK();
  try {
    ARun();
  } catch (...) {
    TKovaExceptionHandler::LogException(Format("Pool thread task \"%s\" %s", AName, AHandler), CurrentException());
  }
}
}  // namespace

TCorePoolThread::TCorePoolThread(TCoreThreadPool* APool) : TCoreThread(false, false), FPool(APool->State()) {
  KOVA_TRACK();
}

void TCorePoolThread::Shutdown() {
  KOVA_TRACK();
  FShutdownEvent.SetEvent();
  RequestTermination();
}

void TCorePoolThread::DoExecute() {
  KOVA_TRACK();
  while (!Terminated()) {
    if (FShutdownEvent.WaitFor(PollIntervalMs)) break;
    TWorkItem item;
    if (!FPool->GetWork(item)) continue;
    if (!item.Proc) continue;
    const std::string name = item.Name;
    const TWorkProc onComplete = std::move(item.OnComplete);
    const TWorkErrorProc onError = std::move(item.OnError);
    try {
      FPool->RunItem(std::move(item));
    } catch (...) {
      // Wrapped work never gets here; this keeps the thread alive for any other.
      const std::exception& e = CurrentException();
      TKovaExceptionHandler::LogException(Format("Pool thread task \"%s\"", name), e);
      if (onError && !FPool->IsShuttingDown()) RunItemHandler(name, "OnError", [&] { onError(e); });
      if (!FPool->IsShuttingDown()) PostBackgroundFailure(name, e);
      continue;
    }
    if (onComplete && !FPool->IsShuttingDown()) RunItemHandler(name, "OnComplete", onComplete);
  }
  TKovaExceptionHandler::NotifyThreadTerminating();
}

TCoreThreadPool::TCoreThreadPool(int32_t AThreadCount) : FState(std::make_shared<TThreadPoolState>()) {
  KOVA_TRACK();
  const int count = AThreadCount > 0 ? AThreadCount : std::min(ProcessorCount(), MaxDefaultThreads);
  for (int i = 0; i < count; ++i) FThreads.push_back(New<TCorePoolThread>(this));
  LogText(Format("Thread pool created with %d thread(s)", count), LogThreadedServices);
}

std::shared_ptr<ICoreTask> TCoreThreadPool::QueueWork(TWorkProc AProc, const std::string& AName,
                                                      TWorkUrgency AUrgency) {
  KOVA_TRACK();
  if (FState->IsShuttingDown()) throw Exception("Cannot queue work - thread pool is shutting down");
  auto task = std::make_shared<TCoreTask>(AName);
  TWorkItem item;
  item.Name = AName;
  // The global shutdown waits for a marked item until its wrapper is released:
  // after it ran, or when the queue dropped it.
  std::shared_ptr<void> enlisted;
  if (AUrgency == wuFinishBeforeShutdown) enlisted = TGlobalShutdownManager::EnlistMarkedItem(AName, FState.get());
  // The wrapper holds the shared state, not the pool: it may run after the pool is gone.
  item.Proc = [proc = std::move(AProc), name = AName, AUrgency, state = FState, task, enlisted] {
    RunTask(proc, name, AUrgency, *state, *task);
  };
  // Refused only when the queue shut down meanwhile: the task stays tsNotStarted.
  FState->Push(std::move(item));
  return task;
}

void TCoreThreadPool::RunTask(const TWorkProc& AProc, const std::string& AName, TWorkUrgency AUrgency,
                              const TThreadPoolState& APool, TCoreTask& ATask) {
  KOVA_TRACK();
  if (!ATask.SetRunning()) return;  // cancelled before it started
  if (APool.IsShuttingDown()) {
    ATask.SetCancelled();
    LogText(Format("Task \"%s\" cancelled - thread pool is shutting down", AName), LogThreads);
    return;
  }
  if (AUrgency == wuNormal && !TGlobalShutdownManager::AdmitsNormalItem(&APool)) {
    ATask.SetCancelled();
    LogText(Format("Task \"%s\" cancelled - application is shutting down", AName), LogThreads);
    return;
  }
  try {
    AProc();
    ATask.SetCompleted();
  } catch (...) {
    ATask.SetException(std::current_exception());
    const std::exception& e = CurrentException();
    TKovaExceptionHandler::LogException(Format("Background task \"%s\"", AName), e);
    if (!APool.IsShuttingDown()) PostBackgroundFailure(AName, e);
  }
}

bool TCoreThreadPool::Shutdown(uint32_t ATimeout) {
  KOVA_TRACK();
  FState->SetShuttingDown();
  for (TCorePoolThread* thread : FThreads) thread->Shutdown();
  FState->ShutdownQueue();
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < FThreads.size();) {
    if (FThreads[i]->Finished()) {
      ++i;
      continue;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (elapsed >= static_cast<int64_t>(ATimeout)) {
      LogText(Format("Thread pool shutdown timeout after %d ms - %d thread(s) still running",
                            static_cast<int>(elapsed), static_cast<int>(FThreads.size() - i)),
                     LogThreadedServices);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(PollIntervalMs));
  }
  return true;
}

int TCoreThreadPool::ThreadCount() const {
  KOVA_TRACK();
  return static_cast<int>(FThreads.size());
}

bool TCoreThreadPool::IsShuttingDown() const {
  KOVA_TRACK();
  return FState->IsShuttingDown();
}

const std::shared_ptr<TThreadPoolState>& TCoreThreadPool::State() const {
  KOVA_TRACK();
  return FState;
}

void TCoreThreadPool::BeforeDestruction() {
  KOVA_TRACK();
  if (!FState->IsShuttingDown()) Shutdown(DestroyShutdownTimeoutMs);
  for (auto it = FThreads.rbegin(); it != FThreads.rend(); ++it)
    if ((*it)->FreeOnTerminateIfRunning()) *it = nullptr;  // left to end and free itself
  for (TCorePoolThread* thread : FThreads) FreeObject(thread);
  FThreads.clear();
  TCoreObject::BeforeDestruction();
}

}  // namespace Kova
