/*
 * Provides UTF-8 encoding, where only decoding changes bytes.
 */
#include "Kova.Platform.Encoding.h"

#include "Kova.Platform.Strings.h"

namespace Kova {

const TEncoding& TEncoding::UTF8() {
  static const TUTF8Encoding encoding(true);
  return encoding;
}

std::string TUTF8Encoding::GetPreamble() const { return FEmitByteOrderMark ? "\xEF\xBB\xBF" : ""; }

std::string TUTF8Encoding::GetBytes(std::string_view text) const { return std::string(text); }

// The trip through UTF-16 and back replaces invalid sequences; valid text returns unchanged.
std::string TUTF8Encoding::GetString(std::string_view bytes) const { return Utf16ToUtf8(Utf8ToUtf16(bytes)); }

}  // namespace Kova
