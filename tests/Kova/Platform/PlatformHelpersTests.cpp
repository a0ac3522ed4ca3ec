/*
 * Pins the edge behaviour of small platform helpers: dates as day numbers, rounding, byte-wise
 * text functions, UTF conversion, exception names and the performance counter. Most tests run a
 * table of inputs through one helper and compare exact results. The date tests also install a
 * fixed clock that Now, NowUTC and Today read; it is shared state, so each pass removes it again
 * before its clock object goes away.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Kova.Platform.Counter.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Math.h"
#include "Kova.Platform.Strings.h"

namespace Kova {
namespace {

TEST(DateTime, DayNumbersMatchTheEpochAndRoundTrip) {
  // Day 0 is 30 December 1899 and the time of day is the fraction, so noon on day 36526 is
  // 36526.5.
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30}), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1970, 1, 1}), kUnixEpochDays);
  EXPECT_DOUBLE_EQ(EncodeDateTime({2000, 1, 1, 12}), 36526.5);
  // The last millisecond of a leap day, one millisecond after midnight, and small values in each
  // time field: a fraction cut off instead of rounded would show up as a field one too low.
  const struct { TDateTimeParts parts; } cases[] = {
      {{2024, 2, 29, 23, 59, 59, 999}}, {{1900, 3, 1, 0, 0, 0, 1}}, {{2026, 12, 31, 6, 7, 8, 9}}};
  for (const auto& c : cases) {
    const TDateTimeParts back = DecodeDateTime(EncodeDateTime(c.parts));
    EXPECT_EQ(back.Year, c.parts.Year);
    EXPECT_EQ(back.Month, c.parts.Month);
    EXPECT_EQ(back.Day, c.parts.Day);
    EXPECT_EQ(back.Hour, c.parts.Hour);
    EXPECT_EQ(back.Minute, c.parts.Minute);
    EXPECT_EQ(back.Second, c.parts.Second);
    EXPECT_EQ(back.Millisecond, c.parts.Millisecond);
  }
}

TEST(DateTime, NowIsLocalAndNowUtcSubtractsTheZoneOffset) {
  const int64_t instant = DateTimeToUnixMillis(EncodeDateTime({2026, 3, 1, 23, 30}));
  for (const int32_t offset : {-8 * 3600, 0, 2 * 3600}) {
    TFixedClock clock(instant, offset);
    SetClock(&clock);
    const TDateTime local = Now();
    const TDateTime utc = NowUTC();
    // Both times are read before the clock is removed, and the checks come after, so nothing keeps
    // a pointer to the local clock once the pass ends.
    SetClock(nullptr);
    EXPECT_EQ(DateTimeToUnixMillis(utc), instant) << offset;
    // Offsets are in seconds and instants in milliseconds: two hours east gives 7200 * 1000 =
    // 7200000.
    EXPECT_EQ(DateTimeToUnixMillis(local) - DateTimeToUnixMillis(utc), int64_t{offset} * 1000) << offset;
  }
}

TEST(DateTime, TodayIsTheLocalCalendarDayAndDateOfDropsTheTime) {
  // 23:30 UTC: a zone east of UTC is already on the next day, one west is not.
  const int64_t instant = DateTimeToUnixMillis(EncodeDateTime({2026, 3, 1, 23, 30}));
  // 23:30 UTC is 15:30 on 1 March at -8 hours and 01:30 on 2 March at +2 hours.
  const struct {
    int32_t offset;
    TDateTimeParts day;
  } cases[] = {{-8 * 3600, {2026, 3, 1}}, {0, {2026, 3, 1}}, {2 * 3600, {2026, 3, 2}}};
  for (const auto& c : cases) {
    TFixedClock clock(instant, c.offset);
    SetClock(&clock);
    const TDateTime today = Today();
    SetClock(nullptr);
    EXPECT_DOUBLE_EQ(today, EncodeDateTime(c.day)) << c.offset;
  }
  EXPECT_DOUBLE_EQ(DateOf(EncodeDateTime({2024, 2, 29, 23, 59, 59, 999})), EncodeDateTime({2024, 2, 29}));
  EXPECT_DOUBLE_EQ(DateOf(EncodeDateTime({2024, 2, 29})), EncodeDateTime({2024, 2, 29}));
}

// A tie goes to the even neighbour, so 0.5 gives 0 and 1.5 and 2.5 both give 2; other values go to
// the nearest. NaN gives 0, and values beyond the range stop at the int64 limits.
TEST(Rounding, HalfToEven) {
  const struct { double in; int64_t out; } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7.0, 7}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
  EXPECT_EQ(RoundHalfEven(1e300), INT64_MAX);
  EXPECT_EQ(RoundHalfEven(-1e300), INT64_MIN);
}

TEST(Strings, SameTextFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(SameText("Timer", "tIMER"));
  EXPECT_FALSE(SameText("Timer", "Timer2"));
  EXPECT_FALSE(SameText("[", "{"));  // differ by the case bit but are no letters
  // é and É differ only in their second UTF-8 byte, A9 against 89, which is again the case bit;
  // bytes outside ASCII must not be folded.
  EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));
}

// "_" is 0x5F, between "Z" (0x5A) and "a" (0x61). Folding to upper case puts "z" before it;
// folding to lower case would turn that order round.
TEST(Strings, CompareTextOrdersLettersAsUpperCase) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0},   {"abc", "ABD", -1}, {"ab", "abc", -1}, {"", "", 0},
      {"Z", "_", -1},      // "_" sorts after every letter, of either case
      {"z", "_", -1},      {"0", "A", -1},     {"-", "0", -1},    {"\xC3\xA9", "\xC3\x89", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " <> " + c.b);
    const int forward = CompareText(c.a, c.b);
    // Only the sign of the result counts, and swapping the arguments must flip it.
    EXPECT_EQ((forward > 0) - (forward < 0), c.sign);
    const int backward = CompareText(c.b, c.a);
    EXPECT_EQ((backward > 0) - (backward < 0), -c.sign);
  }
}

TEST(Strings, TrimDropsControlCharactersAndSpacesAtBothEnds) {
  EXPECT_EQ(Trim(" \t\r\n a b \x01\x1F"), "a b");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(Trim("\x7F x\xC2\xA0"), "\x7F x\xC2\xA0");  // DEL and non-ASCII stay
}

TEST(Strings, LowerCaseLowersOnlyAsciiLetters) {
  EXPECT_EQ(LowerCase("Ana-ZED_9"), "ana-zed_9");
  // "@" and "[" are the neighbours of "A" and "Z", so a range check that is off by one would
  // change them.
  EXPECT_EQ(LowerCase("[@\xC3\x89]"), "[@\xC3\x89]");  // no letters, and a non-ASCII capital stays
}

TEST(Strings, FormatTakesStdStrings) {
  EXPECT_EQ(Format("Object %s is already owned by %s", std::string("A"), std::string("B")),
            "Object A is already owned by B");
  EXPECT_EQ(Format("(%d)", -1), "(-1)");
  EXPECT_EQ(Format("%s", std::string()), "");
}

TEST(Strings, Utf8AndUtf16RoundTripWithReplacementForBrokenInput) {
  const std::string text = "Pellu \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80";  // é € and an emoji
  const std::u16string wide = Utf8ToUtf16(text);
  // Six units for "Pellu" and its space, one each for é, € and the second space, and two for the
  // emoji make 11.
  EXPECT_EQ(wide.size(), 11u);  // the emoji is a surrogate pair
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  // The literal is split because "\xFFb" would be read as one longer hex escape.
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD");               // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD");               // overlong
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
}

TEST(Exceptions, ClassNamesOfOwnAndStandardExceptions) {
  class EMyError : public Exception {
  public:
    using Exception::Exception;
  };
  // The name comes without its namespace or enclosing function, and the standard exception below
  // without "std::".
  EXPECT_EQ(ExceptionClassName(EMyError("x")), "EMyError");
  EXPECT_EQ(ExceptionMessage(EMyError("x")), "x");
  EXPECT_EQ(ExceptionClassName(std::runtime_error("y")), "runtime_error");
  EXPECT_EQ(ExceptionMessage(std::runtime_error("y")), "y");
}

}  // namespace
}  // namespace Kova

namespace Kova {
namespace {

// The counter's ticks over a sleep, at its stated rate, match the monotonic
// clock within a few percent.
TEST(PerformanceCounter, FrequencyMatchesTheMonotonicClock) {
  // The wall clock is read outside the two counter reads, so its span encloses theirs. A sleep
  // that overruns lengthens both, and the ratio stays near 1.
  const auto wallStart = std::chrono::steady_clock::now();
  const int64_t start = PerformanceCounter();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int64_t ticks = PerformanceCounter() - start;
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  EXPECT_NEAR(static_cast<double>(ticks) / static_cast<double>(PerformanceFrequency()) / wallSeconds, 1.0, 0.05);
}

}  // namespace
}  // namespace Kova
