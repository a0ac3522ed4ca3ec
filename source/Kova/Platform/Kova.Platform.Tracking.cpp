/*
 * Defines the two hook slots, null until something is stored.
 */
#include "Kova.Platform.Tracking.h"

namespace Kova {

std::atomic<TPlatformTrackEnterProc> PlatformTrackEnter{nullptr};
std::atomic<TPlatformTrackLeaveProc> PlatformTrackLeave{nullptr};

}  // namespace Kova
