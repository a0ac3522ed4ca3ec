#pragma once
// The process-wide notification facade and the notification builder.
//  - Notifications: the facade over the runtime's notification service, made
//    and freed by the runtime; nil while no runtime has made one. Freeing the
//    facade leaves the service alone. Main thread only.
//  - TNotificationBuilder: fills one notification in steps. A plain one stays
//    the builder's until Send hands it to the service (and is freed with the
//    builder if it was not sent). A status one is the service's own from the
//    start: the builder edits the one the service keeps under the key, and
//    Send has nothing left to do.
#include <any>
#include <string>

#include "Kova.View.Notifications.Service.h"

namespace Kova {

class TNotifications : public TCoreObject {
public:
  explicit TNotifications(TKovaNotificationService* AService);

  TKovaNotificationService* Service() const { return FService; }
  std::string DefaultCategory = "general";

protected:
  void BeforeDestruction() override;

private:
  TKovaNotificationService* const FService;
};

extern TNotifications* Notifications;

class TNotificationBuilder : public TCoreObject {
public:
  // Both assert "TNotificationBuilder.Create: Service is nil".
  // A plain notification for AService.
  explicit TNotificationBuilder(TKovaNotificationService* AService);
  // The status notification AService keeps under AStatusKey.
  TNotificationBuilder(TKovaNotificationService* AService, const std::string& AStatusKey);

  TNotificationBuilder& Title(const std::string& AValue);
  TNotificationBuilder& Message(const std::string& AValue);
  TNotificationBuilder& Category(const std::string& AValue);
  TNotificationBuilder& Priority(TNotificationPriority AValue);
  TNotificationBuilder& Data(std::any AValue);
  TNotificationBuilder& Persistent(bool AValue);

  // The notification being built; nil once a plain one was sent.
  TKovaNotification* Notification() const { return FNotification; }
  // A plain notification goes to the service for delivery, once; raises
  // when it was sent already (and as the service's Notify raises).
  void Send();

protected:
  void BeforeDestruction() override;

private:
  TKovaNotification& Current();

  TKovaNotification* FNotification = nullptr;
  TKovaStatusNotification* FStatusNotification = nullptr;
  TKovaNotificationService* const FService;
  const bool FIsStatus;
};

}  // namespace Kova
