/*
 * Times one named operation with the performance counter and logs its duration. StartTiming notes
 * the counter, StopTiming adds the ticks since then and writes the completion line, and
 * destruction stops a timing that is still running. FStarted links them, so a stop without a start
 * logs nothing.
 */
#include "Kova.Core.Instrumenting.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Counter.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Thread.h"
#include "zorit.tracking.h"

namespace Kova {

TInstrumentingHelper::TInstrumentingHelper(std::string AOperationName) : FOperationName(std::move(AOperationName)) {
  KOVA_TRACK();
}

int64_t TInstrumentingHelper::GetCurrentTimestamp() {
  KOVA_TRACK();
  // The divisor is ticks per millisecond: at 10,000,000 ticks a second it is 10,000, so 25,000,000
  // ticks give 2500.
  return PerformanceCounter() / (PerformanceFrequency() / 1000);
}

std::string TInstrumentingHelper::GetThreadInfo() {
  KOVA_TRACK();
  return Format("Thread=%llu, IsMain=%s", static_cast<unsigned long long>(CurrentThreadId()),
                BoolToStr(IsMainThread()));
}

void TInstrumentingHelper::StartTiming() {
  KOVA_TRACK();
  FElapsedTicks = 0;
  FStartTicks = PerformanceCounter();
  FStarted = true;
}

void TInstrumentingHelper::StopTiming() {
  KOVA_TRACK();
  if (!FStarted) return;
  FElapsedTicks += PerformanceCounter() - FStartTicks;
  // Cleared before the duration is formatted, or GetElapsedMilliseconds would add the running span
  // to ticks that already include it.
  FStarted = false;
  LogWithTimestamp(Format("=== %s: COMPLETED in %s ms ===", FOperationName,
                          GroupedInteger(GetElapsedMilliseconds(), UserThousandSeparator())),
                   true);
}

int64_t TInstrumentingHelper::GetElapsedMilliseconds() const {
  KOVA_TRACK();
  const int64_t ticks = FElapsedTicks + (FStarted ? PerformanceCounter() - FStartTicks : 0);
  return ticks > 0 ? ticks / (PerformanceFrequency() / 1000) : 0;
}

void TInstrumentingHelper::LogWithTimestamp(const std::string& AMessage, bool ALogType) {
  KOVA_TRACK();
  DevLogger->Log(AMessage, ALogType);
}

void TInstrumentingHelper::BeforeDestruction() {
  KOVA_TRACK();
  StopTiming();
  TCoreObject::BeforeDestruction();
}

}  // namespace Kova
