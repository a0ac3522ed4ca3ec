#pragma once
// Sets the user's decimal separator for the life of the object and puts the
// old one back afterwards (Windows only: elsewhere the separator is fixed).
#ifdef _WIN32
#include <windows.h>

namespace Kova::Testing {

class TUserDecimalSeparator {
public:
  explicit TUserDecimalSeparator(const wchar_t* ASeparator) {
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, FOld, 8);
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, ASeparator);
  }
  ~TUserDecimalSeparator() { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, FOld); }
  TUserDecimalSeparator(const TUserDecimalSeparator&) = delete;
  TUserDecimalSeparator& operator=(const TUserDecimalSeparator&) = delete;

private:
  wchar_t FOld[8] = {};
};

}  // namespace Kova::Testing
#endif
