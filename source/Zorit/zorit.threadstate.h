#pragma once
// The calling thread's tracking state: method stack, exception snapshot and
// breadcrumb ring. Zero at thread start, never freed; reached with one
// thread-local lookup through ZoritThreadState().
#include <cstdint>

namespace Zorit {

using TTrackedName = const char*;

constexpr int kMaxTrackedDepth = 256;
constexpr int kBreadcrumbCapacity = 128;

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
};

TZoritThreadState& ZoritThreadState() noexcept;

}  // namespace Zorit
