/*
 * Widens the text for Windows' wide-character debugger call.
 */
#include <windows.h>

#include "Kova.Platform.DebugOutput.h"
#include "Kova.Platform.Strings.h"

namespace Kova {

void SystemDebugOutput(std::string_view AText) { OutputDebugStringW(ToWide(AText).c_str()); }

}  // namespace Kova
