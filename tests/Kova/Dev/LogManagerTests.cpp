// The log message queue and the log manager base: arrival order, switching
// the queue on and off, the timer's flush, a failing text within a batch, and
// flushes that never interleave.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Core.Threading.h"
#include "Kova.Dev.LogManager.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Thread.h"
#include "RaisedMessage.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Lines = std::vector<std::string>;
using Testing::TTestRoot;

// Records what reaches the sink, from any thread; the text Fails raises.
class TRecordingLogManager : public TLogManager {
public:
  using TLogManager::TLogManager;

  void ProcessMessage(const std::string& AMessage) override {
    // A failing text throws before the callback and before the record, so it never shows up in
    // Written.
    if (AMessage == Fails) throw EKovaException("cannot write " + AMessage);
    // Called outside the lock, so a callback may sleep without blocking a thread that reads
    // Written or Batches.
    if (OnMessage) OnMessage(AMessage);
    std::lock_guard<std::mutex> lock(FLock);
    FWritten.push_back(AMessage);
  }
  // Notes the batch before passing it on, so a batch that fails halfway is still recorded whole.
  // The inner scope releases FLock before the base class runs, because the base sends each text to
  // ProcessMessage, which takes the same non-recursive mutex.
  void ProcessQueuedMessages(const std::vector<std::string>& AMessages) override {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FBatches.push_back(AMessages);
    }
    TLogManager::ProcessQueuedMessages(AMessages);
  }

  // Returns a copy made under the lock, so the caller can compare it while other threads go on
  // writing.
  Lines Written() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FWritten;
  }
  std::vector<Lines> Batches() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FBatches;
  }

  std::string Fails = "fails";
  std::function<void(const std::string&)> OnMessage;

private:
  mutable std::mutex FLock;
  Lines FWritten;
  std::vector<Lines> FBatches;
};

class LogManagerTest : public testing::Test {
protected:
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  // Declared after Root, which must exist before the sink can be created under it.
  TRecordingLogManager* Sink = New<TRecordingLogManager>(Root.get());
};

TEST(LogMessageQueue, GivesItsTextsInArrivalOrderAndEmptiesInOneStep) {
  TOwnedPtr<TTestRoot> root{New<TTestRoot>()};
  auto* queue = New<TLogMessageQueue>(root.get(), 10);
  for (const char* text : {"first", "second", "third"}) queue->Add(text);
  EXPECT_EQ(queue->Count(), 3);
  EXPECT_EQ(queue->GetAndClear(), (Lines{"first", "second", "third"}));
  EXPECT_EQ(queue->Count(), 0);
  EXPECT_TRUE(queue->GetAndClear().empty());
}

TEST(LogMessageQueue, AFullQueueKeepsItsNewestTexts) {
  TOwnedPtr<TTestRoot> root{New<TTestRoot>()};
  auto* queue = New<TLogMessageQueue>(root.get(), 3);
  // Five texts for three places: "d" pushes out "a" and "e" pushes out "b".
  for (const char* text : {"a", "b", "c", "d", "e"}) queue->Add(text);
  EXPECT_EQ(queue->GetAndClear(), (Lines{"c", "d", "e"}));
  // The limit can change on a live queue; with room for one text, "g" replaces "f".
  queue->MaxSize(1);
  for (const char* text : {"f", "g"}) queue->Add(text);
  EXPECT_EQ(queue->GetAndClear(), (Lines{"g"}));
}

TEST_F(LogManagerTest, SwitchingTheQueueIsIdempotentAndSwitchingOffFlushesBeforeItReturns) {
  EXPECT_FALSE(Sink->UseQueue());
  Sink->FlushQueue();
  EXPECT_TRUE(Sink->Batches().empty()) << "an empty queue makes no batch";
  Sink->Log("direct");
  EXPECT_EQ(Sink->Written(), (Lines{"direct"}));
  EXPECT_TRUE(Sink->Batches().empty());

  Sink->UseQueue(true);
  Sink->UseQueue(true);
  Sink->Log("one");
  Sink->Log("two");
  EXPECT_EQ(Sink->Written(), (Lines{"direct"})) << "queued texts wait";
  Sink->UseQueue(true);
  EXPECT_TRUE(Sink->Batches().empty()) << "switching on again flushes nothing";

  // Both texts arrive as one batch before the call returns, so no timer or message loop is needed
  // here.
  Sink->UseQueue(false);
  EXPECT_FALSE(Sink->UseQueue());
  EXPECT_EQ(Sink->Batches(), (std::vector<Lines>{{"one", "two"}}));
  // Switching off a second time must not produce an empty batch; the count of 1 below confirms it.
  Sink->UseQueue(false);
  Sink->Log("three");
  EXPECT_EQ(Sink->Written(), (Lines{"direct", "one", "two", "three"}));
  EXPECT_EQ(Sink->Batches().size(), 1u);

  Sink->UseQueue(true);
  Sink->Log("four");
  Sink->UseQueue(false);
  EXPECT_EQ(Sink->Batches().back(), (Lines{"four"})) << "the queue switches on again after it was off";
}

