#pragma once
// TKovaStack: a container that lines its visible children up one after
// another along a main axis (vertical by default) with Spacing between two of
// them, shares out the free space along that axis by its Distribution and
// places each child across it by its CrossAxisAlignment.
//  - Every realignment first negotiates each visible child's size
//    (ILayoutParent): a stretched child gets the client extent across the
//    axis and keeps its own along it; otherwise a child is held within the
//    client width and height. The client area is the stack's whole size;
//    padding only moves the content.
//  - Then the stack sizes itself from its content by its own align kind: top
//    and bottom set its height, leading and trailing its width, none fills in
//    only a width or height of 0 or less, centre and client change nothing.
//    The content along the axis counts the margins of children that align
//    with margins, the spacing and the padding; across it, the widest (or
//    highest) child and the padding. A size change this makes realigns the
//    stack again, which may size it again, except across the axis from
//    stretched children: they take the stack's extent, so that size is taken
//    once.
//  - Free space may be negative; it is never clamped, so children may start
//    before the padding or overlap.
//  - Invisible children take no part (neither in sizes nor spacing) and keep
//    their places and sizes.
//  - A stack built without a size is 200 x 100 points.
//  - Setters do nothing for an unchanged value (a NaN spacing always
//    changes); each realigns, and a new cross alignment renegotiates the
//    children's sizes first, also while alignment is held back.
// Main thread only.
#include <cstdint>
#include <vector>

#include "Kova.View.Control.h"

namespace Kova {

enum TStackOrientation : uint8_t { soHorizontal, soVertical };
enum TStackDistribution : uint8_t { sdStart, sdEnd, sdCenter, sdSpaceBetween, sdSpaceAround, sdSpaceEvenly };
enum TStackAlignment : uint8_t { saStart, saCenter, saEnd, saStretch };

class TKovaStack : public TKovaControl, public ILayoutParent {
public:
  explicit TKovaStack(TKovaObject* AOwner);
  TKovaStack(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);

  TStackOrientation Orientation() const { return FOrientation; }
  void Orientation(TStackOrientation value) { SetOrientation(value); }
  KovaPoints Spacing() const { return FSpacing; }
  void Spacing(KovaPoints value) { SetSpacing(value); }
  TStackDistribution Distribution() const { return FDistribution; }
  void Distribution(TStackDistribution value) { SetDistribution(value); }
  TStackAlignment CrossAxisAlignment() const { return FCrossAxisAlignment; }
  void CrossAxisAlignment(TStackAlignment value) { SetCrossAxisAlignment(value); }

  void SetOrientation(TStackOrientation Value);
  void SetSpacing(KovaPoints Value);
  void SetDistribution(TStackDistribution Value);
  void SetCrossAxisAlignment(TStackAlignment Value);

  // ILayoutParent.
  TSizeF NegotiateChildSize(TKovaControl* AChild, const TSizePreference& APreference) override;
  TSizeConstraints GetConstraintsForChild(TKovaControl* AChild) override;
  void RenegotiateChildSizes() override;

  // Lines the visible children up; the base's anchoring does not run.
  void DoPosition() override;
  // Negotiates, sizes the stack from its content, then aligns and positions.
  void DoRealign() override;

private:
  // What the visible children take along and across the main axis, padding included.
  struct TContentSize {
    KovaPoints Main = 0;
    KovaPoints Cross = 0;
  };

  bool IsVertical() const { return FOrientation == soVertical; }
  std::vector<TKovaControl*> VisibleChildren() const;
  TContentSize MeasureContent();
  void SizeToContent(const TContentSize& AContent);
  // Its own width (vertical) or height (horizontal) from the content.
  void SizeAcross(KovaPoints AExtent);
  // A child's extent along and across the main axis.
  KovaPoints MainExtent(const TKovaControl* AChild) const;
  KovaPoints CrossExtent(const TKovaControl* AChild) const;

  TStackOrientation FOrientation = soVertical;
  KovaPoints FSpacing = 0;
  TStackDistribution FDistribution = sdStart;
  TStackAlignment FCrossAxisAlignment = saStretch;
  // Set while the stack takes its extent across the axis from stretched
  // children; the realignment that starts then does not size it.
  bool FSizingAcross = false;
};

}  // namespace Kova
