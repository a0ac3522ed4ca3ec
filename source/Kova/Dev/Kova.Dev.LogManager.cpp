#include "Kova.Dev.LogManager.h"

#include "zorit.tracking.h"

namespace Kova {

TLogManager::TLogManager(TKovaObject* AOwner)
    : TCoreThreadedService(AOwner), FQueue(New<TLogMessageQueue>(this, QueueCapacity)) {
  KOVA_TRACK("TLogManager.Create");
}

void TLogManager::Log(const std::string& AMessage) {
  KOVA_TRACK("TLogManager.Log");
  if (FUseQueue)
    FQueue->Add(AMessage);
  else
    ProcessMessage(AMessage);
}

void TLogManager::FlushQueue() {
  KOVA_TRACK("TLogManager.FlushQueue");
  const std::vector<std::string> batch = FQueue->GetAndClear();
  if (!batch.empty()) ProcessQueuedMessages(batch);
}

void TLogManager::ProcessQueuedMessages(const std::vector<std::string>& AMessages) {
  KOVA_TRACK("TLogManager.ProcessQueuedMessages");
  std::lock_guard<std::mutex> lock(FProcessLock);
  for (const std::string& message : AMessages) ProcessMessage(message);
}

void TLogManager::SetUseQueue(bool Value) {
  KOVA_TRACK("TLogManager.SetUseQueue");
  if (Value == FUseQueue) return;
  FUseQueue = Value;
  if (Value) {
    if (FQueueTimer) return;
    FQueueTimer = CreateTimer(QueueIntervalMs, [this] { FlushQueue(); });
    FQueueTimer->Start();
  } else if (FQueueTimer) {
    FlushQueue();
    FQueueTimer->Stop();
    FQueueTimer.reset();
  }
}

void TLogManager::BeforeDestruction() {
  KOVA_TRACK("TLogManager.BeforeDestruction");
  if (FQueueTimer) FQueueTimer->Stop();
  FQueue->Free();
  TCoreThreadedService::BeforeDestruction();
}

}  // namespace Kova
