// The runtime's notification service: made with the runtime under the
// process-wide Notifications facade, delivering in every runtime life of the
// process, and stopped, with its pool waited for, when the runtime goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Platform.Host.h"
#include "Kova.Runtime.h"
#include "Kova.View.NotificationManager.h"
#include "PumpUntil.h"
#include "StartedRuntime.h"

namespace Kova {
namespace {

using Testing::PumpUntil;

TKovaNotification* Titled(const std::string& ATitle) {
  TKovaNotification* notification = New<TKovaNotification>();
  notification->Title = ATitle;
  return notification;
}

TEST(RuntimeNotifications, TheRuntimeMakesTheServiceAndTheFacadeAndFreesBoth) {
  ASSERT_EQ(Notifications, nullptr);
  {
    Testing::TStartedRuntime started;
    TKovaNotificationService* service = started.Runtime()->NotificationService();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetOwner(), started.Runtime());
    ASSERT_NE(Notifications, nullptr);
    EXPECT_EQ(Notifications->Service(), service);
    EXPECT_EQ(Notifications->DefaultCategory, "general");
  }
  EXPECT_EQ(Notifications, nullptr);
}

// Each runtime life begins as the test runner begins each test: with the
// shutdown the last life started cleared.
TEST(RuntimeNotifications, DeliveryWorksInEveryRuntimeLifeOfTheProcess) {
  for (const std::string life : {"first", "second"}) {
    TGlobalShutdownManager::Reset();
    Testing::TStartedRuntime started;
    std::atomic<bool> received{false};
    ASSERT_NE(Notifications, nullptr) << life;
    Notifications->Service()->Subscribe(nullptr, [&](TKovaNotification* n) { received = n->Title == life; });
    Notifications->Service()->Notify(Titled(life));
    EXPECT_TRUE(PumpUntil([&] { return received.load(); })) << life;
  }
}

TEST(RuntimeNotifications, FreeingTheRuntimeWaitsForADeliveryUnderWay) {
  auto* started = new Testing::TStartedRuntime;
  std::atomic<bool> filtering{false};
  std::atomic<bool> filtered{false};
  Notifications->Service()->Subscribe(
      [&](TKovaNotification*) {
        filtering = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        filtered = true;
        return false;
      },
      nullptr);
  Notifications->Service()->Notify(Titled("slow"));
  ASSERT_TRUE(PumpUntil([&] { return filtering.load(); }));
  delete started;
  EXPECT_TRUE(filtered);
}

// A runtime made beside the started one (one that is never started) makes a
// service of its own but leaves the facade to the first, before and after it goes.
TEST(RuntimeNotifications, ASecondRuntimeLeavesTheFacadeToTheFirst) {
  Testing::TStartedRuntime started;
  TNotifications* facade = Notifications;
  auto* second = New<TKovaRuntime>();
  EXPECT_NE(second->NotificationService(), nullptr);
  EXPECT_EQ(Notifications, facade);
  second->Free();
  EXPECT_EQ(Notifications, facade);
  EXPECT_EQ(Notifications->Service(), started.Runtime()->NotificationService());
}

}  // namespace
}  // namespace Kova
