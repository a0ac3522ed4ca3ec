#pragma once
// TWinNotificationService: the notification service on Windows. It shows no
// desktop notification and no badge: a system notification becomes one line,
// "[category] title: message", in the debugger output, and a badge count is
// only logged. Neither operation takes the service's lock.
// SystemNotificationLine is neutral; the rest is Win32 only.
#include <string>

#include "Kova.View.Notifications.Service.h"

namespace Kova {

class TWinNotificationService : public TKovaNotificationService {
public:
  explicit TWinNotificationService(TKovaObject* AOwner);

  static std::string SystemNotificationLine(const TKovaNotification& ANotification);

protected:
  void DoUpdateAppBadge(int32_t ACount) override;
  void DoShowSystemNotification(TKovaNotification* ANotification) override;
};

}  // namespace Kova
