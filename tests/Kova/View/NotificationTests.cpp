// Notifications: the notification's defaults and id, delivery through the
// service's pool to handlers on the main thread, the history, the builder and
// the system-notification line. Delivery runs real pool threads; the test's
// thread is the main thread and pumps the host until the handlers have run.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Thread.h"
#include "Kova.View.NotificationManager.h"
#include "Kova.View.Win.NotificationService.h"
#include "PumpUntil.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Testing::PumpUntil;

TEST(Notification, ANewOneHasTheDefaultsAndAnIdOfItsLocalCreationTime) {
  // 2026-03-07 14:05:09.042 UTC in a zone two hours east.
  TFixedClock clock(1772892309042, 7200);
  SetClock(&clock);
  TKovaNotification* notification = New<TKovaNotification>();
  TKovaNotification* sameMillisecond = New<TKovaNotification>();
  SetClock(nullptr);

  EXPECT_EQ(notification->Category, "general");
  EXPECT_EQ(notification->Priority, npNormal);
  EXPECT_FALSE(notification->Persistent);
  EXPECT_TRUE(notification->Title.empty());
  EXPECT_TRUE(notification->Message.empty());
  EXPECT_FALSE(notification->Data.has_value());
  EXPECT_EQ(notification->Timestamp(), UnixMillisToDateTime(1772892309042 + 7200 * 1000));
  // 17 digits of local time, a hyphen, 0..999998 without leading zeros.
  EXPECT_TRUE(std::regex_match(notification->Id(), std::regex("20260307160509042-(0|[1-9][0-9]{0,5})")))
      << notification->Id();
  EXPECT_EQ(sameMillisecond->Id().substr(0, 18), "20260307160509042-");
  notification->Free();
  sameMillisecond->Free();

  TKovaStatusNotification* status = New<TKovaStatusNotification>();
  EXPECT_EQ(status->BadgeCount, -1);
  EXPECT_TRUE(status->StatusKey.empty());
  EXPECT_EQ(status->Category, "general");
  EXPECT_TRUE(std::regex_match(status->Id(), std::regex("[0-9]{17}-[0-9]{1,6}"))) << status->Id();
  status->Free();
}

TEST(Notification, TheWindowsSystemNotificationLine) {
  TKovaNotification* notification = New<TKovaNotification>();
  notification->Title = "Saved";
  notification->Message = "Done";
  EXPECT_EQ(TWinNotificationService::SystemNotificationLine(*notification), "[general] Saved: Done");
  notification->Category = "sync";
  notification->Title = "";
  EXPECT_EQ(TWinNotificationService::SystemNotificationLine(*notification), "[sync] : Done");
  notification->Free();
}

// A service of its own under a test root, and what its handlers saw.
class NotificationDelivery : public testing::Test {
protected:
  ~NotificationDelivery() override { FRoot->Free(); }

  // A handler that records the notification's title under AName, and on
  // which thread it ran.
  TNotificationEvent Record(const std::string& AName) {
    return [this, AName](TKovaNotification* ANotification) {
      if (!IsMainThread()) FOffMainThread = true;
      std::lock_guard<std::mutex> lock(FLock);
      FReceived.push_back(AName + ":" + ANotification->Title);
    };
  }
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> lock(FLock);
    return FReceived;
  }
  size_t ReceivedCount() { return Received().size(); }

  TKovaNotification* Titled(const std::string& ATitle) {
    TKovaNotification* notification = New<TKovaNotification>();
    notification->Title = ATitle;
    return notification;
  }

  Testing::TTestRoot* FRoot = New<Testing::TTestRoot>();
  TKovaNotificationService* FService = New<TKovaNotificationService>(FRoot);
  std::mutex FLock;
  std::vector<std::string> FReceived;
  std::atomic<bool> FOffMainThread{false};
};

TEST_F(NotificationDelivery, ARaisingFilterOrHandlerSkipsOnlyItsOwnSubscription) {
  TLogCapture log;
  FService->Subscribe(nullptr, Record("all"));
  FService->Subscribe([](TKovaNotification*) -> bool { throw Exception("filter broke"); }, Record("raising filter"));
  FService->Subscribe([](TKovaNotification* n) { return n->Title == "Saved"; }, Record("saved only"));
  FService->Subscribe(nullptr, [](TKovaNotification*) { throw Exception("handler broke"); });
  FService->Subscribe([](TKovaNotification* n) { return n->Title != "Saved"; }, Record("not saved"));
  FService->Subscribe(nullptr, Record("last"));

  FService->Notify(Titled("Saved"));
  ASSERT_TRUE(PumpUntil([&] { return ReceivedCount() == 3; })) << ReceivedCount();
  EXPECT_EQ(Received(), (std::vector<std::string>{"all:Saved", "saved only:Saved", "last:Saved"}));
  EXPECT_FALSE(FOffMainThread);
  EXPECT_TRUE(log.Contains("TKovaNotificationService: Filter error: filter broke"));
  EXPECT_TRUE(log.Contains("TKovaNotificationService: Handler error: handler broke"));
}

