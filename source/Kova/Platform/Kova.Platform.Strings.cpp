/*
 * Implements the text helpers on plain bytes, without the C library's locale. Case folding touches
 * ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through unchanged. The two
 * UTF converters work one code point at a time and do not fail on malformed input: they put a
 * replacement character in its place and read on. No function here keeps state between calls.
 */
#include "Kova.Platform.Strings.h"

#include <algorithm>
#include <charconv>

namespace Kova {

namespace {
// Returns unsigned so that bytes from 0x80 up sort after ASCII even where char is signed.
unsigned char UpperAscii(char c) { return static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); }
constexpr char32_t kReplacement = 0xFFFD;
}  // namespace

std::string GroupedInteger(int64_t AValue, const std::string& ASeparator) {
  // Through the unsigned magnitude, so the smallest int64 has one too.
  const uint64_t magnitude = AValue < 0 ? 0 - static_cast<uint64_t>(AValue) : static_cast<uint64_t>(AValue);
  const std::string digits = std::to_string(magnitude);
  std::string grouped = AValue < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever the digits left are a multiple of three: "1234567" gets one
    // before the 2 (six left) and one before the 5 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ASeparator;
    grouped += digits[i];
  }
  return grouped;
}

std::string FloatToStr(double AValue, const std::string& ADecimalSeparator) {
  // to_chars ignores the C library's locale; the separator is ours to choose.
  char buffer[32];
  // Fifteen digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". The longest result, with
  // sign, point and a three-digit exponent, is 22 characters, so the buffer suffices.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, AValue, std::chars_format::general, 15).ptr;
  std::string text;
  for (const char* c = buffer; c != end; ++c) {
    if (*c == '.')
      text += ADecimalSeparator;
    else
      text += *c == 'e' ? 'E' : *c;
  }
  return text;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Texts compared are mostly equal byte for byte, which one memcmp settles.
  if (a == b) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = UpperAscii(a[i]);
    const unsigned char y = UpperAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The result is a view into the caller's text and must not outlive it; a text of blanks only gives
// an empty view.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string JoinText(const std::vector<std::string>& AParts, std::string_view ASeparator) {
  std::string text;
  for (size_t i = 0; i < AParts.size(); ++i) {
    if (i > 0) text += ASeparator;
    text += AParts[i];
  }
  return text;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add an
    // empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Adds the last line when no break ends it: "a\nb" gives two lines, "a\n" one, and an empty text
  // none.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this sequence length; a lower one is an overlong form and
    // is refused below.
    char32_t min = 0;
    if (lead < 0x80) { cp = lead; }
    else if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; extra = 1; min = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; extra = 2; min = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; extra = 3; min = 0x10000; }
    else { out.push_back(kReplacement); ++i; continue; }
    // Counts the bytes accepted so far, the lead included; after a break it is the offset of the
    // byte that did not fit.
    size_t j = 1;
    for (; j <= static_cast<size_t>(extra); ++j) {
      if (i + j >= text.size()) break;
      const unsigned char c = static_cast<unsigned char>(text[i + j]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses sequences cut short, overlong forms, values past the Unicode range and encoded
    // surrogates.
    if (j <= static_cast<size_t>(extra) || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      // Skips only the accepted bytes, so the one that broke the sequence is read afresh: C3 41
      // gives U+FFFD and then "A".
      i += j;
      continue;
    }
    i += j;
    if (cp >= 0x10000) {
      // Splits the 20 bits left into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // Joins a high surrogate with the low one right after it; a surrogate without its partner
    // becomes U+FFFD, and the unit after it is still read on its own.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace Kova
