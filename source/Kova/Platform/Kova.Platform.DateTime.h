#pragma once
// Date-time values as the system stores them: days since 1899-12-30 as a double,
// the time of day as the fraction. "Now" and the local zone come through one
// process-wide clock that tests replace with a fixed one.
#include <cstdint>

namespace Kova {

using TDateTime = double;

// Day number of 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;
constexpr int64_t kMillisPerDay = 86400000;

class IClock {
public:
  virtual ~IClock() = default;
  // Milliseconds since 1970-01-01 UTC.
  virtual int64_t UtcMillis() const = 0;
  // The local zone's offset from UTC at that moment, in seconds (east positive).
  virtual int32_t UtcOffsetSeconds(int64_t utcMillis) const = 0;
};

// The operating system's clock and zone.
const IClock& SystemClock();
// Replaces the process clock; nullptr restores the system clock. The clock
// must outlive its use.
void SetClock(const IClock* clock);
const IClock& Clock();

// A clock standing at a given instant in a zone with a fixed offset.
class TFixedClock : public IClock {
public:
  TFixedClock(int64_t utcMillis, int32_t offsetSeconds) : FUtcMillis(utcMillis), FOffsetSeconds(offsetSeconds) {}
  int64_t UtcMillis() const override { return FUtcMillis; }
  int32_t UtcOffsetSeconds(int64_t) const override { return FOffsetSeconds; }
  void Advance(int64_t millis) { FUtcMillis += millis; }
  void Set(int64_t utcMillis) { FUtcMillis = utcMillis; }

private:
  int64_t FUtcMillis;
  int32_t FOffsetSeconds;
};

struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

TDateTime EncodeDateTime(const TDateTimeParts& parts);
// Rounds to the nearest millisecond.
TDateTimeParts DecodeDateTime(TDateTime value);

TDateTime UnixMillisToDateTime(int64_t millis);
int64_t DateTimeToUnixMillis(TDateTime value);

// Local wall-clock time now.
TDateTime Now();
// The day of a value: its time of day dropped.
TDateTime DateOf(TDateTime value);
// The local calendar day now.
TDateTime Today();
// UTC now: the local time minus the zone's offset at that moment.
TDateTime NowUTC();
// Milliseconds since 1970-01-01 UTC, from the process clock.
int64_t NowUtcMillis();

}  // namespace Kova
