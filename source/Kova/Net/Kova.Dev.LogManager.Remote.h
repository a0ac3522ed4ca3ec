#pragma once
// TRemoteLogManager: the log sink for a log collector on the network, an HTTP
// service whose URLs hold "/api/log" and ":7070". Each log text becomes a JSON
// record (keys in order: timestamp, sequence_number, thread_id, level "INFO",
// message, source = the application name, type "live") in the sink's record
// queue, oldest first; a command for the collector becomes a record (command,
// params when not empty, timestamp) once the collector is found, and until
// then a line "<command>:<param>" (or the command alone) in the command list.
//  - Records are numbered twice, without a lock: by the sink (1, 2, ...) and
//    by a process-wide counter across every sink.
//  - Shutdown frees the record queue (records not yet delivered are lost),
//    the REST client, the command and address lists. Producers and shutdown
//    share the queue's lock, so a record made on any thread meanwhile lands in
//    the queue or is dropped, never in a freed one; a second shutdown (the
//    threaded service's, after the sink's own) finds nothing left to free.
//  - The record queue has a wake event: each record added, and
//    SignalNewMessage, wakes a consumer waiting for records. The shutdown
//    cancels the delivery side's tasks (discovery, waited for 500 ms; then
//    processing, whose consumer the event wakes, 5,000 ms) before it frees
//    the queue; a consumer that holds the queue keeps it until it lets go.
//  - Finding the collector and delivering the records are not built: the
//    collector stays unfound (no address, port 0), OnReady and OnError are
//    never called, and the records stay queued.
// SendCommand and SetAppName are for the owner's thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kova.Dev.LogManager.h"

namespace Kova {

class TKovaRESTClient;

using TRemoteErrorCallback = std::function<void(const std::string& AError)>;
using TRemoteReadyCallback = std::function<void()>;

struct TQueuedLogMessage {
  std::string JSONString;
  int64_t SequenceNumber = 0;

  // Numbered by the process-wide counter, from 1.
  static TQueuedLogMessage Create(const std::string& AJSONString);
};

class TRemoteLogManager : public TLogManager {
public:
  // The records waiting for delivery; any thread may add.
  class TLogMessageQueue {
  public:
    // Adds the record, then signals.
    void Enqueue(TQueuedLogMessage AMessage);
    // Sets the wake event: the next wait (or the one under way) returns true.
    void SignalNewMessage();
    // Waits for the wake event at most ATimeoutMs and resets it; false when
    // the time ran out first.
    bool WaitForMessage(uint32_t ATimeoutMs);
    // Every waiting record, oldest first; the queue is then empty.
    std::vector<TQueuedLogMessage> TakeAll();

  private:
    // Freed in reverse: the event, the lock, the list.
    std::deque<TQueuedLogMessage> FQueue;
    std::mutex FLock;
    std::condition_variable FEvent;
    bool FSignalled = false;
  };

  TRemoteLogManager(TKovaComponent* AOwner, const std::vector<std::string>& AServerAddresses, int32_t AServerPort);

  void SetAppName(const std::string& AAppName);
  const std::string& AppName() const { return FAppName; }
  void SendCommand(const std::string& ACommand, const std::string& AParam);
  bool ServerFound() const { return FServerFound; }
  // Where to look for the collector; emptied by the shutdown.
  const std::vector<std::string>& ServerAddresses() const { return FServerAddresses; }
  int32_t ServerPort() const { return FServerPort; }
  // The commands kept until the collector is found.
  const std::vector<std::string>& PendingCommands() const { return FCommandQueue; }
  // Takes the queued records for delivery; none once shut down.
  std::vector<TQueuedLogMessage> TakeQueuedRecords();

  const TRemoteErrorCallback& OnError() const { return FOnError; }
  void OnError(TRemoteErrorCallback AValue) { FOnError = std::move(AValue); }
  const TRemoteReadyCallback& OnReady() const { return FOnReady; }
  void OnReady(TRemoteReadyCallback AValue) { FOnReady = std::move(AValue); }
  // Where the collector was found; empty and 0 until then.
  const std::string& LogServerIP() const { return FLogServerIP; }
  int32_t LogServerPort() const { return FLogServerPort; }
  bool DebugLogging() const { return FDebugLogging; }
  void DebugLogging(bool AValue) { FDebugLogging = AValue; }

  void ProcessMessage(const std::string& AMessage) override;
  // Without the base's process lock: the record queue keeps the order.
  void ProcessQueuedMessages(const std::vector<std::string>& AMessages) override;

  std::string BuildLogJSON(const std::string& AMessage, const std::string& AType);
  static std::string BuildCommandJSON(const std::string& ACommand, const std::string& AParam);

protected:
  void DoShutdown() override;
  void BeforeDestruction() override;
  // The record queue, for a consumer to hold; nil once shut down.
  std::shared_ptr<TLogMessageQueue> LogQueue();

  // The delivery side's tasks, which the shutdown cancels.
  std::shared_ptr<ICoreTask> FProcessingTask;
  std::shared_ptr<ICoreTask> FDiscoveryTask;

private:
  void Enqueue(const std::string& AJSONString);

  std::vector<std::string> FServerAddresses;
  int32_t FServerPort;
  std::string FAppName;
  TRemoteErrorCallback FOnError;
  TRemoteReadyCallback FOnReady;
  TKovaRESTClient* FRESTClient;
  std::mutex FRESTClientLock;
  std::string FLogServerIP;
  int32_t FLogServerPort = 0;
  bool FServerFound = false;
  std::shared_ptr<TLogMessageQueue> FLogQueue;
  // Guards FLogQueue itself: held by every producer while it adds, and by
  // the shutdown while it frees the queue.
  std::mutex FLogQueueLock;
  std::vector<std::string> FCommandQueue;
  std::atomic<int64_t> FSequenceNumber{0};
  // The delivery side reads it on its own threads.
  std::atomic<bool> FDebugLogging{false};
};

}  // namespace Kova
