/*
 * Builds the regional text of a time with the Windows formatting calls. The value is split into a
 * SYSTEMTIME, which goes through Formatted once for the date and, unless it is exactly midnight,
 * once more for the time.
 */
#include <windows.h>

#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Recent.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

std::string Formatted(int (*AFormat)(LPCWSTR, DWORD, const SYSTEMTIME*, LPCWSTR, LPWSTR, int), DWORD AFlags,
                      const SYSTEMTIME& ATime) {
  wchar_t text[128];
  const int length = AFormat(LOCALE_NAME_USER_DEFAULT, AFlags, &ATime, nullptr, text, 128);
  // The length includes the closing null: 11 for "12/31/2024" leaves 10 characters. A failed call
  // returns 0 and gives empty text.
  return length > 1 ? FromWide(std::wstring_view(text, static_cast<size_t>(length - 1))) : std::string();
}

// Fills in the seventh argument GetDateFormatEx needs, so that date and time share Formatted's
// pointer type.
int DateText(LPCWSTR ALocale, DWORD AFlags, const SYSTEMTIME* ATime, LPCWSTR AFormat, LPWSTR AText, int ASize) {
  return GetDateFormatEx(ALocale, AFlags, ATime, AFormat, AText, ASize, nullptr);
}

int TimeText(LPCWSTR ALocale, DWORD AFlags, const SYSTEMTIME* ATime, LPCWSTR AFormat, LPWSTR AText, int ASize) {
  return GetTimeFormatEx(ALocale, AFlags, ATime, AFormat, AText, ASize);
}

}  // namespace

std::string RegionalDateTimeText(TDateTime AValue) {
  KOVA_TRACK();
  const TDateTimeParts parts = DecodeDateTime(AValue);
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(parts.Year);
  time.wMonth = static_cast<WORD>(parts.Month);
  time.wDay = static_cast<WORD>(parts.Day);
  time.wHour = static_cast<WORD>(parts.Hour);
  time.wMinute = static_cast<WORD>(parts.Minute);
  time.wSecond = static_cast<WORD>(parts.Second);
  const std::string date = Formatted(&DateText, DATE_SHORTDATE, time);
  if (AValue == DateOf(AValue)) return date;
  return date + " " + Formatted(&TimeText, 0, time);
}

}  // namespace Kova
