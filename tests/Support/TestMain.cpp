// Entry point of every test executable: the framework's units start before the
// first test, on the thread that then counts as the main thread. Each test
// begins a new application life: a runtime an earlier test freed has set the
// one-way shutdown flag, which would stop every later test's threads.
#include <gtest/gtest.h>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"

namespace {

class TNewApplicationLife : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { Kova::TGlobalShutdownManager::Reset(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new TNewApplicationLife);
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  const int result = RUN_ALL_TESTS();
  Kova::FinalizeUnits();
  return result;
}
