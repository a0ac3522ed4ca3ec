/*
 * Formats a notification as one line: category "Mail", title "New" and message "Hello" give
 * "[Mail] New: Hello".
 */
#include "Kova.View.Win.NotificationService.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

std::string TWinNotificationService::SystemNotificationLine(const TKovaNotification& ANotification) {
  KOVA_TRACK();
  return Format("[%s] %s: %s", ANotification.Category, ANotification.Title, ANotification.Message);
}

}  // namespace Kova
