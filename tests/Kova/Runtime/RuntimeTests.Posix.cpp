// The runtime's life natively: the host's loop runs on virtual time, the
// theater is a window-less test theater and message boxes are recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Platform.Host.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.h"
#include "RaisedMessage.h"
#include "TempFolder.h"
#include "TestTheater.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;

// Records every start-up hook with the phase it was entered in; a hook named
// in FailIn raises instead of going on, one named in StepFailsIn runs a start
// step that raises, one named in ShowIn shows the theater first.
class TTraceRuntime : public TKovaRuntime {
public:
  std::vector<std::string> Trace;
  std::string FailIn;
  std::string StepFailsIn;
  std::string ShowIn;
  std::string TerminateIn;
  bool RecordQuitActions = false;

  using TKovaRuntime::SetPhase;

  // The entry is written before anything else happens, so a hook that is told to fail still shows
  // in the trace: with FailIn "PrepareServices" the last entry is "PrepareServices ServicesReady".
  // Showing the theater comes before both ways of failing, so one hook could do both. The
  // qualified Terminate call bypasses the override below and therefore adds no "Terminate" entry.
  void Note(const std::string& AHook) {
    Trace.push_back(AHook + " " + RuntimePhaseName(Phase()));
    if (AHook == ShowIn) GetTheater()->Show();
    if (AHook == StepFailsIn) RunStartStep([&] { throw Exception(AHook + " step failed"); });
    if (AHook == FailIn) throw Exception(AHook + " failed");
    if (AHook == TerminateIn) TKovaRuntime::Terminate();
  }

  // With RecordQuitActions set, this and HideMainWindow leave only their trace entry, so a test
  // can ask to quit many times on one living runtime.
  void Terminate() override {
    Note("Terminate");
    if (!RecordQuitActions) TKovaRuntime::Terminate();
  }
  void HideMainWindow() override {
    Note("HideMainWindow");
    if (!RecordQuitActions) TKovaRuntime::HideMainWindow();
  }

protected:
  // The comma runs Note before the inherited hook, so the trace is in order of entry: a hook
  // called from inside another one stands after its caller. If Note raises, the inherited part is
  // skipped.
  void InitializeFMX() override { Note("InitializeFMX"), TKovaRuntime::InitializeFMX(); }
  void ConfigurePlatformSettings() override { Note("ConfigurePlatformSettings"); }
  void RunInternal() override { Note("RunInternal"), TKovaRuntime::RunInternal(); }
  void ExecuteStartup() override { Note("ExecuteStartup"), TKovaRuntime::ExecuteStartup(); }
  void InitializeApplication() override { Note("InitializeApplication"), TKovaRuntime::InitializeApplication(); }
  void CreateTheater() override { Note("CreateTheater"), TKovaRuntime::CreateTheater(); }
  TTheater* CreateTheaterInstance() override { return New<Testing::TTestTheater>(this); }
  void ConnectToTheater() override { Note("ConnectToTheater"), TKovaRuntime::ConnectToTheater(); }
  void ExecuteTheaterReady() override { Note("ExecuteTheaterReady"), TKovaRuntime::ExecuteTheaterReady(); }
  void PrepareServices() override { Note("PrepareServices"); }
  void RegisterScreens() override { Note("RegisterScreens"); }
  void RegisterRoutes() override { Note("RegisterRoutes"); }
  void ConfigurePlatformUI() override { Note("ConfigurePlatformUI"); }
  void PrepareUI() override { Note("PrepareUI"); }
  void ShutdownApplication() override { Note("ShutdownApplication"); }
  void InitializeHotkeyManager() override {
    if (FailingHotkeyManager) throw Exception("no hotkeys today");
  }

public:
  // Static because the hook runs while Start is still constructing the runtime, before a test has
  // an object to set a flag on.
  static inline bool FailingHotkeyManager = false;
};

// A started trace runtime named "Pellu", version 142, with its application-
// support folder in a temporary folder; the loop's virtual time starts the
// 10 ms start-up tick when the test says so.
class RuntimeLife : public testing::Test {
protected:
  void SetUp() override {
    // What an earlier test showed or left queued is not this test's.
    app.ClearShownMessages();
    app.ClearShownConfirmations();
    runtime = TKovaRuntime::Start<TTraceRuntime>();
    runtime->AppName = "Pellu";
    runtime->AppVersion = 142;
    Storage().SetAppSupportPath(support.Path(), false);
  }
  // A test that frees the runtime itself must set the pointer to null, or it would be freed twice.
  // The pump afterwards takes what the shutdown left queued, so it doesn't run in the next test.
  void TearDown() override {
    if (runtime) runtime->Free();
    app.ProcessMessages();
  }

