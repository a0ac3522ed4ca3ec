// Entry point of every test executable: the framework's units start before the
// first test, on the thread that then counts as the main thread.
#include <gtest/gtest.h>

#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  const int result = RUN_ALL_TESTS();
  Kova::FinalizeUnits();
  return result;
}
