#include "Kova.Runtime.Win.h"

#include "Kova.View.Win.Monitor.h"
#include "Kova.View.Win.Points.h"
#include "zorit.tracking.h"

namespace Kova {

TWinRuntime::TWinRuntime() {
  KOVA_TRACK("TWinRuntime.Create");
  TWinMonitor::EnableDpiAwareness();
  WinPointsHelper().UpdateScaleFactor();
}

}  // namespace Kova
