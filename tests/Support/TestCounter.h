#pragma once
// A performance counter that stands still until the test moves it, in place
// of the system's while the object lives, or that moves by a span at every
// read. It counts at the system's rate, so readers convert its ticks as they
// would real ones. Any thread may read it.
#include <atomic>
#include <cmath>
#include <cstdint>

#include "Kova.Platform.Counter.h"

namespace Kova::Testing {

class TTestCounter {
public:
  TTestCounter() {
    FTicks.store(1000000000);
    FStep.store(0);
    PerformanceCounterOverride.store(&Read);
  }
  ~TTestCounter() { PerformanceCounterOverride.store(nullptr); }
  TTestCounter(const TTestCounter&) = delete;
  TTestCounter& operator=(const TTestCounter&) = delete;

  // Counter ticks of a span of milliseconds.
  static int64_t Ticks(double milliseconds) {
    return std::llround(milliseconds * static_cast<double>(PerformanceFrequency()) / 1000.0);
  }
  void Advance(double milliseconds) { FTicks.fetch_add(Ticks(milliseconds)); }
  // From now on every read moves the counter on by that span; 0 stands still.
  void AdvanceAtEveryRead(double milliseconds) { FStep.store(Ticks(milliseconds)); }

private:
  static int64_t Read() { return FTicks.fetch_add(FStep.load()); }
  static inline std::atomic<int64_t> FTicks{0};
  static inline std::atomic<int64_t> FStep{0};
};

}  // namespace Kova::Testing
