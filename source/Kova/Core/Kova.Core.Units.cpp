#include "Kova.Core.Units.h"

#include <atomic>

#include "Kova.Core.AssertionHandler.h"
#include "Kova.Core.Exceptions.h"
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
  InstallAssertionHandler();
}

void FinalizeUnits() {
  if (!gInitialized.exchange(false)) return;
  UninstallAssertionHandler();
  FinalizeExceptionsUnit();
  FinalizeLoggerUnit();
}

}  // namespace Kova
