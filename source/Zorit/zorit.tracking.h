#pragma once
// The hooks every method calls on entry and exit, the profiler's callback
// slots, and the main thread's process-wide copy of its stack. The hooks take
// no lock, allocate nothing and copy no text.
#include <atomic>
#include <cstdint>
#include <string>

#include "Kova.Platform.TrackLabel.h"
#include "zorit.breadcrumbs.h"
#include "zorit.stacktrace.h"
#include "zorit.threadstate.h"

namespace Zorit {

using TTrackEnterProc = void (*)(TTrackedName name);
using TTrackLeaveProc = void (*)();
using TTrackFlushProc = void (*)();
using TLeakWatchLogProc = void (*)(const std::string& text);

extern std::atomic<TTrackEnterProc> TrackEnterCallback;
extern std::atomic<TTrackLeaveProc> TrackLeaveCallback;
extern std::atomic<TTrackFlushProc> TrackFlushCallback;
extern std::atomic<TLeakWatchLogProc> LeakWatchLogCallback;

// Written only by the main thread; the depth keeps counting past 256.
extern TTrackedName MainThreadMethods[kMaxTrackedDepth];
extern std::atomic<int32_t> MainThreadDepth;

void TrackEnter(TTrackedName name) noexcept;
// The flag (0 normal return, 1 exception) is accepted and ignored.
void TrackLeave(int flag = 0) noexcept;

// Whether s is the main thread's; decided on the first call after the main
// thread is recorded.
bool ResolveMainThread(TZoritThreadState& s) noexcept;

inline bool OnMainThread(TZoritThreadState& s) noexcept {
  return s.ThreadKind == 0 ? ResolveMainThread(s) : s.ThreadKind == 1;
}

// The hooks' steps on the thread of s, inlined into every tracked scope: a
// few stores into the thread's own arrays and the callbacks, nothing more.
inline void EnterTrackedMethod(TZoritThreadState& s, TTrackedName name) noexcept {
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

inline void LeaveTrackedMethod(TZoritThreadState& s) noexcept {
  PopTrackedMethod(s);
  if (const TTrackLeaveProc callback = TrackLeaveCallback.load(std::memory_order_relaxed)) callback();
  if (OnMainThread(s)) {
    // An unmatched leave (say, of a call entered before the main thread was
    // known) must not leave the depth negative.
    const int32_t depth = MainThreadDepth.load(std::memory_order_relaxed);
    MainThreadDepth.store(depth > 0 ? depth - 1 : 0, std::memory_order_release);
  }
}

// Enters on construction and leaves on every way out of the scope; the
// thread's state is looked up once, on entry.
class TTrackScope {
public:
  explicit TTrackScope(TTrackedName name) noexcept : FState(ZoritThreadState()) { EnterTrackedMethod(FState, name); }
  ~TTrackScope() { LeaveTrackedMethod(FState); }
  TTrackScope(const TTrackScope&) = delete;
  TTrackScope& operator=(const TTrackScope&) = delete;

private:
  TZoritThreadState& FState;
};

}  // namespace Zorit

// First line of every method: KOVA_TRACK(); a label that differs from its
// function's on purpose is written: KOVA_TRACK("TClass.Other").
#define KOVA_TRACK(...) KOVA_TRACK_SCOPE(::Zorit::TTrackScope __VA_OPT__(, ) __VA_ARGS__)
