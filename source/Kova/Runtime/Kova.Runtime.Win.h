#pragma once
// TWinRuntime: the runtime on Windows. Making it makes the process per-monitor
// DPI aware and fixes the screen scale once; its theater is the Win32 main
// window. Only under this runtime do the windows offer Ctrl shortcuts to the
// navigation. Win32 only.
#include "Kova.Runtime.h"

namespace Kova {

class TWinRuntime : public TKovaRuntime {
public:
  TWinRuntime();

  bool GetIsWindows() override;
  // Offered to the navigation.
  bool HandleCtrlAccelerator(uint16_t AVirtualKey) override;

protected:
  TTheater* CreateTheaterInstance() override;
  TKovaNotificationService* CreateNotificationServiceInstance() override;
};

}  // namespace Kova
