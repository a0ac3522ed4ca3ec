/*
 * Runs the navigation manager against the fixture's theater and checks which screens are made,
 * shown, hidden and freed as destinations are added, selected and cleared. Screens write their
 * life-cycle steps to Trace, so a test that cares about one action clears Trace after start-up;
 * otherwise the start-up lines would be compared too. Destination, stack manager and stage share
 * one index, which is why VisibleStages can be compared with destination indexes. The first
 * selection also sets up the stacks, so destinations and a theater must be in place before it.
 */
#include <gtest/gtest.h>

#include "NavigationFixture.h"
#include "RaisedMessage.h"

namespace Kova::Testing {
namespace {

using Lines = std::vector<std::string>;

class Navigation : public NavigationTest {};

TEST_F(Navigation, StartUpShowsPlayFirstThenHomeAndPrepareUISelectsPlayAgain) {
  nav->AddDestinations(ProductDestinations());
  EXPECT_EQ(nav->ActiveDestination()->Id(), "home");  // declared, nothing built
  EXPECT_TRUE(theater->Stages().empty());
  SelectFirst();
  EXPECT_EQ(Trace(), (Lines{// play: created, built, pushed, then resumed
                            "TPlay create", "TPlay build", "TPlay will-appear", "TPlay did-appear",
                            "TPlay will-appear", "TPlay did-appear",
                            // the pending switch to index 0
                            "TPlay will-disappear", "TPlay did-disappear",
                            "THome create", "THome build", "THome will-appear", "THome did-appear",
                            "THome will-appear", "THome did-appear"}));
  // Four stages but two screens made: the first selection gives each destination its stack and
  // stage, while a screen is created only when its destination is shown.
  EXPECT_EQ(theater->Stages().size(), 4u);
  EXPECT_EQ(VisibleStages(), (std::vector<int>{0}));
  EXPECT_EQ(theater->ActiveStage(), nav->StackManager(0)->Stage());
  EXPECT_EQ(nav->ActiveDestination()->Id(), "home");
  EXPECT_TRUE(nav->ActiveDestination()->IsActive);

  Trace().clear();
  nav->SelectDestination("play");  // the product's PrepareUI
  // Play keeps the screen made at start-up, so coming back to it adds no create or build line, and
  // one appear pair instead of two because nothing is pushed.
  EXPECT_EQ(Trace(), (Lines{"THome will-disappear", "THome did-disappear", "TPlay will-appear", "TPlay did-appear"}));
  EXPECT_EQ(VisibleStages(), (std::vector<int>{1}));
  EXPECT_EQ(theater->ActiveStage(), nav->StackManager(1)->Stage());
  EXPECT_FALSE(nav->GetDestination(0)->IsActive);
}

TEST_F(Navigation, EveryFailureRaisesItsMessage) {
  struct Case {
    const char* What;
    std::function<void()> Action;
    std::string Message;
  };
  TNavItem noClass{"quiz", "Quiz", "", {}};
  // These cases need a manager without a usable theater, so they run before StartUp, and in this
  // order: the first needs an empty theater list, the second adds a null entry to it.
  const Case beforeTheater[] = {
      {"no theater", [&] { nav->SelectDestinationByIndex(0); },
       "TKovaNavigationManager.EnsureInfrastructure: no theaters registered"},
      {"nil theater",
       [&] {
         // The null entry makes the list non-empty, so the check for no theaters passes and the
         // error comes from the later step that creates a stack.
         nav->Theaters().push_back(nullptr);
         nav->SelectDestinationByIndex(0);
       },
       "TKovaNavigationManager.CreateStackManagerForDestination: theater is not assigned"},
  };
  const Case afterStartUp[] = {
      {"index 4", [&] { nav->SelectDestinationByIndex(4); },
       "TKovaNavigationManager.SelectDestinationByIndex: index 4 out of range"},
      {"index -1", [&] { nav->SelectDestinationByIndex(-1); },
       "TKovaNavigationManager.SelectDestinationByIndex: index -1 out of range"},
      {"unknown id", [&] { nav->SelectDestination("quiz"); },
       "TKovaNavigationManager.SelectDestination: destination \"quiz\" not found"},
      {"id in other case", [&] { nav->AddDestination({"Play", "Play", "", ScreenClassOf<TPlay>()}); },
       "TKovaNavigationManager.AddDestination: destination \"Play\" already exists"},
      {"empty id", [&] { nav->AddDestination({"", "Quiz", "", ScreenClassOf<TPlay>()}); },
       "TKovaNavigationManager.AddDestination: NavItem Id cannot be empty"},
      {"no class", [&] { nav->AddDestination(noClass); },
       "TKovaNavigationManager.AddDestination: root screen class missing for \"quiz\""},
      {"nil presenter", [&] { nav->AddPresenter(nullptr); },
       "TKovaNavigationManager.AddPresenter: presenter cannot be nil"},
      {"presenter twice", [&] { nav->AddPresenter(Menu()); },
       "TKovaNavigationManager.AddPresenter: presenter already registered"},
      {"stack manager without theater", [&] { New<TWinStackManager>(nav, nullptr); },
       "TWinStackManager.Create: ATheater is not assigned"},
  };
  nav->AddDestinations(ProductDestinations());
  for (const Case& c : beforeTheater) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(RaisedMessage(c.Action), c.Message);
  }
  // StartUp declares the product's destinations itself, and an id already present raises an error,
  // so the ones added above must go first, along with the null theater.
  nav->ClearDestinations();
  nav->Theaters().clear();
  Trace().clear();
  StartUp();
  Trace().clear();
  for (const Case& c : afterStartUp) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(RaisedMessage(c.Action), c.Message);
  }
  // Nothing changed: four destinations, home still shown, no screen touched.
  EXPECT_EQ(nav->DestinationCount(), 4);
  EXPECT_EQ(nav->ActiveDestination()->Id(), "home");
  EXPECT_EQ(Trace(), Lines{});
}