  // Run, with the first tick and then AThen posted into the loop; AThen ends it.
  void RunStartUp(const std::function<void()>& AThen) {
    // Posted before Run because Run returns only when the loop ends. Inside the loop, advancing 10
    // ms fires the start-up tick, and AThen is posted after that as a message of its own, so it
    // finds the start-up finished or stopped by a failure. An AThen that doesn't end the loop, at
    // once or through a later message, would leave Run waiting.
    app.PostToMainThread([this, AThen] {
      app.AdvanceTime(10);
      app.PostToMainThread(AThen);
    });
    runtime->Run();
  }
  void RunStartUpAndStop() {
    RunStartUp([this] { app.Terminate(); });
  }
  // The texts of the crash reports in the application-support folder.
  std::string CrashReports() const {
    // All reports are joined into one string. Without a report it stays empty, so a search for a
    // text in it fails as it should.
    std::string reports;
    for (const std::string& name : Testing::TTempFolder::Names(support.Path()))
      if (name.find("zorit-crashreport") != std::string::npos) reports += Testing::TTempFolder::ReadBytes(support / name);
    return reports;
  }

  TApplication& app = TApplication::Instance();
  // A member, so the folder is still there when TearDown frees the runtime and goes only with the
  // fixture.
  Testing::TTempFolder support;
  TTraceRuntime* runtime = nullptr;
};

TEST(RuntimePhases, NamesInOrder) {
  const char* expected[] = {"Created",       "Configured", "Initializing", "StartingUp",   "WindowReady",
                            "ServicesReady", "UICreating", "Running",      "ShuttingDown", "Terminated"};
  // The phase value is also the index into the table, so the phases must count from 0 to 9 in this
  // order. A phase added or moved needs the same change in the table.
  for (int phase = rpCreated; phase <= rpTerminated; ++phase)
    EXPECT_STREQ(RuntimePhaseName(static_cast<TRuntimePhase>(phase)), expected[phase]);
}

TEST(RuntimeSingleton, RuntimeBeforeStartRaisesAndASecondStartKeepsTheFirst) {
  ASSERT_FALSE(RuntimeStarted());
  EXPECT_EQ(RaisedMessage([] { Runtime(); }), "Runtime not started. Call TXxxRuntime.Start first.");
  TKovaRuntime* first = TKovaRuntime::Start<TKovaRuntime>();
  // The refused start must leave the first runtime in place, which the comparison of addresses
  // below checks.
  EXPECT_EQ(RaisedMessage([] { TKovaRuntime::Start<TKovaRuntime>(); }),
            "Runtime already started. Only one runtime instance is allowed.");
  EXPECT_EQ(&Runtime(), first);
  first->Free();
  EXPECT_FALSE(RuntimeStarted());
}

TEST(RuntimeSingleton, AFailingConstructionShowsItsBoxAndLeavesNoRuntime) {
  TApplication::Instance().ClearShownMessages();
  TTraceRuntime::FailingHotkeyManager = true;
  const std::string raised = RaisedMessage([] { TKovaRuntime::Start<TTraceRuntime>(); });
  // Cleared before the first expectation, as the flag is shared by the later starts of trace
  // runtimes in this process.
  TTraceRuntime::FailingHotkeyManager = false;
  EXPECT_EQ(raised, "no hotkeys today");
  EXPECT_FALSE(RuntimeStarted());
  EXPECT_EQ(TApplication::Instance().ShownMessages(),
            std::vector<std::string>{"Runtime Create Error\r\n\r\nException: no hotkeys today"});
}

// The rows build on each other, because a refused move leaves the phase as it was: after
// StartingUp is refused a second time, the next message still names StartingUp as the origin.
// Moving to the same phase counts as backward, except for ShuttingDown, which is accepted from
// Running, from itself and even from Terminated.
TEST_F(RuntimeLife, SetPhaseMovesOnlyForwardExceptIntoShutdown) {
  const std::pair<TRuntimePhase, std::string> steps[] = {
      {rpConfigured, "(nothing raised)"},
      {rpStartingUp, "(nothing raised)"},  // phases may be skipped
      {rpStartingUp, "Invalid phase transition: StartingUp -> StartingUp"},
      {rpInitializing, "Invalid phase transition: StartingUp -> Initializing"},
      {rpRunning, "(nothing raised)"},
      {rpConfigured, "Invalid phase transition: Running -> Configured"},
      {rpShuttingDown, "(nothing raised)"},
      {rpShuttingDown, "(nothing raised)"},
      {rpTerminated, "(nothing raised)"},
      {rpShuttingDown, "(nothing raised)"},
      {rpRunning, "Invalid phase transition: ShuttingDown -> Running"},
  };
  for (const auto& [to, raised] : steps)
    EXPECT_EQ(RaisedMessage([&] { runtime->SetPhase(to); }), raised) << RuntimePhaseName(to);
}

