#pragma once
// The tracking of the platform layer's own methods (the application host and
// the assertion procedures). The diagnostics kit's hooks sit above this
// layer, so its methods reach them through two slots that the framework's
// start-up fills in with the kit's TrackEnter and TrackLeave; while the slots
// are empty they report nothing. A scope leaves only what it entered.
#include <atomic>

#include "Kova.Platform.TrackLabel.h"

namespace Kova {

using TPlatformTrackEnterProc = void (*)(const char* name) noexcept;
using TPlatformTrackLeaveProc = void (*)(int flag) noexcept;
extern std::atomic<TPlatformTrackEnterProc> PlatformTrackEnter;
extern std::atomic<TPlatformTrackLeaveProc> PlatformTrackLeave;

class TPlatformTrackScope {
public:
  explicit TPlatformTrackScope(const char* name) noexcept {
    const TPlatformTrackEnterProc enter = PlatformTrackEnter.load(std::memory_order_acquire);
    if (!enter) return;
    FLeave = PlatformTrackLeave.load(std::memory_order_acquire);
    enter(name);
  }
  ~TPlatformTrackScope() {
    if (FLeave) FLeave(0);
  }
  TPlatformTrackScope(const TPlatformTrackScope&) = delete;
  TPlatformTrackScope& operator=(const TPlatformTrackScope&) = delete;

private:
  TPlatformTrackLeaveProc FLeave = nullptr;
};

}  // namespace Kova

// First line of every tracked method of this layer: KOVA_PLATFORM_TRACK();
// a label that differs from its function's is written as the argument.
#define KOVA_PLATFORM_TRACK(...) KOVA_TRACK_SCOPE(::Kova::TPlatformTrackScope __VA_OPT__(, ) __VA_ARGS__)
