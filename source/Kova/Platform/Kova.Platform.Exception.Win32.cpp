/*
 * Fetches Windows' text for an error code, with a numbered phrase as fallback.
 */
#include "Kova.Platform.Exception.h"

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"

namespace Kova {

std::string SystemErrorMessage(unsigned long AError) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     AError, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
  // The system allocated the buffer, so it is freed here once copied; after a failed call it is
  // still null, which LocalFree accepts.
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "System Error.  Code: " + std::to_string(AError) + ".";
  return FromWide(text);
}

}  // namespace Kova