TEST_F(RuntimeLife, StartUpCallsTheHooksInTheirOrderAndPhases) {
  // Both events are noted through the same trace, which shows that they come after PrepareUI and
  // only once the phase is Running.
  runtime->OnTheaterReady = [](TKovaRuntime* r) { static_cast<TTraceRuntime*>(r)->Note("OnTheaterReady"); };
  runtime->OnStartUp = [](TKovaRuntime* r) { static_cast<TTraceRuntime*>(r)->Note("OnStartUp"); };
  RunStartUpAndStop();
  // Each entry pairs a hook with the phase at its entry, so moving a phase change across a hook
  // breaks this list just as reordering the hooks does. No hook here is entered in WindowReady:
  // ExecuteTheaterReady still sees StartingUp, and PrepareServices already sees ServicesReady.
  const std::vector<std::string> expected = {
      "InitializeFMX Configured",        "ConfigurePlatformSettings Initializing",
      "RunInternal Initializing",        "ExecuteStartup StartingUp",
      "InitializeApplication StartingUp", "CreateTheater StartingUp",
      "ConnectToTheater StartingUp",     "ExecuteTheaterReady StartingUp",
      "PrepareServices ServicesReady",   "RegisterScreens ServicesReady",
      "RegisterRoutes ServicesReady",    "ConfigurePlatformUI ServicesReady",
      "PrepareUI UICreating",            "OnTheaterReady Running",
      "OnStartUp Running"};
  EXPECT_EQ(runtime->Trace, expected);
  EXPECT_EQ(runtime->Phase(), rpRunning);
  // The theater is captioned with the name and the version, and without
  // destinations it gets one default stage.
  ASSERT_NE(runtime->GetTheater(), nullptr);
  EXPECT_EQ(runtime->GetTheater()->Caption(), "Pellu 142");
  EXPECT_EQ(runtime->GetTheater()->Stages().size(), 1u);
  EXPECT_TRUE(app.ShownMessages().empty());
}

TEST_F(RuntimeLife, TheStartUpTimerFiresOnce) {
  RunStartUp([this] {
    // A timer left running would enter ExecuteStartup again during these intervals and push the
    // count above 1.
    app.AdvanceTime(100);  // ten more intervals
    app.PostToMainThread([this] { app.Terminate(); });
  });
  EXPECT_EQ(std::count(runtime->Trace.begin(), runtime->Trace.end(), "ExecuteStartup StartingUp"), 1);
}

TEST_F(RuntimeLife, RunAndTheStartUpTickEachLogTheTimeAndTheMainThread) {
  TLogCapture log;
  RunStartUpAndStop();
  std::vector<long long> stamps;
  const std::regex line(R"(Time: (\d+) ms \| Thread=\d+, IsMain=True)");
  for (const std::string& text : log.Lines()) {
    std::smatch match;
    // Lines are picked by their prefix alone and then matched in full, so a time line with a wrong
    // format, or one logged off the main thread, fails the test instead of being passed over.
    if (text.starts_with("Time: ")) {
      ASSERT_TRUE(std::regex_match(text, match, line)) << text;
      stamps.push_back(std::stoll(match[1]));
    }
  }
  ASSERT_EQ(stamps.size(), 2u);
  // Equal stamps are allowed, since both lines may fall within the same millisecond.
  EXPECT_GE(stamps[1], stamps[0]);
}

TEST_F(RuntimeLife, StagesListsTheLiveStagesAndPlatformNameIsSettable) {
  TKovaStage* first = New<Testing::TTestStage>(runtime);
  TKovaStage* second = New<Testing::TTestStage>(runtime);
  // The stages are listed in the order they were made, and freeing one takes it off the list
  // without a further call.
  EXPECT_EQ(runtime->Stages(), (std::vector<TKovaStage*>{first, second}));
  first->Free();
  EXPECT_EQ(runtime->Stages(), std::vector<TKovaStage*>{second});

  EXPECT_EQ(runtime->PlatformName(), "Unknown");
  runtime->PlatformName("Elsewhere");
  EXPECT_EQ(runtime->PlatformName(), "Elsewhere");
}

