/*
 * Sets the process's DPI awareness and reads the primary screen's size; awareness has to come
 * first, or Windows may report scaled sizes.
 */
#include "Kova.View.Win.Monitor.h"

#include "Kova.Platform.Windows.h"
#include <shellscalingapi.h>

#include "zorit.tracking.h"

namespace Kova {

void TWinMonitor::EnableDpiAwareness() {
  KOVA_TRACK();
  SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE);
}

void TWinMonitor::ReadScreenPixels(int& AWidth, int& AHeight) const {
  KOVA_TRACK();
  AWidth = GetSystemMetrics(SM_CXSCREEN);
  AHeight = GetSystemMetrics(SM_CYSCREEN);
}

}  // namespace Kova
