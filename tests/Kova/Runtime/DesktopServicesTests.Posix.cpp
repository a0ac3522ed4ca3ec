// The runtime's desktop services natively: the hotkey manager's life and its
// shutdown step, the router, the notification-area requests and Shutdown.
// The hotkeys run on the Windows manager with its system recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kova.Core.Platform.Win.HotkeyManager.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Host.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.h"
#include "TempFolder.h"
#include "TestTheater.h"

namespace Kova {
namespace {

// A Windows hotkey manager whose unregistering raises while Fail is set.
class TFailingHotkeyManager : public TWinHotkeyManager {
public:
  // Both flags are static because the runtime creates and frees the manager itself, and Freed is
  // read after the object is gone. The fixture resets them for each test.
  static inline bool Fail = false;
  static inline bool Freed = false;
  void UnregisterAll() override {
    // Raises before the inherited call, so nothing has been unregistered when the shutdown step
    // sees the failure.
    if (Fail) throw Exception("the system went away");
    TWinHotkeyManager::UnregisterAll();
  }

protected:
  void BeforeDestruction() override {
    Freed = true;
    TWinHotkeyManager::BeforeDestruction();
  }
};

// A theater that counts its activations.
class TCountingTheater : public Testing::TTestTheater {
public:
  using TTestTheater::TTestTheater;
  void Activate() override {
    ++Activations;
    TTestTheater::Activate();
  }
  int Activations = 0;
};

// A runtime with hotkey support on the recorder, a window-less theater, and
// its terminations counted instead of carried out.
class TDesktopRuntime : public TKovaRuntime {
public:
  void Terminate() override { ++Terminations; }
  int Terminations = 0;

protected:
  // Puts the failing manager where the runtime keeps its own, so GlobalHotkeys and the shutdown
  // step work on it.
  void InitializeHotkeyManager() override { FHotkeyManager.reset(New<TFailingHotkeyManager>()); }
  TTheater* CreateTheaterInstance() override { return New<TCountingTheater>(this); }
};

// The objects freed while it exists, in order.
class TFreedObjects {
public:
  // Installs Record and keeps the callback it displaces, which the destructor puts back. The list
  // is static and outlives each recorder, so it is emptied here.
  TFreedObjects() : FPrevious(TCoreObject::ObjectDestroyedCallback.exchange(&Record)) { Freed().clear(); }
  ~TFreedObjects() { TCoreObject::ObjectDestroyedCallback.store(FPrevious); }
  // Its place in the order, -1 when it was not freed.
  int IndexOf(const TCoreObject* AObject) const {
    // Compares addresses only. The objects are already destroyed by then and must not be
    // dereferenced.
    const auto found = std::find(Freed().begin(), Freed().end(), AObject);
    return found == Freed().end() ? -1 : static_cast<int>(found - Freed().begin());
  }

private:
  // The callback is a plain function without an object to carry state, hence the static list.
  static std::vector<const TCoreObject*>& Freed() {
    static std::vector<const TCoreObject*> freed;
    return freed;
  }
  static void Record(TCoreObject* AObject) { Freed().push_back(AObject); }
  TObjectDestroyedProc FPrevious;
};

class DesktopServices : public testing::Test {
protected:
  // The runtime is a member, so it has already started when this body runs. The recorded calls and
  // flags are static and would otherwise carry over from an earlier test.
  DesktopServices() {
    TWinHotkeyManager::SystemCalls().clear();
    TFailingHotkeyManager::Fail = false;
    TFailingHotkeyManager::Freed = false;
    runtime->AppName = "Pellu";
    Storage().SetAppSupportPath(support.Path(), false);
  }
  ~DesktopServices() override {
    // Null when the test has freed the runtime through FreeRuntime, which keeps it from being
    // freed twice.
    if (runtime) runtime->Free();
    TFailingHotkeyManager::Fail = false;
  }

  // Frees the runtime, with what it logs meanwhile.
  std::vector<std::string> FreeRuntime() {
    // Capturing starts before Free, so the lines of the shutdown itself are included.
    TLogCapture log;
    runtime->Free();
    runtime = nullptr;
    return log.Lines();
  }

