#include "Kova.Core.Units.h"

#include <atomic>

#include "Kova.Core.AssertionHandler.h"
#include "Kova.Core.Exceptions.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Thread.h"
#include "zorit.leakwatch.h"
#include "zorit.memory.h"
#include "zorit.timing.h"

namespace Kova {

namespace {
std::atomic<bool> gInitialized{false};
}

void InitializeUnits() {
  if (gInitialized.exchange(true)) return;
  RecordMainThread();
  // The diagnostics kit first, so that it sees every later object and call.
  Zorit::InitializeTimingUnit();
  Zorit::StartMemoryTracking();
  InitializeLoggerUnit();
  InstallAssertionHandler();
}

void FinalizeUnits() {
  if (!gInitialized.exchange(false)) return;
  UninstallAssertionHandler();
  FinalizeExceptionsUnit();
  FinalizeLoggerUnit();
  Zorit::ShutdownLeakWatch();
  Zorit::StopMemoryTracking();
  Zorit::FinalizeTimingUnit();
}

}  // namespace Kova
