/*
 * Serves the clock and zone offset from Windows file times, converting between their 1601 epoch
 * and Unix milliseconds.
 */
#include "Kova.Platform.TimeZone.h"

#include <windows.h>

namespace Kova {

namespace {
// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;

int64_t FileTimeTicks(const FILETIME& ft) {
  return (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
}  // namespace

int64_t SystemUtcMillis() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (FileTimeTicks(ft) - kFileTimeUnixEpoch) / 10000;
}

// Converts the moment to local time and takes the difference: one hour ahead is 36000000000 ticks,
// so 3600 seconds. A failed conversion gives 0.
int32_t SystemUtcOffsetSeconds(int64_t utcMillis) {
  const int64_t ticks = utcMillis * 10000 + kFileTimeUnixEpoch;
  FILETIME utcFt{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utcSt, localSt;
  if (!FileTimeToSystemTime(&utcFt, &utcSt) || !SystemTimeToTzSpecificLocalTime(nullptr, &utcSt, &localSt))
    return 0;
  FILETIME localFt;
  if (!SystemTimeToFileTime(&localSt, &localFt)) return 0;
  return static_cast<int32_t>((FileTimeTicks(localFt) - ticks) / 10000000);
}

}  // namespace Kova
