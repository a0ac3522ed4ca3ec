/*
 * Checks that a guard's cleanup runs at most once, however its scope is left. The guard lives
 * inside the try block, so it is gone before the counter or the caught message is examined. A
 * failing cleanup is tested both through an explicit Run and during unwinding.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Kova.Platform.ScopeGuard.h"

namespace Kova {
namespace {

// How the scope is left, and how often the cleanup ran by then.
struct TWayOut {
  const char* Name;
  bool Raise;
  bool Disarm;
  bool Run;
  int Cleanups;
};

TEST(ScopeGuard, RunsItsCleanupOnceOnEveryWayOutButADisarmedOne) {
  const TWayOut ways[] = {
      {"return", false, false, false, 1},
      {"exception", true, false, false, 1},
      {"disarmed, then return", false, true, false, 0},
      {"run, then return", false, false, true, 1},
      {"run, then exception", true, false, true, 1},
  };
  for (const TWayOut& way : ways) {
    SCOPED_TRACE(way.Name);
    int cleanups = 0;
    try {
      TScopeGuard guard([&] { ++cleanups; });
      if (way.Disarm) guard.Disarm();
      if (way.Run) guard.Run();
      if (way.Raise) throw std::runtime_error("work");
    } catch (const std::runtime_error&) {
      EXPECT_TRUE(way.Raise);
    }
    EXPECT_EQ(cleanups, way.Cleanups);
  }
}

TEST(ScopeGuard, RunHandsTheCleanupsFailureToTheCaller) {
  int cleanups = 0;
  std::string seen;
  try {
    TScopeGuard guard([&] {
      ++cleanups;
      throw std::runtime_error("cleanup");
    });
    // The failure leaves Run as an ordinary exception. The guard is then destroyed during
    // unwinding and must not run the cleanup a second time, which the count of 1 shows.
    guard.Run();
  } catch (const std::runtime_error& e) {
    seen = e.what();
  }
  EXPECT_EQ(seen, "cleanup");
  EXPECT_EQ(cleanups, 1);
}

TEST(ScopeGuard, AFailingCleanupOnTheWayOutLeavesTheWorksFailure) {
  std::string seen;
  try {
    // An exception escaping a destructor during unwinding would end the process, so the guard has
    // to swallow this one for "work" to arrive.
    TScopeGuard guard([] { throw std::runtime_error("cleanup"); });
    throw std::runtime_error("work");
  } catch (const std::runtime_error& e) {
    seen = e.what();
  }
  EXPECT_EQ(seen, "work");
}

}  // namespace
}  // namespace Kova
