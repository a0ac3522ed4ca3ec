#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.Stack.h"

namespace Kova {
namespace {

// A stack that counts its realignments.
class TCountingStack : public TKovaStack {
public:
  using TKovaStack::TKovaStack;
  int Realigns = 0;
  void DoRealign() override {
    ++Realigns;
    TKovaStack::DoRealign();
  }
};

const char* OrientationName(TStackOrientation AOrientation) {
  return AOrientation == soVertical ? "vertical" : "horizontal";
}

class Stacks : public testing::Test {
protected:
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};

  TKovaStack* Stack(TStackOrientation AOrientation, KovaPoints AWidth, KovaPoints AHeight) {
    auto* stack = New<TKovaStack>(root.get(), 0, 0, AWidth, AHeight);
    stack->Orientation(AOrientation);
    return stack;
  }
  // A child whose extents along and across the stack's axis are given.
  TKovaControl* Child(TKovaStack* AStack, KovaPoints AMain, KovaPoints ACross) {
    const bool vertical = AStack->Orientation() == soVertical;
    auto* child = New<TKovaControl>(root.get(), 0, 0, vertical ? ACross : AMain, vertical ? AMain : ACross);
    child->SetParent(AStack);
    return child;
  }
  // Each child's edge and extent along or across the stack's axis.
  static std::vector<double> Edges(const TKovaStack* AStack, bool AMain) {
    const bool leading = (AStack->Orientation() == soHorizontal) == AMain;
    std::vector<double> edges;
    for (int i = 0; i < AStack->GetChildCount(); ++i)
      edges.push_back(leading ? AStack->GetChild(i)->Leading() : AStack->GetChild(i)->Top());
    return edges;
  }
  static std::vector<double> Extents(const TKovaStack* AStack, bool AMain) {
    const bool width = (AStack->Orientation() == soHorizontal) == AMain;
    std::vector<double> extents;
    for (int i = 0; i < AStack->GetChildCount(); ++i)
      extents.push_back(width ? AStack->GetChild(i)->Width() : AStack->GetChild(i)->Height());
    return extents;
  }
  // The padding before the first child along the axis.
  static void SetMainPadding(TKovaStack* AStack, KovaPoints AValue) {
    if (AStack->Orientation() == soVertical)
      AStack->Padding().Top = AValue;
    else
      AStack->Padding().Leading = AValue;
  }
};

TEST_F(Stacks, AStackMadeWithoutASizeIs200By100AndStretchesVertically) {
  auto* stack = New<TKovaStack>(root.get());
  EXPECT_EQ(stack->Width(), 200);
  EXPECT_EQ(stack->Height(), 100);
  EXPECT_EQ(stack->Orientation(), soVertical);
  EXPECT_EQ(stack->Spacing(), 0);
  EXPECT_EQ(stack->Distribution(), sdStart);
  EXPECT_EQ(stack->CrossAxisAlignment(), saStretch);
  // Bounds given replace the default size.
  auto* sized = New<TKovaStack>(root.get(), 5, 6, 70, 0);
  EXPECT_EQ(sized->Leading(), 5);
  EXPECT_EQ(sized->Top(), 6);
  EXPECT_EQ(sized->Width(), 70);
  EXPECT_EQ(sized->Height(), 0);
}

// Client extent 100 along the axis, spacing 5; the leading (or top) edges of
// the children for each distribution, with room to spare and without.
TEST_F(Stacks, TheDistributionSharesTheFreeSpaceUnclamped) {
  struct Case {
    TStackDistribution Distribution;
    std::vector<double> Sizes;
    KovaPoints Padding;
    std::vector<double> Edges;
  };
  const std::vector<double> fits{10, 20, 30};        // free space 30
  const std::vector<double> overflows{40, 50, 60};   // free space -60
  const Case cases[] = {
      {sdStart, fits, 0, {0, 15, 40}},
      {sdSpaceEvenly, fits, 0, {7.5, 30, 62.5}},
      {sdSpaceAround, fits, 0, {5, 30, 65}},
      {sdSpaceBetween, fits, 0, {0, 30, 70}},
      {sdEnd, fits, 0, {30, 45, 70}},
      {sdCenter, fits, 0, {15, 30, 55}},
      // Padding shifts the content without taking from the free space.
      {sdEnd, fits, 7, {37, 52, 77}},
      {sdSpaceEvenly, fits, 7, {14.5, 37, 69.5}},
      // One child: no gap to share.
      {sdSpaceBetween, {10}, 7, {7}},
      {sdSpaceAround, {10}, 0, {45}},
      // Too long for the stack: nothing is clamped.
      {sdEnd, overflows, 0, {-60, -15, 40}},
      {sdCenter, overflows, 0, {-30, 15, 70}},
      {sdSpaceBetween, overflows, 0, {0, 15, 40}},
      {sdSpaceAround, overflows, 0, {-10, 15, 50}},
      {sdSpaceEvenly, overflows, 0, {-15, 15, 55}},
  };
  for (TStackOrientation orientation : {soHorizontal, soVertical}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(OrientationName(orientation)) + " distribution " + std::to_string(c.Distribution) +
                   " padding " + std::to_string(c.Padding));
      const bool vertical = orientation == soVertical;
      TKovaStack* stack = Stack(orientation, vertical ? 40 : 100, vertical ? 100 : 40);
      stack->Spacing(5);
      stack->Distribution(c.Distribution);
      SetMainPadding(stack, c.Padding);
      for (double size : c.Sizes) Child(stack, size, 8);
      EXPECT_EQ(Edges(stack, true), c.Edges);
      EXPECT_EQ(Extents(stack, true), c.Sizes);
      stack->Free();
    }
  }
}

