#include "Kova.Core.Units.h"

#include <atomic>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Thread.h"

namespace Kova {

namespace {
std::atomic<bool> gInitialized{false};
}

void InitializeUnits() {
  if (gInitialized.exchange(true)) return;
  RecordMainThread();
  InitializeLoggerUnit();
}

void FinalizeUnits() {
  if (!gInitialized.exchange(false)) return;
  FinalizeLoggerUnit();
}

}  // namespace Kova