TEST_F(LogManagerTest, AFailingTextEndsItsBatchAndTheRestOfTheBatchIsLost) {
  Sink->UseQueue(true);
  for (const char* text : {"before", "fails", "after"}) Sink->Log(text);
  // The error leaves FlushQueue, so whoever flushes has to be ready for it.
  EXPECT_EQ(Testing::RaisedMessage([&] { Sink->FlushQueue(); }), "cannot write fails");
  EXPECT_EQ(Sink->Written(), (Lines{"before"}));
  // A lock still held after the error would block this second flush, and texts put back into the
  // queue would show up in its output.
  Sink->Log("later");
  Sink->FlushQueue();
  EXPECT_EQ(Sink->Written(), (Lines{"before", "later"})) << "the lock is free again and 'after' is gone";
}

TEST_F(LogManagerTest, TextsStillQueuedWhenTheManagerIsFreedAreDropped) {
  Sink->UseQueue(true);
  Sink->Log("queued");
  Sink->OnMessage = [](const std::string&) { ADD_FAILURE() << "a queued text was written"; };
  Sink->Free();
  // The fixture's pointer would otherwise dangle after the sink is freed.
  Sink = nullptr;
}

TEST_F(LogManagerTest, TwoFlushesNeverInterleaveTheirTexts) {
  TManualEvent inside;
  Sink->OnMessage = [&](const std::string& text) {
    // Only the first text pauses, which holds the worker in the middle of its batch while the main
    // thread flushes its own.
    if (text != "a1") return;
    inside.SetEvent();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  Sink->UseQueue(true);
  for (const char* text : {"a1", "a2", "a3"}) Sink->Log(text);
  std::thread worker([&] { Sink->FlushQueue(); });
  // Once "a1" is being written the worker has already taken its batch, so the texts queued next
  // cannot join it.
  ASSERT_TRUE(inside.WaitFor(5000));
  for (const char* text : {"b1", "b2"}) Sink->Log(text);
  // Has to wait for the worker's batch; without that, "b1" would be written during the pause,
  // ahead of "a2".
  Sink->FlushQueue();
  worker.join();
  EXPECT_EQ(Sink->Written(), (Lines{"a1", "a2", "a3", "b1", "b2"}));
}

#ifndef _WIN32
// Virtual time: the timer's interval is exact here.
TEST_F(LogManagerTest, WhileQueueingTheTimerFlushesEvery500MsOnTheMainThread) {
  TApplication& app = TApplication::Instance();
  bool onMainThread = true;
  // Combined with the earlier value, so a single text delivered on another thread keeps the flag
  // false.
  Sink->OnMessage = [&](const std::string&) { onMainThread = onMainThread && IsMainThread(); };
  Sink->UseQueue(true);
  // Logged from a worker, so delivery on the main thread has to come from the timer and not from
  // the caller.
  std::thread([&] {
    Sink->Log("x");
    Sink->Log("y");
  }).join();
  // One millisecond short of the interval nothing may arrive; the next step completes the 500.
  app.AdvanceTime(499);
  app.ProcessMessages();
  EXPECT_TRUE(Sink->Written().empty());
  app.AdvanceTime(1);
  app.ProcessMessages();
  EXPECT_EQ(Sink->Batches(), (std::vector<Lines>{{"x", "y"}}));
  EXPECT_TRUE(onMainThread);

  // Going off and on again must leave the timer working: 500 ms later "z" arrives as exactly one
  // more batch.
  Sink->UseQueue(false);
  Sink->UseQueue(true);
  Sink->Log("z");
  app.AdvanceTime(500);
  app.ProcessMessages();
  EXPECT_EQ(Sink->Batches().size(), 2u) << "switched on again, one timer ticks";
  EXPECT_EQ(Sink->Written(), (Lines{"x", "y", "z"}));
}
#endif

}  // namespace
}  // namespace Kova