// Client extent 50 across the axis, padding 3 before it: children 10, 80 and
// 10 across, 20, 20 and 300 along (the client is 200 along).
TEST_F(Stacks, TheCrossAlignmentPlacesAndStretchesAcrossTheAxis) {
  struct Case {
    TStackAlignment Alignment;
    std::vector<double> CrossEdges;
    std::vector<double> CrossExtents;
    std::vector<double> MainExtents;
  };
  const Case cases[] = {
      // Held within the client area both ways.
      {saStart, {3, 3, 3}, {10, 50, 10}, {20, 20, 200}},
      {saCenter, {23, 3, 23}, {10, 50, 10}, {20, 20, 200}},
      {saEnd, {43, 3, 43}, {10, 50, 10}, {20, 20, 200}},
      // As wide (or high) as the client area, as long as they like.
      {saStretch, {3, 3, 3}, {50, 50, 50}, {20, 20, 300}},
  };
  for (TStackOrientation orientation : {soHorizontal, soVertical}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(OrientationName(orientation)) + " alignment " + std::to_string(c.Alignment));
      const bool vertical = orientation == soVertical;
      TKovaStack* stack = Stack(orientation, vertical ? 50 : 200, vertical ? 200 : 50);
      stack->CrossAxisAlignment(c.Alignment);
      if (vertical)
        stack->Padding().Leading = 3;
      else
        stack->Padding().Top = 3;
      Child(stack, 20, 10);
      Child(stack, 20, 80);
      Child(stack, 300, 10);
      EXPECT_EQ(Edges(stack, false), c.CrossEdges);
      EXPECT_EQ(Extents(stack, false), c.CrossExtents);
      EXPECT_EQ(Extents(stack, true), c.MainExtents);
      stack->Free();
    }
  }
}

