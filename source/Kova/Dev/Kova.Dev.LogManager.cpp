/*
 * Routes each text either straight to the sink's ProcessMessage or into a queue that a timer
 * empties in batches. FUseQueue selects the path, and the timer exists only while queueing is on.
 */
#include "Kova.Dev.LogManager.h"

namespace Kova {

// The base's own operations report nothing to the tracking hooks; the
// inherited service methods do.

TLogManager::TLogManager(TKovaObject* AOwner)
    : TCoreThreadedService(AOwner), FQueue(New<TLogMessageQueue>(this, QueueCapacity)) {}

void TLogManager::Log(const std::string& AMessage) {
  if (FUseQueue)
    FQueue->Add(AMessage);
  else
    ProcessMessage(AMessage);
}

void TLogManager::FlushQueue() {
  const std::vector<std::string> batch = FQueue->GetAndClear();
  if (!batch.empty()) ProcessQueuedMessages(batch);
}

void TLogManager::ProcessQueuedMessages(const std::vector<std::string>& AMessages) {
  // The mutex is not recursive, so a ProcessMessage override must not call back into this method.
  std::lock_guard<std::mutex> lock(FProcessLock);
  for (const std::string& message : AMessages) ProcessMessage(message);
}

void TLogManager::SetUseQueue(bool Value) {
  if (Value == FUseQueue) return;
  FUseQueue = Value;
  if (Value) {
    if (FQueueTimer) return;
    FQueueTimer = CreateTimer(QueueIntervalMs, [this] { FlushQueue(); });
    FQueueTimer->Start();
  } else if (FQueueTimer) {
    // The flag is already off, so new texts bypass the queue while this empties it.
    FlushQueue();
    FQueueTimer->Stop();
    FQueueTimer.reset();
  }
}

void TLogManager::BeforeDestruction() {
  // Stopped before the queue is freed, because its callback uses the queue.
  if (FQueueTimer) FQueueTimer->Stop();
  FQueue->Free();
  TCoreThreadedService::BeforeDestruction();
}

}  // namespace Kova
