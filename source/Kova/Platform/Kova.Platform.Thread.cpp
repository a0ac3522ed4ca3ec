/*
 * Caches each thread's system id and compares it with the one recorded as the main thread's.
 */
#include "Kova.Platform.Thread.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <thread>

namespace Kova {

namespace {
std::atomic<uint64_t> gMainThreadId{0};
}

uint64_t CurrentThreadId() {
#ifdef _WIN32
  static thread_local const uint64_t id = GetCurrentThreadId();
#else
  static thread_local const uint64_t id = static_cast<uint64_t>(gettid());
#endif
  return id;
}

void RecordMainThread() {
  uint64_t expected = 0;
  // Only the first call finds 0 and stores its id. Until then MainThreadId gives 0 and
  // IsMainThread is false.
  gMainThreadId.compare_exchange_strong(expected, CurrentThreadId());
}

uint64_t MainThreadId() { return gMainThreadId.load(std::memory_order_relaxed); }

bool IsMainThread() { return CurrentThreadId() == MainThreadId(); }

int ProcessorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  // The library reports 0 when the count is unknown.
  return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace Kova
