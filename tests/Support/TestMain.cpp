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

#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit also scans the thread-local blocks of the client
// libraries the data tests load. This runtime guesses a block's bounds from a
// header that older C libraries put before it; on this one the guess can name
// unmapped memory and kill the check. Without the guess those blocks are still
// heap reachable from each thread's descriptor, so no leak goes unseen.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new TNewApplicationLife);
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  const int result = RUN_ALL_TESTS();
  Kova::FinalizeUnits();
  return result;
}
