/*
 * Lists the calling thread's ring of tracked names as text, oldest first.
 */
#include "zorit.breadcrumbs.h"

#include "zorit.stacktrace.h"

namespace Zorit {

void AddBreadcrumb(TTrackedName name) noexcept { AddBreadcrumb(ZoritThreadState(), name); }

std::string GetBreadcrumbsText() {
  const TZoritThreadState& s = ZoritThreadState();
  std::string text;
  if (s.RingCount <= 0) return text;
  // With RingHead 5 and 128 names held, start is -123, which wraps to slot 5.
  int32_t start = s.RingHead - s.RingCount;
  if (start < 0) start += kBreadcrumbCapacity;
  for (int32_t i = 0; i < s.RingCount; ++i) AppendTrackedName(text, s.Ring[(start + i) % kBreadcrumbCapacity]);
  return text;
}

}  // namespace Zorit
