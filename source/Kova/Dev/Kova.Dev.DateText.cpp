/*
 * Turns the UTC clock, byte counts, durations and plain numbers into text. The date functions take
 * one decoded clock reading and pass its parts to DateText or DateTimeText, while the number
 * functions pick a unit and leave the digits to FormatFixed. FormatFixed works on a decimal digit
 * string rather than on binary fractions, and TNumberStyle tells it how many decimals, which
 * separators and whether trailing zeros stay.
 */
#include "Kova.Dev.DateText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Math.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

TDateTimeParts UtcNowParts() { return DecodeDateTime(NowUTC()); }

std::string DateText(const TDateTimeParts& p) { return Format("%04d-%02d-%02d", p.Year, p.Month, p.Day); }

// The separators are parameters because Windows does not allow ':' in file names; the file-safe
// variant passes '-' for both.
std::string DateTimeText(const TDateTimeParts& p, char timeSeparator, char millisSeparator) {
  return Format("%sT%02d%c%02d%c%02d%c%03dZ", DateText(p), p.Hour, timeSeparator, p.Minute, timeSeparator, p.Second,
                millisSeparator, p.Millisecond);
}

// Holds plain pointers and owns no text: both separators must outlive the style. Neither may be
// null, since FormatFixed appends them to a string.
struct TNumberStyle {
  int Decimals;
  bool KeepTrailingZeros;
  const char* DecimalSeparator;
  const char* ThousandsSeparator;  // empty: no grouping
};

// Fixed-point text of Value. Rounds half away from zero on the value's first
// 15 significant digits (what a double holds reliably), so a measured 1.15
// shows as 1.2 the way it reads, not as 1.1 the way it is stored.
std::string FormatFixed(double Value, const TNumberStyle& style) {
  if (!std::isfinite(Value)) return Format("%g", Value);
  char buffer[32];
  // The sign is dropped here and put back at the end. Index 0 holds the first digit, 2 to 15 the
  // other fourteen, 16 the 'e', and the signed exponent starts at 17.
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(Value));
  // buffer: d.ddddddddddddddde[+-]x...
  std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 14);
  const int exponent = std::atoi(buffer + 17);
  int integerDigits = exponent + 1;
  // Pads small values so that at least one digit stands before the point: 0.05 has exponent -2, so
  // two zeros go in front and "005..." reads as 0.05.
  if (integerDigits < 1) {
    digits.insert(0, static_cast<size_t>(1 - integerDigits), '0');
    integerDigits = 1;
  }
  // For 1.15 with one decimal, keep is 2: the digits "115..." are cut to "11", the '5' after them
  // rounds up, and "12" becomes "1.2".
  const size_t keep = static_cast<size_t>(integerDigits + style.Decimals);
  if (digits.size() < keep) digits.append(keep - digits.size(), '0');
  if (digits.size() > keep) {
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    // Carries the round-up leftwards through nines. 9.96 with one decimal is cut to "99", turns
    // into "00" and gains a leading 1, giving "100" with two integer digits, hence "10.0".
    for (size_t i = keep; roundUp && i-- > 0;) {
      if (digits[i] < '9') {
        ++digits[i];
        break;
      }
      digits[i] = '0';
      if (i == 0) {
        digits.insert(0, 1, '1');
        ++integerDigits;
      }
    }
  }

  std::string whole = digits.substr(0, static_cast<size_t>(integerDigits));
  std::string fraction = digits.substr(static_cast<size_t>(integerDigits));
  // An all-zero whole part gives npos, so the minimum leaves its last zero in place.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  // For an all-zero fraction npos + 1 wraps to 0 and everything is erased, so no separator is
  // written either.
  if (!style.KeepTrailingZeros) fraction.erase(fraction.find_last_not_of('0') + 1);
  // Keeps a negative value that rounds to nothing from showing a minus: -0.04 with one decimal is
  // "0.0".
  const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;

  std::string text = Value < 0 && !zero ? "-" : "";
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) text += style.ThousandsSeparator;
    text += whole[i];
  }
  if (!fraction.empty()) text += style.DecimalSeparator + fraction;
  return text;
}

}  // namespace

std::string GetCurrentDateZulu() {
  KOVA_TRACK();
  return DateText(UtcNowParts());
}

std::string GetCurrentDateTimeZulu() {
  KOVA_TRACK();
  // One reading supplies both date and time; two readings could fall on either side of midnight.
  const TDateTimeParts p = UtcNowParts();
  return Format("%sT%02d:%02d:%02dZ", DateText(p), p.Hour, p.Minute, p.Second);
}

std::string GetCurrentDateTimeMillisZulu() {
  KOVA_TRACK();
  return DateTimeText(UtcNowParts(), ':', '.');
}

std::string GetCurrentDateTimeMillisZuluFileSafe() {
  KOVA_TRACK();
  return DateTimeText(UtcNowParts(), '-', '-');
}

std::string FormatBytes(int64_t Bytes) {
  KOVA_TRACK();
  constexpr int64_t KB = 1024;
  struct TUnit {
    int64_t Size;
    const char* Suffix;
  };
  static constexpr TUnit kLargeUnits[] = {{KB * KB * KB * KB, " TB"}, {KB * KB * KB, " GB"}, {KB * KB, " MB"}};
  // The style points into this string, so it must stay alive until the text is built.
  const std::string separator = UserDecimalSeparator();
  const TNumberStyle style{2, false, separator.c_str(), ""};
  // Runs from the largest unit down, so the first match wins. The unit is chosen before rounding:
  // 1048575 bytes is below 1 MB and reads "1024 KB".
  for (const TUnit& unit : kLargeUnits)
    if (Bytes >= unit.Size)
      return FormatFixed(static_cast<double>(Bytes) / static_cast<double>(unit.Size), style) + unit.Suffix;
  if (Bytes < KB) return std::to_string(Bytes) + " B";
  return FormatFixed(static_cast<double>(Bytes) / KB, style) + " KB";
}

std::string FormatDuration(double Microseconds) {
  KOVA_TRACK();
  struct TUnit {
    double Size;
    const char* Suffix;
  };
  // Must stay in descending order, as the first unit that fits is used: 90,000,000 microseconds
  // passes over the hour and gives "1.5m". A year counts as 365.25 days and a month as 30.44.
  static constexpr TUnit kUnits[] = {
      {31557600000000.0, "y"}, {2630016000000.0, "mo"}, {604800000000.0, "w"}, {86400000000.0, "d"},
      {3600000000.0, "h"},     {60000000.0, "m"},       {1000000.0, "s"}};
  for (const TUnit& unit : kUnits)
    if (Microseconds >= unit.Size) return FormatFixed(Microseconds / unit.Size, {1, true, ".", ","}) + unit.Suffix;
  const double milliseconds = Microseconds / 1000.0;
  // One decimal is kept only from 1 up to 10 ms, so 1500 microseconds reads "1.5ms". A negative
  // duration fails each test and comes out in microseconds.
  if (milliseconds >= 10) return std::to_string(RoundHalfEven(milliseconds)) + "ms";
  if (milliseconds >= 1) return FormatFixed(milliseconds, {1, true, ".", ""}) + "ms";
  return std::to_string(RoundHalfEven(Microseconds)) + "us";
}

std::string FormatFixedInvariant(double Value, int Decimals) {
  KOVA_TRACK();
  return FormatFixed(Value, {Decimals, true, ".", ""});
}

}  // namespace Kova
