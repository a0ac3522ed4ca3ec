#pragma once
// The calling thread's tracking state: method stack, exception snapshot and
// breadcrumb ring. Zero at thread start, never freed. Constant-initialised,
// so the hooks reach it with a plain thread-local access, with no guard and
// no call.
#include <cstdint>

namespace Zorit {

using TTrackedName = const char*;

constexpr int kMaxTrackedDepth = 256;
constexpr int kBreadcrumbCapacity = 128;

// The per-thread exception globals of the Itanium C++ ABI, which both
// toolchains use: the innermost caught exception and the count of exceptions
// thrown but not yet caught.
struct TCxaEhGlobals {
  void* CaughtExceptions;
  unsigned int UncaughtExceptions;
};

struct TZoritThreadState {
  TTrackedName Stack[kMaxTrackedDepth];
  int32_t Depth;
  TTrackedName Snapshot[kMaxTrackedDepth];
  int32_t SnapshotDepth;
  bool SnapshotHeld;
  const void* SnapshotException;
  TTrackedName Ring[kBreadcrumbCapacity];
  int32_t RingHead;
  int32_t RingCount;
  uint8_t ThreadKind;  // 0 not yet known, 1 main thread, 2 other thread
  // The thread's exception globals stay where they are for the thread's
  // life: asked of the runtime once, on the first tracked return.
  const TCxaEhGlobals* EhGlobals;
};

extern constinit thread_local TZoritThreadState CurrentThreadState;

inline TZoritThreadState& ZoritThreadState() noexcept {
  TZoritThreadState* state = &CurrentThreadState;
  // The empty asm hides where the address comes from. Without it g++ 12,
  // checking for null under -fsanitize=undefined, folds the test of an
  // inlined thread-local address into flags that nothing set, and reports a
  // null thread state where there is none.
  asm("" : "+r"(state));
  return *state;
}

}  // namespace Zorit
