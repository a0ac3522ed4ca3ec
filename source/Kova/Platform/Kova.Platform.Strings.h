#pragma once
// Text helpers of the class library: printf-style formatting that takes
// std::string arguments, ASCII case-insensitive comparison and lowering, and UTF-8/UTF-16
// conversion (UTF-16 only at Win32 calls; std::string is UTF-8 everywhere).
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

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
// A copy with the ASCII letters A-Z lowered; every other byte stays.
std::string LowerCase(std::string_view text);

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
