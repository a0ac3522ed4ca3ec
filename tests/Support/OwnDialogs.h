#pragma once
// The visible dialogs (message boxes) of this process. Wine shares the desktop
// between processes, so a class search alone could pick another test's box.
#ifdef _WIN32
#include <windows.h>

#include <string>
#include <vector>

namespace Kova::Testing {

inline std::vector<HWND> OwnDialogs() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM result) -> BOOL {
        wchar_t className[16] = {};
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        GetClassNameW(window, className, 16);
        if (process == GetCurrentProcessId() && std::wstring(className) == L"#32770" && IsWindowVisible(window))
          reinterpret_cast<std::vector<HWND>*>(result)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace Kova::Testing
#endif
