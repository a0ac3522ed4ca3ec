// TCoreTask: the status of one queued work item.
#include "Kova.Core.Logging.h"
#include "Kova.Core.Threading.Safe.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

// Tracks one work item through an atomic status and an event that wakes waiters. SetRunning and
// SetCompleted change the status only from the one state they expect, while SetCancelled and
// SetException write it unconditionally. The methods that end a task signal the event after the
// status is written, so a waiter it wakes does not find the task still marked running.
TCoreTask::TCoreTask(std::string AName) : FCancelToken(New<TCoreObject>()), FName(std::move(AName)) {
  KOVA_TRACK();
}

bool TCoreTask::GetIsRunning() const {
  KOVA_TRACK();
  return FStatus == tsRunning;
}

bool TCoreTask::GetIsCompleted() const {
  KOVA_TRACK();
  return FStatus == tsCompleted;
}

bool TCoreTask::GetIsCancelled() const {
  KOVA_TRACK();
  return FStatus == tsCancelled;
}

std::exception_ptr TCoreTask::GetException() const {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FExceptionLock);
  return FException;
}

TTaskStatus TCoreTask::GetStatus() const {
  KOVA_TRACK();
  return FStatus;
}

void TCoreTask::Cancel() {
  KOVA_TRACK();
  LogText(Format("Task \"%s\" cancel requested", FName), LogThreads);
  SetCancelled();
}

void TCoreTask::Wait(uint32_t ATimeoutMs) {
  KOVA_TRACK();
  // The result is discarded, so a caller must read the status to tell an ended task from a
  // time-out.
  FCompletedEvent.WaitFor(ATimeoutMs);
}

bool TCoreTask::SetRunning() {
  KOVA_TRACK();
  // One step: a Cancel between a separate "cancelled?" check and the write
  // of tsRunning would be overwritten, and the cancelled item would run.
  TTaskStatus expected = tsNotStarted;
  return FStatus.compare_exchange_strong(expected, tsRunning);
}

void TCoreTask::SetCompleted() {
  KOVA_TRACK();
  TTaskStatus expected = tsRunning;
  FStatus.compare_exchange_strong(expected, tsCompleted);
  FCompletedEvent.SetEvent();
}

void TCoreTask::SetCancelled() {
  KOVA_TRACK();
  FStatus = tsCancelled;
  FCompletedEvent.SetEvent();
}

void TCoreTask::SetException(std::exception_ptr AException) {
  KOVA_TRACK();
  {
    std::lock_guard<std::mutex> lock(FExceptionLock);
    FException = std::move(AException);
  }
  // Written after FException, so whoever reads tsFaulted finds the exception already stored.
  FStatus = tsFaulted;
  FCompletedEvent.SetEvent();
}

}  // namespace Kova
