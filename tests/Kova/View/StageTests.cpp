/*
 * Drives a stage through its public calls and compares the layout, events and registry that come
 * out. Chrome heights, keyboard height and stage size end in one result: the free area, which the
 * content view gets through padding or by direct placement. Later tests follow control IDs into
 * the stage's registry and out again, and settings changes back to the hooks of a stage subclass.
 * Objects are made with the runtime root as owner; the parent, set separately, decides which stage
 * a control belongs to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "RaisedMessage.h"
#include "TestTheater.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::TTestStage;

std::vector<double> BoundsOf(const TKovaControl* AControl) {
  return {AControl->Leading(), AControl->Top(), AControl->Width(), AControl->Height()};
}

// A stage of 400 x 600 points with a content view of the given align kind.
class Stages : public testing::Test {
protected:
  // Works on the stage the member holds at the time, so a test can put in a fresh one first.
  TKovaView* StageWithContentView(TKovaAlign AAlign) {
    stage->DoSizeChanged(400, 600);
    auto* view = New<TKovaView>(root.get());
    view->Align(AAlign);
    stage->SetContentView(view);
    view->SetParent(stage);
    return view;
  }

  // Must stay above stage, whose initializer already uses root as the owner.
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  TTestStage* stage = New<TTestStage>(root.get());
};

// Entries at one edge overlap instead of stacking: 44 and 56 at the top reserve 56, not 100. Once
// the taller one goes, the edge falls back to 44.
TEST_F(Stages, ChromeAtOneEdgeReservesTheTallestEntry) {
  stage->SetAppChromeHeight("toolbar", TKovaEdge::Top, 44);
  stage->SetAppChromeHeight("header", TKovaEdge::Top, 56);
  stage->SetAppChromeHeight("tabs", TKovaEdge::Bottom, 30);
  EXPECT_EQ(stage->GetAppChromeHeight(TKovaEdge::Top), 56);
  EXPECT_EQ(stage->GetAppChromeHeight(TKovaEdge::Bottom), 30);
  stage->ClearAppChrome("HEADER");  // ids ignore case
  EXPECT_EQ(stage->GetAppChromeHeight(TKovaEdge::Top), 44);
  // The same id moves its entry to the other edge.
  stage->SetAppChromeHeight("toolbar", TKovaEdge::Bottom, 20);
  // With toolbar moved away the top has no entry left. The bottom now holds 30 and 20 and stays at
  // 30.
  EXPECT_EQ(stage->GetAppChromeHeight(TKovaEdge::Top), 0);
  EXPECT_EQ(stage->GetAppChromeHeight(TKovaEdge::Bottom), 30);
  // An edge whose sole entry is negative reserves 0, not -10.
  stage->SetAppChromeHeight("sunken", TKovaEdge::Top, -10);
  EXPECT_EQ(stage->GetAppChromeHeight(TKovaEdge::Top), 0);
}

TEST_F(Stages, ChromeGivesTheContentViewTheAreaBetweenTheEdges) {
  struct Case {
    TKovaAlign Align;
    TKovaAlign AlignAfter;
  };
  // A client-aligned view is fitted through the padding; any other is placed.
  for (const Case& c : {Case{alClient, alClient}, Case{alNone, alNone}, Case{alTop, alNone}}) {
    SCOPED_TRACE(static_cast<int>(c.Align));
    // Each pass needs a stage without the entries and content view of the pass before; the helper
    // picks up the new one through the member.
    stage = New<TTestStage>(root.get());
    TKovaView* view = StageWithContentView(c.Align);
    stage->SetAppChromeHeight("header", TKovaEdge::Top, 56);
    stage->SetAppChromeHeight("tabs", TKovaEdge::Bottom, 30);
    EXPECT_EQ(view->Align(), c.AlignAfter);
    // 600 - 56 - 30 leaves 514, starting below the 56 at the top. CalculateAvailableRect must
    // agree with the bounds the view got, whichever way it was fitted.
    EXPECT_EQ(BoundsOf(view), (std::vector<double>{0, 56, 400, 514}));
    EXPECT_EQ(stage->Padding().Top, 56);
    EXPECT_EQ(stage->Padding().Bottom, 30);
    const TKovaRect available = stage->CalculateAvailableRect();
    EXPECT_EQ((std::vector<double>{available.Leading, available.Top, available.Width, available.Height}),
              (std::vector<double>{0, 56, 400, 514}));
  }
}

TEST_F(Stages, AKeyboardTallerThanTheStageLeavesNoHeightButPadsItsWholeHeight) {
  TKovaView* view = StageWithContentView(alNone);
  stage->SetAppChromeHeight("tabs", TKovaEdge::Bottom, 30);
  std::vector<std::pair<bool, KovaPoints>> heard;
  stage->OnKeyboardStateChanged = [&](TCoreObject*, bool visible, KovaPoints height) {
    heard.emplace_back(visible, height);
  };
  // 600 - 30 - 800 would be -230, but the area stops at 0. The padding is not cut that way: it
  // adds tabs and keyboard, 30 + 800 = 830.
  stage->DoKeyboardStateChanged(true, 800);
  EXPECT_EQ(stage->CalculateAvailableRect().Height, 0);
  EXPECT_EQ(view->Height(), 0);
  EXPECT_EQ(stage->Padding().Bottom, 830);
  // A hidden keyboard counts as 0 whatever height comes with it, so the view is back at 600 - 30 =
  // 570. The handler still hears the 800 that was passed.
  stage->DoKeyboardStateChanged(false, 800);
  EXPECT_EQ(view->Height(), 570);
  EXPECT_EQ(stage->Padding().Bottom, 30);
  EXPECT_EQ(heard, (std::vector<std::pair<bool, KovaPoints>>{{true, 800}, {false, 800}}));
}

TEST_F(Stages, ASizeChangeResizesAndPlacesAndTheSizeEventComesEvenWithoutAChange) {
  TKovaView* view = StageWithContentView(alNone);
  stage->SetAppChromeHeight("header", TKovaEdge::Top, 50);
  int resizes = 0;
  std::vector<std::vector<double>> sizes;
  // The handlers are set after the helper gave the stage its 400 x 600, so only the two size
  // changes below are counted.
  stage->OnResize = [&](TCoreObject*) { ++resizes; };
  stage->OnSizeChanged = [&](TCoreObject* sender, KovaPoints width, KovaPoints height) {
    EXPECT_EQ(sender, stage);
    sizes.push_back({width, height});
  };
  stage->DoSizeChanged(300, 450);
  EXPECT_EQ(BoundsOf(view), (std::vector<double>{0, 50, 300, 400}));
  // The same size again: code that must act on real changes alone belongs in OnResize, which stays
  // at one call.
  stage->DoSizeChanged(300, 450);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(sizes, (std::vector<std::vector<double>>{{300, 450}, {300, 450}}));

  std::vector<double> moves;
  stage->OnMoved = [&](TCoreObject*, KovaPoints leading, KovaPoints top) { moves = {leading, top}; };
  // A move changes the origin alone; the 300 x 450 of the last size change stays.
  stage->DoMoved(15, 25);
  EXPECT_EQ(moves, (std::vector<double>{15, 25}));
  EXPECT_EQ(BoundsOf(stage), (std::vector<double>{15, 25, 300, 450}));
}

TEST_F(Stages, TheContentAreaEventFollowsEveryChangeThatReachesAContentView) {
  int changes = 0;
  stage->OnContentAreaChanged = [&](TCoreObject*) { ++changes; };
  stage->SetAppChromeHeight("header", TKovaEdge::Top, 56);
  EXPECT_EQ(changes, 0) << "no content view yet";
  EXPECT_EQ(stage->GetAppChromeHeight(TKovaEdge::Top), 56) << "the entry is kept";

  // Attaching the view raises no event, so the count of 2 comes from the two chrome calls. The
  // second sets the same 56 again and still counts.
  StageWithContentView(alClient);
  stage->SetAppChromeHeight("header", TKovaEdge::Top, 56);
  stage->SetAppChromeHeight("header", TKovaEdge::Top, 56);
  EXPECT_EQ(changes, 2);
  // Clearing an ID without an entry stays silent. Clearing a real one and showing the keyboard add
  // one event each, which makes 4.
  stage->ClearAppChrome("never set");
  EXPECT_EQ(changes, 2);
  stage->ClearAppChrome("header");
  stage->DoKeyboardStateChanged(true, 100);
  EXPECT_EQ(changes, 4);
}

TEST_F(Stages, ControlsBelowTheStageKeepTheirIdsInItsRegistry) {
  // The button sits two levels down, so the search for its stage has to go past the page.
  auto* page = New<TKovaView>(root.get());
  page->SetParent(stage);
  auto* button = New<TKovaControl>(root.get());
  button->SetParent(page);
  EXPECT_EQ(button->FindParentStage(), stage);
  EXPECT_EQ(stage->FindParentStage(), stage);
  EXPECT_EQ(New<TKovaControl>(root.get())->FindParentStage(), nullptr);

  button->SetID("ok");
  EXPECT_EQ(stage->ControlRegistry().at("OK"), button);
  // Renaming must drop the old key as well, or ok would still point to the button after it is
  // freed.
  button->SetID("confirm");
  EXPECT_EQ(stage->ControlRegistry().count("ok"), 0u);
  EXPECT_EQ(stage->ControlRegistry().at("confirm"), button);
  button->Free();
  EXPECT_TRUE(stage->ControlRegistry().empty()) << "a freed control leaves no link to itself";

  // An ID given before the control is placed is not registered later.
  auto* early = New<TKovaControl>(root.get());
  early->SetID("early");
  early->SetParent(page);
  EXPECT_TRUE(stage->ControlRegistry().empty());

  // An empty ID or a null control is ignored, not stored.
  stage->RegisterControl("", early);
  stage->RegisterControl("nobody", nullptr);
  EXPECT_TRUE(stage->ControlRegistry().empty());
  stage->RegisterControl("early", early);
  stage->UnregisterControl("EARLY");
  EXPECT_TRUE(stage->ControlRegistry().empty());
}

TEST_F(Stages, AControlThatLeavesTheStagesTreeLeavesItsRegistry) {
  // Every entry is read through its control, so under ASan a freed one fails loudly.
  const auto registered = [&] {
    std::vector<std::string> ids;
    // The ID is read back from the control, so an entry left under an old name would show as a
    // mismatch such as ok=confirm.
    for (const auto& [id, control] : stage->ControlRegistry()) ids.push_back(id + "=" + control->ID());
    return ids;
  };
  using TIds = std::vector<std::string>;
  auto* page = New<TKovaView>(root.get());
  page->SetParent(stage);
  auto* outside = New<TKovaView>(root.get());

  auto* moved = New<TKovaControl>(root.get());
  moved->SetParent(page);
  moved->SetID("moved");
  // The control leaves the tree first and is freed later. At that point no parent leads to the
  // stage any more, so the entry has to go when the parent changes.
  moved->SetParent(outside);
  moved->Free();
  auto* dropped = New<TKovaControl>(root.get());
  dropped->SetParent(page);
  dropped->SetID("dropped");
  dropped->SetParent(nullptr);
  dropped->Free();
  EXPECT_EQ(registered(), TIds{});

  // A branch takes the IDs below it along, also when its top is freed.
  auto* panel = New<TKovaView>(root.get());
  // Only panel changes its parent below, but the entry belongs to inner. Removal has to cover the
  // branch, not just the control that is moved.
  panel->SetParent(page);
  auto* inner = New<TKovaControl>(root.get());
  inner->SetParent(panel);
  inner->SetID("inner");
  EXPECT_EQ(registered(), TIds{"inner=inner"});
  panel->SetParent(outside);
  EXPECT_EQ(registered(), TIds{});
  panel->SetParent(page);
  // Back in the tree, inner gets a new ID so that the registry has an entry to lose when the page
  // is freed.
  inner->SetID("deep");
  page->Free();
  // The runtime owns inner, the page was only above it as a parent, so inner outlives the page and
  // can still be freed on its own.
  inner->Free();
  EXPECT_EQ(registered(), TIds{});

  // Another control that took over the ID keeps it.
  auto* first = New<TKovaControl>(root.get());
  auto* second = New<TKovaControl>(root.get());
  first->SetParent(stage);
  second->SetParent(stage);
  first->SetID("ok");
  second->SetID("ok");
  // Both controls asked for ok and the later one holds the entry. Removal has to compare the
  // control and not just the ID, or first would take second's entry with it.
  first->SetParent(outside);
  first->Free();
  EXPECT_EQ(registered(), TIds{"ok=ok"});
  EXPECT_EQ(stage->ControlRegistry().at("ok"), second);
  // Also when the first is freed while still in the tree.
  auto* third = New<TKovaControl>(root.get());
  third->SetParent(stage);
  third->SetID("next");
  // second gives up ok and takes next over from third, so a single entry is left.
  second->SetID("next");
  third->Free();
  EXPECT_EQ(registered(), TIds{"next=next"});
  EXPECT_EQ(stage->ControlRegistry().at("next"), second);
}

TEST_F(Stages, SettingsTellTheStageOfEachChange) {
  // Notes the hooks in call order, so the list shows which ones ran and when.
  class THookedStage : public TTestStage {
  public:
    using TTestStage::TTestStage;
    void SystemStripSettingsChanged() override { Heard.push_back("strip"); }
    void ImmersiveSettingsChanged() override { Heard.push_back("immersive"); }
    void AndroidStageSettingsChanged() override { Heard.push_back("android"); }
    std::vector<std::string> Heard;
  };
  auto* hooked = New<THookedStage>(root.get());
  // The handler gets the settings object as sender, not the stage, and runs after the stage's own
  // hook: immersive stands before handler in the list.
  hooked->Immersive()->OnChanged = [&](TCoreObject* sender) {
    EXPECT_EQ(sender, hooked->Immersive());
    hooked->Heard.push_back("handler");
  };
  hooked->SystemStrip()->SetVisible(true);  // unchanged
  hooked->SystemStrip()->SetVisible(false);
  hooked->Immersive()->SetActive(true);
  hooked->Android()->SetImmersiveSticky(true);
  hooked->Android()->SetImmersiveSticky(true);
  EXPECT_EQ(hooked->Heard, (std::vector<std::string>{"strip", "immersive", "handler", "android"}));
  EXPECT_FALSE(hooked->SystemStrip()->Visible());
}

TEST_F(Stages, EachBarTellsTheStageThroughItsOwnHook) {
  class THookedStage : public TTestStage {
  public:
    using TTestStage::TTestStage;
    void SystemStripSettingsChanged() override { Heard.push_back("strip"); }
    void NavigationBarSettingsChanged() override { Heard.push_back("navigation"); }
    void TabBarSettingsChanged() override { Heard.push_back("tabs"); }
    std::vector<std::string> Heard;
  };
  auto* hooked = New<THookedStage>(root.get());
  // The bars start visible, so this first call already counts as a change. The system strip is
  // left alone, and a strip entry in the list would mean that a bar had called the wrong hook.
  hooked->TabBar()->SetVisible(false);
  hooked->NavigationBar()->SetVisible(false);
  hooked->NavigationBar()->SetVisible(false);  // unchanged
  hooked->TabBar()->SetVisible(true);
  EXPECT_EQ(hooked->Heard, (std::vector<std::string>{"tabs", "navigation", "tabs"}));
  EXPECT_FALSE(hooked->NavigationBar()->Visible());
  EXPECT_TRUE(hooked->TabBar()->Visible());
  EXPECT_TRUE(hooked->SystemStrip()->Visible());
}

TEST_F(Stages, WindowOperationsOfTheStage) {
  stage->Maximize();
  EXPECT_EQ(stage->WindowState(), wsMaximized);
  int clicks = 0;
  // The comparison adds 1 or 0, so a click with another sender would not count.
  stage->OnClick = [&](TCoreObject* sender) { clicks += sender == stage; };
  stage->DoClick();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(stage->IsTopLevelWindow());
  // Without a runtime there is nothing to shut down.
  EXPECT_EQ(RaisedMessage([&] { stage->ProcessWindowClose(); }), "Runtime not started. Call TXxxRuntime.Start first.");
}

}  // namespace
}  // namespace Kova
