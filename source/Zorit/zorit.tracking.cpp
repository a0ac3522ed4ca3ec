/*
 * Holds the process-wide callback slots, the main thread's stack copy and each thread's own state,
 * and forwards the out-of-line hooks to the inline steps in the header.
 */
#include "zorit.tracking.h"

#include "Kova.Platform.Thread.h"

namespace Zorit {

std::atomic<TTrackEnterProc> TrackEnterCallback{nullptr};
std::atomic<TTrackLeaveProc> TrackLeaveCallback{nullptr};
std::atomic<TTrackFlushProc> TrackFlushCallback{nullptr};
std::atomic<TLeakWatchLogProc> LeakWatchLogCallback{nullptr};

TTrackedName MainThreadMethods[kMaxTrackedDepth];
std::atomic<int32_t> MainThreadDepth{0};

constinit thread_local TZoritThreadState CurrentThreadState{};

bool ResolveMainThread(TZoritThreadState& s) noexcept {
  const uint64_t mainId = Kova::MainThreadId();
  if (mainId == 0) return false;  // not recorded yet: decide on a later call
  // 1 marks the main thread and 2 another; 0, left while the id is unrecorded, makes OnMainThread
  // ask again.
  s.ThreadKind = Kova::CurrentThreadId() == mainId ? 1 : 2;
  return s.ThreadKind == 1;
}

void TrackEnter(TTrackedName name) noexcept { EnterTrackedMethod(ZoritThreadState(), name); }

void TrackLeave(int) noexcept { LeaveTrackedMethod(ZoritThreadState()); }

}  // namespace Zorit
