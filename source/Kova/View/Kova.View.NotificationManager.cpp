/*
 * Fills a notification through chained setters and passes it to the notification service. The
 * setters reach the object through Current, which raises once Send has given a plain one away. A
 * status notification comes from the service by key, so edits land directly in the kept object and
 * the builder must not free it. The facade pointer starts null and the facade itself just holds
 * the service it was given.
 */
#include "Kova.View.NotificationManager.h"

#include <utility>

#include "Kova.Core.Types.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Assert.h"
#include "zorit.tracking.h"

namespace Kova {

TNotifications* Notifications = nullptr;

TNotifications::TNotifications(TKovaNotificationService* AService) : FService(AService) {
  KOVA_TRACK();
  DevLogger->Log("TNotifications: Created", LogNotifications);
}

void TNotifications::BeforeDestruction() {
  KOVA_TRACK();
  DevLogger->Log("TNotifications: Destroying", LogNotifications);
  TCoreObject::BeforeDestruction();
}

TNotificationBuilder::TNotificationBuilder(TKovaNotificationService* AService)
    : FService(AService), FIsStatus(false) {
  KOVA_TRACK();
  KOVA_ASSERT(AService, "TNotificationBuilder.Create: Service is nil");
  FNotification = New<TKovaNotification>();
}

TNotificationBuilder::TNotificationBuilder(TKovaNotificationService* AService, const std::string& AStatusKey)
    : FService(AService), FIsStatus(true) {
  KOVA_TRACK();
  KOVA_ASSERT(AService, "TNotificationBuilder.Create: Service is nil");
  // The same key yields the same object, so a second builder for that key starts from the title,
  // message and other values the earlier one left.
  FStatusNotification = FService->StatusNotification(AStatusKey);
  FNotification = FStatusNotification;
}

void TNotificationBuilder::BeforeDestruction() {
  KOVA_TRACK();
  // A status notification handed to the service belongs to the service.
  if (!FIsStatus || (FStatusNotification && FStatusNotification != FNotification)) FreeObject(FNotification);
  FNotification = nullptr;
  TCoreObject::BeforeDestruction();
}

// Turns a setter call after Send into an exception; without the check it would write through the
// null pointer that Send leaves behind.
TKovaNotification& TNotificationBuilder::Current() {
  KOVA_TRACK();
  if (!FNotification) throw Exception("TNotificationBuilder: the notification was sent already");
  return *FNotification;
}

TNotificationBuilder& TNotificationBuilder::Title(const std::string& AValue) {
  KOVA_TRACK();
  Current().Title = AValue;
  return *this;
}

TNotificationBuilder& TNotificationBuilder::Message(const std::string& AValue) {
  KOVA_TRACK();
  Current().Message = AValue;
  return *this;
}

TNotificationBuilder& TNotificationBuilder::Category(const std::string& AValue) {
  KOVA_TRACK();
  Current().Category = AValue;
  return *this;
}

TNotificationBuilder& TNotificationBuilder::Priority(TNotificationPriority AValue) {
  KOVA_TRACK();
  Current().Priority = AValue;
  return *this;
}

TNotificationBuilder& TNotificationBuilder::Data(std::any AValue) {
  KOVA_TRACK();
  Current().Data = std::move(AValue);
  return *this;
}

TNotificationBuilder& TNotificationBuilder::Persistent(bool AValue) {
  KOVA_TRACK();
  Current().Persistent = AValue;
  return *this;
}

void TNotificationBuilder::Send() {
  KOVA_TRACK();
  if (FIsStatus) return;
  TKovaNotification& notification = Current();
  // Cleared before the call because Notify takes ownership in its first statement. If Notify then
  // raises, BeforeDestruction finds no pointer here and cannot free the object a second time.
  FNotification = nullptr;
  FService->Notify(&notification);
}

}  // namespace Kova