TEST_F(RuntimeLife, ASecondRunIsAnInvalidTransitionReportedAsFatal) {
  // Ending the loop through the application leaves the phase at Running, so the second Run fails
  // on its very first move, back to Configured. The exception is shown in a box and still reaches
  // the caller.
  RunStartUpAndStop();
  app.ClearShownMessages();
  EXPECT_EQ(RaisedMessage([this] { runtime->Run(); }), "Invalid phase transition: Running -> Configured");
  EXPECT_EQ(app.ShownMessages(), std::vector<std::string>{"Fatal Runtime Error\r\n\r\n"
                                                          "Exception: Invalid phase transition: Running -> Configured"});
}

TEST_F(RuntimeLife, AFailingHookStopsStartUpInItsPhaseAndTheLoopGoesOn) {
  // The theater is shown one hook before the failure. That visible window is the only difference
  // from the next test, where the same failure ends the program.
  runtime->ShowIn = "ExecuteTheaterReady";
  runtime->FailIn = "PrepareServices";
  bool loopWentOn = false;
  RunStartUp([&] {
    loopWentOn = true;
    app.Terminate();
  });
  EXPECT_TRUE(loopWentOn);
  EXPECT_EQ(runtime->Phase(), rpServicesReady);
  EXPECT_EQ(runtime->Trace.back(), "PrepareServices ServicesReady");
  // Stops the test here if no box was shown, as front() on an empty list is undefined.
  ASSERT_FALSE(app.ShownMessages().empty());
  EXPECT_EQ(app.ShownMessages().front(), "Startup Error\r\n\r\nPrepareServices failed");
  EXPECT_FALSE(runtime->ShouldTerminate());
  EXPECT_EQ(runtime->ExitCode(), 0);
}

// With no window shown there is nothing to go on with: the crash report, the
// one message, and the program ends, answering 1.
TEST_F(RuntimeLife, AHookFailingWhileNoWindowShowsEndsTheProgram) {
  runtime->FailIn = "PrepareServices";
  RunStartUpAndStop();
  // This "Terminate" is the runtime's own decision: RunStartUpAndStop ends the loop through the
  // application, which writes nothing to the trace.
  EXPECT_EQ(runtime->Trace.back(), "Terminate ServicesReady");
  EXPECT_TRUE(runtime->ShouldTerminate());
  EXPECT_EQ(runtime->ExitCode(), 1);
  EXPECT_EQ(app.ShownMessages(), std::vector<std::string>{"Startup Error\r\n\r\nPrepareServices failed"});
  EXPECT_NE(CrashReports().find("PrepareServices failed"), std::string::npos);
}

// A start step the program cannot do without ends it also once the window
// shows: one message in the step's own words, the crash report, exit code 1.
TEST_F(RuntimeLife, AStartStepFailingWhileTheWindowShowsEndsTheProgram) {
  runtime->ShowIn = "ExecuteTheaterReady";
  // The failure goes through RunStartStep instead of a plain throw. With the window showing, a
  // plain throw from a hook lets the program go on, so the step is what makes it end here.
  runtime->StepFailsIn = "PrepareUI";
  RunStartUpAndStop();
  EXPECT_EQ(runtime->Trace.back(), "Terminate UICreating");
  EXPECT_EQ(runtime->ExitCode(), 1);
  EXPECT_EQ(app.ShownMessages(), std::vector<std::string>{"Startup Error\r\n\r\nPrepareUI step failed"});
  // The report keeps the class name the message leaves out.
  const std::string reports = CrashReports();
  EXPECT_NE(reports.find("PrepareUI step failed"), std::string::npos);
  EXPECT_NE(reports.find("\"Exception\""), std::string::npos) << reports;
}

// Run once the start is done, the same step only raises: the program goes on.
TEST_F(RuntimeLife, AStartStepFailingAfterTheStartOnlyRaises) {
  RunStartUp([this] {
    // Runs as AThen, when the phase is already Running. The exception comes back to the caller,
    // and the expectations below check that no box, exit code or termination came with it.
    EXPECT_EQ(RaisedMessage([this] { runtime->RunStartStep([] { throw Exception("later"); }); }), "later");
    app.Terminate();
  });
  EXPECT_EQ(runtime->Phase(), rpRunning);
  EXPECT_FALSE(runtime->ShouldTerminate());
  EXPECT_EQ(runtime->ExitCode(), 0);
  EXPECT_TRUE(app.ShownMessages().empty());
}

