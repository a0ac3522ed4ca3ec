#include "Kova.View.NotificationManager.h"

#include <utility>

#include "Kova.Core.Types.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Assert.h"
#include "zorit.tracking.h"

namespace Kova {

TNotifications* Notifications = nullptr;

TNotifications::TNotifications(TKovaNotificationService* AService) : FService(AService) {
  KOVA_TRACK_CHECKED("TNotifications.Create");
  DevLogger->Log("TNotifications: Created", LogNotifications);
}

void TNotifications::BeforeDestruction() {
  KOVA_TRACK_CHECKED("TNotifications.BeforeDestruction");
  DevLogger->Log("TNotifications: Destroying", LogNotifications);
  TCoreObject::BeforeDestruction();
}

TNotificationBuilder::TNotificationBuilder(TKovaNotificationService* AService)
    : FService(AService), FIsStatus(false) {
  KOVA_TRACK_CHECKED("TNotificationBuilder.Create");
  KOVA_ASSERT(AService, "TNotificationBuilder.Create: Service is nil");
  FNotification = New<TKovaNotification>();
}

TNotificationBuilder::TNotificationBuilder(TKovaNotificationService* AService, const std::string& AStatusKey)
    : FService(AService), FIsStatus(true) {
  KOVA_TRACK_CHECKED("TNotificationBuilder.Create");
  KOVA_ASSERT(AService, "TNotificationBuilder.Create: Service is nil");
  FStatusNotification = FService->StatusNotification(AStatusKey);
  FNotification = FStatusNotification;
}

void TNotificationBuilder::BeforeDestruction() {
  KOVA_TRACK_CHECKED("TNotificationBuilder.BeforeDestruction");
  // A status notification handed to the service belongs to the service.
  if (!FIsStatus || (FStatusNotification && FStatusNotification != FNotification)) FreeObject(FNotification);
  FNotification = nullptr;
  TCoreObject::BeforeDestruction();
}

TKovaNotification& TNotificationBuilder::Current() {
  KOVA_TRACK_CHECKED("TNotificationBuilder.Current");
  if (!FNotification) throw Exception("TNotificationBuilder: the notification was sent already");
  return *FNotification;
}

TNotificationBuilder& TNotificationBuilder::Title(const std::string& AValue) {
  KOVA_TRACK_CHECKED("TNotificationBuilder.Title");
  Current().Title = AValue;
  return *this;
}

TNotificationBuilder& TNotificationBuilder::Message(const std::string& AValue) {
  KOVA_TRACK_CHECKED("TNotificationBuilder.Message");
  Current().Message = AValue;
  return *this;
}

TNotificationBuilder& TNotificationBuilder::Category(const std::string& AValue) {
  KOVA_TRACK_CHECKED("TNotificationBuilder.Category");
  Current().Category = AValue;
  return *this;
}

TNotificationBuilder& TNotificationBuilder::Priority(TNotificationPriority AValue) {
  KOVA_TRACK_CHECKED("TNotificationBuilder.Priority");
  Current().Priority = AValue;
  return *this;
}

TNotificationBuilder& TNotificationBuilder::Data(std::any AValue) {
  KOVA_TRACK_CHECKED("TNotificationBuilder.Data");
  Current().Data = std::move(AValue);
  return *this;
}

TNotificationBuilder& TNotificationBuilder::Persistent(bool AValue) {
  KOVA_TRACK_CHECKED("TNotificationBuilder.Persistent");
  Current().Persistent = AValue;
  return *this;
}

void TNotificationBuilder::Send() {
  KOVA_TRACK_CHECKED("TNotificationBuilder.Send");
  if (FIsStatus) return;
  TKovaNotification& notification = Current();
  FNotification = nullptr;
  FService->Notify(&notification);
}

}  // namespace Kova
