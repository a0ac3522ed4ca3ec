/*
 * Checks the calculation that divides an area among aligned children, without creating any
 * controls. Small helpers build child descriptions, Arrange returns the placements, and these are
 * compared as an ordered list, so the order of placement is tested along with the rectangles. The
 * space shrinks as children are placed, which makes a result depend on kind first and on child
 * order within a kind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Kova.View.ChildAlignment.h"

namespace Kova {
namespace {

// A placement as {child, leading, top, width, height}, for readable failures.
using Placed = std::vector<double>;

// Width and height are wishes: the side that an alignment stretches is replaced, which is why the
// table passes 1 there. A top child of width 1 comes out 100 wide.
TKovaAlignedChild Child(TKovaAlign AAlign, KovaPoints AWidth, KovaPoints AHeight) {
  TKovaAlignedChild child;
  child.Align = AAlign;
  child.Width = AWidth;
  child.Height = AHeight;
  return child;
}

// AAligns says whether the margins move the child's own bounds. They are stored either way, since
// a bottom child uses up its bottom margin even with false.
TKovaAlignedChild WithMargins(TKovaAlignedChild AChild, TKovaPadding AMargins, bool AAligns = true) {
  AChild.Margins = AMargins;
  AChild.WithMargins = AAligns;
  return AChild;
}

TKovaAlignedChild Hidden(TKovaAlignedChild AChild) {
  AChild.Visible = false;
  return AChild;
}

TKovaAlignedChild Constrained(TKovaAlignedChild AChild, TKovaConstraints AConstraints) {
  AChild.Constraints = AConstraints;
  return AChild;
}

TEST(ChildAlignment, PlacesEachKindInItsTurnWithinWhatIsLeft) {
  constexpr KovaPoints none = TKovaConstraints::NoMaximum;
  struct Case {
    const char* Name;
    std::vector<TKovaAlignedChild> Children;
    KovaPoints OffsetX, OffsetY;
    std::vector<Placed> Expected;
    TKovaRect Area{0, 0, 100, 80};
  };
  // In the margins row the first bottom child sits at 80 - 4 - 10 = 66, and its top margin takes
  // no space. The next one, 5 high, therefore goes at 61, and its bottom margin of 3 still lowers
  // the limit to 58, which leaves the leading child 58 - 16 = 42 of height. In the constraints row
  // the client's minimum height of 100 overruns the 72 that are left.
  const Case cases[] = {
      {"edges take their sides in kind order, the client child the rest",
       {Child(alClient, 1, 1), Child(alBottom, 1, 10), Child(alTop, 1, 20), Child(alLeading, 15, 1),
        Child(alTrailing, 5, 1)},
       0,
       0,
       {{2, 0, 0, 100, 20}, {1, 0, 70, 100, 10}, {3, 0, 20, 15, 50}, {4, 95, 20, 5, 50}, {0, 15, 20, 80, 50}}},
      {"margins place a child inside them and go with the space it takes; a bottom child keeps its bottom one",
       {WithMargins(Child(alTop, 1, 10), {1, 2, 3, 4}), WithMargins(Child(alBottom, 1, 10), {1, 2, 3, 4}),
        WithMargins(Child(alBottom, 1, 5), {0, 7, 0, 3}, false), WithMargins(Child(alLeading, 10, 1), {1, 2, 3, 4}, false),
        WithMargins(Child(alTrailing, 10, 1), {1, 2, 3, 4}), WithMargins(Child(alClient, 1, 1), {1, 1, 1, 1})},
       0,
       0,
       {{0, 1, 2, 96, 10},
        {1, 1, 66, 96, 10},
        {2, 0, 61, 100, 5},
        {3, 0, 16, 10, 42},
        {4, 87, 18, 10, 36},
        {5, 11, 17, 74, 40}}},
      {"an invisible child is placed but takes no space",
       {Hidden(Child(alTop, 1, 20)), Child(alTop, 1, 10), Child(alClient, 1, 1)},
       0,
       0,
       {{0, 0, 0, 100, 20}, {1, 0, 0, 100, 10}, {2, 0, 10, 100, 70}}},
      {"sizes stay within the child's constraints, the client child's too",
       {Constrained(Child(alTop, 1, 5), {0, none, 8, none}), Constrained(Child(alLeading, 50, 1), {0, 30, 0, none}),
        Constrained(Child(alClient, 1, 1), {0, 40, 100, none})},
       0,
       0,
       {{0, 0, 0, 100, 8}, {1, 0, 8, 30, 72}, {2, 30, 8, 40, 100}}},
      {"a centre child sits in the middle of what is left; alNone is left out; one kind keeps child order",
       {Child(alCenter, 20, 10), Child(alNone, 7, 7), Child(alTop, 1, 10), Child(alTop, 1, 10)},
       0,
       0,
       {{2, 0, 0, 100, 10}, {3, 0, 10, 100, 10}, {0, 40, 45, 20, 10}}},
      {"an area away from the origin places from its corner",
       {Child(alTrailing, 10, 1), Child(alClient, 1, 1)},
       0,
       0,
       {{0, 44, 6, 10, 30}, {1, 4, 6, 40, 30}},
       {4, 6, 50, 30}},
      {"the offset moves the results, not the space",
       {Child(alTop, 1, 10), Child(alClient, 1, 1)},
       5,
       -3,
       {{0, 5, -3, 100, 10}, {1, 5, 7, 100, 70}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<Placed> placed;
    // Child is the index in c.Children, so the first number ties a rectangle to its input despite
    // the reordering.
    for (const TKovaPlacement& p : TKovaChildAlignment::Arrange(c.Area, c.Children, c.OffsetX, c.OffsetY))
      placed.push_back({static_cast<double>(p.Child), p.Bounds.Leading, p.Bounds.Top, p.Bounds.Width, p.Bounds.Height});
    EXPECT_EQ(placed, c.Expected);
  }
}

}  // namespace
}  // namespace Kova
