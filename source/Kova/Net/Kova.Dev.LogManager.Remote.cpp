/*
 * Turns log texts and commands into JSON records and keeps them in a shared queue until a consumer
 * takes them. A text passes from ProcessMessage through BuildLogJSON and Enqueue into the queue,
 * whose event then wakes a waiting consumer. The locks nest in one order, the manager's lock on
 * the queue pointer outside and the queue's own lock inside; taking them the other way round could
 * deadlock. Shutdown ends the tasks before it lets go of what the manager holds.
 */
#include "Kova.Dev.LogManager.Remote.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "Kova.Dev.DateText.h"
#include "Kova.Dev.LogTypes.h"
#include "Kova.Net.REST.Client.h"
#include "Kova.Platform.Thread.h"

namespace Kova {

// The remote sink's operations report nothing to the tracking hooks.

namespace {
std::atomic<int64_t> gRecordCounter{0};
constexpr uint32_t DiscoveryShutdownTimeoutMs = 500;
constexpr uint32_t ProcessingShutdownTimeoutMs = 5000;
}  // namespace

TQueuedLogMessage TQueuedLogMessage::Create(const std::string& AJSONString) {
  return {AJSONString, ++gRecordCounter};
}

void TRemoteLogManager::TLogMessageQueue::Enqueue(TQueuedLogMessage AMessage) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FQueue.push_back(std::move(AMessage));
  }
  // Called after the block above has released FLock, because SignalNewMessage takes the same
  // non-recursive mutex. The record is already in the list when the event is set, so a woken
  // consumer finds it.
  SignalNewMessage();
}

void TRemoteLogManager::TLogMessageQueue::SignalNewMessage() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // Changed under the lock, so the signal cannot slip in between a waiter's check of the flag
    // and its sleep.
    FSignalled = true;
  }
  FEvent.notify_all();
}

bool TRemoteLogManager::TLogMessageQueue::WaitForMessage(uint32_t ATimeoutMs) {
  std::unique_lock<std::mutex> lock(FLock);
  // The flag outlasts the notification: a signal sent before the wait began ends it at once, and a
  // spurious wakeup does not count as one.
  const bool signalled = FEvent.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [this] { return FSignalled; });
  // One flag stands for any number of records. Three records added before a wait give a single
  // true, so the consumer must drain the queue with TakeAll and not take one record per wake.
  FSignalled = false;
  return signalled;
}

std::vector<TQueuedLogMessage> TRemoteLogManager::TLogMessageQueue::TakeAll() {
  std::lock_guard<std::mutex> lock(FLock);
  std::vector<TQueuedLogMessage> taken(std::make_move_iterator(FQueue.begin()), std::make_move_iterator(FQueue.end()));
  FQueue.clear();
  return taken;
}

TRemoteLogManager::TRemoteLogManager(TKovaComponent* AOwner, const std::vector<std::string>& AServerAddresses,
                                     int32_t AServerPort)
    : TLogManager(AOwner),
      FServerAddresses(AServerAddresses),
      FServerPort(AServerPort),
      FRESTClient(New<TKovaRESTClient>()),
      FLogQueue(std::make_shared<TLogMessageQueue>()) {}

void TRemoteLogManager::BeforeDestruction() {
  DoShutdown();
  TLogManager::BeforeDestruction();
}

std::string TRemoteLogManager::BuildLogJSON(const std::string& AMessage, const std::string& AType) {
  // The ordered type keeps the keys as inserted; plain nlohmann::json would sort them by name.
  nlohmann::ordered_json record;
  record["timestamp"] = GetCurrentDateTimeMillisZulu();
  record["sequence_number"] = ++FSequenceNumber;
  record["thread_id"] = CurrentThreadId();
  record["level"] = "INFO";
  record["message"] = AMessage;
  record["source"] = FAppName;
  record["type"] = AType;
  // A text that is not valid UTF-8 is repaired, not refused.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string TRemoteLogManager::BuildCommandJSON(const std::string& ACommand, const std::string& AParam) {
  nlohmann::ordered_json record;
  record["command"] = ACommand;
  if (!AParam.empty()) record["params"] = AParam;
  record["timestamp"] = GetCurrentDateTimeMillisZulu();
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void TRemoteLogManager::Enqueue(const std::string& AJSONString) {
  // The number is taken before the lock, so records 5 and 6 made on two threads can stand in the
  // queue as 6, 5. A record dropped after the shutdown still uses up its number.
  TQueuedLogMessage record = TQueuedLogMessage::Create(AJSONString);
  std::lock_guard<std::mutex> lock(FLogQueueLock);
  if (FLogQueue) FLogQueue->Enqueue(std::move(record));
}

void TRemoteLogManager::ProcessMessage(const std::string& AMessage) {
  Enqueue(BuildLogJSON(AMessage, "live"));
}

void TRemoteLogManager::ProcessQueuedMessages(const std::vector<std::string>& AMessages) {
  for (const std::string& message : AMessages) ProcessMessage(message);
}

std::shared_ptr<TRemoteLogManager::TLogMessageQueue> TRemoteLogManager::LogQueue() {
  std::lock_guard<std::mutex> lock(FLogQueueLock);
  return FLogQueue;
}

std::vector<TQueuedLogMessage> TRemoteLogManager::TakeQueuedRecords() {
  std::lock_guard<std::mutex> lock(FLogQueueLock);
  return FLogQueue ? FLogQueue->TakeAll() : std::vector<TQueuedLogMessage>();
}

void TRemoteLogManager::SendCommand(const std::string& ACommand, const std::string& AParam) {
  if (FServerFound)
    Enqueue(BuildCommandJSON(ACommand, AParam));
  else
    FCommandQueue.push_back(AParam.empty() ? ACommand : ACommand + ":" + AParam);
}

void TRemoteLogManager::SetAppName(const std::string& AAppName) {
  FAppName = AAppName;
  SendCommand("APPNAME", FAppName + "-" + GetPlatformLogSuffix());
}

void TRemoteLogManager::DoShutdown() {
  if (FDiscoveryTask) {
    FDiscoveryTask->Cancel();
    FDiscoveryTask->Wait(DiscoveryShutdownTimeoutMs);
    FDiscoveryTask.reset();
  }
  if (FProcessingTask) {
    FProcessingTask->Cancel();
    // LogQueue returns its own reference and releases FLogQueueLock, so the wait below does not
    // hold up a task that calls TakeQueuedRecords.
    if (const std::shared_ptr<TLogMessageQueue> queue = LogQueue()) queue->SignalNewMessage();
    FProcessingTask->Wait(ProcessingShutdownTimeoutMs);
    FProcessingTask.reset();
  }
  {
    std::lock_guard<std::mutex> lock(FLogQueueLock);
    // Drops only the manager's reference; from here Enqueue discards its record and
    // TakeQueuedRecords returns an empty list.
    FLogQueue.reset();
  }
  {
    std::lock_guard<std::mutex> lock(FRESTClientLock);
    FreeObject(FRESTClient);
    FRESTClient = nullptr;
  }
  FCommandQueue.clear();
  FServerAddresses.clear();
  TLogManager::DoShutdown();
}

}  // namespace Kova
