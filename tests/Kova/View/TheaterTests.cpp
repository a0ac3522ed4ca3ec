/*
 * Follows a theater as it makes, names, shows and releases stages. CreateStage runs through the
 * virtual creation methods, the attachment and, for the first stage, the activation; the tests
 * override such steps to lend a stage out or to fail. The theater keeps a list of stages with an
 * active one among them, and it owns the content views it makes, although they sit in a stage.
 * Several tests therefore free one side of a link, in either order, and check that the other side
 * no longer points to it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "RaisedMessage.h"
#include "TestTheater.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::TTestStage;
using Testing::TTestTheater;

class Theaters : public testing::Test {
protected:
  // Needs a stage that still has its content view; the pointer is not checked.
  static std::vector<std::string> Names(const TKovaStage* AStage) {
    return {AStage->Name(), AStage->ContentView()->Name()};
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  TTestTheater* theater = New<TTestTheater>(root.get());
};

TEST_F(Theaters, StagesAndViewsTakeTheFirstFreeNumberFromTheListedCountOn) {
  using TNames = std::vector<std::string>;
  TKovaStage* main = theater->CreateStage();
  EXPECT_EQ(Names(main), (TNames{"MainStage", "ContentView"}));
  TKovaStage* second = theater->CreateStage();
  EXPECT_EQ(Names(second), (TNames{"Stage2", "ContentView2"}));

  // MainStage, Stage2 and Stage3 listed, Stage2 released: the count names
  // Stage3, which still exists, and ContentView3, which too.
  TKovaStage* third = theater->CreateStage();
  // Two stages are left, so the search starts at 3. Stage3 is taken and 4 is free; the 2 that was
  // released lies below the start and is not used again.
  theater->ReleaseStage(second);
  TKovaStage* fourth = theater->CreateStage();
  EXPECT_EQ(Names(fourth), (TNames{"Stage4", "ContentView4"}));
  EXPECT_EQ(theater->Stages(), (std::vector<TKovaStage*>{main, third, fourth}));

  // The only stage released: the stage name is free again, the view's is not.
  TTestTheater* other = New<TTestTheater>(root.get());
  // This theater can use MainStage although the first one has a stage of that name, so names are
  // unique within one theater only. ReleaseStage leaves the content view alive with its name,
  // which is why the next view is ContentView2.
  other->ReleaseStage(other->CreateStage());
  TKovaStage* again = other->CreateStage();
  EXPECT_EQ(Names(again), (TNames{"MainStage", "ContentView2"}));
  EXPECT_EQ(other->Stages(), (std::vector<TKovaStage*>{again}));
  EXPECT_EQ(other->ActiveStage(), again);
}

TEST_F(Theaters, ANewStageIsAttachedAndTakesTheTheatersSettings) {
  theater->SetCaption("Pellu 142");
  theater->SetWindowState(wsMaximized);
  theater->SetColor(0xFF102030);
  theater->SetKeyPreview(true);
  theater->ActivateOnShow(false);
  // Shown while it has no stages yet; a stage made later in a shown theater starts visible, as
  // checked below.
  theater->Show();
  // The cast relies on TTestTheater making TTestStage objects and gives access to AttachCount.
  auto* stage = static_cast<TTestStage*>(theater->CreateStage());
  EXPECT_EQ(stage->Theater(), theater);
  EXPECT_EQ(stage->AttachCount, 1);
  EXPECT_EQ(stage->ContentView()->Parent(), stage);
  // Parent and owner differ: the view sits in the stage, but its lifetime hangs on the theater.
  EXPECT_EQ(stage->ContentView()->Owner(), theater);
  EXPECT_EQ(stage->Caption(), "Pellu 142");
  EXPECT_EQ(stage->WindowState(), wsMaximized);
  EXPECT_EQ(stage->Color(), 0xFF102030u);
  EXPECT_TRUE(stage->KeyPreview());
  EXPECT_FALSE(stage->ActivateOnShow());
  EXPECT_TRUE(stage->Visible());
  EXPECT_EQ(theater->ActiveStage(), stage);
  EXPECT_EQ(theater->GetContentView(), stage->ContentView());

  // Later changes of colour and key preview reach every stage; the caption does not.
  TKovaStage* second = theater->CreateStage();
  // Creation activates a stage only when none is active, so the second one does not take over.
  EXPECT_EQ(theater->ActiveStage(), stage);
  theater->SetColor(0xFF000000);
  theater->SetKeyPreview(false);
  theater->SetCaption("other");
  for (TKovaStage* each : {static_cast<TKovaStage*>(stage), second}) {
    EXPECT_EQ(each->Color(), 0xFF000000u);
    EXPECT_FALSE(each->KeyPreview());
    EXPECT_EQ(each->Caption(), "Pellu 142");
  }
}

TEST_F(Theaters, HidingAndShowingRestoreEachStagesVisibility) {
  TKovaStage* shown = theater->CreateStage();
  TKovaStage* hidden = theater->CreateStage();
  shown->SetVisible(true);
  hidden->SetVisible(false);
  theater->Hide();
  EXPECT_FALSE(theater->Visible());
  EXPECT_FALSE(shown->Visible());
  TKovaStage* madeWhileHidden = theater->CreateStage();
  // Made after Hide saved the visibilities, this stage has no saved entry. Show goes by the saved
  // ones, so it ends up hidden although it was set visible here.
  madeWhileHidden->SetVisible(true);
  theater->Show();
  EXPECT_TRUE(theater->Visible());
  EXPECT_EQ((std::vector<bool>{shown->Visible(), hidden->Visible(), madeWhileHidden->Visible()}),
            (std::vector<bool>{true, false, false}));

  // Nothing saved and nothing visible: the active stage alone is shown.
  theater->SetActiveStage(hidden);
  // The Show above used up the saved state, and with this stage off as well none is visible.
  // Without the fallback to the active stage, Show would leave nothing to see.
  shown->SetVisible(false);
  theater->Show();
  EXPECT_EQ((std::vector<bool>{shown->Visible(), hidden->Visible(), madeWhileHidden->Visible()}),
            (std::vector<bool>{false, true, false}));
}

TEST_F(Theaters, HidingTwiceKeepsWhatTheFirstHideSaved) {
  // Shown first so that new stages start visible; the first one gets no SetVisible call of its
  // own.
  theater->Show();
  TKovaStage* shown = theater->CreateStage();
  TKovaStage* hidden = theater->CreateStage();
  hidden->SetVisible(false);
  theater->Hide();
  // By now both stages are hidden. Saving again would record false for both and lose the
  // difference between them.
  theater->Hide();
  theater->Show();
  EXPECT_EQ((std::vector<bool>{shown->Visible(), hidden->Visible()}), (std::vector<bool>{true, false}));
}

TEST_F(Theaters, AStageFreedDirectlyLeavesTheTheater) {
  theater->Show();
  TKovaStage* first = theater->CreateStage();
  TKovaStage* second = theater->CreateStage();
  // Hidden before the free, so that the saved visibility still covers the first stage. Its end has
  // to clear that too, besides the list and the active stage.
  theater->Hide();
  first->Free();
  EXPECT_EQ(theater->Stages(), (std::vector<TKovaStage*>{second}));
  // No other stage moves up when the active one is freed.
  EXPECT_EQ(theater->ActiveStage(), nullptr);
  // Nothing below reaches the freed stage.
  theater->SetColor(0xFF102030);
  theater->Show();
  EXPECT_TRUE(second->Visible());
  EXPECT_EQ(second->Color(), 0xFF102030u);

  // A stage another owner keeps outlives its theater and, freed later, has
  // no theater to tell.
  class TLendingTheater : public TTheater {
  public:
    using TTheater::TTheater;
    // The test chooses the stage's owner, while the content view belongs to the theater.
    // StageOwner has to be set before CreateStage, as it is null until then.
    TKovaStage* CreateStageInstance() override { return New<TTestStage>(StageOwner); }
    TKovaView* CreateContentViewInstance() override { return New<TKovaView>(this); }
    TKovaObject* StageOwner = nullptr;
  };
  auto* lending = New<TLendingTheater>(root.get());
  lending->StageOwner = root.get();
  TKovaStage* survivor = lending->CreateStage();
  // Frees the theater while root keeps the stage alive. The stage's link back must be cleared now,
  // or its own Free would later report to a destroyed theater.
  lending->Free();
  EXPECT_EQ(survivor->Theater(), nullptr);
  survivor->Free();
}

TEST_F(Theaters, AContentViewFreedDirectlyLeavesItsStage) {
  TKovaStage* stage = theater->CreateStage();
  // Two paths lead to the freed view, the stage's pointer and the theater's answer through its
  // active stage, and both must give nullptr.
  stage->ContentView()->Free();
  EXPECT_EQ(stage->ContentView(), nullptr);
  EXPECT_EQ(theater->GetContentView(), nullptr);

  // A view replaced, then freed, leaves the new one in place.
  auto* replaced = New<TKovaView>(root.get());
  auto* current = New<TKovaView>(root.get());
  stage->SetContentView(replaced);
  stage->SetContentView(current);
  // This view is no longer the stage's current one, so its end may clear the stage's pointer only
  // if the two match.
  replaced->Free();
  EXPECT_EQ(stage->ContentView(), current);

  // The stage freed first: the view goes later without reaching it.
  theater->ReleaseStage(stage);
  // Owned by root, the view outlives the stage, so its link to the stage must be gone by now.
  current->Free();
}

// Raises at the step named in FailAt: the stage's attachment, the content
// view's creation or the first stage's activation.
class TFailingTheater : public TTestTheater {
public:
  using TTestTheater::TTestTheater;

  // Owned by the theater, so a stage left over from the failed attachment would show in the
  // theater's count of owned objects.
  class TFailingStage : public TTestStage {
  public:
    using TTestStage::TTestStage;
    void AttachToTheater() override { throw Exception("no window"); }
  };

  TKovaStage* CreateStageInstance() override {
    if (FailAt == "attach") return New<TFailingStage>(this);
    return TTestTheater::CreateStageInstance();
  }
  TKovaView* CreateContentViewInstance() override {
    if (FailAt == "view") throw Exception("no view");
    return TTestTheater::CreateContentViewInstance();
  }
  void SetActiveStage(TKovaStage* Value) override {
    // Only a real stage raises. A null value goes through, so the active stage can still be
    // cleared while FailAt is set.
    if (FailAt == "activate" && Value) throw Exception("not active");
    TTestTheater::SetActiveStage(Value);
  }

  std::string FailAt;
};

TEST_F(Theaters, AFailedCreateStageLeavesNothingBehind) {
  for (const char* step : {"attach", "view", "activate"}) {
    SCOPED_TRACE(step);
    auto* failing = New<TFailingTheater>(root.get());
    // Taken as a baseline instead of 0, because a theater can own other objects, such as its
    // Windows settings.
    const int owned = failing->OwnedObjectCount();
    failing->FailAt = step;
    // Whatever was made before the failing step has to be freed on the way out, while the
    // exception still reaches the caller.
    EXPECT_THROW(failing->CreateStage(), Exception);
    EXPECT_EQ(failing->OwnedObjectCount(), owned);
    EXPECT_TRUE(failing->Stages().empty());
    EXPECT_EQ(failing->ActiveStage(), nullptr);

    // The names the failure took are free again.
    failing->FailAt.clear();
    // Had the failed attempt left its view alive, the new one would be called ContentView2.
    TKovaStage* stage = failing->CreateStage();
    EXPECT_EQ(stage->Name(), "MainStage");
    EXPECT_EQ(stage->ContentView()->Name(), "ContentView");
    failing->Free();
  }
}

TEST_F(Theaters, HandlersAndChromePassThroughToTheActiveStage) {
  std::vector<uint16_t> keys;
  // The key comes by reference, and setting it to 0 marks it as handled. The same handler serves
  // key down and key up.
  const TKeyEvent handler = [&](TCoreObject*, uint16_t& key, TShiftState) {
    keys.push_back(key);
    key = 0;
  };
  // Without an active stage writes are dropped and reads answer nil.
  theater->SetOnKeyDown(handler);
  theater->SetAppChromeHeight("header", TKovaEdge::Top, 56);
  EXPECT_FALSE(theater->GetOnKeyDown());
  EXPECT_EQ(theater->GetAppChromeHeight(TKovaEdge::Top), 0);
  EXPECT_EQ(theater->GetContentView(), nullptr);
  TKovaStage* stage = theater->CreateStage();
  // The handler set earlier was not kept for the stage that came later, so handlers have to be set
  // after CreateStage.
  EXPECT_FALSE(stage->OnKeyDown);

  theater->SetOnKeyDown(handler);
  theater->SetOnKeyUp(handler);
  int sizes = 0, areas = 0;
  char16_t pressed = 0;
  theater->SetOnKeyPress([&](TCoreObject*, char16_t& key) { pressed = key; });
  theater->SetOnSizeChanged([&](TCoreObject*, KovaPoints, KovaPoints) { ++sizes; });
  theater->SetOnContentAreaChanged([&](TCoreObject*) { ++areas; });
  uint16_t key = '1';
  stage->DoKeyDown(key, {});
  EXPECT_EQ(key, 0) << "the handler consumed the key";
  key = '2';
  // Calls the handler through the getter, without a key event on the stage, to show that the
  // getter returns the one that was set.
  theater->GetOnKeyUp()(stage, key, {});
  char16_t typed = u'3';
  stage->DoKeyPress(typed);
  // This size change and the chrome change after it bring one event of each kind; the new size
  // adds nothing to areas.
  stage->DoSizeChanged(400, 300);
  theater->SetAppChromeHeight("header", TKovaEdge::Top, 56);
  EXPECT_EQ(keys, (std::vector<uint16_t>{'1', '2'}));
  EXPECT_EQ(pressed, u'3');
  EXPECT_EQ(sizes, 1);
  EXPECT_EQ(areas, 1);
  EXPECT_EQ(theater->GetAppChromeHeight(TKovaEdge::Top), 56);
  theater->ClearAppChrome("header");
  EXPECT_EQ(stage->GetAppChromeHeight(TKovaEdge::Top), 0);
  EXPECT_TRUE(theater->GetOnSizeChanged());
  EXPECT_TRUE(theater->GetOnContentAreaChanged());
  EXPECT_TRUE(theater->GetOnKeyPress());

  auto* replacement = New<TKovaView>(root.get());
  theater->SetContentView(replacement);
  EXPECT_EQ(stage->ContentView(), replacement);

  // Releasing the active stage leaves none.
  theater->ReleaseStage(nullptr);
  // Releasing nullptr just before is ignored. After this call the getters give empty answers
  // again, as they did before the first stage.
  theater->ReleaseStage(stage);
  EXPECT_EQ(theater->ActiveStage(), nullptr);
  EXPECT_TRUE(theater->Stages().empty());
  EXPECT_FALSE(theater->GetOnKeyUp());
  EXPECT_FALSE(theater->GetOnSizeChanged());
}

TEST_F(Theaters, TheGlassSizeIsTheRoundedClientSizeAndTheWidthIsZero) {
  struct Case {
    KovaPoints Width, Height;
    int GlassWidth, GlassHeight;
  };
  // Halves go to the even neighbour: 10.5 gives 10 and 19.5 gives 20, where rounding halves up
  // would turn 10.5 into 11.
  for (const Case& c : {Case{533.4, 300.6, 533, 301}, Case{10.5, 19.5, 10, 20}, Case{0, 0, 0, 0}}) {
    theater->SetClientSize(c.Width, c.Height);
    const TGlassSize glass = theater->GetGlassSize();
    EXPECT_EQ(glass.Width, c.GlassWidth) << c.Width;
    EXPECT_EQ(glass.Height, c.GlassHeight) << c.Height;
    // Both stay 0 whatever the client size is, so code that needs a size has to ask for the client
    // or glass size.
    EXPECT_EQ(theater->GetWidth(), 0);
    EXPECT_EQ(theater->GetHeight(), 0);
  }
  // The base class answers these queries with zero or nullptr, unlike the actions in the next
  // test, which raise.
  TTheater* base = New<TTheater>(root.get());
  EXPECT_EQ(base->ClientWidth(), 0);
  EXPECT_EQ(base->GetGlassSize().Height, 0);
  EXPECT_EQ(base->GetNativeWindowHandle(), nullptr);
  EXPECT_EQ(base->GetMonitor(), nullptr);
}

TEST_F(Theaters, TheBaseTheaterRaisesWhereAPlatformMustAct) {
  TTheater* base = New<TTheater>(root.get());
  // Each entry pairs a call with its exact message. CreateStage has none of its own and passes on
  // the one from CreateStageInstance.
  const std::vector<std::pair<std::function<void()>, std::string>> notImplemented = {
      {[&] { base->CreateStageInstance(); }, "TTheater.CreateStageInstance: override in platform Theater"},
      {[&] { base->CreateContentViewInstance(); }, "TTheater.CreateContentViewInstance: override in platform Theater"},
      {[&] { base->SetBounds(0, 0, 10, 10); }, "TTheater.SetBounds: not implemented in base class"},
      {[&] { base->SetPosition(0, 0); }, "TTheater.SetPosition: not implemented in base class"},
      {[&] { base->Maximize(); }, "TTheater.Maximize: not implemented in base class"},
      {[&] { base->TakeScreenshot("id", "text"); }, "TTheater.TakeScreenshot: not implemented in base class"},
      {[&] { base->CreateStage(); }, "TTheater.CreateStageInstance: override in platform Theater"},
  };
  for (const auto& [action, message] : notImplemented) EXPECT_EQ(RaisedMessage<ENotImplemented>(action), message);
  EXPECT_TRUE(base->Stages().empty());

  // These fail because of a missing object, not a missing override. SetContentView raises without
  // a stage, whereas the chrome and handler setters drop the write.
  const std::vector<std::pair<std::function<void()>, std::string>> plain = {
      {[&] { base->SaveState(nullptr); }, "TTheater.SaveState: state manager is not assigned"},
      {[&] { base->RestoreState(nullptr); }, "TTheater.RestoreState: state manager is not assigned"},
      {[&] { base->SetContentView(nullptr); }, "TTheater.SetContentView: stage is not assigned"},
  };
  for (const auto& [action, message] : plain) EXPECT_EQ(RaisedMessage(action), message);
  // A plain view is enough as the state manager here: the base class answers true and saves
  // without raising.
  TKovaView* stateManager = New<TKovaView>(root.get());
  EXPECT_TRUE(base->RestoreState(stateManager));
  EXPECT_NO_THROW(base->SaveState(stateManager));
}

TEST_F(Theaters, SettingsTellTheTheaterOfEachChange) {
  // Both hooks write to one list, which shows their order and that neither settings object calls
  // the other's hook.
  class THookedTheater : public TTestTheater {
  public:
    using TTestTheater::TTestTheater;
    void AppKitTheaterSettingsChanged() override { Heard.push_back("appkit"); }
    void WinTheaterSettingsChanged() override { Heard.push_back("windows"); }
    std::vector<std::string> Heard;
  };
  auto* hooked = New<THookedTheater>(root.get());
  hooked->Windows()->SetDarkTitleBar(true);
  hooked->Windows()->SetDarkTitleBar(true);
  hooked->AppKit()->SetTitleBarHidden(true);
  hooked->Windows()->SetMicaBackdrop(false);  // unchanged
  EXPECT_EQ(hooked->Heard, (std::vector<std::string>{"windows", "appkit"}));
  EXPECT_TRUE(hooked->Windows()->DarkTitleBar());
  EXPECT_EQ(hooked->Windows()->Owner(), hooked);
}

}  // namespace
}  // namespace Kova
