// The quit request starts the global shutdown and ends the loop.
#include <gtest/gtest.h>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Platform.Host.h"
#include "Kova.Runtime.h"

namespace Kova {
namespace {

TEST(QuitRequest, TheRuntimeShutsDownAndTheLoopIsToldToEnd) {
  const TOwnedPtr<TKovaRuntime> runtime(TKovaRuntime::Start<TKovaRuntime>());
  ASSERT_FALSE(TApplication::Instance().Terminated());
  runtime->RequestQuit();
  EXPECT_TRUE(TGlobalShutdownManager::IsShuttingDown());
  EXPECT_TRUE(TApplication::Instance().Terminated());
  // The pending request makes the loop return at once, and is consumed there.
  TApplication::Instance().Run();
  EXPECT_FALSE(TApplication::Instance().Terminated());
}

}  // namespace
}  // namespace Kova
