#include "zorit.tracking.h"

#include "Kova.Platform.Thread.h"
#include "zorit.breadcrumbs.h"
#include "zorit.stacktrace.h"

namespace Zorit {

std::atomic<TTrackEnterProc> TrackEnterCallback{nullptr};
std::atomic<TTrackLeaveProc> TrackLeaveCallback{nullptr};
std::atomic<TTrackFlushProc> TrackFlushCallback{nullptr};
std::atomic<TLeakWatchLogProc> LeakWatchLogCallback{nullptr};

TTrackedName MainThreadMethods[kMaxTrackedDepth];
std::atomic<int32_t> MainThreadDepth{0};

namespace {

thread_local TZoritThreadState gThreadState;

bool OnMainThread(TZoritThreadState& s) noexcept {
  if (s.ThreadKind == 0) {
    const uint64_t mainId = Kova::MainThreadId();
    if (mainId == 0) return false;  // not recorded yet: decide on a later call
    s.ThreadKind = Kova::CurrentThreadId() == mainId ? 1 : 2;
  }
  return s.ThreadKind == 1;
}

}  // namespace

TZoritThreadState& ZoritThreadState() noexcept { return gThreadState; }

void TrackEnter(TTrackedName name) noexcept {
  TZoritThreadState& s = gThreadState;
  PushTrackedMethod(s, name);
  AddBreadcrumb(s, name);
  if (const TTrackEnterProc callback = TrackEnterCallback.load(std::memory_order_relaxed)) callback(name);
  if (OnMainThread(s)) {
    // Only the main thread writes the depth, so a load and a store suffice.
    const int32_t depth = MainThreadDepth.load(std::memory_order_relaxed);
    if (depth < kMaxTrackedDepth && depth >= 0) MainThreadMethods[depth] = name;
    MainThreadDepth.store(depth + 1, std::memory_order_release);
  }
}

void TrackLeave(int) noexcept {
  TZoritThreadState& s = gThreadState;
  PopTrackedMethod(s);
  if (const TTrackLeaveProc callback = TrackLeaveCallback.load(std::memory_order_relaxed)) callback();
  if (OnMainThread(s)) {
    // An unmatched leave (say, of a call entered before the main thread was
    // known) must not leave the depth negative.
    const int32_t depth = MainThreadDepth.load(std::memory_order_relaxed);
    MainThreadDepth.store(depth > 0 ? depth - 1 : 0, std::memory_order_release);
  }
}

}  // namespace Zorit