TEST_F(RuntimeLife, ATerminationBeforeTheWindowIsReadySkipsTheUserInterface) {
  // As a second instance would: it terminates before the theater is ready.
  runtime->TerminateIn = "InitializeApplication";
  RunStartUp([this] { app.Terminate(); });
  // Start-up isn't cut off at the terminating hook: it still makes and connects the theater,
  // enters ExecuteTheaterReady and stops there. So the theater exists, but it didn't get the
  // default stage.
  EXPECT_EQ(runtime->Trace.back(), "ExecuteTheaterReady StartingUp");
  EXPECT_EQ(runtime->Phase(), rpStartingUp);
  ASSERT_NE(runtime->GetTheater(), nullptr);
  EXPECT_TRUE(runtime->GetTheater()->Stages().empty());
}

TEST_F(RuntimeLife, QuitBehaviourResolvesFromTheBackgroundSettings) {
  struct TCase {
    TQuitBehavior Behavior;
    bool Background, StatusArea;
    TQuitBehavior Effective;
    std::string Action;
  };
  // The default hides only when both settings are on; with either one off it quits. An explicit
  // qbHideToTray stays the effective behaviour without background running, yet the action is then
  // Terminate: the row with false, false expects qbHideToTray and "Terminate" together.
  const TCase cases[] = {
      {qbDefault, false, false, qbQuit, "Terminate"},
      {qbDefault, false, true, qbQuit, "Terminate"},
      {qbDefault, true, false, qbQuit, "Terminate"},
      {qbDefault, true, true, qbHideToTray, "HideMainWindow"},
      {qbQuit, true, true, qbQuit, "Terminate"},
      {qbHideToTray, false, false, qbHideToTray, "Terminate"},
      {qbHideToTray, true, false, qbHideToTray, "HideMainWindow"},
  };
  runtime->RecordQuitActions = true;
  for (const TCase& c : cases) {
    runtime->QuitBehavior = c.Behavior;
    runtime->SetRunInBackground(c.Background);
    runtime->SetShowInStatusArea(c.StatusArea);
    runtime->Trace.clear();
    EXPECT_EQ(runtime->GetEffectiveQuitBehavior(), c.Effective);
    runtime->RequestQuit();
    // The phase is Created because these tests don't call Run, and a list of one entry also rules
    // out a second action.
    EXPECT_EQ(runtime->Trace, std::vector<std::string>{c.Action + " Created"});
  }
  EXPECT_TRUE(app.ShownConfirmations().empty());
}

TEST_F(RuntimeLife, ThePromptAsksAndEachAnswerHasItsEffect) {
  struct TCase {
    TConfirmResult Answer;
    bool Background;
    std::vector<std::string> Actions;
  };
  // Yes terminates. No hides the window when background running is on, but terminates when it is
  // off, as there would be nothing to keep running for. Cancel leaves the trace empty.
  const TCase cases[] = {
      {crYes, false, {"Terminate Created"}},
      {crNo, true, {"HideMainWindow Created"}},
      {crNo, false, {"Terminate Created"}},
      {crCancel, true, {}},
  };
  runtime->RecordQuitActions = true;
  runtime->QuitBehavior = qbPrompt;
  for (const TCase& c : cases) {
    runtime->SetRunInBackground(c.Background);
    runtime->Trace.clear();
    app.ClearShownConfirmations();
    // The answer must be queued before RequestQuit asks for it. Clearing the confirmations for
    // each row keeps the count below at 1.
    app.QueueConfirmationResult(c.Answer);
    runtime->RequestQuit();
    EXPECT_EQ(runtime->Trace, c.Actions);
    ASSERT_EQ(app.ShownConfirmations().size(), 1u);
    // Eleven characters are exactly "Quit Pellu?", so the wording that follows may differ from row
    // to row.
    EXPECT_EQ(app.ShownConfirmations()[0].Text.substr(0, 11), "Quit Pellu?");
  }
}

