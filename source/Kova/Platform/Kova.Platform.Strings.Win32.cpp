#include <windows.h>

#include "Kova.Platform.Strings.h"

namespace Kova {

std::string UserDecimalSeparator() {
  wchar_t buffer[8];
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8);
  if (length > 1) return FromWide(std::wstring_view(buffer, static_cast<size_t>(length - 1)));
  return ".";
}

}  // namespace Kova
