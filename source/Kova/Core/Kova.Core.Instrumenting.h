#pragma once
// TInstrumentingHelper: a millisecond stamp and a description of the calling
// thread, for timing lines in the log. No state: any thread may call them.
#include <cstdint>
#include <string>

namespace Kova {

class TInstrumentingHelper {
public:
  TInstrumentingHelper() = delete;

  // Milliseconds on the performance counter's own scale, not a wall-clock time.
  static int64_t GetCurrentTimestamp();
  // "Thread=<id>, IsMain=True" or "..., IsMain=False".
  static std::string GetThreadInfo();
};

}  // namespace Kova