TEST_F(RuntimeLife, TabBarAndSplitViewExcludeEachOther) {
  runtime->SetSplitView(true);
  EXPECT_EQ(RaisedMessage([this] { runtime->SetTabBar(true); }), "TabBar and SplitView cannot both be enabled");
  // The refused setter must leave its own flag off, not only raise.
  EXPECT_FALSE(runtime->TabBar());
  runtime->SetTabBar(false);
  // Without this the next line would raise as above, for the split view would still be on. The
  // second half then checks the same rule from the other side.
  runtime->SetSplitView(false);
  runtime->SetTabBar(true);
  EXPECT_EQ(RaisedMessage([this] { runtime->SetSplitView(true); }), "TabBar and SplitView cannot both be enabled");
  EXPECT_FALSE(runtime->SplitView());
}

// A component the runtime owns, to see the owner tree go.
class TOwnedWitness : public TKovaComponent {
public:
  // The flag lives outside the component, so it can still be read once the component is gone; it
  // has to outlive the runtime that owns the witness.
  TOwnedWitness(TKovaObject* AOwner, bool& AFreed) : TKovaComponent(AOwner), FFreed(AFreed) {}

protected:
  void BeforeDestruction() override {
    FFreed = true;
    TKovaComponent::BeforeDestruction();
  }

private:
  bool& FFreed;
};

TEST_F(RuntimeLife, AFailingShutdownStepIsLoggedAndTheOthersStillRun) {
  bool ownedFreed = false;
  New<TOwnedWitness>(runtime, ownedFreed);
  runtime->FailIn = "ShutdownApplication";
  TLogCapture log;
  runtime->Free();
  // Keeps TearDown from freeing the runtime a second time.
  runtime = nullptr;
  const std::vector<std::string> lines = log.Lines();
  // Answers the index of the first line holding the fragment, or -1. The comparisons below use
  // that: once banner is at least 0, a missing failure line gives -1, which is not greater than
  // banner, so absence fails just like a wrong order.
  const auto at = [&](const std::string& fragment) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(fragment) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  const int banner = at("=== PELLU APPLICATION SHUTTING DOWN ===");
  const int failure = at("ACCESS VIOLATION in ShutdownApplication: Exception: ShutdownApplication failed");
  const int profiler = at("Runtime destructor: Writing profiler report (hasData=");
  EXPECT_GE(banner, 0);
  EXPECT_GT(failure, banner);
  EXPECT_GT(profiler, failure);
  // The owner tree went although an earlier step had raised.
  EXPECT_TRUE(ownedFreed);
  EXPECT_FALSE(RuntimeStarted());
  EXPECT_TRUE(TGlobalShutdownManager::IsShuttingDown());
}

class TDestinationScreen : public TKovaScreen {
public:
  using TKovaScreen::TKovaScreen;
};

// A runtime whose theater lends its stages to the navigation, as the Windows one does.
class TNavigatingRuntime : public TKovaRuntime {
protected:
  TTheater* CreateTheaterInstance() override { return New<Testing::TNavTheater>(this); }
};

TEST(RuntimeTeardown, TheNavigationGoesBeforeTheTheaterWhicheverCameFirst) {
  // Navigation made before Run (as reading HasDestinations does) is older
  // than the theater the start-up makes; its stack managers still hand their
  // stages back to a live theater.
  TApplication& app = TApplication::Instance();
  Testing::TTempFolder support;
  auto* runtime = TKovaRuntime::Start<TNavigatingRuntime>();
  runtime->AppName = "Pellu";
  Storage().SetAppSupportPath(support.Path(), false);
  // GetNavigation is called before Run, so the navigation exists before the theater does. Freeing
  // the two in the order they were made would happen to pass here, so the rule in the test's name
  // also needs the opposite case to hold.
  runtime->GetNavigation()->AddDestinations({{"home", "Home", "house", ScreenClassOf<TDestinationScreen>()}});
  ASSERT_TRUE(runtime->GetHasDestinations());
  // The same two posts as in RunStartUp, written out because this test has no fixture: first the
  // tick, then the end of the loop.
  app.PostToMainThread([&app] {
    app.AdvanceTime(10);
    app.PostToMainThread([&app] { app.Terminate(); });
  });
  runtime->Run();
  ASSERT_EQ(runtime->Phase(), rpRunning);
  ASSERT_EQ(runtime->GetTheater()->Stages().size(), 1u);
  // The navigation and the theater are both alive at this point, so this call runs the teardown
  // the test is about. The pump after it handles what is still queued while the test's folder
  // exists.
  runtime->Free();
  app.ProcessMessages();
  EXPECT_FALSE(RuntimeStarted());
}

}  // namespace
}  // namespace Kova
