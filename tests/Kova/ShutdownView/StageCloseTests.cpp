// Closing a stage's window may start the global shutdown, which can never be
// undone, so these tests have a process of their own.
#include <gtest/gtest.h>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Runtime.h"
#include "TestTheater.h"

namespace Kova {
namespace {

using Testing::TTestTheater;

TEST(StageClose, OnlyTheActiveStageOfTheOnlyTheaterStartsTheShutdown) {
  const TOwnedPtr<TKovaRuntime> runtime(TKovaRuntime::Start<TKovaRuntime>());
  auto* theater = New<TTestTheater>(runtime.get());
  TKovaStage* active = theater->CreateStage();
  TKovaStage* inactive = theater->CreateStage();
  auto* otherTheater = New<TTestTheater>(runtime.get());
  TKovaStage* otherActive = otherTheater->CreateStage();
  std::vector<TTheater*>& theaters = runtime->Theaters();

  theaters = {theater, otherTheater};
  active->ProcessWindowClose();
  otherActive->ProcessWindowClose();
  EXPECT_FALSE(TGlobalShutdownManager::IsShuttingDown()) << "another theater is still open";

  theaters = {nullptr, theater};
  active->ProcessWindowClose();
  theaters = {theater};
  inactive->ProcessWindowClose();
  otherActive->ProcessWindowClose();
  EXPECT_FALSE(TGlobalShutdownManager::IsShuttingDown()) << "no theater shows the closed stage";

  active->ProcessWindowClose();
  EXPECT_TRUE(TGlobalShutdownManager::IsShuttingDown());
  theaters.clear();
}

}  // namespace
}  // namespace Kova
