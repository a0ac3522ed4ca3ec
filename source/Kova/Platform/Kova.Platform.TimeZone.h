#pragma once
// The operating system's wall clock and local zone, behind the process clock.
#include <cstdint>

namespace Kova {

int64_t SystemUtcMillis();
int32_t SystemUtcOffsetSeconds(int64_t utcMillis);

}  // namespace Kova
