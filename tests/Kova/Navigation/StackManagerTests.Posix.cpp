/*
 * Drives one stack manager directly, without the navigation manager's choice of destinations, and
 * checks how pushing, replacing, suspending and resuming screens act on its stage. The life-cycle
 * lines in Trace give the order of the steps: a covered screen disappears before the new one is
 * created, and a replaced one is also freed before that. The theater keeps the stages of the stack
 * managers made on it, so a test with two of them can see which stage is active.
 */
#include <gtest/gtest.h>

#include "NavigationFixture.h"
#include "RaisedMessage.h"

namespace Kova::Testing {
namespace {

using Lines = std::vector<std::string>;

class StackManager : public NavigationTest {
protected:
  TWinStackManager* stack = New<TWinStackManager>(runtime, theater);
};

TEST_F(StackManager, SetRootScreenTakesEveryScreenOffTopFirstAndMakesANewOne) {
  struct Case {
    const char* What;
    std::vector<TKovaScreenClass> Pushed;
    Lines Expected;
  };
  // The first case pushes the very class that is then set as root: the screen is still freed and
  // made anew, not reused.
  const Case cases[] = {
      {"the class shown", {ScreenClassOf<TPlay>()},
       {"TPlay will-disappear", "TPlay did-disappear", "TPlay free", "TPlay create", "TPlay build",
        "TPlay will-appear", "TPlay did-appear"}},
      {"two screens", {ScreenClassOf<THome>(), ScreenClassOf<TStats>()},
       {"TStats will-disappear", "TStats did-disappear", "TStats free", "THome will-disappear",
        "THome did-disappear", "THome free", "TPlay create", "TPlay build", "TPlay will-appear",
        "TPlay did-appear"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (const TKovaScreenClass& screenClass : c.Pushed) stack->PushScreen(screenClass, nullptr, true);
    Trace().clear();
    stack->SetRootScreen(ScreenClassOf<TPlay>());
    EXPECT_EQ(Trace(), c.Expected);
    EXPECT_EQ(stack->GetStackDepth(), 1);
    stack->SetRootScreen({});  // no class: nothing changes
    EXPECT_EQ(stack->GetStackDepth(), 1);
    // Each case needs an empty stack; the root set above would otherwise be the first screen of
    // the next one.
    stack->Free();
    stack = New<TWinStackManager>(runtime, theater);
  }
}

TEST_F(StackManager, PushingCoversTheTopScreenAndCanGoBackCountsScreens) {
  EXPECT_FALSE(stack->CanGoBack());
  stack->PushScreen(ScreenClassOf<THome>(), nullptr, false);
  // One screen is the root with nothing beneath it; going back needs a depth of at least 2.
  EXPECT_FALSE(stack->CanGoBack());
  Trace().clear();
  stack->PushScreen(ScreenClassOf<TStats>(), nullptr, false);
  EXPECT_TRUE(stack->CanGoBack());
  EXPECT_EQ(Trace(), (Lines{"THome will-disappear", "THome did-disappear", "TStats create", "TStats build",
                            "TStats will-appear", "TStats did-appear"}));
  // The new screen sits in the stage's content view, built, with its stage.
  TKovaScreen* top = stack->GetTopAdapter()->Screen();
  EXPECT_EQ(top->Parent(), stack->Stage()->ContentView());
  EXPECT_EQ(top->Align(), alClient);
  EXPECT_EQ(top->Stage(), stack->Stage());
  EXPECT_EQ(top->Theater(), theater);
}

TEST_F(StackManager, SuspendAndResumeHideAndShowStageAndTopScreen) {
  TKovaStage* other = New<TWinStackManager>(runtime, theater)->Stage();
  EXPECT_EQ(theater->ActiveStage(), other);  // each new stage is made active
  EXPECT_TRUE(theater->Visible());
  // An empty stack only hides, or shows and activates, its stage.
  stack->SuspendScreen();
  EXPECT_FALSE(stack->Stage()->Visible());
  stack->ResumeScreen();
  EXPECT_TRUE(stack->Stage()->Visible());
  EXPECT_EQ(theater->ActiveStage(), stack->Stage());
  EXPECT_EQ(Trace(), Lines{});

  stack->PushScreen(ScreenClassOf<THome>(), nullptr, false);
  TKovaScreen* screen = stack->GetTopAdapter()->Screen();
  Trace().clear();
  stack->SuspendScreen();
  EXPECT_FALSE(screen->Visible());
  EXPECT_FALSE(stack->Stage()->Visible());
  // Another stage is made active first, otherwise the check after ResumeScreen could pass without
  // it activating anything.
  theater->SetActiveStage(other);
  stack->ResumeScreen();
  EXPECT_TRUE(screen->Visible());
  EXPECT_TRUE(stack->Stage()->Visible());
  EXPECT_EQ(theater->ActiveStage(), stack->Stage());
  EXPECT_EQ(Trace(), (Lines{"THome will-disappear", "THome did-disappear", "THome will-appear", "THome did-appear"}));
}

TEST_F(StackManager, AFailingBuildPassesOutAndKeepsTheScreensBefore) {
  stack->PushScreen(ScreenClassOf<THome>(), nullptr, false);
  // Trace lines are reported while the build step runs, so throwing here makes the build itself
  // fail, after the screen was created.
  OnTrace() = [](const std::string& AEntry) {
    if (AEntry == "TStats build") throw Exception("no deck");
  };
  EXPECT_EQ(RaisedMessage([&] { stack->PushScreen(ScreenClassOf<TStats>(), nullptr, false); }), "no deck");
  EXPECT_EQ(stack->GetStackDepth(), 1);
  EXPECT_EQ(stack->GetTopAdapter()->Screen()->ClassName(), "THome");
}

TEST_F(StackManager, FreedItReleasesItsStageAndFreesItsScreens) {
  stack->PushScreen(ScreenClassOf<THome>(), nullptr, false);
  // Fetched before Free, since neither the manager nor its stage can be asked for it afterwards.
  TKovaView* view = stack->Stage()->ContentView();
  EXPECT_EQ(theater->Stages().size(), 1u);
  Trace().clear();
  stack->Free();
  EXPECT_TRUE(theater->Stages().empty());
  EXPECT_EQ(Trace(), (Lines{"THome free"}));
  EXPECT_EQ(view->GetChildCount(), 0);  // the theater's view outlives the stage
  stack = nullptr;
}

}  // namespace
}  // namespace Kova::Testing
