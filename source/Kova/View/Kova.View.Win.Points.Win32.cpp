/*
 * Reads the monitor's DPI and provides the one helper that all callers share, built at first use.
 */
#include "Kova.View.Win.Points.h"

#include "Kova.Platform.Windows.h"
#include <shellscalingapi.h>

#include "zorit.tracking.h"

namespace Kova {

bool TWinPointsHelper::ReadMonitorDPI(int& ADpi) const {
  KOVA_TRACK();
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  UINT dpiX = 0, dpiY = 0;
  // On failure ADpi stays untouched; on success the horizontal DPI serves for both axes.
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) return false;
  ADpi = static_cast<int>(dpiX);
  return true;
}

const TWinPointsHelper& WinPointsHelper() {
  KOVA_TRACK();
  static const TWinPointsHelper helper;
  return helper;
}

}  // namespace Kova
