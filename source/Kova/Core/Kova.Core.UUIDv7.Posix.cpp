// OSRandom elsewhere: the kernel's generator through getrandom.
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

void OSRandom(void* Buffer, uint32_t Count) {
  KOVA_TRACK();
  auto* out = static_cast<uint8_t*>(Buffer);
  uint32_t filled = 0;
  // Large requests may come back in parts, and a signal may interrupt one.
  while (filled < Count) {
    const ssize_t got = getrandom(out + filled, Count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Exception(Format("getrandom failed: %s", std::strerror(errno)));
    }
    filled += static_cast<uint32_t>(got);
  }
}

}  // namespace Kova
