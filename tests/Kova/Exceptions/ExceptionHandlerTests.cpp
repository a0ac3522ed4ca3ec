/*
 * Exercises the global exception handler, which puts itself in front of the application's
 * OnException event. A handled exception is logged as a block with the diagnostic procedure's
 * lines inside, shown in a dialog and then passed to the event that was there before. The tests
 * raise exceptions through the application and compare the log, the dialog texts, previousEvent
 * and gDiagnosticCalls. The application, the handler and the diagnostic slot are process-wide, so
 * the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Kova.Core.Exceptions.h"
#include "Kova.Core.Types.h"
#include "Kova.Dev.Logger.h"
#include "MessageBoxes.h"

namespace Kova::Testing {
namespace {

const std::string Banner = "================== EXCEPTION CAUGHT ==================";
const std::string Closing = "======================================================";

// The diagnostic slot takes plain procedures, so their traces live here.
std::vector<std::string> gDiagnosticCalls;
bool gRaiseNestedOnce = false;

void FirstDiagnostic(const std::string& context, const std::exception& e) {
  gDiagnosticCalls.push_back("first " + context + " / " + ExceptionMessage(e));
  // Leaves a line in the log, so a test can see at which point of the block the procedure ran.
  DevLogger->Log("diagnostics ran", true);
}
void SecondDiagnostic(const std::string& context, const std::exception&) {
  gDiagnosticCalls.push_back("second " + context);
}
void RaisingDiagnostic(const std::string&, const std::exception&) { throw EKovaException("crash report failed"); }
// Raises another exception into the application while the first is being handled.
void NestingDiagnostic(const std::string&, const std::exception&) {
  gDiagnosticCalls.push_back("nesting");
  // The exchange clears the flag before raising, so the nested exception cannot start another one
  // even if this procedure is reached again.
  if (std::exchange(gRaiseNestedOnce, false))
    TApplication::Instance().HandleException(nullptr, EKovaException("inner"));
}

class ExceptionHandlerTest : public ::testing::Test {
protected:
  void SetUp() override {
    gDiagnosticCalls.clear();
    FSavedEvent = app.OnException;
    // This event stands for the application's own one. It captures the fixture, so it must not
    // stay in place after the test.
    app.OnException = [this](TCoreObject* sender, const std::exception& e) {
      previousEvent.push_back((sender ? sender->ClassName() : std::string("nil")) + " " + ExceptionMessage(e));
    };
  }
  void TearDown() override {
    // Uninstalling puts back the event found at install time, so the saved event is written after
    // it, not before.
    TKovaExceptionHandler::UninstallGlobalHandler();
    TKovaExceptionHandler::RegisterDiagnosticHandler(nullptr);
    app.OnException = FSavedEvent;
  }
  long Count(const std::string& line) const {
    const auto lines = log.Lines();
    return std::count(lines.begin(), lines.end(), line);
  }

  TApplication& app = TApplication::Instance();
  TLogCapture log;
  TMessageBoxes boxes;
  // What reached the event that was in place before the install: "<sender> <message>".
  std::vector<std::string> previousEvent;

private:
  TApplication::TExceptionEvent FSavedEvent;
};

TEST_F(ExceptionHandlerTest, LogExceptionWritesTheBlockAndRunsTheDiagnosticHandlerInside) {
  TKovaExceptionHandler::RegisterDiagnosticHandler(&FirstDiagnostic);
  const struct {
    std::string extra;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {"", Banner, "EXCEPTION in Loader", "Exception Class: EKovaException", "Message: bad deck",
            "diagnostics ran", Closing, ""}},
      {"deck 7", {"", Banner, "EXCEPTION in Loader", "Exception Class: EKovaException", "Message: bad deck",
                  "Extra Info: deck 7", "diagnostics ran", Closing, ""}},
  };
  for (const auto& c : cases) {
    // The capture keeps growing through the test, so each case compares only the lines written
    // after this mark.
    const size_t mark = log.Lines().size();
    TKovaExceptionHandler::LogException("Loader", EKovaException("bad deck"), c.extra);
    const auto lines = log.Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + mark, lines.end()), c.expected)
        << "extra info \"" << c.extra << "\"";
  }
  // One call for each case: the extra info changes the log block but is not passed to the
  // diagnostic procedure.
  EXPECT_EQ(gDiagnosticCalls, (std::vector<std::string>{"first Loader / bad deck", "first Loader / bad deck"}));
}

TEST_F(ExceptionHandlerTest, ARaisingDiagnosticHandlerDoesNotStopTheBlock) {
  TKovaExceptionHandler::RegisterDiagnosticHandler(&RaisingDiagnostic);
  EXPECT_NO_THROW(TKovaExceptionHandler::LogException("Loader", std::runtime_error("io")));
  const auto lines = log.Lines();
  ASSERT_GE(lines.size(), 2u);
  // The closing rule and the blank line still end the block although the diagnostic procedure
  // threw in the middle of it.
  EXPECT_EQ(lines[lines.size() - 2], Closing);
  EXPECT_EQ(lines.back(), "");
  // The class name is logged without its std:: qualifier.
  EXPECT_EQ(Count("Exception Class: runtime_error"), 1);
}

TEST_F(ExceptionHandlerTest, ASecondDiagnosticHandlerReplacesTheFirst) {
  TKovaExceptionHandler::RegisterDiagnosticHandler(&FirstDiagnostic);
  TKovaExceptionHandler::RegisterDiagnosticHandler(&SecondDiagnostic);
  TKovaExceptionHandler::LogException("Loader", EKovaException("x"));
  // There is a single slot, so only the procedure registered last is called.
  EXPECT_EQ(gDiagnosticCalls, std::vector<std::string>{"second Loader"});
}

TEST_F(ExceptionHandlerTest, InstallingTwiceThenUninstallingRestoresTheFirstEvent) {
  TKovaExceptionHandler::InstallGlobalHandler();
  // The second install must change nothing. Were it to remember the handler's own event as the
  // previous one, uninstalling could not bring back the first event.
  TKovaExceptionHandler::InstallGlobalHandler();
  EXPECT_TRUE(TKovaExceptionHandler::IsInstalled());
  EXPECT_EQ(Count("Installing Kova global exception handler"), 1);
  EXPECT_EQ(Count("Global exception handler installed successfully"), 1);

  app.HandleException(nullptr, EKovaException("while installed"));
  EXPECT_EQ(Count(Banner), 1);
  EXPECT_EQ(previousEvent, std::vector<std::string>{"nil while installed"}) << "called once, not by a second install";

  TKovaExceptionHandler::UninstallGlobalHandler();
  EXPECT_FALSE(TKovaExceptionHandler::IsInstalled());
  EXPECT_EQ(Count("Uninstalling Kova global exception handler"), 1);
  EXPECT_EQ(Count("Global exception handler uninstalled"), 1);
  app.HandleException(nullptr, EKovaException("after uninstall"));
  // Still the one block from before: after uninstalling, the exception goes to the restored event
  // without being logged.
  EXPECT_EQ(Count(Banner), 1);
  EXPECT_EQ(previousEvent.back(), "nil after uninstall");
}

TEST_F(ExceptionHandlerTest, UninstallingWithoutInstallDoesNothing) {
  TKovaExceptionHandler::UninstallGlobalHandler();
  // Not even the uninstall messages are written when nothing was installed.
  EXPECT_TRUE(log.Lines().empty());
  app.HandleException(nullptr, EKovaException("untouched"));
  EXPECT_EQ(previousEvent, std::vector<std::string>{"nil untouched"});
}

TEST_F(ExceptionHandlerTest, TheGlobalHandlerLogsShowsTheDialogThenCallsThePreviousEvent) {
  TKovaExceptionHandler::InstallGlobalHandler();
  const struct {
    TCoreObject* sender;
    std::string context;
    std::string previous;
  } cases[] = {
      {nullptr, "EXCEPTION in Global handler (Sender: nil)", "nil boom"},
      {DevLogger, "EXCEPTION in Global handler (Sender: TDevLogger)", "TDevLogger boom"},
  };
  for (const auto& c : cases) {
    app.HandleException(c.sender, EKovaException("boom"));
    // The sender's class name is part of the line, so each case finds its own line exactly once.
    EXPECT_EQ(Count(c.context), 1);
    EXPECT_EQ(previousEvent.back(), c.previous);
  }
  // One dialog for each of the two exceptions; its text names the class and the message but not
  // the sender.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>(2, "Exception\r\n\r\nEKovaException: boom")));
}

// The outer exception is logged and its diagnostic procedure raises the inner one. The handler is
// busy then, so the inner one goes straight to the previous event, with no block, dialog or
// diagnostic call. The outer one then finishes, which is why "nil inner" comes before "nil outer".
TEST_F(ExceptionHandlerTest, AnExceptionRaisedWhileOneIsHandledReachesOnlyThePreviousEvent) {
  TKovaExceptionHandler::RegisterDiagnosticHandler(&NestingDiagnostic);
  TKovaExceptionHandler::InstallGlobalHandler();
  gRaiseNestedOnce = true;
  app.HandleException(nullptr, EKovaException("outer"));

  EXPECT_EQ(previousEvent, (std::vector<std::string>{"nil inner", "nil outer"}));
  EXPECT_EQ(Count(Banner), 1);
  EXPECT_EQ(gDiagnosticCalls, std::vector<std::string>{"nesting"}) << "no second crash report";
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Exception\r\n\r\nEKovaException: outer"});
}

TEST_F(ExceptionHandlerTest, AFailingPreviousEventDoesNotLeaveTheHandlerBusy) {
  // Set before the install, so this throwing event is the one the handler remembers and calls.
  app.OnException = [](TCoreObject*, const std::exception&) { throw EKovaException("previous failed"); };
  TKovaExceptionHandler::InstallGlobalHandler();
  app.HandleException(nullptr, EKovaException("first"));
  app.HandleException(nullptr, EKovaException("second"));
  // The second block shows that the busy mark was cleared although the first call ended in an
  // exception.
  EXPECT_EQ(Count(Banner), 2);
}

}  // namespace
}  // namespace Kova::Testing
