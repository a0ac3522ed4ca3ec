// OSRandom on Windows: the system-preferred generator of bcrypt.dll.
#include <windows.h>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.Exception.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using TBCryptGenRandom = LONG(WINAPI*)(void* algorithm, PUCHAR buffer, ULONG count, ULONG flags);
constexpr ULONG kUseSystemPreferredRng = 2;

// The library stays loaded for the life of the process once it is found;
// loading and releasing it for every id would cost far more than the bytes.
TBCryptGenRandom LoadGenRandom() {
  KOVA_TRACK();
  const HMODULE library = LoadLibraryW(L"bcrypt.dll");
  if (!library) throw Exception("bcrypt.dll not found");
  const FARPROC proc = GetProcAddress(library, "BCryptGenRandom");
  if (!proc) {
    FreeLibrary(library);
    throw Exception("BCryptGenRandom not found");
  }
  return reinterpret_cast<TBCryptGenRandom>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace

void OSRandom(void* Buffer, uint32_t Count) {
  KOVA_TRACK();
  // The generator refuses an empty buffer; there is nothing to fill anyway.
  if (Count == 0) return;
  // A load that raised is tried again by the next call.
  static const TBCryptGenRandom genRandom = LoadGenRandom();
  if (genRandom(nullptr, static_cast<PUCHAR>(Buffer), Count, kUseSystemPreferredRng) != 0)
    throw Exception("BCryptGenRandom failed");
}

}  // namespace Kova
