/*
 * Checks the scroll box's arithmetic: how far it may scroll, how large its content is, and where
 * its children end up. Scrolling works by changing the children's own bounds, so a child's bounds
 * are its content position less the scroll position. Measuring and realigning have to add the
 * scroll position back, or children would drift and the content would change size with each
 * scroll. The children are plain controls, and the box is 100 x 100 unless a test resizes it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.ScrollBox.h"

namespace Kova {
namespace {

class ScrollBoxes : public testing::Test {
protected:
  // A box of 100 x 100 points.
  TKovaScrollBox* Box() {
    auto* box = New<TKovaScrollBox>(root.get());
    box->SetBounds(0, 0, 100, 100);
    return box;
  }
  TKovaControl* Child(TKovaControl* AParent, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                      KovaPoints AHeight) {
    auto* child = New<TKovaControl>(root.get());
    // The bounds are set before the parent, so the child already has its final place and size when
    // it joins the box.
    child->SetBounds(ALeading, ATop, AWidth, AHeight);
    child->SetParent(AParent);
    return child;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
};

// The position is kept between 0 and content less client: 300 - 100 allows up to 200, so 250
// becomes 200, and 100.5 allows only 0.5. Content no larger than the box gives 0. NaN also has to
// end as 0, though every ordered comparison with it is false.
TEST_F(ScrollBoxes, AScrollPositionStaysWithinContentLessClient) {
  struct Case {
    KovaPoints Content;
    KovaPoints Set;
    KovaPoints Kept;
  };
  const Case cases[] = {
      {300, 50, 50},  {300, 250, 200}, {300, 200, 200}, {300, -10, 0},
      {80, 30, 0},    {100, 1, 0},     {300, NAN, 0},   {100.5, 7, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Content << " " << c.Set);
    TKovaScrollBox* box = Box();
    // The content size comes first because the scroll position is limited by it. The box has no
    // children, so the size has to be given directly.
    box->SetContentWidth(c.Content);
    box->SetContentHeight(c.Content);
    box->SetScrollPositionLeading(c.Set);
    box->SetScrollPositionTop(c.Set);
    EXPECT_EQ(box->ScrollPositionLeading(), c.Kept);
    EXPECT_EQ(box->ScrollPositionTop(), c.Kept);
  }
}

TEST_F(ScrollBoxes, TheContentIsMeasuredFromTheVisibleChildrenPlusTrailingPadding) {
  TKovaScrollBox* box = Box();
  EXPECT_EQ(box->ContentWidth(), 0);
  EXPECT_EQ(box->HorizontalScrollBarVisibility(), sbvAuto);
  EXPECT_EQ(box->VerticalScrollBarVisibility(), sbvAuto);
  // Only the trailing 7 and the bottom 8 are added to the measured content; the leading 5 and top
  // 6 are not.
  box->Padding() = {5, 6, 7, 8};
  Child(box, -40, -30, 20, 20);  // left of and above the origin: counts from 0
  Child(box, 10, 20, 50, 30);
  TKovaControl* tall = Child(box, 100, 5, 40, 200);
  // The tall child reaches furthest both ways: 100 + 40 = 140 across and 5 + 200 = 205 down.
  EXPECT_EQ(box->ContentWidth(), 140 + 7);
  EXPECT_EQ(box->ContentHeight(), 205 + 8);

  // Without the tall child the one at 10, 20 decides: 10 + 50 = 60 and 20 + 30 = 50.
  tall->SetVisible(false);
  box->Realign();
  EXPECT_EQ(box->ContentWidth(), 60 + 7);
  EXPECT_EQ(box->ContentHeight(), 50 + 8);
  tall->SetVisible(true);
  tall->SetParent(nullptr);
  EXPECT_EQ(box->ContentHeight(), 50 + 8);
  // A size set directly lasts until the next measure.
  box->SetContentHeight(500);
  EXPECT_EQ(box->ContentHeight(), 500);
  box->Realign();
  EXPECT_EQ(box->ContentHeight(), 50 + 8);
}

// Each child sits at its content position minus the scroll position, however
// the scrolls and realignments follow one another; the content stays as large.
TEST_F(ScrollBoxes, ChildrenSitAtTheirContentPositionLessTheScrollPosition) {
  struct Step {
    const char* Name;
    KovaPoints Leading;  // scroll positions after the step
    KovaPoints Top;
    bool Realign;
    bool Resize;
  };
  const Step steps[] = {
      {"scroll down", 0, 40, false, false},  {"scroll further", 0, 60, false, false},
      {"realign", 0, 60, true, false},       {"scroll right and up", 30, 10, false, false},
      {"realign again", 30, 10, true, false}, {"resize", 30, 10, false, true},
      {"scroll to the same", 30, 10, false, false}, {"back home", 0, 0, true, false},
  };
  TKovaScrollBox* box = Box();
  TKovaControl* first = Child(box, 0, 0, 50, 50);
  TKovaControl* second = Child(box, 60, 150, 70, 50);
  // A hidden child does not count towards the content size but must still move with the scroll, so
  // that it is in the right place when shown.
  TKovaControl* hidden = Child(box, 20, 120, 10, 10);
  hidden->SetVisible(false);
  auto* banner = New<TKovaControl>(root.get());
  banner->SetBounds(0, 0, 10, 15);
  // Alignment computes the banner's place anew, so a realign while scrolled must take the scroll
  // position off again or the banner would jump back to the top of the box.
  banner->SetAlign(alTop);
  banner->SetParent(box);
  struct Placed {
    TKovaControl* Child;
    KovaPoints Leading;
    KovaPoints Top;
  };
  const Placed placed[] = {{first, 0, 0}, {second, 60, 150}, {hidden, 20, 120}, {banner, 0, 0}};
  bool scrollingSeen = false;
  // Moving a child raises its OnResize, which gives the test a look at the box in the middle of a
  // scroll. IsScrolling must be true then and false again at the end.
  second->OnResize = [&](TCoreObject*) { scrollingSeen = scrollingSeen || box->IsScrolling(); };

  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    // The lower height raises the furthest top position from 100 to 110, so the current 10 stays
    // valid and no child may shift.
    if (step.Resize) box->SetBounds(0, 0, 100, 90);
    box->SetScrollPositionLeading(step.Leading);
    box->SetScrollPositionTop(step.Top);
    if (step.Realign) box->Realign();
    for (const Placed& p : placed) {
      // Placed holds content positions. With the scroll at 30, 10 the second child, placed at 60,
      // 150, sits at 30, 140.
      EXPECT_EQ(p.Child->Leading(), p.Leading - step.Leading);
      EXPECT_EQ(p.Child->Top(), p.Top - step.Top);
    }
    // The second child sets the size at every step: 60 + 70 = 130 and 150 + 50 = 200. A measure
    // that forgot the scroll position would shrink it.
    EXPECT_EQ(box->ContentWidth(), 130);
    EXPECT_EQ(box->ContentHeight(), 200);
  }
  EXPECT_TRUE(scrollingSeen);
  EXPECT_FALSE(box->IsScrolling());
}

TEST_F(ScrollBoxes, TheScrolledClientRectIsTheClientAreaShiftedByTheScrollPosition) {
  TKovaScrollBox* box = Box();
  box->Padding() = {5, 7, 0, 0};
  Child(box, 0, 0, 300, 300);
  box->SetScrollPositionLeading(20);
  box->SetScrollPositionTop(30);
  // The origin is the padding less the scroll position: 5 - 20 = -15 and 7 - 30 = -23. The size
  // remains the full 100 x 100, with no padding taken off.
  const TKovaRect rect = box->GetScrolledClientRect();
  EXPECT_EQ(std::vector<KovaPoints>({rect.Leading, rect.Top, rect.Width, rect.Height}),
            std::vector<KovaPoints>({-15, -23, 100, 100}));
}

}  // namespace
}  // namespace Kova
