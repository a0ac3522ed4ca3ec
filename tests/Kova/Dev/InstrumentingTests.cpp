/*
 * Checks the thread description, the millisecond timestamp, the stopwatch and the digit grouping.
 * The timing tests create a test counter first and advance it by hand, so elapsed values can be
 * compared exactly without sleeping. The stopwatch tests also open a log capture before the watch
 * runs and compare the full list of captured lines, so an extra completion line fails them as
 * surely as a missing one.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Kova.Core.Instrumenting.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Thread.h"
#include "TestCounter.h"

namespace Kova {
namespace {

TEST(InstrumentingHelper, ThreadInfoNamesTheThreadAndWhetherItIsMain) {
  EXPECT_EQ(TInstrumentingHelper::GetThreadInfo(), "Thread=" + std::to_string(CurrentThreadId()) + ", IsMain=True");
  std::string workerInfo;
  uint64_t workerId = 0;
  std::thread([&] {
    workerInfo = TInstrumentingHelper::GetThreadInfo();
    // The id has to be taken inside the worker, because it belongs to the calling thread; the join
    // makes both results ready to read.
    workerId = CurrentThreadId();
  }).join();
  EXPECT_NE(workerId, CurrentThreadId());
  EXPECT_EQ(workerInfo, "Thread=" + std::to_string(workerId) + ", IsMain=False");
}

TEST(InstrumentingHelper, TimestampCountsMillisecondsOfTheCounter) {
  Testing::TTestCounter counter;
  const int64_t first = TInstrumentingHelper::GetCurrentTimestamp();
  counter.Advance(50);
  EXPECT_EQ(TInstrumentingHelper::GetCurrentTimestamp() - first, 50);
}

TEST(InstrumentingStopwatch, StoppingLogsTheGroupedMillisecondsOnce) {
  Testing::TTestCounter counter;
  TLogCapture capture;
  TOwnedPtr<TInstrumentingHelper> watch(New<TInstrumentingHelper>("Load deck"));
  EXPECT_EQ(watch->GetElapsedMilliseconds(), 0);
  watch->StopTiming();  // never started
  watch->StartTiming();
  // The fraction does not show in the result: 1234567.4 ms reads as 1234567.
  counter.Advance(1234567.4);
  EXPECT_EQ(watch->GetElapsedMilliseconds(), 1234567);
  watch->StopTiming();
  watch->StopTiming();
  counter.Advance(10);  // stopped: no longer counted
  EXPECT_EQ(watch->GetElapsedMilliseconds(), 1234567);
  // The separator comes from the user's settings, so the expected text is built with it instead of
  // a fixed character.
  const std::string comma = UserThousandSeparator();
  EXPECT_EQ(capture.Lines(),
            std::vector<std::string>{"=== Load deck: COMPLETED in 1" + comma + "234" + comma + "567 ms ==="});
}

TEST(InstrumentingStopwatch, FreeingStopsARunningWatchAndNothingElse) {
  Testing::TTestCounter counter;
  TLogCapture capture;
  New<TInstrumentingHelper>("idle")->Free();
  TInstrumentingHelper* running = New<TInstrumentingHelper>("Sync");
  running->StartTiming();
  counter.Advance(42);
  running->Free();
  EXPECT_EQ(capture.Lines(), std::vector<std::string>{"=== Sync: COMPLETED in 42 ms ==="});
}

TEST(GroupedIntegers, ThousandsAreGroupedFromTheRight) {
  const struct {
    int64_t Value;
    const char* Text;
  } cases[] = {{0, "0"},           {999, "999"},         {1000, "1.000"},
               {-1234567, "-1.234.567"}, {INT64_MIN, "-9.223.372.036.854.775.808"}};
  // INT64_MIN is the edge case: its magnitude does not fit in int64_t, so plain negation would
  // overflow.
  for (const auto& c : cases) EXPECT_EQ(GroupedInteger(c.Value, "."), c.Text) << c.Value;
}

}  // namespace
}  // namespace Kova
