#pragma once
// TWinMonitor: the Windows monitor control. Its size is the primary screen's
// (SM_CXSCREEN by SM_CYSCREEN) in points with the zoom removed, read at each
// call. EnableDpiAwareness makes the process per-monitor DPI aware; a refusal
// (the awareness was set already, by a manifest or an earlier call) is no
// error. Win32 only.
#include "Kova.View.Monitor.h"

namespace Kova {

class TWinMonitor : public TPixelMonitor {
public:
  using TPixelMonitor::TPixelMonitor;

  static void EnableDpiAwareness();

protected:
  void ReadScreenPixels(int& AWidth, int& AHeight) const override;
};

}  // namespace Kova
