#pragma once
// TKovaNotificationService: carries notifications to subscribers on its own
// threaded service, keeps the status notifications by key and a history of
// what it delivered, and hands notifications to the operating system through
// two back-end operations (a platform service overrides them; here they raise
// ENotImplemented).
//  - Delivery: the subscriptions as they are when Notify is called, in the
//    order they were made, one work item ("NotifySubscribers") on the pool.
//    There each filter (none: every notification) runs; a subscription whose
//    filter passes gets its handler run on the main thread while the pool
//    thread waits. What a filter raises skips that subscription, what a
//    handler raises is caught on the main thread; both are logged and the
//    other subscriptions still get the notification. Delivery ends early once
//    the service or the application stops.
//  - The service owns what it is handed: the history keeps the latest
//    MaxHistoryCount notifications (1000 at first); a notification still
//    being delivered lives on until its delivery ends.
// A handler must not wait for the pool: the pool waits for the handler.
// The tables are guarded by one lock; any thread may call.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.View.Notifications.Types.h"

namespace Kova {

using TNotificationFilter = std::function<bool(TKovaNotification*)>;
using TNotificationEvent = std::function<void(TKovaNotification*)>;

struct TSubscription {
  // Empty: every notification.
  TNotificationFilter Filter;
  TNotificationEvent Handler;
};

class TKovaNotificationService : public TCoreThreadedService {
public:
  using TNotificationRef = std::shared_ptr<TKovaNotification>;

  explicit TKovaNotificationService(TKovaObject* AOwner);

  // The handle Unsubscribe takes; handles start at 1 and are never reused.
  uint64_t Subscribe(TNotificationFilter AFilter, TNotificationEvent AHandler);
  // An unknown handle is ignored.
  void Unsubscribe(uint64_t AHandle);

  // Takes ANotification over, records it in the history and delivers it.
  // Raises once the service is shutting down; the history keeps it then too.
  void Notify(TKovaNotification* ANotification);

  // The status notification kept under the key; made, and kept for the
  // service's life, when there is none. Owned by the service.
  TKovaStatusNotification* StatusNotification(const std::string& AStatusKey);

  int32_t MaxHistoryCount() const;
  // Drops the oldest entries beyond the new limit (below 0 counts as 0).
  void MaxHistoryCount(int32_t AValue);
  size_t HistoryCount() const;

protected:
  void BeforeDestruction() override;
  void DoShutdown() override;

  // Queues the delivery of ANotification to the current subscriptions.
  virtual void DoNotify(const TNotificationRef& ANotification);
  virtual void DoUpdateAppBadge(int32_t ACount);
  virtual void DoShowSystemNotification(TKovaNotification* ANotification);

private:
  void TrimHistory();

  std::map<uint64_t, TSubscription> FSubscriptions;
  std::map<std::string, TOwnedPtr<TKovaStatusNotification>> FStatusNotifications;
  std::deque<TNotificationRef> FNotificationHistory;
  uint64_t FNextHandle = 1;
  int32_t FMaxHistoryCount = 1000;
  // Guards the three tables, the next handle and the history limit.
  mutable std::mutex FLock;
};

}  // namespace Kova
