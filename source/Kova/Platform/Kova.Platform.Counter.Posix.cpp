/*
 * Finds the tick rate of the processor's counter by spinning against the monotonic clock.
 */
#include <chrono>

#include "Kova.Platform.Counter.h"

namespace Kova {

namespace {

int64_t MonotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Counts the processor's ticks over 2 ms of the monotonic clock.
int64_t MeasureFrequency() {
  constexpr int64_t kSpanNanoseconds = 2000000;
  const int64_t startTicks = SystemPerformanceCounter();
  const int64_t startNanoseconds = MonotonicNanoseconds();
  int64_t nanoseconds = 0;
  do {
    nanoseconds = MonotonicNanoseconds() - startNanoseconds;
  } while (nanoseconds < kSpanNanoseconds);
  const int64_t ticks = SystemPerformanceCounter() - startTicks;
  // Divides by the time that really passed, which can exceed the span: 6,000,000 ticks in
  // 2,000,000 ns give 3,000,000,000 per second.
  return static_cast<int64_t>(static_cast<double>(ticks) * 1e9 / static_cast<double>(nanoseconds));
}

}  // namespace

int64_t PerformanceFrequency() {
  // Callers arriving during the first measurement wait for its result.
  static const int64_t frequency = MeasureFrequency();
  return frequency;
}

}  // namespace Kova
