/*
 * Reads the wall clock and the local zone's offset through the C and C++ libraries.
 */
#include "Kova.Platform.TimeZone.h"

#include <chrono>
#include <ctime>

namespace Kova {

int64_t SystemUtcMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int32_t SystemUtcOffsetSeconds(int64_t utcMillis) {
  const time_t seconds = static_cast<time_t>(utcMillis / 1000);
  // Zeroed, so a failed conversion yields offset 0.
  tm local{};
  localtime_r(&seconds, &local);
  return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace Kova
