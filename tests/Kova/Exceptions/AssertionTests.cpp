/*
 * Exercises the assertion handler through AssertErrorProc, the process-wide procedure pointer
 * behind KOVA_ASSERT. Installing puts a logged procedure there and remembers the one it found,
 * which later gets the same arguments. The tests choose that earlier procedure, fail an assertion
 * and read the captured log or gLastCall. As the pointer outlives a test, the fixture restores the
 * start-up state each time.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Kova.Core.AssertionHandler.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Strings.h"

namespace Kova {
namespace {

struct TAssertCall {
  std::string message, fileName;
  int line = 0;
  void* address = nullptr;
};
TAssertCall gLastCall;
void RecordingAssertProc(const std::string& message, const std::string& fileName, int line, void* address) {
  gLastCall = {message, fileName, line, address};
}

class AssertionTest : public ::testing::Test {
protected:
  // Back to the start-up state: the logged procedure in front of the default one.
  void TearDown() override {
    // Uninstalling comes first, because installing remembers whatever procedure it finds in the
    // pointer.
    UninstallAssertionHandler();
    AssertErrorProc = &DefaultAssertErrorProc;
    InstallAssertionHandler();
  }
  long Count(const std::string& line) const {
    const auto lines = log.Lines();
    return std::count(lines.begin(), lines.end(), line);
  }
  // Replaces the procedure the logged one hands over to.
  void InstallInFrontOf(TAssertErrorProc previous) {
    UninstallAssertionHandler();
    AssertErrorProc = previous;
    InstallAssertionHandler();
  }
  TLogCapture log;
};

TEST_F(AssertionTest, AFailedAssertionIsLoggedTwiceThenRaisesWithOrWithoutAPreviousProcedure) {
  // With no earlier procedure to raise the exception, a failed assertion must still raise it.
  for (const TAssertErrorProc previous : {&DefaultAssertErrorProc, static_cast<TAssertErrorProc>(nullptr)}) {
    InstallInFrontOf(previous);
    const size_t mark = log.Lines().size();
    // The assertion stands two lines below this one, so nothing may be inserted between them.
    const int line = __LINE__ + 2;
    try {
      KOVA_ASSERT(1 + 1 == 3, "arithmetic broke");
      ADD_FAILURE() << "the assertion must raise";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message, Format("arithmetic broke (AssertionTests.cpp, line %d)", line));
    }
    const auto lines = log.Lines();
    const std::string logged = Format("ASSERTION FAILED: arithmetic broke (AssertionTests.cpp, line %d)", line);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + mark, lines.end()), std::vector<std::string>(2, logged))
        << "general, then platform switch";
  }
}

TEST_F(AssertionTest, APreviousProcedureGetsTheSameArguments) {
  InstallInFrontOf(&RecordingAssertProc);
  const int line = __LINE__ + 1;
  // The recording procedure returns instead of raising, so execution goes on to the checks.
  KOVA_ASSERT(false, Format("value %d out of range", 7));
  EXPECT_EQ(gLastCall.message, "value 7 out of range");
  EXPECT_EQ(gLastCall.fileName, "AssertionTests.cpp");
  EXPECT_EQ(gLastCall.line, line);
  EXPECT_NE(gLastCall.address, nullptr);
  EXPECT_EQ(Count(Format("ASSERTION FAILED: value 7 out of range (AssertionTests.cpp, line %d)", line)), 2);
}

TEST_F(AssertionTest, UninstallRestoresThePreviousProcedureOnlyIfStillInPlace) {
  // Overwrites the pointer while the handler is installed. Uninstalling then leaves the foreign
  // procedure alone and logs nothing.
  AssertErrorProc = &RecordingAssertProc;
  UninstallAssertionHandler();
  EXPECT_EQ(AssertErrorProc.load(), &RecordingAssertProc);
  EXPECT_EQ(Count("Assertion handler uninstalled"), 0);

  InstallInFrontOf(&RecordingAssertProc);
  EXPECT_EQ(Count("Assertion handler installed - assertions will be logged to DevLogger"), 1);
  UninstallAssertionHandler();
  EXPECT_EQ(AssertErrorProc.load(), &RecordingAssertProc);
  EXPECT_EQ(Count("Assertion handler uninstalled"), 1);
}

TEST_F(AssertionTest, InstallingAgainKeepsTheRememberedProcedure) {
  InstallInFrontOf(&RecordingAssertProc);
  // Were the logged procedure remembered as its own predecessor, it would hand over to itself
  // without end.
  InstallAssertionHandler();
  gLastCall = {};
  KOVA_ASSERT(false, "once");
  EXPECT_EQ(gLastCall.message, "once");
}

}  // namespace
}  // namespace Kova
