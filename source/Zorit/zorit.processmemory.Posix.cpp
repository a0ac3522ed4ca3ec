#include <unistd.h>

#include <cstdio>

#include "zorit.processmemory.h"

namespace Zorit {

// The resident set: the second number of /proc/self/statm, in pages.
int64_t GetProcessMemory() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file) return 0;
  long long size = 0, resident = 0;
  const int read = std::fscanf(file, "%lld %lld", &size, &resident);
  std::fclose(file);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (read != 2 || pageSize <= 0) return 0;
  return static_cast<int64_t>(resident) * pageSize;
}

}  // namespace Zorit
