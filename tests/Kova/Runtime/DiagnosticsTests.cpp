/*
 * Checks what a failure leaves behind: a crash report in the support folder, a block in the log
 * and the failing thread's timings. The fixture starts a runtime over that folder, points the
 * report path and the two handler slots at Zorit, and collects in `raised` what reaches the main
 * thread. One test lets a pool thread fail and pumps messages until the exception arrives; the
 * other calls the handler directly under a fixed clock. Handlers, report path and clock outlive a
 * test, so TearDown has to put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kova.Core.Exceptions.h"
#include "Kova.Core.Threading.Safe.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Host.h"
#include "Kova.Runtime.h"
#include "StartedRuntime.h"
#include "TempFolder.h"
#include "zorit.sdk.h"
#include "zorit.timing.h"
#include "zorit.tracking.h"

namespace Kova {
namespace {

using nlohmann::ordered_json;
using Testing::TTempFolder;
using Zorit::TZorit;

class TOneThreadService : public TCoreThreadedService {
public:
  explicit TOneThreadService(TKovaObject* AOwner) : TCoreThreadedService(AOwner, 1) {}
  using TCoreThreadedService::RunAsync;
};

// The tracking line comes before the throw, so the name is already a breadcrumb and a timed call
// when the exception leaves.
void FailingStep() {
  KOVA_TRACK("TCrashExample.Fail");
  throw Exception("disk on fire");
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The road of the running program: a started runtime with an application-
// support folder, one report per crash, and the runtime's procedures in the
// exception handler's slots.
class RuntimeDiagnostics : public testing::Test {
protected:
  // The order matters: the old event is saved before it is replaced, and the report path can be
  // built only once the started runtime has given its support folder.
  void SetUp() override {
    app.Initialize();
    FSavedEvent = app.OnException;
    app.OnException = [this](TCoreObject*, const std::exception& e) { raised.push_back(ExceptionMessage(e)); };
    started.emplace();
    runtime = started->Runtime();
    Support = started->Support().Path();
    TZorit::SetUniqueCrashReports(true);
    TZorit::InitCrashReport(Support + PlatformFiles::PathDelim + "zorit-crashreport.json");
    TKovaExceptionHandler::RegisterDiagnosticHandler(&ZoritExceptionDiagnostics);
    TKovaExceptionHandler::RegisterThreadCleanupHandler(&ZoritThreadCleanup);
  }
  // The handlers come out first, so ending the runtime writes no further report. Messages still
  // queued are pumped while the test's event is in place, and only then does the saved one return.
  // The clock is reset because it may point at a member of this fixture.
  void TearDown() override {
    TKovaExceptionHandler::RegisterDiagnosticHandler(nullptr);
    TKovaExceptionHandler::RegisterThreadCleanupHandler(nullptr);
    TZorit::InitCrashReport("");
    TZorit::SetUniqueCrashReports(false);
    started.reset();
    app.ProcessMessages();
    app.OnException = FSavedEvent;
    SetClock(nullptr);
  }

  std::vector<std::string> Reports() const { return TTempFolder::Names(Support); }
  std::string ReportText(const std::string& name) const {
    return TTempFolder::ReadBytes(Support + PlatformFiles::PathDelim + name);
  }

  TApplication& app = TApplication::Instance();
  std::optional<Testing::TStartedRuntime> started;
  std::string Support;
  TKovaRuntime* runtime = nullptr;
  TFixedClock clock{1772355907042, 0};  // 2026-03-01T09:05:07.042Z, for the tests that set it
  // Messages of what reached the main thread's exception event.
  std::vector<std::string> raised;

private:
  TApplication::TExceptionEvent FSavedEvent;
};

// Answers 0 when the table has no entry yet, so a difference of two calls works whether or not an
// earlier test ran the step.
int64_t WorkerCallsOfFail() {
  for (const Zorit::TTimingReportItem& item : Zorit::TimingReportItems(*Zorit::SnapshotTimingTable()))
    if (item.MethodName == "TCrashExample.Fail") return item.CallCount;
  return 0;
}

TEST_F(RuntimeDiagnostics, AWorkItemRaisingOnAOneThreadServiceLeavesOneReportOfItsFailure) {
  TLogCapture log;
  const int64_t flushedBefore = WorkerCallsOfFail();
  auto* service = New<TOneThreadService>(runtime);
  service->RunAsync([] { FailingStep(); }, "X");
  // The failure is posted to the main thread after it has been logged.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // `raised` fills only while this thread pumps, so waiting without ProcessMessages would run into
  // the deadline. After five seconds the loop gives up and the assertion below fails.
  while (raised.empty() && std::chrono::steady_clock::now() < deadline) {
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(raised.size(), 1u);
  // The pool thread ends here; its clean-up hands its timings over.
  service->Free();

  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].ends_with("Z-zorit-crashreport.json")) << reports[0];
  const ordered_json report = ordered_json::parse(ReportText(reports[0]));
  EXPECT_EQ(report["context"], "Background task \"X\"");
  EXPECT_EQ(report["exception_class"], "Exception");
  EXPECT_EQ(report["message"], "disk on fire");
  EXPECT_EQ(report["platform"], "Win64");
  const auto crumbs = report["breadcrumbs"].get<std::vector<std::string>>();
  EXPECT_TRUE(Contains(crumbs, "TCrashExample.Fail")) << report.dump();
  EXPECT_FALSE(report.contains("context_tags"));

  // The exception block carries the worker's texts under their headings.
  const std::vector<std::string> lines = log.Lines();
  EXPECT_TRUE(Contains(lines, "EXCEPTION in Background task \"X\""));
  EXPECT_TRUE(Contains(lines, "Zorit Stack Trace:"));
  const auto crumbsHeading = std::find(lines.begin(), lines.end(), "Zorit Breadcrumbs:");
  ASSERT_NE(crumbsHeading, lines.end());
  // Makes sure a line follows the heading before crumbsHeading[1] is read.
  ASSERT_NE(crumbsHeading + 1, lines.end());
  EXPECT_NE(crumbsHeading[1].find("TCrashExample.Fail"), std::string::npos);
  EXPECT_FALSE(Contains(lines, "Zorit Context Tags:"));

  // Read only after Free, since the worker's timings reach the table when its thread ends; the one
  // call adds exactly 1.
  EXPECT_EQ(WorkerCallsOfFail(), flushedBefore + 1);
}

TEST_F(RuntimeDiagnostics, AReportThatCannotBeWrittenLeavesTheEarlierOneAndTheLogBlockGoesOn) {
  SetClock(&clock);
  TKovaExceptionHandler::LogException("first", Exception("one"));
  const std::string first = "2026-03-01T09-05-07.042Z-zorit-crashreport.json";
  ASSERT_EQ(Reports(), std::vector<std::string>{first});
  const std::string earlier = ReportText(first);

  // A folder stands where the next report would go.
  clock.Advance(1);
  const std::string blocked = "2026-03-01T09-05-07.043Z-zorit-crashreport.json";
  std::filesystem::create_directory(Support + PlatformFiles::PathDelim + blocked);
  TLogCapture log;
  TKovaExceptionHandler::LogException("second", Exception("two"));

  const std::vector<std::string> lines = log.Lines();
  // Guards the unsigned subtraction below, which would wrap round on fewer than two lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "======================================================");
  // The blocking folder is listed as a name too, so two entries still mean one report.
  EXPECT_EQ(Reports(), (std::vector<std::string>{first, blocked}));
  EXPECT_EQ(ReportText(first), earlier);
  EXPECT_EQ(TZorit::ReadPendingCrashReport(), earlier);
}

}  // namespace
}  // namespace Kova
