#include <gtest/gtest.h>

#include "Kova.Core.AppInfo.h"

namespace {

// The registry is process-wide and nothing else in this executable registers,
// so the whole life cycle is one test.
TEST(AppInfo, EmptyUntilRegisteredThenHoldsTheLastPair) {
  // What the process started with: a repeated run of this test comes after
  // its own registrations.
  static const std::string startName = Kova::TAppInfo::GetName();
  static const std::string startVersion = Kova::TAppInfo::GetVersion();
  EXPECT_EQ(startName, "");
  EXPECT_EQ(startVersion, "");

  Kova::TAppInfo::Register("Pellu", "142");
  EXPECT_EQ(Kova::TAppInfo::GetName(), "Pellu");
  EXPECT_EQ(Kova::TAppInfo::GetVersion(), "142");

  Kova::TAppInfo::Register("Quillo", "");
  EXPECT_EQ(Kova::TAppInfo::GetName(), "Quillo");
  EXPECT_EQ(Kova::TAppInfo::GetVersion(), "");
}

}  // namespace
