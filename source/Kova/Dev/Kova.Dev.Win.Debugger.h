#pragma once
// TWinPlatformDebugger: the logger's platform debugger on Windows, for
// reports on the native side written into the log of the logger it was made
// for (not owned), every line with the switch on:
//  - LogNativeHierarchy: the tree of windows below the calling thread's active
//    window (or the foreground one), one line per window with class, caption
//    (longer than 100 characters: its first 100 and "..."), screen rectangle,
//    size, style words and parent, two blanks deeper per level; then how many
//    windows the walk visited and how many distinct ones it met.
//  - LogPlatformSpecificInfo: the system's version and the desktop, active
//    and foreground windows.
//  - Touch diagnostics do not apply on Windows: one line says so.
// Handles are written as decimal numbers. The Windows runtime makes one and
// hands it to the logger. Main thread only (the active window is the calling
// thread's, and a walk keeps its state in the object); Win32 only.
#include <cstdint>
#include <string>
#include <vector>

#include "Kova.Dev.Logger.h"

namespace Kova {

class TWinPlatformDebugger : public IPlatformDebugger {
public:
  // A window handle (HWND) without the system's header.
  using TWindowHandle = void*;

  explicit TWinPlatformDebugger(TDevLogger* ADevLogger);

  TDevLogger* Logger() const { return FDevLogger; }

  void LogNativeHierarchy(const std::string& ATitle) override;
  void LogTouchEventDiagnostics(TCoreObject* Control) override;
  void LogPlatformSpecificInfo() override;

  // "<Unknown>" when the system gives no class name.
  static std::string GetClassNameText(TWindowHandle AHandle);
  static std::string GetCaptionText(TWindowHandle AHandle);
  // "VISIBLE CHILD CLIPCHILDREN CLIPSIBLINGS CONTROLPARENT", those set, or
  // "No notable styles".
  static std::string GetStyleText(TWindowHandle AHandle);

private:
  bool LogWindowNode(TWindowHandle AHandle, const std::string& APrefix, const std::string& ATitle, int32_t ADepth,
                     int32_t AMaxDepth);
  void LogWindowTree(TWindowHandle AHandle, const std::string& APrefix, const std::string& ATitle, int32_t ADepth,
                     int32_t AMaxDepth);
  void Log(const std::string& AText) const;

  TDevLogger* FDevLogger;
  int32_t FWindowCount = 0;
  std::vector<TWindowHandle> FWindowHandles;
};

}  // namespace Kova
