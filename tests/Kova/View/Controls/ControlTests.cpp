/*
 * Exercises the base control through a probe subclass that counts paints and realignments and logs
 * child hooks. The fixture owns a runtime, and the controls made under it are owned by that
 * runtime, while Parent is a separate link that a test sets and moves. Requests travel along that
 * link: a child's change realigns its parent, an update bracket on a parent holds back its
 * children, and paints and settings changes run down the tree. Tests of this traffic build a small
 * tree, often reset the counters or the log after the setup, and then compare exact counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.Control.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;

// A control that writes its hooks, paints and realignments to a shared log.
class TProbe : public TKovaControl {
public:
  TProbe(TKovaObject* AOwner, std::vector<std::string>& ALog, const std::string& AName)
      : TKovaControl(AOwner, 0, 0, 100, 50), FLog(ALog) {
    Name(AName);
  }
  int Paints = 0;
  int Realigns = 0;

  void Paint() override {
    ++Paints;
    // The base paint is what reaches the children, so leaving it out would keep their counts at 0.
    TKovaControl::Paint();
  }
  void DoRealign() override {
    ++Realigns;
    TKovaControl::DoRealign();
  }
  // An entry names the parent first, as in "B.DoAddChild child".
  void DoAddChild(TKovaControl* AChild) override { FLog.push_back(Name() + ".DoAddChild " + AChild->Name()); }
  void DoRemoveChild(TKovaControl* AChild) override { FLog.push_back(Name() + ".DoRemoveChild " + AChild->Name()); }
  // Loses its child list, which only destruction does otherwise.
  void DropChildList() { FChildren.reset(); }
  void RestoreChildList() { FChildren = std::make_unique<std::vector<TKovaControl*>>(); }

private:
  std::vector<std::string>& FLog;
};

class Controls : public testing::Test {
protected:
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  std::vector<std::string> log;
  TProbe* Make(const std::string& name) { return New<TProbe>(root.get(), log, name); }
  std::vector<TKovaControl*> Children(const TKovaControl* control) {
    std::vector<TKovaControl*> children;
    for (int i = 0; i < control->GetChildCount(); ++i) children.push_back(control->GetChild(i));
    return children;
  }
};

TEST_F(Controls, ANewControlHasTheDefaults) {
  TKovaControl* control = New<TKovaControl>(root.get(), 1, 2, 30, 40);
  EXPECT_TRUE(control->Visible());
  EXPECT_TRUE(control->Enabled());
  EXPECT_TRUE(control->AlignWithMargins());
  EXPECT_TRUE(control->ParentBackground());
  EXPECT_FALSE(control->Transparent());
  EXPECT_EQ(control->Color(), 0u);
  EXPECT_EQ(control->Align(), alNone);
  EXPECT_TRUE(control->Anchors().IsEmpty());
  for (KovaPoints side : {control->Margins().Leading(), control->Margins().Top(), control->Margins().Trailing(),
                          control->Margins().Bottom(), control->Padding().Leading, control->Padding().Top,
                          control->Padding().Trailing, control->Padding().Bottom})
    EXPECT_EQ(side, 0);
  EXPECT_EQ(control->Constraints().MinWidth, 0);
  EXPECT_EQ(control->Constraints().MaxWidth, 2147483647);
  EXPECT_EQ(control->Constraints().MinHeight, 0);
  EXPECT_EQ(control->Constraints().MaxHeight, 2147483647);
  ASSERT_NE(control->Font(), nullptr);
  EXPECT_EQ(control->Font()->Color(), 0xFF000000u);
  EXPECT_FALSE(control->Shown());
  EXPECT_FALSE(control->IsInUpdate());
  EXPECT_FALSE(control->NeedsPaint());
  EXPECT_EQ(control->Parent(), nullptr);
  EXPECT_EQ(control->GetChildCount(), 0);
  EXPECT_EQ(control->Leading(), 1);
  EXPECT_EQ(control->Height(), 40);
  // BoundsRect is empty although the control has a size of 30 by 40; in the size-change test below
  // it holds a rectangle once a parent has placed the control.
  EXPECT_TRUE(control->BoundsRect().IsEmpty());
  EXPECT_EQ(control->GetClientWidth(), 30);
  EXPECT_EQ(control->GetClientHeight(), 40);
  EXPECT_EQ(control->TabStop(), true);
  EXPECT_EQ(control->DragCursor, -12);
  EXPECT_EQ(control->StyleElements(), (TStyleElements{seFont, seClient, seBorder}));
}

TEST_F(Controls, OnCreateSetByASubclassRunsOnceTheControlIsWhole) {
  class TGreeter : public TKovaControl {
  public:
    explicit TGreeter(TKovaObject* AOwner) : TKovaControl(AOwner) {
      // The base constructor has returned by the time this handler is assigned, so OnCreate has to
      // be raised after construction; raised inside the base constructor it would find no handler,
      // and SawFont would stay false.
      OnCreate = [this](TCoreObject* sender) { SawFont = sender == this && Font() != nullptr; };
    }
    bool SawFont = false;
  };
  EXPECT_TRUE(New<TGreeter>(root.get())->SawFont);
}

TEST_F(Controls, DirtyRectanglesGrowToHoldEachOther) {
  TProbe* control = Make("c");
  control->InvalidateRect({0, 0, 10, 10});
  control->InvalidateRect({20, 5, 10, 10});
  const TKovaRect r = control->InvalidRect();
  // The result is the smallest rectangle around both: it reaches to 20 + 10 = 30 and 5 + 10 = 15,
  // with the gap between them included.
  EXPECT_EQ((std::vector<double>{r.Leading, r.Top, r.Width, r.Height}), (std::vector<double>{0, 0, 30, 15}));
  control->InvalidateRect({});  // an empty rectangle changes nothing
  EXPECT_EQ(control->InvalidRect().Width, 30);
  control->Invalidate();
  // Invalidate drops the partial rectangle yet leaves a paint pending, so an empty InvalidRect
  // alone does not mean that there is nothing to paint.
  EXPECT_TRUE(control->InvalidRect().IsEmpty());
  EXPECT_TRUE(control->NeedsPaint());
}

TEST_F(Controls, NestedUpdateBracketsPaintOnceAtTheOutermostEnd) {
  TProbe* parent = Make("parent");
  TProbe* child = Make("child");
  child->Parent(parent);
  parent->BeginUpdate();
  parent->BeginUpdate();
  // The child has no bracket of its own; it counts as updating because its parent does.
  EXPECT_TRUE(child->IsInUpdate());
  parent->InvalidatePaint();
  parent->EndUpdate();
  EXPECT_EQ(parent->Paints, 0);
  parent->EndUpdate();
  EXPECT_EQ(parent->Paints, 1);
  EXPECT_FALSE(child->IsInUpdate());
  parent->EndUpdate();  // without a BeginUpdate the count stays at 0
  parent->BeginUpdate();
  // Had the unmatched EndUpdate taken the count to -1, this BeginUpdate would only reach 0 and
  // IsInUpdate would be false.
  EXPECT_TRUE(parent->IsInUpdate());
}

TEST_F(Controls, AHeldTreePaintsOnceFromItsTopWhenTheOutermostUpdateEnds) {
  struct TCase {
    bool ParentPending;
    bool ChildPending;
  };
  int round = 0;
  // The second round is the telling one: with just the child pending, the outermost EndUpdate
  // still paints from the parent down.
  for (const TCase& c : {TCase{true, true}, TCase{false, true}, TCase{true, false}}) {
    SCOPED_TRACE(testing::Message() << "parent pending " << c.ParentPending << ", child " << c.ChildPending);
    ++round;
    TProbe* parent = Make("parent" + std::to_string(round));
    TProbe* child = Make("child" + std::to_string(round));
    child->Parent(parent);
    parent->BeginUpdate();
    parent->BeginUpdate();
    if (c.ParentPending) parent->InvalidatePaint();
    if (c.ChildPending) child->InvalidatePaint();
    parent->EndUpdate();
    EXPECT_EQ(parent->Paints + child->Paints, 0);
    parent->EndUpdate();
    // The child is painted as part of its parent's paint, not before it on its own.
    EXPECT_EQ(parent->Paints, 1);
    EXPECT_EQ(child->Paints, 1);
    EXPECT_FALSE(child->NeedsPaint());
  }
}

TEST_F(Controls, UpdatePaintsUntilRepaintClearsThePendingPaint) {
  TProbe* parent = Make("parent");
  TProbe* shown = Make("shown");
  TProbe* hidden = Make("hidden");
  shown->Parent(parent);
  hidden->Parent(parent);
  hidden->Visible(false);
  parent->Update();
  EXPECT_EQ(parent->Paints, 0);
  parent->InvalidateRect({1, 1, 5, 5});
  // Update paints but leaves the request standing, so two calls give two paints. The Repaint
  // further down adds the third and clears the request, after which neither call paints.
  parent->Update();
  parent->Update();
  EXPECT_EQ(parent->Paints, 2);
  EXPECT_EQ(shown->Paints, 2);  // the visible children paint with it
  EXPECT_EQ(hidden->Paints, 0);
  parent->Repaint();
  EXPECT_FALSE(parent->NeedsPaint());
  EXPECT_TRUE(parent->InvalidRect().IsEmpty());
  parent->Update();
  parent->Repaint();
  EXPECT_EQ(parent->Paints, 3);
}

TEST_F(Controls, MovingAChildTellsTheOldParentBeforeTheNewOne) {
  TProbe* a = Make("A");
  TProbe* b = Make("B");
  TProbe* child = Make("child");
  child->Parent(a);
  log.clear();
  child->Parent(b);
  EXPECT_EQ(log, (std::vector<std::string>{"A.DoRemoveChild child", "B.DoAddChild child"}));
  EXPECT_EQ(a->GetChildCount(), 0);
  EXPECT_EQ(Children(b), std::vector<TKovaControl*>{child});
  EXPECT_EQ(child->Parent(), b);
  // Clearing here lets the next four calls prove that they do nothing: the same parent, a child
  // already present, null, and a child that belongs elsewhere.
  log.clear();
  child->Parent(b);  // the same parent again
  b->AddChild(child);
  b->AddChild(nullptr);
  a->RemoveChild(child);  // not a child of A
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(child->Parent(), b);
  EXPECT_EQ(b->GetChildCount(), 1);
  // AddChild alone takes the child from its parent too.
  a->AddChild(child);
  EXPECT_EQ(b->GetChildCount(), 0);
  EXPECT_EQ(child->Parent(), a);
  child->Parent(nullptr);
  EXPECT_EQ(a->GetChildCount(), 0);
  // The AddChild move left no entries in the log: it updates both lists and the parent link
  // without calling the hooks, which the Parent setter does call.
  EXPECT_EQ(log, (std::vector<std::string>{"A.DoRemoveChild child"}));
}

TEST_F(Controls, AnAlignedChildRealignsItsNewParentTwice) {
  TProbe* parent = Make("parent");
  TProbe* plain = Make("plain");
  plain->Parent(parent);
  EXPECT_EQ(parent->Realigns, 1);
  EXPECT_TRUE(plain->ControlState().Contains(csAlignmentNeeded));

  TProbe* aligned = Make("aligned");
  aligned->Align(alTop);
  parent->Realigns = 0;
  aligned->Parent(parent);
  EXPECT_EQ(parent->Realigns, 2);
  aligned->Align(alClient);
  EXPECT_EQ(parent->Realigns, 3);
  aligned->Margins().SetTop(5);  // margins move the control within its parent
  aligned->Margins().SetTop(5);
  // Of the two SetTop calls the first takes the count from 3 to 4; the repeat changes nothing and
  // costs nothing.
  EXPECT_EQ(parent->Realigns, 4);
  EXPECT_EQ(aligned->Realigns, 0);
}

TEST_F(Controls, HeldBackRequestsMergeIntoOneRealignment) {
  TProbe* parent = Make("parent");
  // Two levels deep, so the first EnableAlign only lowers the level to 1. Until it reaches 0 the
  // requests are just remembered, and the three made below end in one realignment.
  parent->DisableAlign();
  parent->DisableAlign();
  Make("one")->Parent(parent);
  parent->Realign();
  parent->InvalidateLayout();
  EXPECT_TRUE(parent->ControlState().Contains(csAlignmentNeeded));
  EXPECT_TRUE(parent->NeedsLayout());
  parent->EnableAlign();
  EXPECT_EQ(parent->Realigns, 0);
  parent->EnableAlign();
  EXPECT_EQ(parent->Realigns, 1);
  EXPECT_FALSE(parent->ControlState().Contains(csAlignmentNeeded));
  EXPECT_FALSE(parent->ControlState().Contains(csAligning));
  parent->EnableAlign();  // the level never goes below 0
  EXPECT_EQ(parent->AlignLevel(), 0);
  EXPECT_EQ(parent->Realigns, 1);
}

TEST_F(Controls, HidingCallsOnHideWhileShownAndShowingCallsOnShowAfter) {
  TProbe* parent = Make("parent");
  TProbe* child = Make("child");
  child->Parent(parent);
  log.clear();
  // The handlers record Shown at the moment of the call, which fixes the order: OnHide runs before
  // the flag is cleared, OnShow after it is set.
  child->OnHide = [&](TCoreObject*) { log.push_back(std::string("hide, shown ") + (child->Shown() ? "yes" : "no")); };
  child->OnShow = [&](TCoreObject*) { log.push_back(std::string("show, shown ") + (child->Shown() ? "yes" : "no")); };
  child->Visible(true);  // unchanged: nothing
  child->Visible(false);
  child->Visible(true);
  child->Visible(false);
  // A new control is visible but has not been shown yet.
  EXPECT_EQ(log, (std::vector<std::string>{"hide, shown no", "show, shown yes", "hide, shown yes"}));
  EXPECT_FALSE(child->Shown());
  EXPECT_EQ(parent->Realigns, 4);  // the child joining, then each change
}

TEST_F(Controls, ANewColourDropsTheParentBackgroundAndPaints) {
  TProbe* control = Make("c");
  // 0 is already the colour of a new control, so this is no change and ParentBackground survives.
  control->Color(0);
  EXPECT_TRUE(control->ParentBackground());
  control->Color(0xFF112233);
  EXPECT_FALSE(control->ParentBackground());
  EXPECT_EQ(control->Paints, 1);
  control->Transparent(true);
  control->ParentBackground(true);
  // These setters paint at once, with no Update call: one paint for the colour, one for
  // Transparent and one for ParentBackground.
  EXPECT_EQ(control->Paints, 3);
}

TEST_F(Controls, ASizeChangeRealignsTheControlAndItsParent) {
  TProbe* parent = Make("parent");
  TProbe* child = Make("child");
  child->Align(alLeading);
  child->Parent(parent);
  TProbe* grandchild = Make("grandchild");
  grandchild->Parent(child);
  int resizes = 0;
  child->OnResize = [&](TCoreObject*) { ++resizes; };
  // Joining the tree has already realigned both controls, so the counts start over here.
  parent->Realigns = child->Realigns = 0;

  child->SetBounds(5, 6, 100, 50);  // same size
  EXPECT_EQ(parent->Realigns + child->Realigns, 0);
  child->Width(70);
  EXPECT_EQ(parent->Realigns, 1);
  EXPECT_EQ(child->Realigns, 1);
  // OnResize is no measure of realignment: it has run 3 times while parent and child realigned
  // once each.
  EXPECT_EQ(resizes, 3);  // the parent placing it again is one more
  EXPECT_EQ(child->CoordinatesHelper().Width(), 70);
  EXPECT_EQ(grandchild->CoordinatesHelper().FContainerHeight, 50);
  // The parent placed it again at its leading edge, over its whole height.
  const TKovaRect bounds = child->BoundsRect();
  EXPECT_EQ((std::vector<double>{bounds.Leading, bounds.Top, bounds.Width, bounds.Height}),
            (std::vector<double>{0, 0, 70, 50}));
  // Aligned leading, the control's position and height belong to its parent.
  child->Leading(40);
  child->Height(10);
  // The parent's values win, 0 and 50, while the requested 40 and 10 survive as the explicit ones.
  EXPECT_EQ(child->Leading(), 0);
  EXPECT_EQ(child->Height(), 50);
  EXPECT_EQ(child->ExplicitLeading(), 40);
  EXPECT_EQ(child->ExplicitHeight(), 10);
}

TEST_F(Controls, KeyHandlersMayConsumeTheKey) {
  TProbe* control = Make("c");
  // The key comes by reference, so a handler consumes it by setting it to 0 and the caller sees
  // that.
  control->OnKeyDown = [](TCoreObject*, uint16_t& key, TShiftState shift) {
    if (shift.Contains(ssCtrl)) key = 0;
  };
  uint16_t key = 'A';
  control->DoKeyDown(key, {});
  EXPECT_EQ(key, 'A');
  control->DoKeyDown(key, {ssCtrl});
  EXPECT_EQ(key, 0);
  char16_t typed = u'x';
  control->DoKeyPress(typed);  // no handler
  EXPECT_EQ(typed, u'x');
}

TEST_F(Controls, BrokenPreconditionsFailTheirAssertions) {
  TProbe* control = Make("c");
  TKovaFont* font = control->Font();
  // RaisedMessage gives back the text of the assertion that the call raised. Comparing rfind(text,
  // 0) with 0 is a starts-with check, which keeps the source line number, free to change, out of
  // the comparison.
  const std::string noFont = RaisedMessage<EAssertionFailed>([&] { control->Font(nullptr); });
  EXPECT_EQ(noFont.rfind("Font cannot be nil (Kova.View.Control.cpp, line ", 0), 0u) << noFont;
  // The refused null leaves the old font in place, so the control still has one to use.
  EXPECT_EQ(control->Font(), font);

  TProbe* parent = Make("p");
  control->SetParent(parent);
  parent->SetBounds(0, 0, 0, 30);
  const std::string noWidth = RaisedMessage<EAssertionFailed>([&] { control->ValidateParentDimensions(); });
  EXPECT_EQ(noWidth.rfind("Invalid Parent.ClientWidth: 0.0 in TProbe (", 0), 0u) << noWidth;
  // A valid width of 80 lets the check get as far as the height; a negative size fails here just
  // as 0 does above.
  parent->SetBounds(0, 0, 80, -2.5);
  const std::string noHeight = RaisedMessage<EAssertionFailed>([&] { control->ValidateParentDimensions(); });
  EXPECT_EQ(noHeight.rfind("Invalid Parent.ClientHeight: -2.5 in TProbe (", 0), 0u) << noHeight;
  parent->SetBounds(0, 0, 80, 60);
  control->ValidateParentDimensions();
  EXPECT_EQ(control->CoordinatesHelper().FContainerHeight, 60);

  control->DropChildList();
  const std::string noChildren = RaisedMessage<EAssertionFailed>([&] { control->Paint(); });
  EXPECT_EQ(noChildren.rfind("FChildren must be assigned (Kova.View.Control.cpp, line ", 0), 0u) << noChildren;
  control->RestoreChildList();
}

TEST_F(Controls, SettingsChangesReachTheWholeSubtree) {
  class TListener : public TProbe {
  public:
    using TProbe::TProbe;
    std::vector<TSettingCategories> Heard;
    void SettingsChanged(TSettingCategories ACategories) override {
      Heard.push_back(ACategories);
      // The base call is what passes the change on to the children; an override without it would
      // cut off the controls below.
      TProbe::SettingsChanged(ACategories);
    }
  };
  TProbe* top = Make("top");
  TProbe* middle = Make("middle");
  auto* bottom = New<TListener>(root.get(), log, "bottom");
  middle->SetParent(top);
  bottom->SetParent(middle);
  top->SettingsChanged({scLocale, scAudio});
  ASSERT_EQ(bottom->Heard.size(), 1u);
  EXPECT_TRUE(bottom->Heard[0] == (TSettingCategories{scLocale, scAudio}));
}

TEST_F(Controls, LocationTextNamesTheControlOrItsClass) {
  TProbe* named = Make("answer");
  named->SetBounds(1.5, -2, 100.126, 0);
  // Values are rounded to two decimals, so 100.126 reads 100.13; a negative position and a zero
  // height are printed as they are.
  EXPECT_EQ(named->GetLocationAsText(), "[answer] Leading: 1.50, Top: -2.00, Width: 100.13, Height: 0.00");
  TKovaControl* unnamed = New<TKovaControl>(root.get(), 0, 0, 3, 4);
  EXPECT_EQ(unnamed->GetLocationAsText(), "[TKovaControl] Leading: 0.00, Top: 0.00, Width: 3.00, Height: 4.00");
}

TEST_F(Controls, APositionTheParentControlsIgnoresTheSetterButKeepsTheExplicitValue) {
  TProbe* control = Make("c");
  control->ParentControlsLeading(true);
  control->ParentControlsTop(true);
  control->Leading(7);
  control->Top(9);
  EXPECT_EQ(control->Leading(), 0);
  EXPECT_EQ(control->Top(), 0);
  EXPECT_EQ(control->ExplicitLeading(), 7);
  EXPECT_EQ(control->ExplicitTop(), 9);
  control->ParentControlsLeading(false);
  // The flag blocks just the effective value. Once it is off, the same 7 takes effect, though
  // ExplicitLeading has held it all along.
  control->Leading(7);
  EXPECT_EQ(control->Leading(), 7);
}

TEST_F(Controls, AControlKeepsAUsableFontWhenGivenItsOwnFont) {
  TProbe* control = Make("c");
  int changes = 0;
  class TFontWatcher : public TKovaControl {
  public:
    TFontWatcher(TKovaObject* AOwner, int& AChanges) : TKovaControl(AOwner), FChanges(AChanges) {}
    void FontChanged(TCoreObject*) override { ++FChanges; }

  private:
    int& FChanges;
  };
  auto* watcher = New<TFontWatcher>(root.get(), changes);
  // Assigning a control its own font must not free that font, or the Size call below would use a
  // freed object.
  watcher->Font(watcher->Font());
  watcher->Font()->Size(18);
  EXPECT_EQ(watcher->Font()->Size(), 18);
  EXPECT_EQ(changes, 1);

  // A new font replaces (and frees) the old one and reports its changes.
  TKovaFont* replacement = New<TKovaFont>();
  control->Font(control->Font());
  watcher->Font(replacement);
  replacement->Name("Arial");
  EXPECT_EQ(watcher->Font(), replacement);
  // Installing the replacement and renaming it add one change between them.
  EXPECT_EQ(changes, 2);
}

TEST_F(Controls, AFontHandedToASecondControlIsCopiedSoEachFreesItsOwn) {
  TProbe* first = Make("first");
  TProbe* second = Make("second");
  TKovaFont* font = New<TKovaFont>();
  font->Name("Arial");
  font->Size(14);
  font->Style({fsBold});
  font->Color(0xFF112233);
  font->Weight(fwSemiBold);
  first->Font(font);
  second->Font(font);
  // The first control takes over the very object it is given, and with it the duty to free it.
  EXPECT_EQ(first->Font(), font);
  TKovaFont* copy = second->Font();
  ASSERT_NE(copy, font);
  EXPECT_EQ(copy->Name(), "Arial");
  EXPECT_EQ(copy->Size(), 14);
  EXPECT_EQ(copy->Style(), TFontStyleSet{fsBold});
  EXPECT_EQ(copy->Color(), 0xFF112233u);
  EXPECT_EQ(copy->Weight(), fwSemiBold);
  // The two fonts share nothing after the copy, so a new size in one does not reach the other.
  font->Size(20);
  EXPECT_EQ(copy->Size(), 14);

  // Each control frees only its own font.
  first->Free();
  // From here on font points to a freed object, since first owned it; copy belongs to second and
  // stays usable.
  copy->Size(16);
  EXPECT_EQ(second->Font()->Size(), 16);
  second->Free();
}

TEST_F(Controls, FreeingEitherEndOfAParentLinkLeavesNoDanglingLink) {
  // Parent first: the child's link to it goes.
  TProbe* parent = Make("parent");
  TProbe* child = Make("child");
  TProbe* grandchild = Make("grandchild");
  child->Parent(parent);
  grandchild->Parent(child);
  parent->Free();
  // The child is owned by the root, not by its parent, so it outlives the parent and must not keep
  // the link.
  EXPECT_EQ(child->Parent(), nullptr);
  child->Paint();
  child->ZoomFactorChanged();
  child->Visible(false);  // would realign a freed parent
  child->Parent(Make("other"));

  // Child first: the parent's list loses it.
  TProbe* other = static_cast<TProbe*>(child->Parent());
  grandchild->Free();
  EXPECT_EQ(child->GetChildCount(), 0);
  child->Free();
  EXPECT_EQ(other->GetChildCount(), 0);
  // An update and a paint work through the child list, which would lead to the freed child if it
  // were still there.
  other->BeginUpdate();
  other->InvalidatePaint();
  other->EndUpdate();
  EXPECT_EQ(other->Paints, 1);

  // Children owned by their parent go with it, newest first, and leave cleanly.
  TProbe* container = Make("container");
  // Owner and parent are the same control here, unlike above: freeing the container also frees
  // inner and, through it, innermost.
  TProbe* inner = New<TProbe>(container, log, "inner");
  inner->Parent(container);
  New<TProbe>(inner, log, "innermost")->Parent(inner);
  container->Free();
}

}  // namespace
}  // namespace Kova
