/*
 * Stands in for desktop notifications with text: a notification goes to the log and the debugger,
 * a badge count to the log alone.
 */
#include "Kova.View.Win.NotificationService.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "zorit.tracking.h"

namespace Kova {

TWinNotificationService::TWinNotificationService(TKovaObject* AOwner) : TKovaNotificationService(AOwner) {
  KOVA_TRACK();
  DevLogger->Log("TWinNotificationService: Created", LogNotifications);
}

void TWinNotificationService::DoUpdateAppBadge(int32_t ACount) {
  KOVA_TRACK();
  DevLogger->Log(Format("TWinNotificationService.DoUpdateAppBadge: %d (not implemented)", ACount), LogNotifications);
}

void TWinNotificationService::DoShowSystemNotification(TKovaNotification* ANotification) {
  KOVA_TRACK();
  // The pointer is dereferenced unchecked, so ANotification must not be null. Both outputs below
  // share this one line.
  const std::string line = SystemNotificationLine(*ANotification);
  DevLogger->Log("TWinNotificationService.DoShowSystemNotification: " + line, LogNotifications);
  OutputDebugStringW(ToWide(line).c_str());
}

}  // namespace Kova
