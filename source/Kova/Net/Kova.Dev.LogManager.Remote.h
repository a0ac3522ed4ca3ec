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
//  - Finding the collector and delivering the records are not built: the
//    collector stays unfound and the records stay queued.
// SendCommand and SetAppName are for the owner's thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Kova.Dev.LogManager.h"

namespace Kova {

class TKovaRESTClient;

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
    void Enqueue(TQueuedLogMessage AMessage);
    // Every waiting record, oldest first; the queue is then empty.
    std::vector<TQueuedLogMessage> TakeAll();

  private:
    std::mutex FLock;
    std::deque<TQueuedLogMessage> FQueue;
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

  void ProcessMessage(const std::string& AMessage) override;
  // Without the base's process lock: the record queue keeps the order.
  void ProcessQueuedMessages(const std::vector<std::string>& AMessages) override;

  std::string BuildLogJSON(const std::string& AMessage, const std::string& AType);
  static std::string BuildCommandJSON(const std::string& ACommand, const std::string& AParam);

protected:
  void DoShutdown() override;
  void BeforeDestruction() override;

private:
  void Enqueue(const std::string& AJSONString);

  std::vector<std::string> FServerAddresses;
  int32_t FServerPort;
  std::string FAppName;
  TKovaRESTClient* FRESTClient;
  std::mutex FRESTClientLock;
  bool FServerFound = false;
  TLogMessageQueue* FLogQueue;
  // Guards FLogQueue itself: held by every producer while it adds, and by
  // the shutdown while it frees the queue.
  std::mutex FLogQueueLock;
  std::vector<std::string> FCommandQueue;
  std::atomic<int64_t> FSequenceNumber{0};
};

}  // namespace Kova
