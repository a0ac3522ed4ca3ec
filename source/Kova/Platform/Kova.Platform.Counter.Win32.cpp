/*
 * Reads the Windows performance counter and its rate, which is fixed while the system runs and so
 * is asked once.
 */
#include <windows.h>

#include "Kova.Platform.Counter.h"

namespace Kova {

int64_t SystemPerformanceCounter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

int64_t PerformanceFrequency() {
  static const int64_t frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return static_cast<int64_t>(value.QuadPart);
  }();
  return frequency;
}

}  // namespace Kova