TEST_F(Navigation, IdsMatchIgnoringAsciiCaseOnly) {
  StartUp();
  nav->SelectDestination("PLAY");
  EXPECT_EQ(nav->ActiveDestination()->Id(), "play");
  nav->AddDestination({"\xC3\xA9tude", "Etude", "", ScreenClassOf<TStats>()});  // "étude"
  // In UTF-8 the two letters are C3 A9 and C3 89. The second bytes differ by 0x20, just as ASCII a
  // and A do, yet they lie outside A to Z, so the ids stay different and the lookup fails.
  EXPECT_EQ(RaisedMessage([&] { nav->SelectDestination("\xC3\x89TUDE"); }),   // "ÉTUDE"
            "TKovaNavigationManager.SelectDestination: destination \"\xC3\x89TUDE\" not found");
}

// Counts what the manager tells a presenter.
class TCountingPresenter : public TBaseDestinationPresenter {
public:
  using TBaseDestinationPresenter::TBaseDestinationPresenter;
  int Populations = 0;
  std::vector<int> ActiveIndexes;
  // Filled by AddDestinationItem and emptied by RemoveAllItems, so it holds the indexes added
  // since the last removal, not a history like ActiveIndexes.
  std::vector<int> Items;
  void PopulateDestinations(const TKovaDestinationList& ADestinations) override {
    ++Populations;
    TBaseDestinationPresenter::PopulateDestinations(ADestinations);
  }

protected:
  void AddDestinationItem(int AIndex, TKovaDestination*) override { Items.push_back(AIndex); }
  void RemoveAllItems() override { Items.clear(); }
  void UpdateActiveItem(int AIndex) override { ActiveIndexes.push_back(AIndex); }
  void UpdateBadgeItem(int, const std::string&) override {}
};

