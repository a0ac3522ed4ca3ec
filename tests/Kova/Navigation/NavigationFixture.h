#pragma once
// A started runtime named "Pellu" that counts the quits asked of it, a theater
// without a window that still answers a window handle (TNavTheater), and four
// destinations whose screens
// write what happens to them into one trace. Under Windows the stack manager
// takes only Windows stages, so the tests on this fixture run natively; the
// Win folder drives the same navigation with real windows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kova.Navigation.Manager.h"
#include "Kova.Navigation.Win.Presenter.h"
#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.Runtime.h"
#include "TestTheater.h"

namespace Kova::Testing {

class TQuitCountingRuntime : public TKovaRuntime {
public:
  void RequestQuit() override { ++Quits; }
  int Quits = 0;
};

// Every screen event, as "<class> <event>", in order.
inline std::vector<std::string>& Trace() {
  static std::vector<std::string> trace;
  return trace;
}
// Called after each entry is written; a test sets it to act inside a hook.
inline std::function<void(const std::string&)>& OnTrace() {
  static std::function<void(const std::string&)> onTrace;
  return onTrace;
}

class TTraceScreen : public TKovaScreen {
public:
  explicit TTraceScreen(TKovaObject* AOwner) : TKovaScreen(AOwner) { Log("create"); }
  void BuildUI() override { Log("build"); }
  void OnScreenWillAppear() override { Log("will-appear"); }
  void OnScreenDidAppear() override { Log("did-appear"); }
  void OnScreenWillDisappear() override { Log("will-disappear"); }
  void OnScreenDidDisappear() override { Log("did-disappear"); }

protected:
  void BeforeDestruction() override {
    Log("free");
    TKovaScreen::BeforeDestruction();
  }

private:
  void Log(const std::string& AEvent) {
    const std::string entry = ClassName() + " " + AEvent;
    Trace().push_back(entry);
    if (OnTrace()) OnTrace()(entry);
  }
};

#define KOVA_TRACE_SCREEN(Name)          \
  class Name : public TTraceScreen {     \
  public:                                \
    using TTraceScreen::TTraceScreen;    \
  }
KOVA_TRACE_SCREEN(THome);
KOVA_TRACE_SCREEN(TPlay);
KOVA_TRACE_SCREEN(TStats);
KOVA_TRACE_SCREEN(TDeveloper);
#undef KOVA_TRACE_SCREEN

inline std::vector<TNavItem> ProductDestinations() {
  return {{"home", "Home", "house", ScreenClassOf<THome>()},
          {"play", "Play", "rectangle.stack", ScreenClassOf<TPlay>()},
          {"stats", "Stats", "chart.bar", ScreenClassOf<TStats>()},
          {"developer", "Developer", "hammer", ScreenClassOf<TDeveloper>()}};
}

class NavigationTest : public testing::Test {
protected:
  NavigationTest() {
    runtime->AppName = "Pellu";
    Trace().clear();
    OnTrace() = nullptr;
  }
  ~NavigationTest() override {
    OnTrace() = nullptr;
    nav->OnDestinationChanged = nullptr;
    runtime->Free();
  }

  // The runtime's start-up: the product's destinations, "play" first shown,
  // the theater handed over and destination 0 selected.
  void StartUp() {
    nav->AddDestinations(ProductDestinations());
    SelectFirst();
  }
  void SelectFirst() {
    nav->InitialDestinationId = "play";
    nav->Theaters().clear();
    nav->Theaters().push_back(theater);
    nav->SelectDestinationByIndex(0);
  }
  TWinMenuPresenter* Menu() const { return dynamic_cast<TWinMenuPresenter*>(nav->Presenters().at(0)); }
  // The indexes of the destinations whose stage is visible.
  std::vector<int> VisibleStages() const {
    std::vector<int> visible;
    for (int i = 0; i < nav->DestinationCount(); ++i)
      if (nav->StackManager(i)->Stage()->Visible()) visible.push_back(i);
    return visible;
  }

  TQuitCountingRuntime* runtime = TKovaRuntime::Start<TQuitCountingRuntime>();
  TNavTheater* theater = New<TNavTheater>(runtime);
  TKovaNavigationManager* nav = runtime->GetNavigation();
};

}  // namespace Kova::Testing
