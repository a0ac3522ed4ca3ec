#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kova.Dev.DateText.h"
#include "Kova.Dev.LogTypes.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Strings.h"

#include "UserDecimalSeparator.h"

namespace {

using Kova::TDateTimeParts;

int64_t Millis(const TDateTimeParts& p) { return Kova::DateTimeToUnixMillis(Kova::EncodeDateTime(p)); }

// Runs each test against a fixed clock and gives the system clock back afterwards.
class ClockTest : public testing::Test {
protected:
  void StandAt(int64_t utcMillis, int32_t offsetSeconds) {
    FClock = std::make_unique<Kova::TFixedClock>(utcMillis, offsetSeconds);
    Kova::SetClock(FClock.get());
  }
  void TearDown() override { Kova::SetClock(nullptr); }

private:
  std::unique_ptr<Kova::TFixedClock> FClock;
};

struct ZuluCase {
  TDateTimeParts Utc;
  const char* Date;
  const char* Stamp;
  const char* FileSafe;
};

const ZuluCase kZuluCases[] = {
    {{2026, 3, 1, 14, 5, 9, 42}, "2026-03-01", "2026-03-01T14:05:09.042Z", "2026-03-01T14-05-09-042Z"},
    {{2026, 3, 1, 14, 5, 9, 7}, "2026-03-01", "2026-03-01T14:05:09.007Z", "2026-03-01T14-05-09-007Z"},
    {{2024, 2, 29, 0, 0, 0, 0}, "2024-02-29", "2024-02-29T00:00:00.000Z", "2024-02-29T00-00-00-000Z"},
    {{2025, 12, 31, 23, 59, 59, 999}, "2025-12-31", "2025-12-31T23:59:59.999Z", "2025-12-31T23-59-59-999Z"},
    {{2001, 9, 9, 1, 46, 40, 100}, "2001-09-09", "2001-09-09T01:46:40.100Z", "2001-09-09T01-46-40-100Z"},
};

// One zone east of UTC and one west of it: the texts must not move.
const int32_t kZoneOffsets[] = {9 * 3600, -5 * 3600};

TEST_F(ClockTest, ZuluTextsShowTheUtcMomentInAnyZone) {
  for (const int32_t offset : kZoneOffsets) {
    for (const ZuluCase& c : kZuluCases) {
      SCOPED_TRACE(std::string(c.Stamp) + " offset " + std::to_string(offset));
      StandAt(Millis(c.Utc), offset);
      EXPECT_EQ(Kova::GetCurrentDateZulu(), c.Date);
      EXPECT_EQ(Kova::GetCurrentDateTimeMillisZulu(), c.Stamp);
      // The same stamp without its milliseconds, never rounded up.
      EXPECT_EQ(Kova::GetCurrentDateTimeZulu(), std::string(c.Stamp, 19) + "Z");
      EXPECT_EQ(Kova::GetCurrentDateTimeMillisZuluFileSafe(), c.FileSafe);
    }
  }
}

struct LocalEdgeCase {
  TDateTimeParts Local;
  int32_t Offset;
  const char* Date;
  const char* Stamp;
};

// Near local midnight the UTC date can be the local one, the day before or the day after.
const LocalEdgeCase kLocalEdges[] = {
    // East of UTC, one millisecond before local midnight: still the same UTC day.
    {{2026, 3, 1, 23, 59, 59, 999}, 5 * 3600 + 1800, "2026-03-01", "2026-03-01T18:29:59.999Z"},
    // East of UTC, just after local midnight: the UTC date is the day before.
    {{2026, 3, 1, 0, 0, 0, 7}, 9 * 3600, "2026-02-28", "2026-02-28T15:00:00.007Z"},
    // West of UTC, one millisecond before local midnight: UTC is already the next day (and year).
    {{2025, 12, 31, 23, 59, 59, 999}, -8 * 3600, "2026-01-01", "2026-01-01T07:59:59.999Z"},
};

TEST_F(ClockTest, DateNearLocalMidnightIsTheUtcDate) {
  for (const LocalEdgeCase& c : kLocalEdges) {
    SCOPED_TRACE(c.Stamp);
    StandAt(Millis(c.Local) - static_cast<int64_t>(c.Offset) * 1000, c.Offset);
    EXPECT_EQ(Kova::GetCurrentDateZulu(), c.Date);
    EXPECT_EQ(Kova::GetCurrentDateTimeMillisZulu(), c.Stamp);
  }
}

TEST_F(ClockTest, LogFileBaseNameStartsWithTheFileSafeStamp) {
  StandAt(Millis({2026, 3, 1, 14, 5, 9, 42}), 3600);
  EXPECT_EQ(Kova::GetPlatformLogSuffix(), "Win64");
  EXPECT_EQ(Kova::BuildLogFileBaseName("Pellu", "Desk", "Win64"), "2026-03-01T14-05-09-042Z Pellu Desk-Win64");
  EXPECT_EQ(Kova::BuildLogFileBaseName("Pellu", "", "Win64"), "2026-03-01T14-05-09-042Z Pellu-Win64");
}

TEST(FormatBytes, PicksTheUnitAndKeepsAtMostTwoDecimals) {
  const struct {
    int64_t Bytes;
    const char* Text;
  } cases[] = {
      {512, "512 B"},
      {0, "0 B"},
      {-5, "-5 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1536, "1.5 KB"},
      {1126, "1.1 KB"},      // 1.0996: trailing zero dropped
      {1152, "1.13 KB"},     // exactly 1.125: half away from zero
      {1048575, "1024 KB"},  // just below the MB threshold, rounded up
      {1048576, "1 MB"},
      {5000000, "4.77 MB"},
      {1073741824, "1 GB"},
      {1099511627776, "1 TB"},
      {1099511627776LL * 1500, "1500 TB"},  // no larger unit, no thousands separator
      {INT64_MAX, "8388608 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(Kova::FormatBytes(c.Bytes), c.Text) << c.Bytes;
}

TEST(FormatDuration, PicksTheUnitAndRoundsIntegersHalfToEven) {
  const struct {
    double Microseconds;
    const char* Text;
  } cases[] = {
      {250, "250us"},
      {2500, "2.5ms"},
      {12500, "12ms"},  // tie to even
      {13500, "14ms"},  // tie to even
      {1500000, "1.5s"},
      {90000000, "1.5m"},
      {172800000000.0, "2.0d"},
      {1000000, "1.0s"},
      {999999, "1000ms"},  // no separator in the integer form
      {9999, "10.0ms"},
      {10000, "10ms"},
      {1000, "1.0ms"},
      {999.5, "1000us"},
      {0, "0us"},
      {0.5, "0us"},
      {1.5, "2us"},
      {-0.4, "0us"},
      {-2.5, "-2us"},
      {-2500, "-2500us"},  // negative durations stay in microseconds
      {3600000000.0 * 10000, "1.1y"},  // 10,000 hours
      {31557600000000.0 * 1000, "1,000.0y"},
      {31557600000000.0 * 1234567, "1,234,567.0y"},
      {2630016000000.0, "1.0mo"},
      {604800000000.0, "1.0w"},
      {86400000000.0 - 1, "24.0h"},
      {3600000000.0, "1.0h"},
      {60000000 - 1, "60.0s"},
  };
  for (const auto& c : cases) EXPECT_EQ(Kova::FormatDuration(c.Microseconds), c.Text) << c.Microseconds;
}

#ifdef _WIN32
// Switches the user's decimal separator to a comma and back.
class CommaLocaleTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(Kova::UserDecimalSeparator(), ","); }

private:
  Kova::Testing::TUserDecimalSeparator FComma{L","};
};

TEST_F(CommaLocaleTest, BytesFollowTheUserLocaleButDurationsStayInvariant) {
  EXPECT_EQ(Kova::FormatBytes(1536), "1,5 KB");
  EXPECT_EQ(Kova::FormatBytes(5000000), "4,77 MB");
  EXPECT_EQ(Kova::FormatDuration(1500000), "1.5s");
  EXPECT_EQ(Kova::FormatDuration(31557600000000.0 * 1000), "1,000.0y");
}
#endif

}  // namespace
