/*
 * Asks Windows for the process's memory counters and returns the working set in bytes, or 0 on
 * failure.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "zorit.processmemory.h"

namespace Zorit {

int64_t GetProcessMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<int64_t>(counters.WorkingSetSize);
}

}  // namespace Zorit
