#pragma once
// TLogManager: the base of every log sink, a threaded service that is handed
// finished log texts. Log writes a text at once through ProcessMessage, or,
// while UseQueue is on, puts it in the manager's queue (10,000 texts at most),
// which a 500 ms service timer on the main thread flushes in arrival order
// through ProcessQueuedMessages.
//  - ProcessQueuedMessages holds the process lock for the whole batch, so two
//    flushes never interleave; a text whose ProcessMessage raises ends its
//    batch and the exception travels on: the rest of the batch is lost.
//  - Switching UseQueue off flushes what is waiting before it returns; setting
//    it to its current value does nothing.
//  - Texts still queued when the manager is freed are dropped.
// ProcessMessage called directly takes no lock: the caller serialises.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Dev.LogQueue.h"

namespace Kova {

class TLogManager : public TCoreThreadedService {
public:
  static constexpr int32_t QueueCapacity = 10000;
  static constexpr int32_t QueueIntervalMs = 500;

  explicit TLogManager(TKovaObject* AOwner);

  // Queues the text while UseQueue is on, otherwise writes it at once.
  void Log(const std::string& AMessage);
  void FlushQueue();

  bool UseQueue() const { return FUseQueue; }
  void UseQueue(bool value) { SetUseQueue(value); }
  void SetUseQueue(bool Value);
  // Kept for the sinks' users; no operation here consults it.
  bool Enabled() const { return FEnabled; }
  void Enabled(bool value) { FEnabled = value; }

  // Writes one text to the sink.
  virtual void ProcessMessage(const std::string& AMessage) = 0;
  // Writes a batch: here ProcessMessage for each, under the process lock.
  virtual void ProcessQueuedMessages(const std::vector<std::string>& AMessages);

protected:
  void BeforeDestruction() override;

private:
  TLogMessageQueue* FQueue;
  std::shared_ptr<ICoreTimer> FQueueTimer;
  std::mutex FProcessLock;
  std::atomic<bool> FEnabled{true};
  // Log reads it on any thread.
  std::atomic<bool> FUseQueue{false};
};

}  // namespace Kova
