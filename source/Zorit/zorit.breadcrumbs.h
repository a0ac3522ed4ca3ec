#pragma once
// The calling thread's ring of the 128 most recent tracked names, and its text
// (oldest first, CR LF between).
#include <string>

#include "zorit.threadstate.h"

namespace Zorit {

inline void AddBreadcrumb(TZoritThreadState& s, TTrackedName name) noexcept {
  if (!name) return;
  s.Ring[s.RingHead] = name;
  if (++s.RingHead == kBreadcrumbCapacity) s.RingHead = 0;
  if (s.RingCount < kBreadcrumbCapacity) ++s.RingCount;
}

void AddBreadcrumb(TTrackedName name) noexcept;
std::string GetBreadcrumbsText();

}  // namespace Zorit
