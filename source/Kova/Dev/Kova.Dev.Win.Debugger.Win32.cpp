#include "Kova.Dev.Win.Debugger.h"

#include "zorit.tracking.h"

namespace Kova {

TWinPlatformDebugger::TWinPlatformDebugger(TDevLogger* ADevLogger) : FDevLogger(ADevLogger) {
  KOVA_TRACK("TWinPlatformDebugger.Create");
}

void TWinPlatformDebugger::LogNativeHierarchy(const std::string&) {
  KOVA_TRACK("TWinPlatformDebugger.LogNativeHierarchy");
  // The window-tree report is not built yet.
}

void TWinPlatformDebugger::LogTouchEventDiagnostics(TCoreObject*) {
  KOVA_TRACK("TWinPlatformDebugger.LogTouchEventDiagnostics");
  // The touch report is not built yet.
}

void TWinPlatformDebugger::LogPlatformSpecificInfo() {
  KOVA_TRACK("TWinPlatformDebugger.LogPlatformSpecificInfo");
  // The system report is not built yet.
}

}  // namespace Kova
