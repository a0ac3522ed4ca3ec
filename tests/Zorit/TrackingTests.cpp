/*
 * Drives nested KOVA_TRACK scopes and compares what the Zorit getters report with the names that
 * were opened. Tests that need an empty stack and ring run their body in a fresh thread and join
 * it, because both are kept per thread. Tests of MainThreadDepth and MainThreadMethods stay on the
 * test runner's thread, and two of them measure from the depth found at the start. Results are
 * captured inside the scopes and mostly checked after these have closed.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Kova.Platform.Host.h"
#include "zorit.breadcrumbs.h"
#include "zorit.stacktrace.h"
#include "zorit.tracking.h"

namespace {

// 300 distinct static names "M0".."M299".
const std::vector<std::string>& Names() {
  // The tracker is handed c_str() pointers, and MainThreadMethods is read after the scopes have
  // closed, so the strings must outlive every scope. The static is built once, even when several
  // threads arrive together.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 0; i < 300; ++i) n.push_back("M" + std::to_string(i));
    return n;
  }();
  return names;
}

// Entries are joined by CRLF with none at the end, so the count is separators plus one: "M1\r\nM2"
// gives 2. Empty text has to be caught first or it would count as 1.
int LineCount(const std::string& text) {
  if (text.empty()) return 0;
  int lines = 1;
  for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos; pos += 2) ++lines;
  return lines;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

std::string LastLine(const std::string& text) {
  const auto pos = text.rfind("\r\n");
  return pos == std::string::npos ? text : text.substr(pos + 2);
}

// Opens one scope per level and runs atBottom while all are still open: Nested(3, 6, f) calls f
// inside M3, M4 and M5. The index into Names() is unchecked, so limit may not exceed 300.
void Nested(int depth, int limit, const std::function<void()>& atBottom) {
  KOVA_TRACK(Names()[static_cast<size_t>(depth)].c_str());
  if (depth + 1 < limit)
    Nested(depth + 1, limit, atBottom);
  else
    atBottom();
}

TEST(Tracking, StackKeeps256OfThreeHundredNestedCalls) {
  std::thread([] {
    int linesAtBottom = 0;
    Nested(0, 300, [&] { linesAtBottom = LineCount(Zorit::GetStackTraceText()); });
    EXPECT_EQ(linesAtBottom, 256);
    // 300 exits meet 256 recorded entries, so the last 44 find the stack already empty and must
    // leave it so.
    EXPECT_EQ(Zorit::GetStackTraceText(), "");
  }).join();
}

TEST(Tracking, DeeperExitsStillPopSoTheStackShrinksFromTheTop) {
  std::thread([] {
    // After the 300th level returns, its 43 unrecorded callers pop recorded entries.
    std::string afterInnerReturn;
    std::function<void(int)> call = [&](int depth) {
      KOVA_TRACK(Names()[static_cast<size_t>(depth)].c_str());
      // Depth 255 is the 256th open scope, the last one the stack has room for.
      if (depth == 255) {
        // 44 untracked-by-stack levels below: each exit pops one outer entry.
        Nested(256, 300, [] {});
        afterInnerReturn = Zorit::GetStackTraceText();
        return;
      }
      call(depth + 1);
    };
    call(0);
    // Leaves 212 entries, M0 to M211, although 256 scopes were still open when the text was read.
    EXPECT_EQ(LineCount(afterInnerReturn), 256 - 44);
    EXPECT_EQ(FirstLine(afterInnerReturn), "M0");
  }).join();
}

TEST(Tracking, ExceptionSnapshotHoldsUntilTheNextTrackedCall) {
  std::thread([] {
    std::string afterCatch, afterNextCall;
    {
      KOVA_TRACK("M1");
      try {
        KOVA_TRACK("M2");
        // Unwinding closes M5, M4, M3 and M2 before the catch body runs, yet the snapshot still
        // lists them.
        Nested(3, 6, [] { throw std::runtime_error("boom"); });  // M3..M5
      } catch (const std::exception&) {
      }
      // Must be read before another tracked call, since entering "Next" discards the snapshot.
      afterCatch = Zorit::GetStackTraceText();
      { KOVA_TRACK("Next"); }
      afterNextCall = Zorit::GetStackTraceText();
    }
    EXPECT_EQ(afterCatch, "M1\r\nM2\r\nM3\r\nM4\r\nM5");
    EXPECT_EQ(afterNextCall, "M1");
  }).join();
}

TEST(Tracking, BreadcrumbsKeepTheLast128OldestFirst) {
  std::thread([] {
    // Each pass closes its scope at once, so the names survive only as breadcrumbs; 130 entries in
    // 128 places drop M0 and M1.
    for (int i = 0; i < 130; ++i) { KOVA_TRACK(Names()[static_cast<size_t>(i)].c_str()); }
    const std::string text = Zorit::GetBreadcrumbsText();
    EXPECT_EQ(LineCount(text), 128);
    EXPECT_EQ(FirstLine(text), "M2");
    EXPECT_EQ(LastLine(text), "M129");
  }).join();
}

// Each thread's stack and ring are its own while many threads track at once:
// every thread sees only its own names, at every depth, and ends empty.
TEST(Tracking, ThreadsTrackingAtOnceEachKeepTheirOwnStackAndBreadcrumbs) {
  constexpr int kThreads = 8;
  // Sized before the threads start, so each thread writes only its own element and nothing
  // reallocates.
  std::vector<std::string> atBottom(kThreads), crumbs(kThreads), afterReturn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Thread t tracks M(t*10)..M(t*10+9), 200 times over.
      const int first = t * 10;
      for (int round = 0; round < 200; ++round)
        Nested(first, first + 10, [&] { atBottom[t] = Zorit::GetStackTraceText(); });
      crumbs[t] = Zorit::GetBreadcrumbsText();
      afterReturn[t] = Zorit::GetStackTraceText();
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    std::string expected;
    for (int i = t * 10; i < t * 10 + 10; ++i)
      expected += (expected.empty() ? "" : "\r\n") + Names()[static_cast<size_t>(i)];
    EXPECT_EQ(atBottom[t], expected) << "thread " << t;
    // The last 128 of its 2,000 entries: from the 1,873rd on, which is M(t*10+2).
    std::string expectedCrumbs;
    for (int call = 2000 - 128; call < 2000; ++call)
      expectedCrumbs += (expectedCrumbs.empty() ? "" : "\r\n") + Names()[static_cast<size_t>(t * 10 + call % 10)];
    EXPECT_EQ(crumbs[t], expectedCrumbs) << "thread " << t;
    EXPECT_EQ(afterReturn[t], "") << "thread " << t;
  }
}

TEST(Tracking, WorkerThreadNeverSeesMainThreadNames) {
  KOVA_TRACK("MainOnly");
  // A non-empty start value tells an empty result from a lambda that never assigned.
  std::string workerStack = "unset", workerCrumbs = "unset";
  std::thread([&] {
    workerStack = Zorit::GetStackTraceText();
    workerCrumbs = Zorit::GetBreadcrumbsText();
  }).join();
  EXPECT_EQ(workerStack, "");
  EXPECT_EQ(workerCrumbs, "");
  EXPECT_EQ(LastLine(Zorit::GetStackTraceText()), "MainOnly");
}

TEST(Tracking, MainThreadDepthCountsPast256AndMethodsKeepTheFirst256) {
  const int32_t base = Zorit::MainThreadDepth.load();
  int32_t deepest = 0;
  Nested(0, 300, [&] { deepest = Zorit::MainThreadDepth.load(); });
  EXPECT_EQ(deepest, base + 300);
  EXPECT_EQ(Zorit::MainThreadDepth.load(), base);
  // Slots stay readable after their scopes close. Slot base + i holds name i, so slot 255 holds
  // M255 when base is 0 and M253 when base is 2.
  EXPECT_STREQ(Zorit::MainThreadMethods[base], "M0");
  EXPECT_STREQ(Zorit::MainThreadMethods[255], Names()[static_cast<size_t>(255 - base)].c_str());
}

TEST(Tracking, WorkerCallsLeaveMainThreadDepthAlone) {
  const int32_t base = Zorit::MainThreadDepth.load();
  std::thread([&] {
    KOVA_TRACK("Worker");
    EXPECT_EQ(Zorit::MainThreadDepth.load(), base);
  }).join();
}

TEST(Tracking, UnmatchedLeaveKeepsMainThreadDepthAtZero) {
  // Stops the test if a scope is already open, because the bare leave below would then take that
  // scope's count.
  ASSERT_EQ(Zorit::MainThreadDepth.load(), 0);
  Zorit::TrackLeave();
  EXPECT_EQ(Zorit::MainThreadDepth.load(), 0);
  {
    KOVA_TRACK("AfterUnmatchedLeave");
    EXPECT_EQ(Zorit::MainThreadDepth.load(), 1);
    EXPECT_STREQ(Zorit::MainThreadMethods[0], "AfterUnmatchedLeave");
  }
}

TEST(Tracking, CallbacksSeeEveryEntryAndExit) {
  // Static so that the callbacks can reach them without captures; they outlive one run of the
  // test, hence the reset.
  static std::vector<std::string> seen;
  static int leaves = 0;
  seen.clear();
  leaves = 0;
  const Zorit::TTrackEnterProc profilerEnter = Zorit::TrackEnterCallback.exchange(
      [](Zorit::TTrackedName name) { seen.push_back(name); });
  const Zorit::TTrackLeaveProc profilerLeave = Zorit::TrackLeaveCallback.exchange([] { ++leaves; });
  { KOVA_TRACK("A"); { KOVA_TRACK("B"); } }
  // Puts the earlier callbacks back before checking; otherwise later tests would keep appending to
  // seen, some from several threads at once.
  Zorit::TrackEnterCallback = profilerEnter;
  Zorit::TrackLeaveCallback = profilerLeave;
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(leaves, 2);
}

// The platform sits below the kit and reaches its hooks through the slots the
// start-up fills in: its methods still enter the stack and leave it again.
TEST(Tracking, ThePlatformsMethodsReachTheHooks) {
  std::string inside;
  // The lambda opens no scope of its own, so the innermost entry while it runs is the method that
  // called it.
  Kova::TApplication::Instance().Guard(nullptr, [&] { inside = LastLine(Zorit::GetStackTraceText()); });
  EXPECT_EQ(inside, "TApplication.Guard");
  EXPECT_EQ(Zorit::GetStackTraceText().find("TApplication.Guard"), std::string::npos);
}

}  // namespace