// Two children, 30 x 10 aligning with margins 3, 1, 4, 2 (leading, top,
// trailing, bottom) and 50 x 20 with margins 5 that it does not align with;
// spacing 4, padding 1, 2, 3, 4. Vertically the content is 43 along and 54
// across; horizontally 95 along and 26 across.
TEST_F(Stacks, TheStackSizesItselfFromItsContentByItsOwnAlignment) {
  struct Case {
    TStackOrientation Orientation;
    TKovaAlign Align;
    TStackAlignment Cross;
    KovaPoints Width, Height;
    KovaPoints ExpectedWidth, ExpectedHeight;
  };
  const Case cases[] = {
      {soVertical, alTop, saStart, 80, 60, 80, 43},
      {soVertical, alBottom, saStart, 80, 60, 80, 43},
      {soHorizontal, alTop, saStart, 80, 60, 80, 26},
      {soHorizontal, alBottom, saStart, 80, 60, 80, 26},
      {soVertical, alLeading, saStart, 80, 60, 54, 60},
      {soVertical, alTrailing, saStart, 80, 60, 54, 60},
      {soHorizontal, alLeading, saStart, 80, 60, 95, 60},
      {soHorizontal, alTrailing, saStart, 80, 60, 95, 60},
      // No alignment fills in only what is 0 or less.
      {soVertical, alNone, saStart, 80, 60, 80, 60},
      {soVertical, alNone, saStretch, 80, 0, 80, 43},
      {soHorizontal, alNone, saStretch, 0, 60, 95, 60},
      {soVertical, alCenter, saStart, 80, 60, 80, 60},
      {soHorizontal, alClient, saStart, 80, 60, 80, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(OrientationName(c.Orientation)) + " align " + std::to_string(c.Align) + " cross " +
                 std::to_string(c.Cross));
    TKovaStack* stack = Stack(c.Orientation, c.Width, c.Height);
    // Measured once, with everything set and both children in.
    stack->DisableAlign();
    stack->Align(c.Align);
    stack->CrossAxisAlignment(c.Cross);
    stack->Spacing(4);
    stack->Padding() = TKovaPadding{1, 2, 3, 4};
    auto* withMargins = New<TKovaControl>(root.get(), 0, 0, 30, 10);
    withMargins->Margins().SetLeading(3);
    withMargins->Margins().SetTop(1);
    withMargins->Margins().SetTrailing(4);
    withMargins->Margins().SetBottom(2);
    auto* without = New<TKovaControl>(root.get(), 0, 0, 50, 20);
    without->AlignWithMargins(false);
    for (auto side : {&TKovaMargins::SetLeading, &TKovaMargins::SetTop, &TKovaMargins::SetTrailing,
                      &TKovaMargins::SetBottom})
      (without->Margins().*side)(5);
    withMargins->SetParent(stack);
    without->SetParent(stack);
    stack->EnableAlign();
    EXPECT_EQ(stack->Width(), c.ExpectedWidth);
    EXPECT_EQ(stack->Height(), c.ExpectedHeight);
    stack->Free();
  }
}

// Each new child is held within the stack's height first; the height it then
// takes frees the child to take more, until the stack fits them all.
TEST_F(Stacks, AStackAlignedTopGrowsWithEachChildItGets) {
  TKovaStack* stack = Stack(soVertical, 80, 60);
  stack->CrossAxisAlignment(saStart);
  stack->Align(alTop);
  Child(stack, 10, 30);
  EXPECT_EQ(stack->Height(), 10);
  Child(stack, 20, 30);
  EXPECT_EQ(stack->Height(), 30);
  EXPECT_EQ(Extents(stack, true), (std::vector<double>{10, 20}));
  EXPECT_EQ(Edges(stack, true), (std::vector<double>{0, 10}));
}

TEST_F(Stacks, AnEmptyStackOfNoSizeTakesItsPaddingAndMovesNothing) {
  for (TStackOrientation orientation : {soHorizontal, soVertical}) {
    SCOPED_TRACE(OrientationName(orientation));
    TKovaStack* stack = Stack(orientation, 0, 0);
    stack->Padding() = TKovaPadding{1, 2, 3, 4};
    stack->Realign();
    EXPECT_EQ(stack->Width(), 4);
    EXPECT_EQ(stack->Height(), 6);
    stack->Free();
  }
}

