#include "Kova.Runtime.Win.h"

#include "Kova.Navigation.Manager.h"
#include "Kova.View.Win.Monitor.h"
#include "Kova.View.Win.Points.h"
#include "zorit.tracking.h"

namespace Kova {

TWinRuntime::TWinRuntime() {
  KOVA_TRACK("TWinRuntime.Create");
  TWinMonitor::EnableDpiAwareness();
  WinPointsHelper().UpdateScaleFactor();
}

bool TWinRuntime::HandleCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK("TWinRuntime.HandleCtrlAccelerator");
  return GetNavigation()->HandleCtrlAccelerator(AVirtualKey);
}

}  // namespace Kova
