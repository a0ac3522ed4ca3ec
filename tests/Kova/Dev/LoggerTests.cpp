#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Core.ObjectUnit.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Exception.h"

namespace {

using Lines = std::vector<std::string>;

// The class name is part of the expected log text, so renaming the class breaks the exception
// test.
class EProbeFailure : public Kova::Exception {
public:
  using Kova::Exception::Exception;
};

// Captures the facade's texts. The view foundation's hooks are replaced by
// stand-ins: one object counts as a control, and the tree walk logs one line.
class LoggerTest : public testing::Test {
protected:
  void SetUp() override {
    FControl = Kova::New<Kova::TCoreObject>();
    FPlain = Kova::New<Kova::TCoreObject>();
    gControl = FControl;
    FSavedTest = Kova::AsKovaControl.exchange([](Kova::TCoreObject* object) {
      return object == gControl ? reinterpret_cast<Kova::TKovaControl*>(object) : nullptr;
    });
    FSavedWalk = Kova::ControlTreeLogger.exchange([](Kova::TKovaControl* root, int indent) {
      Kova::DevLogger->Log(root == reinterpret_cast<Kova::TKovaControl*>(gControl) && indent == 0 ? "tree of the root"
                                                                                                  : "tree elsewhere",
                           Kova::LogGeneral);
    });
  }
  void TearDown() override {
    Kova::AsKovaControl = FSavedTest;
    Kova::ControlTreeLogger = FSavedWalk;
    gControl = nullptr;
    FControl->Free();
    FPlain->Free();
  }

  static inline Kova::TCoreObject* gControl = nullptr;
  Kova::TCoreObject* FControl = nullptr;
  Kova::TCoreObject* FPlain = nullptr;
  Kova::TControlTest FSavedTest = nullptr;
  Kova::TControlTreeLogger FSavedWalk = nullptr;
};

TEST_F(LoggerTest, LogExceptionBuildsItsTextOnlyWhenSwitchedOn) {
  const EProbeFailure failure("disk is full");
  // The switch decides first: when it is off nothing is logged, with or without an exception. When
  // it is on, a null exception gives the bare text, and a real one adds its class name and
  // message.
  const struct {
    const std::exception* E;
    bool LogThis;
    Lines Expected;
  } cases[] = {
      {&failure, false, {}},
      {nullptr, false, {}},
      {nullptr, true, {"ERROR: TWinTheater.TakeScreenshot failed"}},
      {&failure, true, {"ERROR: TWinTheater.TakeScreenshot failed - EProbeFailure: disk is full"}},
  };
  for (const auto& c : cases) {
    Kova::TLogCapture capture;
    Kova::DevLogger->LogException("TWinTheater.TakeScreenshot failed", c.E, c.LogThis);
    EXPECT_EQ(capture.Lines(), c.Expected) << "E set: " << (c.E != nullptr) << ", switch: " << c.LogThis;
  }
}

TEST_F(LoggerTest, LogStateChangeAddsTheControlTreeOnlyForAControlRoot) {
  const std::string frame(46, '=');
  // The tree needs both the flag and a root that the control test accepts, so a null or plain root
  // logs just the first line. Empty details also drop the " - " separator.
  const struct {
    const char* Details;
    Kova::TCoreObject* Root;
    bool IncludeTree;
    Lines Expected;
  } cases[] = {
      {"", nullptr, false, {"Stage resized"}},
      {"800x600", nullptr, true, {"Stage resized - 800x600"}},
      {"800x600", FPlain, true, {"Stage resized - 800x600"}},
      {"800x600", FControl, false, {"Stage resized - 800x600"}},
      {"",
       FControl,
       true,
       {"Stage resized", "=== Control positions after Stage resized ===", "tree of the root", frame}},
  };
  for (const auto& c : cases) {
    Kova::TLogCapture capture;
    Kova::DevLogger->LogStateChange("Stage resized", c.Details, c.Root, c.IncludeTree);
    EXPECT_EQ(capture.Lines(), c.Expected) << "details '" << c.Details << "', include tree " << c.IncludeTree;
  }
}

TEST_F(LoggerTest, QueriesAnswerNothingEvenAfterLogging) {
  Kova::TLogCapture capture;
  Kova::DevLogger->Log("one", true);
  Kova::DevLogger->LogException("two", nullptr, true);
  Kova::DevLogger->FlushPendingLogs();
  // Shows that both texts really were logged, so the empty answers below are not just the result
  // of an empty log.
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_TRUE(Kova::DevLogger->GetLogEntries().empty());
  EXPECT_EQ(Kova::DevLogger->GetCompleteLog(), "");
}

}  // namespace