TEST_F(Navigation, SelectingTheShownDestinationDoesNothing) {
  // Registered before StartUp so that it also hears the switches of the first display, which the
  // last checks read.
  auto* counting = New<TCountingPresenter>(nav);
  nav->AddPresenter(counting);
  StartUp();
  int changes = 0;
  nav->OnDestinationChanged = [&](TCoreObject*, TKovaDestination*) { ++changes; };
  Trace().clear();
  const int populations = counting->Populations;
  const size_t activeCalls = counting->ActiveIndexes.size();
  nav->SelectDestination("home");
  nav->SelectDestinationByIndex(0);
  EXPECT_EQ(Trace(), Lines{});
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(counting->Populations, populations);
  EXPECT_EQ(counting->ActiveIndexes.size(), activeCalls);
  // A registered presenter beside the menu: told every switch, in order.
  EXPECT_EQ(counting->ActiveIndexes, (std::vector<int>{1, 0}));
  EXPECT_EQ(counting->Items, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(Navigation, AnUnknownInitialIdStartsAtTheFirstDestination) {
  nav->AddDestinations(ProductDestinations());
  // No destination has this id, yet nothing is raised: index 0 is displayed first in its place,
  // then the requested index 2, giving the same two-step start as a known id.
  nav->InitialDestinationId = "quiz";
  nav->Theaters().push_back(theater);
  nav->SelectDestinationByIndex(2);
  EXPECT_EQ(Trace(), (Lines{"THome create", "THome build", "THome will-appear", "THome did-appear",
                            "THome will-appear", "THome did-appear", "THome will-disappear", "THome did-disappear",
                            "TStats create", "TStats build", "TStats will-appear", "TStats did-appear",
                            "TStats will-appear", "TStats did-appear"}));
}

TEST_F(Navigation, ADestinationAddedLaterGetsItsStackAtOnceAndItsScreenWhenShown) {
  StartUp();
  Trace().clear();
  nav->AddDestination({"quiz", "Quiz", "", ScreenClassOf<TStats>()});
  ASSERT_NE(nav->StackManager(4), nullptr);
  EXPECT_EQ(nav->StackManager(4)->GetStackDepth(), 0);
  EXPECT_EQ(theater->ActiveStage(), nav->StackManager(4)->Stage());  // every new stage is made active
  EXPECT_EQ(VisibleStages(), (std::vector<int>{0}));
  ASSERT_EQ(Menu()->MenuModel()->Menus().at(2)->Items().size(), 5u);
  EXPECT_EQ(Menu()->MenuModel()->Menus().at(2)->Items().at(4)->Title, "Quiz");
  EXPECT_EQ(Trace(), Lines{});
  nav->SelectDestination("quiz");
  EXPECT_EQ(VisibleStages(), (std::vector<int>{4}));
  EXPECT_EQ(theater->ActiveStage(), nav->StackManager(4)->Stage());
}

TEST_F(Navigation, ASelectionInsideAFirstDisplayCompletesFirst) {
  StartUp();
  // A first display writes did-appear twice, once for the push and once for the resume. The flag
  // lets just the first one select, so the inner switch runs once.
  bool once = true;
  OnTrace() = [&](const std::string& AEntry) {
    if (AEntry == "TStats did-appear" && once) {
      once = false;
      nav->SelectDestination("developer");
    }
  };
  nav->SelectDestination("stats");
  // The inner selection of developer runs to its end inside the outer call; the outer one then
  // carries on and sets its own destination last, so stats is the active one.
  EXPECT_EQ(nav->ActiveDestination()->Id(), "stats");
  EXPECT_EQ(nav->ActiveStackManager(), nav->StackManager(2));
  // The inner switch showed developer's stage; nothing hid it again.
  EXPECT_EQ(VisibleStages(), (std::vector<int>{2, 3}));
  EXPECT_EQ(theater->ActiveStage(), nav->StackManager(2)->Stage());
}

TEST_F(Navigation, BadgesClampAndReportRealChangesOnly) {
  TNavItem item{"play", "Play", "", ScreenClassOf<TPlay>()};
  item.BadgeCount = -5;
  auto destination = TKovaDestination::FromNavItem(item);
  EXPECT_EQ(destination->BadgeCount(), 0);
  int changes = 0;
  destination->OnBadgeChanged = [&](TKovaDestination* ASender) {
    EXPECT_EQ(ASender, destination.get());
    ++changes;
  };
  // Starting from 0: 3 is a change, the second 3 is not, -1 is clamped to 0 and so is a change
  // from 3, and the final 0 equals what is stored. That makes two reports; the texts add two more,
  // since the repeated one is not reported.
  for (int count : {3, 3, -1, 0}) destination->SetBadgeCount(count);
  for (const char* text : {"new", "new", ""}) destination->SetBadgeText(text);
  EXPECT_EQ(changes, 4);  // 3, 0, "new", ""
  EXPECT_EQ(destination->BadgeCount(), 0);
}

TEST_F(Navigation, ClearingFreesScreensStagesAndPresentersAndStartsOver) {
  StartUp();
  int changes = 0;
  TKovaDestination* last = nullptr;
  nav->OnDestinationChanged = [&](TCoreObject*, TKovaDestination* ADestination) {
    ++changes;
    last = ADestination;
  };
  Trace().clear();
  nav->ClearDestinations();
  // Last stack first; freeing runs no hooks.
  EXPECT_EQ(Trace(), (Lines{"TPlay free", "THome free"}));
  EXPECT_TRUE(theater->Stages().empty());
  EXPECT_TRUE(nav->Presenters().empty());
  // last is null from the start, so the null check below means something only together with this
  // count, which shows the handler did run, once for the whole clearing.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(nav->DestinationCount(), 0);
  Trace().clear();
  StartUp();
  EXPECT_EQ(Trace().at(0), "TPlay create");
  EXPECT_EQ(VisibleStages(), (std::vector<int>{0}));
}

}  // namespace
}  // namespace Kova::Testing
