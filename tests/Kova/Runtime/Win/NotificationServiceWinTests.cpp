// The Windows runtime's notification service is the Windows one.
#include <gtest/gtest.h>

#include "Kova.Runtime.Win.h"
#include "Kova.View.NotificationManager.h"
#include "Kova.View.Win.NotificationService.h"

namespace Kova {
namespace {

TEST(WinRuntimeNotifications, TheServiceIsTheWindowsOne) {
  TWinRuntime* runtime = TKovaRuntime::Start<TWinRuntime>();
  EXPECT_NE(dynamic_cast<TWinNotificationService*>(runtime->NotificationService()), nullptr);
  ASSERT_NE(Notifications, nullptr);
  EXPECT_EQ(Notifications->Service(), runtime->NotificationService());
  runtime->Free();
  EXPECT_EQ(Notifications, nullptr);
}

}  // namespace
}  // namespace Kova
