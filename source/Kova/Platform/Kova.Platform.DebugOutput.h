#pragma once
// The debugger output of the operating system: a text a debugger attached to
// the process reads. Win32: OutputDebugStringW. Natively there is no such
// output and the text goes nowhere. Tests put their own procedure in place of
// the system's to see what would be sent. Any thread may call.
#include <atomic>
#include <string_view>

namespace Kova {

using TDebugOutputProc = void (*)(std::string_view AText);

// nullptr: the system's output.
inline std::atomic<TDebugOutputProc> DebugOutputOverride{nullptr};

void SystemDebugOutput(std::string_view AText);

inline void DebugOutput(std::string_view AText) {
  const TDebugOutputProc output = DebugOutputOverride.load(std::memory_order_acquire);
  if (output)
    output(AText);
  else
    SystemDebugOutput(AText);
}

}  // namespace Kova
