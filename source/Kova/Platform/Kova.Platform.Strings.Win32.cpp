/*
 * Reads the user's number separators from the Windows locale settings, with fixed fallbacks.
 */
#include <windows.h>

#include "Kova.Platform.Strings.h"

namespace Kova {

namespace {

std::string UserLocaleText(LCTYPE AType, const char* AFallback) {
  wchar_t buffer[8];
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, AType, buffer, 8);
  // The length counts the closing null, so 1 means an empty text and 0 a failure.
  if (length > 1) return FromWide(std::wstring_view(buffer, static_cast<size_t>(length - 1)));
  return AFallback;
}

}  // namespace

std::string UserDecimalSeparator() { return UserLocaleText(LOCALE_SDECIMAL, "."); }

std::string UserThousandSeparator() { return UserLocaleText(LOCALE_STHOUSAND, ","); }

}  // namespace Kova
