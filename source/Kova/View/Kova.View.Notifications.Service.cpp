/*
 * Stores subscriptions, status notifications and history under one lock, and delivers each
 * notification from a pool work item. Notify takes ownership, records the notification, and
 * DoNotify copies the subscriptions and queues the work. The pool thread runs the filters and, for
 * each match, posts the handler to the main thread and waits for its event before going on. The
 * queued work holds its own references, so it does not depend on the tables after it is queued.
 * FLock is not recursive, so a method holding it must not call another one that locks.
 */
#include "Kova.View.Notifications.Service.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Kova.Core.Types.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

void LogNotificationText(const std::string& AText) { DevLogger->Log(AText, LogNotifications); }

// How often a pool thread waiting for a handler looks whether the service stops.
constexpr uint32_t HandlerPollMs = 20;

// Runs on the pool: every filter, and each passing handler on the main thread.
void DeliverToSubscribers(const std::shared_ptr<TThreadedServiceState>& AState,
                          const std::vector<TSubscription>& ASubscriptions,
                          const TKovaNotificationService::TNotificationRef& ANotification) {
  KOVA_TRACK();
  for (const TSubscription& subscription : ASubscriptions) {
    if (AState->ShouldStop()) return;
    try {
      // Runs on the pool thread, so a filter must not touch what belongs to the main thread. An
      // exception here leads to the outer catch, and the loop goes on with the next subscription.
      if (subscription.Filter && !subscription.Filter(ANotification.get())) continue;
      // Shared between both threads: the pool thread may give up waiting when the service stops,
      // while the posted handler still has to signal an event that exists.
      auto handled = std::make_shared<TManualEvent>();
      AState->RunOnMainThread([handler = subscription.Handler, ANotification, handled] {
        try {
          if (handler) handler(ANotification.get());
        } catch (const std::exception& e) {
          LogNotificationText(Format("TKovaNotificationService: Handler error: %s", ExceptionMessage(e)));
        }
        handled->SetEvent();
      });
      // A hand-over the stopping service drops never signals.
      while (!handled->WaitFor(HandlerPollMs))
        if (AState->ShouldStop()) return;
    } catch (const std::exception& e) {
      LogNotificationText(Format("TKovaNotificationService: Filter error: %s", ExceptionMessage(e)));
    }
  }
}

}  // namespace

TKovaNotificationService::TKovaNotificationService(TKovaObject* AOwner) : TCoreThreadedService(AOwner) {
  KOVA_TRACK();
  LogNotificationText("TKovaNotificationService: Created");
}

uint64_t TKovaNotificationService::Subscribe(TNotificationFilter AFilter, TNotificationEvent AHandler) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  const uint64_t handle = FNextHandle++;
  // The map is ordered by handle and handles count upwards, which is what gives delivery in
  // subscription order.
  FSubscriptions[handle] = TSubscription{std::move(AFilter), std::move(AHandler)};
  return handle;
}

void TKovaNotificationService::Unsubscribe(uint64_t AHandle) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  // A delivery already queued works from its own copy, so the handler may still be called after
  // this returns.
  FSubscriptions.erase(AHandle);
}

void TKovaNotificationService::Notify(TKovaNotification* ANotification) {
  KOVA_TRACK();
  // Wrapped before anything that can throw, so the object is freed on failure too. With a history
  // limit of 0, TrimHistory drops the entry at once and this reference alone keeps it alive for
  // DoNotify.
  const TNotificationRef notification(ANotification, TFreeDeleter());
  {
    std::lock_guard<std::mutex> lock(FLock);
    FNotificationHistory.push_back(notification);
    TrimHistory();
  }
  DoNotify(notification);
}

void TKovaNotificationService::DoNotify(const TNotificationRef& ANotification) {
  KOVA_TRACK();
  // Copied under the lock but used outside it, so filters and handlers may subscribe or
  // unsubscribe without deadlock.
  std::vector<TSubscription> snapshot;
  {
    std::lock_guard<std::mutex> lock(FLock);
    for (const auto& [handle, subscription] : FSubscriptions) snapshot.push_back(subscription);
  }
  RunAsync([state = SharedState(), snapshot = std::move(snapshot),
            ANotification] { DeliverToSubscribers(state, snapshot, ANotification); },
           "NotifySubscribers");
}

TKovaStatusNotification* TKovaNotificationService::StatusNotification(const std::string& AStatusKey) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  // The index operator inserts an empty pointer for a new key; the check below fills it, also when
  // an earlier attempt failed in New and left the entry empty.
  TOwnedPtr<TKovaStatusNotification>& kept = FStatusNotifications[AStatusKey];
  if (!kept) {
    kept.reset(New<TKovaStatusNotification>());
    kept->StatusKey = AStatusKey;
  }
  return kept.get();
}

int32_t TKovaNotificationService::MaxHistoryCount() const {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  return FMaxHistoryCount;
}

void TKovaNotificationService::MaxHistoryCount(int32_t AValue) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  // Stored as given: after -5 the getter returns -5, although the history is trimmed to nothing.
  FMaxHistoryCount = AValue;
  TrimHistory();
}

size_t TKovaNotificationService::HistoryCount() const {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  return FNotificationHistory.size();
}

// The caller must hold FLock. Negative limits become 0 before the cast, since -1 as size_t would
// be huge and nothing would be dropped. With limit 2 and five entries, the three at the front, the
// oldest, go.
void TKovaNotificationService::TrimHistory() {
  KOVA_TRACK();
  const size_t limit = static_cast<size_t>(std::max(FMaxHistoryCount, 0));
  while (FNotificationHistory.size() > limit) FNotificationHistory.pop_front();
}

void TKovaNotificationService::DoUpdateAppBadge(int32_t ACount) {
  KOVA_TRACK();
  (void)ACount;
  throw ENotImplemented("TKovaNotificationService.DoUpdateAppBadge: no badge on this platform");
}

void TKovaNotificationService::DoShowSystemNotification(TKovaNotification* ANotification) {
  KOVA_TRACK();
  (void)ANotification;
  throw ENotImplemented("TKovaNotificationService.DoShowSystemNotification: no system notifications on this platform");
}

void TKovaNotificationService::DoShutdown() {
  KOVA_TRACK();
  LogNotificationText("TKovaNotificationService: Shutting down");
  TCoreThreadedService::DoShutdown();
}

void TKovaNotificationService::BeforeDestruction() {
  KOVA_TRACK();
  LogNotificationText("TKovaNotificationService: Destroying");
  {
    // The lock ends with this block, before the base class waits for the pool: a filter still
    // running there may call into the service and need it. Pointers handed out by
    // StatusNotification become invalid here.
    std::lock_guard<std::mutex> lock(FLock);
    FStatusNotifications.clear();
    FNotificationHistory.clear();
    FSubscriptions.clear();
  }
  // Signals the shutdown, then stops and waits for the pool.
  TCoreThreadedService::BeforeDestruction();
}

}  // namespace Kova