TEST_F(NotificationDelivery, OnlyTheSubscriptionsOfTheMomentOfNotifyGetIt) {
  const uint64_t gone = FService->Subscribe(nullptr, Record("gone"));
  FService->Subscribe(nullptr, Record("kept"));
  FService->Unsubscribe(gone);
  FService->Unsubscribe(12345);
  FService->Notify(Titled("first"));
  FService->Subscribe(nullptr, Record("late"));
  FService->Notify(Titled("second"));
  ASSERT_TRUE(PumpUntil([&] { return ReceivedCount() == 3; })) << ReceivedCount();
  std::vector<std::string> received = Received();
  // The two deliveries may run on two pool threads at once.
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, (std::vector<std::string>{"kept:first", "kept:second", "late:second"}));
}

TEST_F(NotificationDelivery, HandlesStartAtOneAndAreNotReused) {
  EXPECT_EQ(FService->Subscribe(nullptr, Record("a")), 1u);
  FService->Unsubscribe(1);
  EXPECT_EQ(FService->Subscribe(nullptr, Record("b")), 2u);
}

TEST_F(NotificationDelivery, TheHistoryKeepsTheLatestWithinItsLimit) {
  EXPECT_EQ(FService->MaxHistoryCount(), 1000);
  FService->MaxHistoryCount(2);
  for (const char* title : {"a", "b", "c"}) FService->Notify(Titled(title));
  EXPECT_EQ(FService->HistoryCount(), 2u);
  FService->MaxHistoryCount(-5);
  EXPECT_EQ(FService->HistoryCount(), 0u);
}

// A handler that is still to run when the history lets go of its
// notification sees it whole (the ASan tree would see a freed one).
TEST_F(NotificationDelivery, ANotificationOutlivesTheHistoryUntilDelivered) {
  FService->Subscribe(nullptr, Record("all"));
  FService->MaxHistoryCount(0);
  FService->Notify(Titled("dropped from the history"));
  EXPECT_EQ(FService->HistoryCount(), 0u);
  ASSERT_TRUE(PumpUntil([&] { return ReceivedCount() == 1; }));
  EXPECT_EQ(Received()[0], "all:dropped from the history");
}

// Freeing the service while its pool thread waits for a handler the main
// thread has not run: the thread gives up and the service goes at once.
TEST_F(NotificationDelivery, FreeingTheServiceReleasesADeliveryWaitingForTheMainThread) {
  std::atomic<bool> filtered{false};
  FService->Subscribe(
      [&](TKovaNotification*) {
        filtered = true;
        return true;
      },
      Record("never"));
  FService->Notify(Titled("waiting"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!filtered && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(filtered);
  auto state = FService->SharedState();
  const auto started = std::chrono::steady_clock::now();
  FService->Free();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  EXPECT_TRUE(state->WaitForRunningWork(0));
  TApplication::Instance().ProcessMessages();
  EXPECT_TRUE(Received().empty());
}

TEST_F(NotificationDelivery, ABuilderSendsAPlainNotificationOnce) {
  FService->Subscribe(nullptr, [this](TKovaNotification* n) {
    std::lock_guard<std::mutex> lock(FLock);
    FReceived.push_back(n->Category + "/" + n->Title + "/" + n->Message + "/" + std::to_string(n->Priority));
  });
  TNotificationBuilder* builder = New<TNotificationBuilder>(FService);
  builder->Title("Saved").Message("Done").Category("sync").Priority(npHigh).Persistent(true);
  EXPECT_TRUE(builder->Notification()->Persistent);
  builder->Send();
  EXPECT_EQ(builder->Notification(), nullptr);
  EXPECT_THROW(builder->Send(), Exception);
  EXPECT_THROW(builder->Title("again"), Exception);
  builder->Free();
  ASSERT_TRUE(PumpUntil([&] { return ReceivedCount() == 1; }));
  EXPECT_EQ(Received()[0], "sync/Saved/Done/2");
  EXPECT_EQ(FService->HistoryCount(), 1u);
}

// Freed with the builder when not sent; the ASan tree would report a leak or
// a double free.
TEST_F(NotificationDelivery, AnUnsentNotificationGoesWithItsBuilder) {
  TNotificationBuilder* builder = New<TNotificationBuilder>(FService);
  builder->Title("never sent").Data(std::string("payload"));
  EXPECT_EQ(std::any_cast<std::string>(builder->Notification()->Data), "payload");
  builder->Free();
  EXPECT_EQ(FService->HistoryCount(), 0u);
}

TEST_F(NotificationDelivery, AStatusBuilderEditsTheServicesNotificationOfItsKey) {
  TNotificationBuilder* first = New<TNotificationBuilder>(FService, "sync");
  first->Title("Syncing");
  first->Send();
  first->Free();
  TKovaStatusNotification* kept = FService->StatusNotification("sync");
  EXPECT_EQ(kept->StatusKey, "sync");
  EXPECT_EQ(kept->Title, "Syncing");
  EXPECT_EQ(kept->BadgeCount, -1);

  TNotificationBuilder* second = New<TNotificationBuilder>(FService, "sync");
  EXPECT_EQ(second->Notification(), kept);
  second->Title("Synced");
  second->Free();
  EXPECT_EQ(FService->StatusNotification("sync")->Title, "Synced");
  EXPECT_NE(FService->StatusNotification("other"), kept);
  // Status notifications are kept, not delivered.
  EXPECT_EQ(FService->HistoryCount(), 0u);
}

}  // namespace
}  // namespace Kova