TEST_F(Stacks, InvisibleChildrenTakeNoPartAndKeepTheirPlaces) {
  TKovaStack* stack = Stack(soHorizontal, 100, 40);
  stack->Spacing(5);
  stack->Distribution(sdSpaceBetween);
  Child(stack, 10, 8);
  TKovaControl* hidden = Child(stack, 5, 6);
  hidden->Visible(false);
  hidden->SetBounds(77, 88, 5, 6);
  Child(stack, 30, 8);
  // Two children: one gap of 100 - 5 - 40.
  EXPECT_EQ(Edges(stack, true), (std::vector<double>{0, 77, 70}));
  // Neither moved nor stretched.
  EXPECT_EQ(hidden->Top(), 88);
  EXPECT_EQ(hidden->Width(), 5);
  EXPECT_EQ(hidden->Height(), 6);
}

// A stretched child is as wide as the stack, and the stack as wide as its
// widest child plus padding: each size the stack takes from its content
// stretches the children once more, and must not size the stack again.
TEST_F(Stacks, StretchedChildrenDoNotGrowAStackThatSizesItselfAcross) {
  for (TStackOrientation orientation : {soHorizontal, soVertical}) {
    SCOPED_TRACE(OrientationName(orientation));
    const bool vertical = orientation == soVertical;
    TKovaStack* stack = Stack(orientation, 100, 100);
    stack->Align(vertical ? alLeading : alTop);
    stack->Padding() = TKovaPadding{1, 2, 3, 4};
    TKovaControl* child = Child(stack, 20, 30);
    const KovaPoints across = vertical ? stack->Width() : stack->Height();
    EXPECT_EQ(across, vertical ? 104 : 106);
    EXPECT_EQ(Extents(stack, false), std::vector<double>{across});
    EXPECT_EQ(vertical ? child->Height() : child->Width(), 20);
    stack->Free();
  }
}

TEST_F(Stacks, ANewCrossAlignmentResizesTheChildrenEvenWhileAlignmentIsHeld) {
  TKovaStack* stack = Stack(soVertical, 100, 100);
  TKovaControl* child = Child(stack, 10, 30);
  EXPECT_EQ(child->Width(), 100);
  stack->DisableAlign();
  stack->CrossAxisAlignment(saEnd);
  stack->Distribution(sdEnd);
  // Its own width again, not yet moved.
  EXPECT_EQ(child->Width(), 30);
  EXPECT_EQ(child->Leading(), 0);
  EXPECT_EQ(child->Top(), 0);
  stack->EnableAlign();
  EXPECT_EQ(child->Leading(), 70);
  EXPECT_EQ(child->Top(), 90);
}

TEST_F(Stacks, ASetterRealignsOnlyForANewValue) {
  auto* stack = New<TCountingStack>(root.get(), 0, 0, 100, 100);
  struct Case {
    const char* Name;
    std::function<void()> Set;
    int Realigns;
  };
  const Case cases[] = {
      {"same orientation", [&] { stack->Orientation(soVertical); }, 0},
      {"new orientation", [&] { stack->Orientation(soHorizontal); }, 1},
      {"same spacing", [&] { stack->Spacing(0); }, 0},
      {"new spacing", [&] { stack->Spacing(5); }, 1},
      {"NaN spacing", [&] { stack->Spacing(std::nan("")); }, 1},
      {"NaN spacing again", [&] { stack->Spacing(std::nan("")); }, 1},
      {"same distribution", [&] { stack->Distribution(sdStart); }, 0},
      {"new distribution", [&] { stack->Distribution(sdCenter); }, 1},
      {"same cross alignment", [&] { stack->CrossAxisAlignment(saStretch); }, 0},
      {"new cross alignment", [&] { stack->CrossAxisAlignment(saCenter); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    stack->Realigns = 0;
    c.Set();
    EXPECT_EQ(stack->Realigns, c.Realigns);
  }
}

}  // namespace
}  // namespace Kova
