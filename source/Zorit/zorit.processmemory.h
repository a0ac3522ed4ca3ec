#pragma once
// The process's working-set size: what of its memory is resident now.
#include <cstdint>

namespace Zorit {

// Bytes, or 0 when the system cannot say.
int64_t GetProcessMemory();

}  // namespace Zorit
