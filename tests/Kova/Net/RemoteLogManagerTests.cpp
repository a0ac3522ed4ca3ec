// The remote log sink's records and commands, and its shutdown, also while
// other threads still hand it texts.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Dev.LogManager.Remote.h"
#include "Kova.Platform.Thread.h"
#include "TestRoot.h"
#include "TrackedNames.h"

namespace Kova {
namespace {

using Testing::TTestRoot;
using TJSON = nlohmann::ordered_json;

// Lets the test run the shutdown without freeing the sink, and stand in for
// the delivery side's tasks.
class TShutdownableRemoteLogManager : public TRemoteLogManager {
public:
  using TRemoteLogManager::DoShutdown;
  using TRemoteLogManager::LogQueue;
  using TRemoteLogManager::TRemoteLogManager;

  // What the stand-in tasks report; shared with them, so it outlives the test.
  struct TTaskProbe {
    // Stays -1 while the wait has not ended, so a check made too early cannot pass for either
    // result.
    std::atomic<int> Woken{-1};
    // Set after Woken is written, so whoever has waited on it can read Woken.
    TManualEvent Done;
    TManualEvent End;
  };

  // A processing task that sleeps on the record queue until its event wakes
  // it (Woken 1) or ten seconds pass (Woken 0), and then says so.
  std::shared_ptr<ICoreTask> StartProcessing(std::shared_ptr<TTaskProbe> AProbe) {
    // Stored in the sink's own field so that DoShutdown finds it to cancel. The lambda holds the
    // queue as a shared pointer, not the sink, so the queue lives on when the sink lets go of it.
    FProcessingTask = RunAsync(
        [queue = LogQueue(), AProbe] {
          AProbe->Woken = queue->WaitForMessage(10000) ? 1 : 0;
          AProbe->Done.SetEvent();
        },
        "Remote.Processing");
    return FProcessingTask;
  }
  // A discovery task that runs until the test lets it end.
  std::shared_ptr<ICoreTask> StartDiscovery(std::shared_ptr<TTaskProbe> AProbe) {
    // The lambda does not look at cancellation: it ends when End is set or after ten seconds.
    FDiscoveryTask = RunAsync([AProbe] { AProbe->End.WaitFor(10000); }, "Remote.Discovery");
    return FDiscoveryTask;
  }
};

class RemoteLogManagerTest : public testing::Test {
protected:
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  TShutdownableRemoteLogManager* Sink =
      New<TShutdownableRemoteLogManager>(Root.get(), std::vector<std::string>{"10.0.0.2", "10.0.0.3"}, 7070);
};

// ordered_json keeps keys in the order of the text, so comparing this list also checks the order
// in which a record is written.
std::vector<std::string> KeysOf(const TJSON& ARecord) {
  std::vector<std::string> keys;
  for (const auto& item : ARecord.items()) keys.push_back(item.key());
  return keys;
}

// Checks the length and four fixed characters of the form YYYY-MM-DDTHH:MM:SS.mmmZ, not the
// digits. The length comes first, so the indexes are in range.
bool IsZuluMillis(const std::string& AText) {
  return AText.size() == 24 && AText[4] == '-' && AText[10] == 'T' && AText[19] == '.' && AText[23] == 'Z';
}

// Texts reach the record queue by two routes: straight through ProcessMessage, and through Log
// with the queue on, which is then flushed. Each record has two numbers: the one in the JSON
// counts per sink from 1, the one beside it rises across the process.
TEST_F(RemoteLogManagerTest, EachTextBecomesALiveRecordNumberedBySinkAndByProcess) {
  Sink->SetAppName("Pellu");
  Sink->ProcessMessage("first");
  Sink->UseQueue(true);
  Sink->Log("second \"quoted\"");
  Sink->FlushQueue();
  const std::vector<TQueuedLogMessage> records = Sink->TakeQueuedRecords();
  ASSERT_EQ(records.size(), 2u);
  // Just the order is checked, as other sinks in the same process may have used up numbers
  // already.
  EXPECT_GT(records[1].SequenceNumber, records[0].SequenceNumber);
  const char* const texts[] = {"first", "second \"quoted\""};
  for (size_t i = 0; i < records.size(); ++i) {
    const TJSON record = TJSON::parse(records[i].JSONString);
    EXPECT_EQ(KeysOf(record), (std::vector<std::string>{"timestamp", "sequence_number", "thread_id", "level",
                                                        "message", "source", "type"}));
    EXPECT_TRUE(IsZuluMillis(record["timestamp"].get<std::string>())) << record["timestamp"];
    EXPECT_EQ(record["sequence_number"], i + 1);
    EXPECT_EQ(record["thread_id"], CurrentThreadId());
    EXPECT_EQ(record["level"], "INFO");
    EXPECT_EQ(record["message"], texts[i]);
    EXPECT_EQ(record["source"], "Pellu");
    EXPECT_EQ(record["type"], "live");
    // The JSON is compact: "first" gives a record without a space, while the space in the second
    // text has to survive.
    EXPECT_EQ(records[i].JSONString.find(' ', 0) == std::string::npos, i == 0) << "no whitespace but the text's";
  }
  EXPECT_TRUE(Sink->TakeQueuedRecords().empty());

  auto* other = New<TRemoteLogManager>(Root.get(), std::vector<std::string>{}, 7070);
  other->ProcessMessage("elsewhere");
  const std::vector<TQueuedLogMessage> elsewhere = other->TakeQueuedRecords();
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_EQ(TJSON::parse(elsewhere[0].JSONString)["sequence_number"], 1) << "each sink counts its own";
  EXPECT_GT(elsewhere[0].SequenceNumber, records[1].SequenceNumber) << "the process counts across sinks";
}

// A command is kept as its name, or as name, colon and parameter. SetAppName("Pellu") queues one
// itself with -Win64 added, which equals the one sent by hand; duplicates are kept.
TEST_F(RemoteLogManagerTest, CommandsWaitInTheListUntilTheCollectorIsFound) {
  Sink->SendCommand("APPNAME", "");
  Sink->SendCommand("APPNAME", "Pellu-Win64");
  Sink->SetAppName("Pellu");
  EXPECT_EQ(Sink->PendingCommands(),
            (std::vector<std::string>{"APPNAME", "APPNAME:Pellu-Win64", "APPNAME:Pellu-Win64"}));
  EXPECT_TRUE(Sink->TakeQueuedRecords().empty());
}

TEST_F(RemoteLogManagerTest, ACommandRecordLeavesOutAnEmptyParameter) {
  const struct {
    const char* Param;
    std::vector<std::string> Keys;
  } cases[] = {
      {"Pellu-Win64", {"command", "params", "timestamp"}},
      {"", {"command", "timestamp"}},
  };
  for (const auto& c : cases) {
    const TJSON record = TJSON::parse(TRemoteLogManager::BuildCommandJSON("APPNAME", c.Param));
    EXPECT_EQ(KeysOf(record), c.Keys) << c.Param;
    EXPECT_EQ(record["command"], "APPNAME");
    // The record is const, and reading a missing key from a const nlohmann object is undefined, so
    // params is looked up just where it was written.
    if (*c.Param) {
      EXPECT_EQ(record["params"], c.Param);
    }
    EXPECT_TRUE(IsZuluMillis(record["timestamp"].get<std::string>()));
  }
}

TEST_F(RemoteLogManagerTest, AfterShutdownTextsAreDroppedAndASecondShutdownFindsNothingToFree) {
  Sink->SetAppName("Pellu");
  Sink->ProcessMessage("lost");
  // Run directly and not through Free, so the emptied sink can still be inspected. The fixture's
  // two addresses and the waiting command must be gone afterwards.
  Sink->DoShutdown();
  EXPECT_TRUE(Sink->PendingCommands().empty());
  EXPECT_TRUE(Sink->ServerAddresses().empty());
  Sink->ProcessMessage("dropped");
  // Covers both texts, the one that waited at the shutdown and the one handed in after it.
  EXPECT_TRUE(Sink->TakeQueuedRecords().empty());
  Sink->DoShutdown();
  Sink->Free();
}

// Producers on other threads keep handing texts over while the owner shuts the
// sink down: each text lands in the queue or is dropped, never in a freed one.
TEST_F(RemoteLogManagerTest, TextsFromOtherThreadsDuringShutdownNeverReachAFreedQueue) {
  constexpr int Producers = 4;
  std::atomic<int> started{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < Producers; ++i)
    threads.emplace_back([&] {
      // Counted up once per thread, so the shutdown starts with all four producers at work.
      ++started;
      while (!stop) Sink->ProcessMessage("busy");
    });
  while (started < Producers) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Sink->DoShutdown();
  // The producers keep calling during this pause, now against a sink that has been shut down.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Sink->DoShutdown();
  // Must come before the joins, which would otherwise wait forever.
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(Sink->TakeQueuedRecords().empty());
}

TEST_F(RemoteLogManagerTest, ARecordOrASignalWakesTheConsumerWaitingOnTheQueue) {
  const std::shared_ptr<TRemoteLogManager::TLogMessageQueue> queue = Sink->LogQueue();
  ASSERT_TRUE(queue);
  EXPECT_FALSE(queue->WaitForMessage(0)) << "nothing signalled yet";
  for (const bool byRecord : {true, false}) {
    std::atomic<int> woken{-1};
    // The signal may come before this thread starts to wait. It is kept for the next wait, so the
    // result is 1 either way.
    std::thread consumer([&] { woken = queue->WaitForMessage(10000) ? 1 : 0; });
    if (byRecord)
      Sink->ProcessMessage("wake up");
    else
      queue->SignalNewMessage();
    consumer.join();
    EXPECT_EQ(woken, 1) << (byRecord ? "a record" : "a signal");
    EXPECT_FALSE(queue->WaitForMessage(0)) << "one signal wakes one wait";
  }
  // Waiting takes no record out, and a bare signal adds none, so just the one text is left.
  EXPECT_EQ(queue->TakeAll().size(), 1u);
}

// The shutdown cancels both tasks of the delivery side and wakes the
// processing task sleeping on the queue; the task still holds the queue, the
// sink does not.
TEST_F(RemoteLogManagerTest, TheShutdownCancelsTheTasksAndWakesTheProcessingTask) {
  const auto probe = std::make_shared<TShutdownableRemoteLogManager::TTaskProbe>();
  const std::shared_ptr<ICoreTask> processing = Sink->StartProcessing(probe);
  const std::shared_ptr<ICoreTask> discovery = Sink->StartDiscovery(probe);
  // A task cancelled before it starts never runs: both are under way first.
  while (!processing->GetIsRunning() || !discovery->GetIsRunning()) std::this_thread::yield();
  Sink->DoShutdown();
  EXPECT_TRUE(processing->GetIsCancelled());
  EXPECT_TRUE(discovery->GetIsCancelled());
  EXPECT_FALSE(Sink->LogQueue());
  // Longer than the task's own ten seconds: if the shutdown failed to wake it, Done would still be
  // set and the next check would show Woken 0.
  ASSERT_TRUE(probe->Done.WaitFor(20000));
  EXPECT_EQ(probe->Woken, 1) << "woken by the shutdown, not by the end of its wait";
  probe->End.SetEvent();
  Sink->DoShutdown();
}

TEST_F(RemoteLogManagerTest, UntilTheCollectorIsFoundItHasNoAddressAndItsObserversAreKept) {
  EXPECT_FALSE(Sink->ServerFound());
  EXPECT_EQ(Sink->LogServerIP(), "");
  EXPECT_EQ(Sink->LogServerPort(), 0) << "not the port to look on";
  EXPECT_EQ(Sink->ServerPort(), 7070);
  std::vector<std::string> seen;
  Sink->OnError([&](const std::string& AError) { seen.push_back(AError); });
  Sink->OnReady([&] { seen.push_back("ready"); });
  // Without an argument the accessor returns the stored observer, which the test calls here in
  // place of the sink.
  Sink->OnError()("refused");
  Sink->OnReady()();
  EXPECT_EQ(seen, (std::vector<std::string>{"refused", "ready"}));
  EXPECT_FALSE(Sink->DebugLogging());
  Sink->DebugLogging(true);
  EXPECT_TRUE(Sink->DebugLogging());
}

TEST_F(RemoteLogManagerTest, ItsOperationsReportNothingToTheTrackingHooks) {
  Testing::TTrackedNames tracked;
  Sink->SetAppName("Pellu");
  Sink->UseQueue(true);
  Sink->Log("queued");
  Sink->FlushQueue();
  Sink->ProcessMessage("direct");
  Sink->SendCommand("APPNAME", "Pellu");
  EXPECT_EQ(Sink->TakeQueuedRecords().size(), 2u);
  Sink->DoShutdown();
  EXPECT_EQ(tracked.StartingWith({"TRemoteLogManager.", "TQueuedLogMessage.", "TLogManager.", "TLogMessageQueue."}),
            std::vector<std::string>{});
  // Counter-check: the hooks did record something, so the empty list above is not owed to tracking
  // being off.
  EXPECT_FALSE(tracked.StartingWith({"TCoreThreadedService."}).empty());
}

}  // namespace
}  // namespace Kova
