/*
 * Checks that TInstrumentingHelper describes the thread that calls it and that its timestamp
 * follows the counter in milliseconds.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Kova.Core.Instrumenting.h"
#include "Kova.Platform.Thread.h"
#include "TestCounter.h"

namespace Kova {
namespace {

TEST(InstrumentingHelper, ThreadInfoNamesTheThreadAndWhetherItIsMain) {
  EXPECT_EQ(TInstrumentingHelper::GetThreadInfo(), "Thread=" + std::to_string(CurrentThreadId()) + ", IsMain=True");
  std::string workerInfo;
  uint64_t workerId = 0;
  // Both values must be taken on the worker itself, and the join makes them ready to read.
  std::thread([&] {
    workerInfo = TInstrumentingHelper::GetThreadInfo();
    workerId = CurrentThreadId();
  }).join();
  EXPECT_NE(workerId, CurrentThreadId());
  EXPECT_EQ(workerInfo, "Thread=" + std::to_string(workerId) + ", IsMain=False");
}

TEST(InstrumentingHelper, TimestampCountsMillisecondsOfTheCounter) {
  Testing::TTestCounter counter;
  const int64_t first = TInstrumentingHelper::GetCurrentTimestamp();
  counter.Advance(50);
  // Only the difference is compared, so the counter's starting value does not matter.
  EXPECT_EQ(TInstrumentingHelper::GetCurrentTimestamp() - first, 50);
}

}  // namespace
}  // namespace Kova
