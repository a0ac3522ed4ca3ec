/*
 * Exercises the application's queue of procedures posted to the main thread, and the Run loop that
 * drains it. Posted work waits until the main thread pumps, then runs there in order, and an
 * exception from one procedure goes to OnException without stopping the next. The tests post from
 * the main thread or from workers, pump with ProcessMessages, PumpUntil or Run, and then look at
 * what was recorded. Tests that call Run keep a watchdog, so a loop that does not end fails
 * instead of hanging.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "HostTestSupport.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Thread.h"

namespace HostTests {
namespace {

using Kova::IsMainThread;
using Kova::TCoreObject;

using Posting = HostTest;

TEST_F(Posting, ProceduresRunOnTheMainThreadInPostingOrderIncludingThoseTheyPost) {
  std::vector<std::string> order;
  bool allOnMainThread = true;
  auto record = [&](const char* name) {
    order.push_back(name);
    allOnMainThread = allOnMainThread && IsMainThread();
  };
  App.PostToMainThread([&] { record("A"); });
  App.PostToMainThread([&] {
    record("B");
    // D is posted while B runs, when C is already waiting, so it lands behind C. The same
    // ProcessMessages call still runs it.
    App.PostToMainThread([&] { record("D"); });
  });
  App.PostToMainThread([&] { record("C"); });
  EXPECT_TRUE(order.empty()) << "posting from the main thread must not run the procedure at once";
  App.ProcessMessages();
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_TRUE(allOnMainThread);
}

TEST_F(Posting, ProceduresFromWorkersRunOnTheMainThreadInEachWorkersOrder) {
  constexpr int kWorkers = 4, kPerWorker = 50;
  std::vector<std::vector<int>> seen(kWorkers);
  int offMainThread = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < kPerWorker; ++i)
        App.PostToMainThread([&, w, i] {
          // No lock guards seen and offMainThread, because the posted procedures are expected to
          // run on the main thread alone.
          seen[w].push_back(i);
          if (!IsMainThread()) ++offMainThread;
        });
    });
  for (auto& worker : workers) worker.join();
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& s : seen)
      if (s.size() != kPerWorker) return false;
    return true;
  }));
  std::vector<int> expected(kPerWorker);
  for (int i = 0; i < kPerWorker; ++i) expected[i] = i;
  // Only the order within each worker is checked; how the workers' procedures interleave is left
  // open.
  for (const auto& s : seen) EXPECT_EQ(s, expected);
  EXPECT_EQ(offMainThread, 0);
}

TEST_F(Posting, TerminateFromAWorkerEndsRun) {
  TWatchdog watchdog;
  // Declared outside the posted procedure so that the thread can be joined after Run returns.
  std::thread worker;
  bool ranInLoop = false;
  App.PostToMainThread([&] {
    ranInLoop = true;
    worker = std::thread([this] { App.Terminate(); });
  });
  App.Run();
  worker.join();
  EXPECT_TRUE(ranInLoop);
  EXPECT_FALSE(watchdog.Fired());
  EXPECT_FALSE(App.Terminated()) << "Run consumes the request it ended for";
}

TEST_F(Posting, ARequestMadeBeforeRunEndsItAtOnce) {
  TWatchdog watchdog;
  // The request is made before the loop starts and must not be lost, or Run would wait until the
  // watchdog ends it.
  App.Terminate();
  EXPECT_TRUE(App.Terminated());
  App.Run();
  EXPECT_FALSE(watchdog.Fired());
}

TEST_F(Posting, ExceptionsFromPostedProceduresReachOnExceptionAndLaterProceduresStillRun) {
  struct TCase {
    std::function<void()> Raise;
    std::string Message;  // empty: not an exception class, any text will do
  };
  const std::vector<TCase> cases = {
      {[] { throw Kova::Exception("framework exception"); }, "framework exception"},
      {[] { throw std::runtime_error("library exception"); }, "library exception"},
      {[] { throw 42; }, ""},
  };
  struct TReport {
    TCoreObject* Sender;
    std::string Message;
    bool OnMainThread;
  };
  std::vector<TReport> reports;
  App.OnException = [&](TCoreObject* sender, const std::exception& e) {
    reports.push_back({sender, Kova::ExceptionMessage(e), IsMainThread()});
  };
  bool lastRan = false;
  for (const auto& c : cases) App.PostToMainThread(c.Raise);
  App.PostToMainThread([&] { lastRan = true; });
  App.ProcessMessages();

  ASSERT_EQ(reports.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reports[i].Sender, nullptr);
    EXPECT_TRUE(reports[i].OnMainThread);
    if (!cases[i].Message.empty()) {
      EXPECT_EQ(reports[i].Message, cases[i].Message);
    }
  }
  EXPECT_TRUE(lastRan);
}

TEST_F(Posting, AnExceptionHandlerThatRaisesIsContained) {
  int handled = 0;
  App.OnException = [&](TCoreObject*, const std::exception&) {
    ++handled;
    throw std::runtime_error("handler failed");
  };
  bool lastRan = false;
  App.PostToMainThread([] { throw Kova::Exception("first"); });
  App.PostToMainThread([&] { lastRan = true; });
  EXPECT_NO_THROW(App.ProcessMessages());
  // Handled once: the exception thrown by the event is not fed back into it.
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(lastRan);
}

#ifndef _WIN32
TEST_F(Posting, WithoutAnExceptionHandlerTheMessageIsShownInABox) {
  App.PostToMainThread([] { throw Kova::Exception("shown to the user"); });
  App.ProcessMessages();
  // The fixture clears both the event and the earlier messages, so exactly one text is expected.
  EXPECT_EQ(App.ShownMessages(), std::vector<std::string>{"shown to the user"});
}
#endif

}  // namespace
}  // namespace HostTests
