#pragma once
// The high-resolution performance counter: ticks that only move forward, and
// their rate. Win32: QueryPerformanceCounter. Natively: the processor's time
// stamp counter, whose rate is measured once against the monotonic clock; the
// profiler reads the counter twice on every tracked call, and the monotonic
// clock costs more than twice as much per read. Tests put their own counter in
// place of the system's; it counts at the system's rate.
#include <atomic>
#include <cstdint>

namespace Kova {

using TPerformanceCounterProc = int64_t (*)();

// nullptr: the system's counter.
inline std::atomic<TPerformanceCounterProc> PerformanceCounterOverride{nullptr};

#ifdef _WIN32
int64_t SystemPerformanceCounter();
#else
// Read in place: a call around one instruction would make every caller save
// its registers.
inline int64_t SystemPerformanceCounter() { return static_cast<int64_t>(__builtin_ia32_rdtsc()); }
#endif
// Ticks per second; measured on the first call, the same on every later one.
int64_t PerformanceFrequency();

inline int64_t PerformanceCounter() {
  const TPerformanceCounterProc counter = PerformanceCounterOverride.load(std::memory_order_relaxed);
  if (counter) [[unlikely]]
    return counter();
  return SystemPerformanceCounter();
}

}  // namespace Kova