  Testing::TTempFolder support;
  TDesktopRuntime* runtime = TKovaRuntime::Start<TDesktopRuntime>();
};

// Index of the first line containing the fragment, or -1. Tests compare these indexes to check the
// order of log lines.
int IndexOf(const std::vector<std::string>& ALines, const std::string& AFragment) {
  for (size_t i = 0; i < ALines.size(); ++i)
    if (ALines[i].find(AFragment) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TEST_F(DesktopServices, TheHotkeyManagerLivesFromConstructionToTheShutdownThatUnregistersEverything) {
  ASSERT_NE(runtime->GlobalHotkeys(), nullptr);
  runtime->GlobalHotkeys()->RegisterHotkey('K', TShiftState{ssCtrl}, [](const TKovaHotkey&) {}, "");
  // Drops the recorded registration, so the single call expected below can only come from the
  // shutdown.
  TWinHotkeyManager::SystemCalls().clear();
  FreeRuntime();
  ASSERT_EQ(TWinHotkeyManager::SystemCalls().size(), 1u);
  EXPECT_FALSE(TWinHotkeyManager::SystemCalls()[0].Register);
  EXPECT_TRUE(TFailingHotkeyManager::Freed);

  // The base runtime has no hotkey support.
  TKovaRuntime* plain = TKovaRuntime::Start<TKovaRuntime>();
  EXPECT_EQ(plain->GlobalHotkeys(), nullptr);
  plain->Free();
}

TEST_F(DesktopServices, AFailingHotkeyShutdownIsLoggedTheManagerFreedAndTheShutdownGoesOn) {
  TFailingHotkeyManager::Fail = true;
  TKovaRouter* router = runtime->GetRouter();
  auto* owned = New<TKovaComponent>(runtime);
  // Created after the router and the owned component, so it records what is freed from here on.
  TFreedObjects freed;
  const std::vector<std::string> lines = FreeRuntime();
  const int profiler = IndexOf(lines, "Runtime destructor: Writing profiler report (hasData=");
  const int failure = IndexOf(lines, "Exception shutting down hotkey manager: the system went away");
  // One exception leaves two lines: first the hotkey shutdown's own, then that of the step around
  // it.
  const int step = IndexOf(lines, "ACCESS VIOLATION in ShutdownHotkeyManager: Exception: the system went away");
  EXPECT_GT(failure, profiler);
  EXPECT_GT(step, failure);
  EXPECT_TRUE(TFailingHotkeyManager::Freed);
  // The later steps: the router, then the owner tree.
  EXPECT_GE(freed.IndexOf(router), 0);
  EXPECT_GT(freed.IndexOf(owned), freed.IndexOf(router));
  EXPECT_FALSE(RuntimeStarted());
}

TEST_F(DesktopServices, TheRouterIsMadeOnFirstUseWithEmptyTablesAndFreedBeforeTheOwnerTree) {
  TKovaRouter* router = runtime->GetRouter();
  ASSERT_NE(router, nullptr);
  EXPECT_EQ(runtime->GetRouter(), router);
  EXPECT_TRUE(router->Routes().empty());
  EXPECT_TRUE(router->FileTypes().empty() && router->Notifications().empty() && router->Shortcuts().empty() &&
              router->ShareTargets().empty());
  EXPECT_EQ(router->FallbackScreenId, "");
  auto* owned = New<TKovaComponent>(runtime);
  TFreedObjects freed;
  FreeRuntime();
  // Checked first, because an index of -1 for a router that was never freed would let the next
  // comparison pass.
  EXPECT_GE(freed.IndexOf(router), 0);
  EXPECT_GT(freed.IndexOf(owned), freed.IndexOf(router));
}

TEST_F(DesktopServices, TheIconsRestoreShowsAndActivatesTheTheaterAndItsExitTerminates) {
  auto* theater = New<TCountingTheater>(runtime);
  // Run is not called in this test, so no start-up makes a theater and the test adds one by hand.
  runtime->Theaters().push_back(theater);
  ASSERT_FALSE(theater->Visible());
  runtime->HandleTrayRestoreRequested();
  EXPECT_TRUE(theater->Visible());
  EXPECT_GE(theater->Activations, 1);
  // These requests share one signature and are called through member pointers; the check after the
  // loop is that none of them terminates the runtime.
  for (auto request : {&TKovaRuntime::HandleTrayPauseAllRequested, &TKovaRuntime::HandleTrayResumeAllRequested,
                       &TKovaRuntime::HandleTrayOpenLogFolderRequested})
    (runtime->*request)();
  EXPECT_EQ(runtime->Terminations, 0);
  // Terminate is overridden to count, so the exit request can be observed while the runtime stays
  // alive.
  runtime->HandleTrayExitRequested();
  EXPECT_EQ(runtime->Terminations, 1);
}

TEST_F(DesktopServices, ShutdownStopsTheStartUpTimerBeforeItsFirstTick) {
  runtime->Shutdown();  // no timer yet: nothing to stop
  TApplication& app = TApplication::Instance();
  // Posted before Run, so it executes once the main loop is going. Shutdown comes before the clock
  // moves on, and the closing Terminate is queued from inside the callback, so it runs after the
  // time has advanced.
  app.PostToMainThread([this, &app] {
    runtime->Shutdown();
    app.AdvanceTime(10);
    app.PostToMainThread([&app] { app.Terminate(); });
  });
  runtime->Run();
  // No theater and a phase still at start-up show that the timer's tick never came.
  EXPECT_EQ(runtime->GetTheater(), nullptr);
  EXPECT_EQ(runtime->Phase(), rpStartingUp);
}

}  // namespace
}  // namespace Kova
