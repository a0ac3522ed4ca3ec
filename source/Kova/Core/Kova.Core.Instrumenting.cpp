/*
 * Turns the performance counter into milliseconds and describes the calling thread as text.
 */
#include "Kova.Core.Instrumenting.h"

#include "Kova.Platform.Counter.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Thread.h"
#include "zorit.tracking.h"

namespace Kova {

int64_t TInstrumentingHelper::GetCurrentTimestamp() {
  KOVA_TRACK("TInstrumentingHelper.GetCurrentTimestamp");
  // At 10,000,000 ticks a second, a millisecond is 10,000 ticks, so a count of 25,009,999 gives
  // 2500.
  return PerformanceCounter() / (PerformanceFrequency() / 1000);
}

std::string TInstrumentingHelper::GetThreadInfo() {
  KOVA_TRACK("TInstrumentingHelper.GetThreadInfo");
  return Format("Thread=%llu, IsMain=%s", static_cast<unsigned long long>(CurrentThreadId()),
                BoolToStr(IsMainThread()));
}

}  // namespace Kova
