#pragma once
// TInstrumentingHelper: timing for log lines.
//  - Class side: a millisecond stamp and a description of the calling thread;
//    no state, so any thread may call them.
//  - Instance side: a named stopwatch for one thread. StopTiming (also run by
//    freeing a started one) logs "=== <name>: COMPLETED in <ms> ms ===", the
//    milliseconds grouped by the user's thousands separator.
// It logs through the logger facade, so it lives in the logger's layer.
#include <cstdint>
#include <string>

#include "Kova.Core.ObjectUnit.h"

namespace Kova {

class TInstrumentingHelper : public TCoreObject {
public:
  explicit TInstrumentingHelper(std::string AOperationName);

  // Milliseconds on the performance counter's own scale, not a wall-clock time.
  static int64_t GetCurrentTimestamp();
  // "Thread=<id>, IsMain=True" or "..., IsMain=False".
  static std::string GetThreadInfo();

  // Measures afresh from now.
  void StartTiming();
  // Nothing unless started; otherwise stops and logs the completion line.
  void StopTiming();
  // Whole milliseconds measured so far (the running span included); 0 before
  // the first start.
  int64_t GetElapsedMilliseconds() const;
  // Hands the text unchanged to the logger, under the switch ALogType.
  void LogWithTimestamp(const std::string& AMessage, bool ALogType);

protected:
  void BeforeDestruction() override;

private:
  std::string FOperationName;
  bool FStarted = false;
  // Performance-counter ticks: when the running span began, and spans done.
  int64_t FStartTicks = 0;
  int64_t FElapsedTicks = 0;
};

}  // namespace Kova
