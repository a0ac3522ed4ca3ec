#pragma once
// TWinPlatformDebugger: the logger's platform debugger on Windows, for
// reports on the native side (the tree of windows, the system) written into
// the log of the logger it was made for, which it does not own. The Windows
// runtime makes one and hands it to the logger. Its reports are not built
// yet: each operation does nothing. Main thread only; Win32 only.
#include <string>

#include "Kova.Dev.Logger.h"

namespace Kova {

class TWinPlatformDebugger : public IPlatformDebugger {
public:
  explicit TWinPlatformDebugger(TDevLogger* ADevLogger);

  TDevLogger* Logger() const { return FDevLogger; }

  void LogNativeHierarchy(const std::string& ATitle) override;
  void LogTouchEventDiagnostics(TCoreObject* Control) override;
  void LogPlatformSpecificInfo() override;

private:
  TDevLogger* FDevLogger;
};

}  // namespace Kova
