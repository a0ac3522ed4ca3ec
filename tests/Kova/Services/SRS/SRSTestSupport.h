#pragma once
// The engine's tests set "today" with a process clock fixed at a local day.
#include "Kova.Platform.DateTime.h"

namespace Kova::Testing {

// While it lives, the process clock stands at Hour:Minute local time (01:00
// unless given) on Day, in a zone two hours east of UTC. At 01:00 the UTC day
// is still the day before, so a routine that took "today" from UTC instead of
// local time would be caught.
class TLocalDayClock {
public:
  explicit TLocalDayClock(TDateTime Day, int32_t Hour = 1, int32_t Minute = 0)
      : FClock(DateTimeToUnixMillis(Day) + (Hour * 60 + Minute) * int64_t{60000} - kOffsetSeconds * int64_t{1000},
               kOffsetSeconds) {
    SetClock(&FClock);
  }
  ~TLocalDayClock() { SetClock(nullptr); }
  TLocalDayClock(const TLocalDayClock&) = delete;
  TLocalDayClock& operator=(const TLocalDayClock&) = delete;

  void Advance(int64_t Millis) { FClock.Advance(Millis); }

private:
  static constexpr int32_t kOffsetSeconds = 2 * 3600;
  TFixedClock FClock;
};

}  // namespace Kova::Testing
