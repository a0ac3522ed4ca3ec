/*
 * Tests how a parent lays out its children and how sizes asked for by a control, its anchors and
 * its parent are settled. Most tests build a parent and a few children, let Realign(), SetBounds()
 * or EnableAlign() start a pass, and compare the bounds that result. TAligner counts the passes
 * that really run, which shows when requests are merged, held back or dropped. Later tests cover
 * explicit values against allocated ones, and the state that must be restored after an exception
 * or a refused change of parent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.Control.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Bounds = std::vector<double>;

// The order is leading, top, width, height, and the expected lists in each test follow it.
Bounds BoundsOf(const TKovaControl* control) {
  return {control->Leading(), control->Top(), control->Width(), control->Height()};
}

// Counts the alignments that really run; may ask for another from inside one.
class TAligner : public TKovaControl {
public:
  using TKovaControl::TKovaControl;
  int Alignments = 0;
  bool RealignWhileAligning = false;
  // Starts as true so that a later false proves the inner request was really made and the flag
  // read after it.
  bool MarkedAfterInnerRealign = true;

  void DoAlignChildren() override {
    ++Alignments;
    if (RealignWhileAligning) {
      // Called before the inherited alignment, while the pass that called this hook is still open,
      // so it is a request from inside a pass.
      Realign();
      MarkedAfterInnerRealign = ControlState().Contains(csAlignmentNeeded);
    }
    TKovaControl::DoAlignChildren();
  }
};

// A control whose back end fails to move its window.
class TFailingMove : public TKovaControl {
public:
  using TKovaControl::TKovaControl;
  bool Fail = true;
  void UpdateBounds() override {
    // The inherited step runs first and the exception comes after it, in the middle of the
    // parent's pass.
    TKovaControl::UpdateBounds();
    if (Fail) throw std::runtime_error("window move failed");
  }
};

class Alignment : public testing::Test {
protected:
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};

  TAligner* Parent(KovaPoints width, KovaPoints height) { return New<TAligner>(root.get(), 0, 0, width, height); }
  // A child of the given size, aligned, placed in the parent.
  TKovaControl* Child(TKovaControl* parent, TKovaAlign align, KovaPoints width, KovaPoints height) {
    // The owner is root, not the parent, so a child's lifetime does not hang on its place in the
    // tree. The align kind is set before the parent, so the child enters the tree with its final
    // kind.
    TKovaControl* child = New<TKovaControl>(root.get(), 0, 0, width, height);
    child->Align(align);
    child->Parent(parent);
    return child;
  }
  static void SetMargins(TKovaControl* control, KovaPoints value) {
    control->Margins().SetLeading(value);
    control->Margins().SetTop(value);
    control->Margins().SetTrailing(value);
    control->Margins().SetBottom(value);
  }
};

TEST_F(Alignment, TheWorkedExample) {
  TAligner* parent = Parent(400, 300);
  parent->Padding() = {10, 10, 10, 10};
  // Holds back the passes that adding children and changing margins would start. EnableAlign()
  // then runs a single one, which the count of 1 below relies on.
  parent->DisableAlign();
  TKovaControl* a = Child(parent, alTop, 0, 50);
  SetMargins(a, 5);
  TKovaControl* b = Child(parent, alBottom, 0, 40);
  SetMargins(b, 5);
  TKovaControl* c = Child(parent, alLeading, 100, 0);
  c->AlignWithMargins(false);
  TKovaControl* d = Child(parent, alClient, 0, 0);
  parent->EnableAlign();

  EXPECT_EQ(parent->Alignments, 1);
  // Padding leaves an area from 10 to 390 across and 10 to 290 down. A sits 5 inside it: 380 - 10
  // = 370 wide at 15, 15. It uses 5 + 50 + 5 = 60, so the area now starts at 70.
  EXPECT_EQ(BoundsOf(a), (Bounds{15, 15, 370, 50}));
  // The top is 290 - 5 - 40 = 245, and the remaining area ends right there.
  EXPECT_EQ(BoundsOf(b), (Bounds{15, 245, 370, 40}));
  // The height left between A and B is 245 - 70 = 175. C takes 100 at the leading edge, which
  // leaves D the width from 110 to 390, or 280.
  EXPECT_EQ(BoundsOf(c), (Bounds{10, 70, 100, 175}));
  EXPECT_EQ(BoundsOf(d), (Bounds{110, 70, 280, 175}));  // touches B: B's top margin is not kept
}

TEST_F(Alignment, EdgeCases) {
  struct Case {
    const char* name;
    // Builds the children in a 200 x 200 parent and returns the one to check.
    std::function<TKovaControl*(TKovaControl*)> build;
    Bounds expected;
  };
  const std::vector<Case> cases = {
      {"alBottom without margins still keeps its bottom margin",
       [&](TKovaControl* p) {
         // The client child gets 200 - 40 - 5 = 155 in height: switching the margins off does not
         // give back the 5 below the bottom child.
         TKovaControl* bottom = Child(p, alBottom, 0, 40);
         SetMargins(bottom, 5);
         bottom->AlignWithMargins(false);
         return Child(p, alClient, 0, 0);
       },
       {0, 0, 200, 155}},
      {"MinWidth raises an alLeading child's width",
       [&](TKovaControl* p) {
         TKovaControl* leading = Child(p, alLeading, 100, 0);
         // Set after the child already has its place. The Realign() in the loop below is what
         // brings the width from 100 up to 120.
         leading->Constraints().MinWidth = 120;
         return leading;
       },
       {0, 0, 120, 200}},
      {"MaxHeight caps an alClient child at the top of the area",
       [&](TKovaControl* p) {
         TKovaControl* client = Child(p, alClient, 0, 0);
         // The area is 200 high, yet the child stays at its top with 30 and is not centred in the
         // rest.
         client->Constraints().MaxHeight = 30;
         return client;
       },
       {0, 0, 200, 30}},
      {"an invisible alTop child is placed where it would be",
       [&](TKovaControl* p) {
         Child(p, alTop, 0, 20);
         // The first child ends at 20, so the hidden one lands there with its own height of 30. It
         // takes nothing from the area, as the next case shows.
         TKovaControl* hidden = Child(p, alTop, 0, 30);
         hidden->Visible(false);
         Child(p, alTop, 0, 10);
         return hidden;
       },
       {0, 20, 200, 30}},
      {"the next alTop child starts where the invisible one starts",
       [&](TKovaControl* p) {
         Child(p, alTop, 0, 20);
         Child(p, alTop, 0, 30)->Visible(false);
         return Child(p, alTop, 0, 10);
       },
       {0, 20, 200, 10}},
      {"alTrailing keeps its margins on both sides",
       [&](TKovaControl* p) {
         // The client child is left with 200 - 4 - 50 - 4 = 142, because both side margins come
         // off the area.
         TKovaControl* trailing = Child(p, alTrailing, 50, 0);
         SetMargins(trailing, 4);
         return Child(p, alClient, 0, 0);
       },
       {0, 0, 142, 200}},
      {"alCenter is centred in what the edge children left",
       [&](TKovaControl* p) {
         // The area left is 200 wide and 160 high, starting at 40. The child's leading is (200 -
         // 50) / 2 = 75 and its top is 40 + (160 - 20) / 2 = 110.
         Child(p, alTop, 0, 40);
         return Child(p, alCenter, 50, 20);
       },
       {75, 110, 50, 20}},
      {"kinds go in priority order, not child order",
       [&](TKovaControl* p) {
         // Added first but placed second: the alTop child takes its 25 beforehand, which leaves
         // 200 - 25 = 175 for this height.
         TKovaControl* leading = Child(p, alLeading, 30, 0);
         Child(p, alTop, 0, 25);
         return leading;
       },
       {0, 25, 30, 175}},
      {"a space that runs out gives negative sizes as they are",
       [&](TKovaControl* p) {
         // The two leading children use 150 + 100 = 250 of 200, so the client starts at 250 with a
         // width of -50. Nothing clamps it to zero.
         Child(p, alLeading, 150, 0);
         Child(p, alLeading, 100, 0);
         return Child(p, alClient, 0, 0);
       },
       {250, 0, -50, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAligner* parent = Parent(200, 200);
    TKovaControl* checked = c.build(parent);
    // The builders change margins, constraints and visibility after the child has its parent, so a
    // full pass is needed before the bounds are read.
    parent->Realign();
    EXPECT_EQ(BoundsOf(checked), c.expected);
  }
}

TEST_F(Alignment, HeldBackRequestsRunOneAlignmentAndInnerRequestsAreDropped) {
  TAligner* parent = Parent(200, 200);
  Child(parent, alTop, 0, 10);
  parent->Alignments = 0;
  // The calls nest. After two of them the first EnableAlign() still runs nothing, and the second
  // runs one pass for all three requests.
  parent->DisableAlign();
  parent->DisableAlign();
  parent->Realign();
  parent->Realign();
  parent->Realign();
  parent->EnableAlign();
  EXPECT_EQ(parent->Alignments, 0);
  parent->EnableAlign();
  EXPECT_EQ(parent->Alignments, 1);
  // One call more than there were DisableAlign() calls, with no request waiting: no pass runs.
  parent->EnableAlign();
  EXPECT_EQ(parent->Alignments, 1);

  parent->RealignWhileAligning = true;
  parent->Realign();
  // The count goes from 1 to 2, not to 3. The request made inside the pass is dropped outright and
  // not kept for later, so csAlignmentNeeded stays clear.
  EXPECT_EQ(parent->Alignments, 2);
  EXPECT_FALSE(parent->MarkedAfterInnerRealign);
  EXPECT_FALSE(parent->ControlState().Contains(csAlignmentNeeded));
  EXPECT_FALSE(parent->ControlState().Contains(csAligning));
}

TEST_F(Alignment, AChildResizedDuringItsParentsAlignmentDoesNotRestartIt) {
  TAligner* parent = Parent(300, 200);
  // A parent and a child at once: the outer control aligns the column, and the column aligns its
  // cell.
  TAligner* column = New<TAligner>(root.get(), 0, 0, 100, 0);
  column->Align(alLeading);
  column->Parent(parent);
  TKovaControl* cell = Child(column, alTop, 0, 20);
  parent->Alignments = column->Alignments = 0;

  parent->SetBounds(0, 0, 300, 150);  // the column's height changes inside the parent's pass
  EXPECT_EQ(parent->Alignments, 1);
  EXPECT_EQ(column->Alignments, 1);
  EXPECT_EQ(BoundsOf(column), (Bounds{0, 0, 100, 150}));
  EXPECT_EQ(BoundsOf(cell), (Bounds{0, 0, 100, 20}));
  // The cell keeps its bounds, since an alTop child ignores the container's height. Its
  // coordinates helper must still learn the new height of 150.
  EXPECT_EQ(cell->CoordinatesHelper().FContainerHeight, 150);
}

TEST_F(Alignment, SingleValueSettersRecordTheValueAndObeyTheAlignKind) {
  TAligner* parent = Parent(200, 200);
  TKovaControl* top = Child(parent, alTop, 50, 20);
  parent->Alignments = 0;
  // An alTop child spans its parent, so the wish for 80 is only stored as the explicit width. The
  // real width stays 200 and the parent has no reason to align.
  top->Width(80);
  EXPECT_EQ(top->ExplicitWidth(), 80);
  EXPECT_EQ(top->Width(), 200);
  EXPECT_EQ(parent->Alignments, 0);
  // The height is the value an alTop child decides itself, so this change takes effect and costs
  // the parent one pass.
  top->Height(35);
  EXPECT_EQ(top->Height(), 35);
  EXPECT_EQ(parent->Alignments, 1);

  // A free control moves and sizes as asked; the explicit values follow.
  TKovaControl* free = Child(parent, alNone, 10, 10);
  free->Leading(7);
  free->Top(8);
  EXPECT_EQ(BoundsOf(free), (Bounds{7, 8, 10, 10}));
  EXPECT_EQ(free->ExplicitTop(), 8);
}

TEST_F(Alignment, AnchorsPlaceTheControlByItsMargins) {
  struct Case {
    const char* name;
    TAnchors anchors;
    Bounds expected;
  };
  // The parent is 300 x 200, the child 100 x 50 and each margin 8. Two opposite anchors stretch
  // the child: 300 - 16 = 284 and 200 - 16 = 184. A single far anchor keeps the size and moves it:
  // 300 - 8 - 100 = 192 and 200 - 8 - 50 = 142. A direction without an anchor keeps its position
  // of 0.
  const std::vector<Case> cases = {
      {"leading and trailing stretch", {akLeading, akTrailing}, {8, 0, 284, 50}},
      {"leading only", {akLeading}, {8, 0, 100, 50}},
      {"trailing only", {akTrailing}, {192, 0, 100, 50}},
      {"top and bottom stretch", {akTop, akBottom}, {0, 8, 100, 184}},
      {"bottom only", {akBottom}, {0, 142, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAligner* parent = Parent(300, 200);
    TKovaControl* child = Child(parent, alNone, 100, 50);
    SetMargins(child, 8);
    // This call alone moves the child. The test starts no alignment of the parent.
    child->SetAnchors(c.anchors);
    EXPECT_EQ(BoundsOf(child), c.expected);
    EXPECT_EQ(child->CoordinatesHelper().Width(), c.expected[2]);
  }

  // A resized parent does not move its anchored children; their own realignment does.
  TAligner* parent = Parent(300, 200);
  TKovaControl* child = Child(parent, alNone, 100, 50);
  SetMargins(child, 8);
  child->SetAnchors({akLeading, akTrailing});
  parent->SetBounds(0, 0, 400, 200);
  EXPECT_EQ(child->Width(), 284);
  // Only now is the new parent width used: 400 - 16 = 384. The result also becomes the explicit
  // width.
  child->Realign();
  EXPECT_EQ(child->Width(), 384);
  EXPECT_EQ(child->ExplicitWidth(), 384);

  // Without a parent the anchors are only stored.
  TKovaControl* loose = New<TKovaControl>(root.get(), 1, 2, 30, 40);
  loose->SetAnchors({akLeading, akTrailing});
  EXPECT_EQ(BoundsOf(loose), (Bounds{1, 2, 30, 40}));
}

TEST_F(Alignment, SizeConstraintsLetTheMaximumWin) {
  // The minimum of 50 lies above the maximum of 40. All three inputs give 40, even 45, which
  // neither limit alone would change to 40 except the maximum.
  const TSizeConstraints crossed{50, 40, 50, 40};
  for (double width : {0.0, 45.0, 100.0}) EXPECT_EQ(crossed.ConstrainWidth(width), 40);
  // A tight width is minimum and maximum in one, so 10 is raised to 120. The height stays without
  // a limit, and 1e30 passes unchanged.
  const TSizeConstraints tight = TSizeConstraints::WidthTight(120);
  EXPECT_EQ(tight.ConstrainWidth(10), 120);
  EXPECT_EQ(tight.ConstrainHeight(1e30), 1e30);
  EXPECT_EQ(TSizeConstraints::HeightTight(30).ConstrainHeight(500), 30);
  const TSizeConstraints bounded = TSizeConstraints::Bounded(200, 100);
  EXPECT_EQ(bounded.ConstrainWidth(250), 200);
  // Bounded() sets maxima and leaves the minima at zero, so a negative height is raised to 0.
  EXPECT_EQ(bounded.ConstrainHeight(-5), 0);
}

TEST_F(Alignment, SizeNegotiationPrefersTheExplicitSizeAndAllocatedSizesOverruleSetters) {
  TAligner* stack = Parent(300, 300);
  TKovaControl* child = Child(stack, alNone, 60, 30);
  child->Width(80);
  TSizePreference preference = child->GetSizePreference(TSizeConstraints::Bounded(70, 1000));
  // The explicit width of 80 is the preference, cut to the offered maximum of 70. The height of 30
  // fits and stays.
  EXPECT_EQ(preference.Width, 70);
  EXPECT_EQ(preference.Height, 30);
  EXPECT_TRUE(preference.WidthFree);
  EXPECT_TRUE(preference.HeightFree);
  child->Align(alLeading);
  preference = child->GetSizePreference(TSizeConstraints::Bounded(1000, 1000));
  EXPECT_TRUE(preference.WidthFree);
  // An alLeading child gets its height from the parent, so only its width remains its own to
  // choose.
  EXPECT_FALSE(preference.HeightFree);

  child->Align(alNone);
  int resizes = 0;
  child->OnResize = [&](TCoreObject*) { ++resizes; };
  // An allocation is compared with the explicit size for each direction. The width of 80 matches,
  // so setters keep working on it. The height of 45 differs from the explicit 30, so the parent
  // controls it, while the 30 stays on record. Both changes together raise OnResize once.
  child->ApplyAllocatedSize({80, 45});  // the explicit width: the child keeps deciding it
  EXPECT_FALSE(child->ParentControlsWidth());
  EXPECT_TRUE(child->ParentControlsHeight());
  EXPECT_EQ(BoundsOf(child).at(3), 45);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(child->GetExplicitSize().Height, 30.0f);

  child->ApplyAllocatedSize({150, 45});
  EXPECT_TRUE(child->ParentControlsWidth());
  EXPECT_EQ(child->AllocatedWidth(), 150);
  child->Width(90);  // recorded, then ignored: the parent decides
  EXPECT_EQ(child->Width(), 150);
  EXPECT_EQ(child->GetExplicitSize().Width, 90.0f);
  // The allocation now equals the 90 recorded while the setter was being ignored. That hands the
  // width back to the child, and Width(95) takes effect at once.
  child->ApplyAllocatedSize({90, 45});  // the next allocation decides again
  EXPECT_FALSE(child->ParentControlsWidth());
  child->Width(95);
  EXPECT_EQ(child->Width(), 95);
}

TEST_F(Alignment, InternalUpdatesFollowAWindowWithoutExplicitValues) {
  TAligner* stage = Parent(200, 100);
  TKovaControl* content = Child(stage, alClient, 0, 0);
  int resizes = 0;
  stage->OnResize = [&](TCoreObject*) { ++resizes; };
  // The same size and position as before: no OnResize is raised.
  stage->InternalUpdateSize(200, 100);
  stage->InternalUpdatePosition(0, 0);
  EXPECT_EQ(resizes, 0);

  // The new size reaches the alClient child and raises OnResize once. The move that follows raises
  // none. The explicit values keep the 200 and 0 from the constructor, while the coordinates
  // helper follows the window.
  stage->InternalUpdateSize(640, 480);
  stage->InternalUpdatePosition(30, 40);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(BoundsOf(stage), (Bounds{30, 40, 640, 480}));
  EXPECT_EQ(BoundsOf(content), (Bounds{0, 0, 640, 480}));
  EXPECT_EQ(stage->ExplicitWidth(), 200);
  EXPECT_EQ(stage->ExplicitLeading(), 0);
  EXPECT_EQ(stage->CoordinatesHelper().Leading(), 30);
}

TEST_F(Alignment, AFailedMoveEndsTheAlignmentSoTheParentCanAlignAgain) {
  TAligner* parent = Parent(200, 200);
  auto* child = New<TFailingMove>(root.get(), 0, 0, 10, 10);
  // Failing is off during the setup, because joining the parent already moves the child. It is
  // switched on just before the resize under test.
  child->Fail = false;
  child->Align(alTop);
  child->Parent(parent);
  child->Fail = true;
  EXPECT_THROW(parent->SetBounds(0, 0, 300, 200), std::runtime_error);
  // If csAligning survived the exception, the Realign() below would be taken for a request from
  // inside a pass and dropped, leaving the child without its new place. An open update bracket
  // would be left behind in the same way.
  EXPECT_FALSE(parent->ControlState().Contains(csAligning));
  EXPECT_FALSE(parent->IsInUpdate());
  child->Fail = false;
  parent->Realign();
  EXPECT_EQ(BoundsOf(child), (Bounds{0, 0, 300, 10}));
}

TEST_F(Alignment, ALoopInTheTreeIsRefusedAndChangesNothing) {
  TAligner* top = Parent(100, 100);
  TKovaControl* middle = Child(top, alClient, 0, 0);
  TKovaControl* bottom = Child(middle, alClient, 0, 0);
  // The bottom control lies below the middle one, so taking it as parent would close a loop. The
  // exception must name the method that was called, here and for AddChild() below.
  const std::string parentMessage = RaisedMessage<EKovaException>([&] { middle->Parent(bottom); });
  EXPECT_NE(parentMessage.find("TKovaControl.SetParent: "), std::string::npos) << parentMessage;
  EXPECT_NE(RaisedMessage<EKovaException>([&] { top->Parent(top); }), "(nothing raised)");
  const std::string childMessage = RaisedMessage<EKovaException>([&] { bottom->AddChild(top); });
  EXPECT_NE(childMessage.find("TKovaControl.AddChild: "), std::string::npos) << childMessage;
  // Adding a control to itself makes no loop: nothing happens.
  EXPECT_EQ(RaisedMessage<EKovaException>([&] { middle->AddChild(middle); }), "(nothing raised)");

  // Both ends of each link are checked, the parent pointer and the child count, since a refused
  // call must not leave one of them changed.
  EXPECT_EQ(top->Parent(), nullptr);
  EXPECT_EQ(middle->Parent(), top);
  EXPECT_EQ(bottom->Parent(), middle);
  EXPECT_EQ(top->GetChildCount(), 1);
  EXPECT_EQ(middle->GetChildCount(), 1);
  EXPECT_EQ(bottom->GetChildCount(), 0);
  // Walks of the tree still end.
  top->BeginUpdate();
  top->InvalidatePaint();
  top->EndUpdate();
  top->SetBounds(0, 0, 120, 100);
  // The new width passes through two alClient levels, so the links downwards still work after the
  // refusals.
  EXPECT_EQ(bottom->Width(), 120);
}

}  // namespace
}  // namespace Kova
