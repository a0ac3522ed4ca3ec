/*
 * Converts moments between day-number doubles, Unix milliseconds and calendar parts. Encoding and
 * decoding both go through whole milliseconds, so the calendar arithmetic stays in integers. The
 * functions that tell the present time read the process clock, which is the system's until another
 * is set.
 */
#include "Kova.Platform.DateTime.h"

#include <atomic>
#include <cmath>

#include "Kova.Platform.TimeZone.h"

namespace Kova {

namespace {

class TSystemClock : public IClock {
public:
  int64_t UtcMillis() const override { return SystemUtcMillis(); }
  int32_t UtcOffsetSeconds(int64_t utcMillis) const override { return SystemUtcOffsetSeconds(utcMillis); }
};

const TSystemClock gSystemClock;
std::atomic<const IClock*> gClock{nullptr};

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, which puts the leap day last; January and February belong to
  // the year before.
  y -= m <= 2;
  // Rounds down for negative years too, so yoe stays within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01, era 4 and doe 135080 give 584388 + 135080
  // - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. Day 0 has doe 135080, which gives yoe 369, doy
  // 306 and mp 10: 1 January 1970.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Rounds toward minus infinity: -1 by 86400000 gives -1, where plain division gives 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

const IClock& SystemClock() { return gSystemClock; }

// Pairs with the acquire in Clock, so a thread that sees the pointer also sees the finished clock.
void SetClock(const IClock* clock) { gClock.store(clock, std::memory_order_release); }

const IClock& Clock() {
  const IClock* clock = gClock.load(std::memory_order_acquire);
  return clock ? *clock : gSystemClock;
}

TDateTime UnixMillisToDateTime(int64_t millis) {
  return kUnixEpochDays + static_cast<double>(millis) / static_cast<double>(kMillisPerDay);
}

int64_t DateTimeToUnixMillis(TDateTime value) {
  // Rounds because most times of day have no exact double; truncating could lose a millisecond.
  return std::llround((value - kUnixEpochDays) * static_cast<double>(kMillisPerDay));
}

TDateTime EncodeDateTime(const TDateTimeParts& p) {
  const int64_t days = DaysFromCivil(p.Year, p.Month, p.Day);
  const int64_t millis = days * kMillisPerDay +
                         ((static_cast<int64_t>(p.Hour) * 60 + p.Minute) * 60 + p.Second) * 1000 + p.Millisecond;
  return UnixMillisToDateTime(millis);
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  const int64_t millis = DateTimeToUnixMillis(value);
  const int64_t days = FloorDiv(millis, kMillisPerDay);
  // Never negative, thanks to FloorDiv: 25568.75 is -21600000 ms, so days is -1 and the rest
  // 64800000, 18:00 on 1969-12-31.
  int64_t rest = millis - days * kMillisPerDay;
  TDateTimeParts p;
  CivilFromDays(days, p.Year, p.Month, p.Day);
  p.Millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  p.Second = static_cast<int>(rest % 60);
  rest /= 60;
  p.Minute = static_cast<int>(rest % 60);
  p.Hour = static_cast<int>(rest / 60);
  return p;
}

int64_t NowUtcMillis() { return Clock().UtcMillis(); }

TDateTime DateOf(TDateTime value) { return std::trunc(value); }

TDateTime Today() { return DateOf(Now()); }

TDateTime Now() {
  // Fetched once, so the instant and its offset come from the same clock.
  const IClock& clock = Clock();
  const int64_t utc = clock.UtcMillis();
  return UnixMillisToDateTime(utc + static_cast<int64_t>(clock.UtcOffsetSeconds(utc)) * 1000);
}

TDateTime NowUTC() {
  const IClock& clock = Clock();
  const int64_t utc = clock.UtcMillis();
  const int64_t local = utc + static_cast<int64_t>(clock.UtcOffsetSeconds(utc)) * 1000;
  return UnixMillisToDateTime(local - static_cast<int64_t>(clock.UtcOffsetSeconds(utc)) * 1000);
}

}  // namespace Kova
