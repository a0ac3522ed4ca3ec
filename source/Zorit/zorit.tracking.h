#pragma once
// The hooks every method calls on entry and exit, the profiler's callback
// slots, and the main thread's process-wide copy of its stack. The hooks take
// no lock, allocate nothing and copy no text.
#include <atomic>
#include <cstdint>
#include <string>

#include "Kova.Platform.TrackLabel.h"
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

// Enters on construction and leaves on every way out of the scope.
class TTrackScope {
public:
  explicit TTrackScope(TTrackedName name) noexcept { TrackEnter(name); }
  ~TTrackScope() { TrackLeave(); }
  TTrackScope(const TTrackScope&) = delete;
  TTrackScope& operator=(const TTrackScope&) = delete;
};

}  // namespace Zorit

// First line of every method: KOVA_TRACK(); a label that differs from its
// function's on purpose is written: KOVA_TRACK("TClass.Other").
#define KOVA_TRACK(...) KOVA_TRACK_SCOPE(::Zorit::TTrackScope __VA_OPT__(, ) __VA_ARGS__)
