#include "Kova.Runtime.Win.h"

#include "Kova.Navigation.Manager.h"
#include "Kova.View.Win.Monitor.h"
#include "Kova.View.Win.NotificationService.h"
#include "Kova.View.Win.Points.h"
#include "Kova.View.Win.Theater.h"
#include "zorit.tracking.h"

namespace Kova {

TWinRuntime::TWinRuntime() {
  KOVA_TRACK("TWinRuntime.Create");
  FPlatformName = "Windows";
  TWinMonitor::EnableDpiAwareness();
  WinPointsHelper().UpdateScaleFactor();
}

bool TWinRuntime::GetIsWindows() {
  KOVA_TRACK("TWinRuntime.GetIsWindows");
  return true;
}

bool TWinRuntime::HandleCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK("TWinRuntime.HandleCtrlAccelerator");
  return GetNavigation()->HandleCtrlAccelerator(AVirtualKey);
}

TTheater* TWinRuntime::CreateTheaterInstance() {
  KOVA_TRACK("TWinRuntime.CreateTheaterInstance");
  return New<TWinTheater>(this);
}

TKovaNotificationService* TWinRuntime::CreateNotificationServiceInstance() {
  KOVA_TRACK("TWinRuntime.CreateNotificationServiceInstance");
  return New<TWinNotificationService>(this);
}

}  // namespace Kova
