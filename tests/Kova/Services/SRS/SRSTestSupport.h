#pragma once
// The engine's tests set "today" with a process clock fixed at a local day.
#include "Kova.Platform.DateTime.h"

namespace Kova::Testing {

// While it lives, the process clock stands at 01:00 local time on Day, in a
// zone two hours east of UTC: the UTC day is still the day before, so a
// routine that took "today" from UTC instead of local time would be caught.
class TLocalDayClock {
public:
  explicit TLocalDayClock(TDateTime Day)
      : FClock(DateTimeToUnixMillis(Day) + 1 * 3600000 - kOffsetSeconds * int64_t{1000}, kOffsetSeconds) {
    SetClock(&FClock);
  }
  ~TLocalDayClock() { SetClock(nullptr); }
  TLocalDayClock(const TLocalDayClock&) = delete;
  TLocalDayClock& operator=(const TLocalDayClock&) = delete;

private:
  static constexpr int32_t kOffsetSeconds = 2 * 3600;
  TFixedClock FClock;
};

}  // namespace Kova::Testing
