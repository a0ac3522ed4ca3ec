#pragma once
// Text helpers of the class library: printf-style formatting that takes
// std::string arguments, ASCII case-insensitive comparison and lowering, UTF-8/UTF-16
// conversion (UTF-16 only at Win32 calls; std::string is UTF-8 everywhere),
// the user's decimal separator and the general text form of a double.
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Kova {

namespace Detail {
inline const char* FormatArg(const std::string& s) { return s.c_str(); }
template <class T>
inline T FormatArg(T v) {
  static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T>, "Format takes numbers, pointers and strings");
  return v;
}
}  // namespace Detail

// Formats like snprintf; std::string arguments may be passed directly to %s.
template <class... Args>
std::string Format(const char* format, const Args&... args) {
  const int size = std::snprintf(nullptr, 0, format, Detail::FormatArg(args)...);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  std::snprintf(out.data(), out.size() + 1, format, Detail::FormatArg(args)...);
  return out;
}

// Equal when they differ only in the case of ASCII letters A-Z/a-z.
bool SameText(std::string_view a, std::string_view b);
// Orders by character code with ASCII letters taken as upper case ("_" sorts
// after the letters); a prefix comes first. Negative, zero or positive.
int CompareText(std::string_view a, std::string_view b);
// CompareText as an ordering, for maps whose keys ignore ASCII case.
struct TTextLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};
// Without the leading and trailing characters of codes 0 to 32.
std::string_view Trim(std::string_view text);
// The parts in order, ASeparator between each two.
std::string JoinText(const std::vector<std::string>& AParts, std::string_view ASeparator);
// A copy with the ASCII letters A-Z lowered; every other byte stays.
std::string LowerCase(std::string_view text);
// A copy with the ASCII letters a-z raised; every other byte stays.
std::string UpperCase(std::string_view text);
// "True" or "False", as log texts write a Boolean.
inline const char* BoolToStr(bool value) { return value ? "True" : "False"; }

// Lines as a text list sees them: a line ends at CR LF, a lone CR or a lone LF;
// empty lines between breaks are kept; a final line break opens no further line.
std::vector<std::string> SplitLines(std::string_view text);

// The decimal separator of the user's locale settings, read at each call.
// Outside Windows the program has no user locale of its own: always ".".
std::string UserDecimalSeparator();
// The thousands separator likewise: outside Windows always ",".
std::string UserThousandSeparator();
// A whole number with its thousands grouped by ASeparator: "-1,234,567".
std::string GroupedInteger(int64_t AValue, const std::string& ASeparator);
// The general decimal form of a double: at most 15 significant digits, no
// trailing zeros, an exponent ("1E+20", "1E-05") for very large or small
// magnitudes; ADecimalSeparator between whole and fraction.
std::string FloatToStr(double AValue, const std::string& ADecimalSeparator);

// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

#ifdef _WIN32
inline std::wstring ToWide(std::string_view text) {
  const std::u16string u = Utf8ToUtf16(text);
  return std::wstring(u.begin(), u.end());
}
inline std::string FromWide(std::wstring_view text) {
  return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}
#endif

}  // namespace Kova
