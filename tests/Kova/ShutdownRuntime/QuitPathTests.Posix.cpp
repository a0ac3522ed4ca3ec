// Quitting keeps the work marked to finish first (an answer being recorded):
// whichever way the application is told to end, the marked item queued behind
// a slow one runs to completion before the services are told to stop, and an
// unmarked item queued after it never runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.AppEvents.h"
#include "Kova.Platform.Host.h"
#include "Kova.Runtime.h"
#include "TestTheater.h"

namespace Kova {
namespace {

class TOneThreadService : public TCoreThreadedService {
public:
  explicit TOneThreadService(TKovaObject* AOwner) : TCoreThreadedService(AOwner, 1) {}
  using TCoreThreadedService::RunAsync;
};

void Sleep(int AMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds)); }

struct TQuitPath {
  const char* Name;
  std::function<void(TKovaRuntime*)> Quit;
};

// The close box: the main window's only stage processes the close.
void CloseTheWindow(TKovaRuntime* ARuntime) {
  auto* theater = New<Testing::TTestTheater>(ARuntime);
  ARuntime->Theaters().push_back(theater);
  theater->CreateStage()->ProcessWindowClose();
}

// The session ends: the operating system's event reaches the handler the
// runtime installs as its loop starts.
void EndTheSession(TKovaRuntime* ARuntime) {
  TApplication::Instance().PostToMainThread([] { TApplication::Instance().Terminate(); });
  ARuntime->Run();
  TApplicationEventService::Get().RaiseEvent(aeWillTerminate);
}

class QuitPaths : public testing::TestWithParam<TQuitPath> {
protected:
  void TearDown() override {
    // A quit asks the loop to end; the request waits for the next Run.
    if (TApplication::Instance().Terminated()) TApplication::Instance().Run();
  }
};

TEST_P(QuitPaths, TheMarkedItemFinishesBeforeServicesAreToldToStop) {
  TKovaRuntime* runtime = TKovaRuntime::Start<TKovaRuntime>();
  auto* service = New<TOneThreadService>(runtime);
  const auto state = service->SharedState();
  std::atomic<bool> markedSawStop{true}, markedDone{false}, normalRan{false};
  service->RunAsync([] { Sleep(150); }, "Slow");
  service->RunAsync(
      [&, state] {
        Sleep(50);
        markedSawStop = state->ShouldStop();
        markedDone = true;
      },
      "SRS.RecordAnswer", wuFinishBeforeShutdown);
  service->RunAsync([&] { normalRan = true; }, "After");

  GetParam().Quit(runtime);
  EXPECT_TRUE(markedDone);
  EXPECT_FALSE(markedSawStop);
  EXPECT_TRUE(TGlobalShutdownManager::IsShuttingDown());
  if (RuntimeStarted()) runtime->Free();  // the services' threads end with it
  EXPECT_FALSE(normalRan);
}

INSTANTIATE_TEST_SUITE_P(
    AllFour, QuitPaths,
    testing::Values(TQuitPath{"Terminate", [](TKovaRuntime* r) { r->RequestQuit(); }},
                    TQuitPath{"CloseBox", &CloseTheWindow}, TQuitPath{"SessionEnds", &EndTheSession},
                    TQuitPath{"RuntimeFreed", [](TKovaRuntime* r) { r->Free(); }}),
    [](const testing::TestParamInfo<TQuitPath>& AInfo) { return std::string(AInfo.param.Name); });

TEST(QuitPathOverrun, AMarkedItemPastTheBoundIsLoggedAndTheShutdownGoesOn) {
  TKovaRuntime* runtime = TKovaRuntime::Start<TKovaRuntime>();
  auto* service = New<TOneThreadService>(runtime);
  TManualEvent release;
  service->RunAsync([&] { release.WaitFor(30000); }, "SRS.RecordAnswer", wuFinishBeforeShutdown);
  TLogCapture log;
  runtime->RequestQuit();
  EXPECT_TRUE(TGlobalShutdownManager::IsShuttingDown());
  EXPECT_TRUE(log.Contains("Global application shutdown goes on after 5000 ms - marked item(s) still pending: "
                           "\"SRS.RecordAnswer\""));
  release.SetEvent();
  runtime->Free();
  TApplication::Instance().Run();  // takes the loop's end request
}

}  // namespace
}  // namespace Kova
