/*
 * Lays visible children out in one row or column, sizes them, and can size the stack itself to
 * fit. A realignment first gives each child its size, then measures the total and adjusts the
 * stack according to its own alignment, and then hands over to the base class. DoPosition places
 * the children from the sizes they have by then, so sizing has to come first. Most of the code
 * works with a main axis, along which children follow each other, and a cross axis; IsVertical
 * decides which of width and height each one means.
 */
#include "Kova.View.Stack.h"

#include <algorithm>

#include "Kova.Platform.ScopeGuard.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Where the first child starts after the leading padding, and the gap added
// after each child, for the free space along the axis.
struct TSpread {
  double Start = 0;
  double Gap = 0;
};

// Turns free space into an offset for the first child and an extra gap after each one. With 90
// free and three children, sdCenter starts at 45, sdSpaceBetween adds gaps of 45, sdSpaceAround
// starts at 15 with gaps of 30, and sdSpaceEvenly uses 22.5 for both. ACount must be at least 1,
// which DoPosition ensures by returning early without children. Free space is negative when the
// children do not fit, and the results are then negative too.
TSpread Spread(TStackDistribution ADistribution, double AFree, int ACount) {
  const double count = ACount;
  switch (ADistribution) {
    case sdStart:
      break;
    case sdEnd:
      return {AFree, 0};
    case sdCenter:
      return {AFree / 2, 0};
    case sdSpaceBetween:
      // A single child has no neighbour to be spaced from; it stays at the start, and the division
      // by zero is avoided.
      return {0, ACount >= 2 ? AFree / (count - 1) : 0};
    case sdSpaceAround:
      return {(AFree / count) / 2, AFree / count};
    case sdSpaceEvenly:
      return {AFree / (count + 1), AFree / (count + 1)};
  }
  return {};
}
}  // namespace

TKovaStack::TKovaStack(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK();
  // Written as a negated test so that a NaN width gets the default as well.
  if (!(Width() > 0)) SetWidth(200);
  if (!(Height() > 0)) SetHeight(100);
}

TKovaStack::TKovaStack(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                       KovaPoints AHeight)
    : TKovaStack(AOwner) {
  KOVA_TRACK();
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
}

void TKovaStack::SetOrientation(TStackOrientation Value) {
  KOVA_TRACK();
  if (StoreChanged(FOrientation, Value)) Realign();
}

void TKovaStack::SetSpacing(KovaPoints Value) {
  KOVA_TRACK();
  if (StoreChanged(FSpacing, Value)) Realign();
}

void TKovaStack::SetDistribution(TStackDistribution Value) {
  KOVA_TRACK();
  if (StoreChanged(FDistribution, Value)) Realign();
}

void TKovaStack::SetCrossAxisAlignment(TStackAlignment Value) {
  KOVA_TRACK();
  if (!StoreChanged(FCrossAxisAlignment, Value)) return;
  // Stretching on or off changes the sizes even while alignment is held back.
  RenegotiateChildSizes();
  Realign();
}

TSizeF TKovaStack::NegotiateChildSize(TKovaControl* AChild, const TSizePreference& APreference) {
  KOVA_TRACK();
  (void)AChild;
  TSizeF allocated{static_cast<float>(APreference.Width), static_cast<float>(APreference.Height)};
  // Without stretching, the child gets the size it prefers; with it, the cross extent is replaced
  // by the client area's and the main extent stays as preferred.
  if (FCrossAxisAlignment != saStretch) return allocated;
  if (IsVertical())
    allocated.Width = static_cast<float>(GetClientWidth());
  else
    allocated.Height = static_cast<float>(GetClientHeight());
  return allocated;
}

TSizeConstraints TKovaStack::GetConstraintsForChild(TKovaControl* AChild) {
  KOVA_TRACK();
  (void)AChild;
  // Stretching fixes the cross extent already when the child is asked for its preference, so the
  // main extent it answers with can take the final cross extent into account.
  if (FCrossAxisAlignment != saStretch) return TSizeConstraints::Bounded(GetClientWidth(), GetClientHeight());
  return IsVertical() ? TSizeConstraints::WidthTight(GetClientWidth())
                      : TSizeConstraints::HeightTight(GetClientHeight());
}

void TKovaStack::RenegotiateChildSizes() {
  KOVA_TRACK();
  for (TKovaControl* child : VisibleChildren())
    child->ApplyAllocatedSize(NegotiateChildSize(child, child->GetSizePreference(GetConstraintsForChild(child))));
}

void TKovaStack::DoPosition() {
  KOVA_TRACK();
  const std::vector<TKovaControl*> children = VisibleChildren();
  if (children.empty()) return;
  const int count = static_cast<int>(children.size());
  KovaPoints used = 0;
  for (const TKovaControl* child : children) used += MainExtent(child);

  const bool vertical = IsVertical();
  const TKovaPadding& padding = Padding();
  const KovaPoints clientMain = vertical ? GetClientHeight() : GetClientWidth();
  const KovaPoints clientCross = vertical ? GetClientWidth() : GetClientHeight();
  const KovaPoints mainStart = vertical ? padding.Top : padding.Leading;
  const KovaPoints crossStart = vertical ? padding.Leading : padding.Top;
  // The fixed spacing is taken out before the rest is shared. With a client extent of 300, three
  // children of 50 and spacing 10, 130 is free; sdSpaceBetween then adds 65 per gap, which puts
  // the children at 0, 125 and 250 from the padding.
  const TSpread spread = Spread(FDistribution, clientMain - FSpacing * (count - 1) - used, count);

  KovaPoints offset = mainStart + spread.Start;
  for (TKovaControl* child : children) {
    KovaPoints cross = crossStart;
    // In a client extent of 100, a child of 40 is moved 30 past the padding when centred and 60
    // when at the end. The other alignments keep the padding edge.
    if (FCrossAxisAlignment == saCenter) cross = crossStart + (clientCross - CrossExtent(child)) / 2;
    if (FCrossAxisAlignment == saEnd) cross = crossStart + clientCross - CrossExtent(child);
    child->SetLeading(vertical ? cross : offset);
    child->SetTop(vertical ? offset : cross);
    offset = offset + MainExtent(child) + FSpacing + spread.Gap;
  }
}

void TKovaStack::DoRealign() {
  KOVA_TRACK();
  // Children are sized before they are measured, since MeasureContent reads their current bounds.
  // The measure is left out during the realignment that SizeAcross starts for a stretching stack.
  RenegotiateChildSizes();
  if (!FSizingAcross) SizeToContent(MeasureContent());
  TKovaControl::DoRealign();
}

std::vector<TKovaControl*> TKovaStack::VisibleChildren() const {
  KOVA_TRACK();
  std::vector<TKovaControl*> visible;
  // Hidden children are left out here, so they take up neither room nor spacing in any step that
  // uses this list.
  for (TKovaControl* child : *FChildren)
    if (child->Visible()) visible.push_back(child);
  return visible;
}

TKovaStack::TContentSize TKovaStack::MeasureContent() {
  KOVA_TRACK();
  const bool vertical = IsVertical();
  const std::vector<TKovaControl*> children = VisibleChildren();
  TContentSize content;
  for (TKovaControl* child : children) {
    content.Main += MainExtent(child);
    const TKovaMargins& margins = child->Margins();
    if (child->AlignWithMargins())
      content.Main += vertical ? margins.Top() + margins.Bottom() : margins.Leading() + margins.Trailing();
    content.Cross = std::max(content.Cross, CrossExtent(child));
  }
  // The count is unsigned, so without the test an empty stack would wrap around to a huge number
  // of gaps.
  if (children.size() > 1) content.Main += FSpacing * static_cast<double>(children.size() - 1);
  const TKovaPadding& padding = Padding();
  content.Main += vertical ? padding.Top + padding.Bottom : padding.Leading + padding.Trailing;
  // For a vertical stack with children 50 by 20 and 80 by 30, no margins, spacing 10 and padding
  // 4, 2, 4, 2, the main extent is 20 + 30 + 10 + 4 = 64 and the cross extent 80 + 8 = 88.
  content.Cross += vertical ? padding.Leading + padding.Trailing : padding.Top + padding.Bottom;
  return content;
}

void TKovaStack::SizeToContent(const TContentSize& AContent) {
  KOVA_TRACK();
  const bool vertical = IsVertical();
  // A stack aligned to an edge takes one extent from its content: height at the top or bottom,
  // width at the leading or trailing side. Whether that is the main or the cross extent depends on
  // the orientation, and the cross case goes through SizeAcross.
  switch (Align()) {
    case alTop:
    case alBottom:
      if (vertical)
        SetHeight(AContent.Main);
      else
        SizeAcross(AContent.Cross);
      break;
    case alLeading:
    case alTrailing:
      if (vertical)
        SizeAcross(AContent.Cross);
      else
        SetWidth(AContent.Main);
      break;
    case alNone:
      // Across the axis first, then along it; each only from 0 or less.
      if (vertical) {
        if (Width() <= 0) SetWidth(AContent.Cross);
        if (Height() <= 0) SetHeight(AContent.Main);
      } else {
        if (Height() <= 0) SetHeight(AContent.Cross);
        if (Width() <= 0) SetWidth(AContent.Main);
      }
      break;
    case alCenter:
    case alClient:
      break;
  }
}

void TKovaStack::SizeAcross(KovaPoints AExtent) {
  KOVA_TRACK();
  // Stretched children take the new extent and would give it back larger by
  // the padding, for ever: the realignment it starts does not size the stack.
  FSizingAcross = FCrossAxisAlignment == saStretch;
  // Clears the flag when this method is left, so later realignments size the stack again.
  TScopeGuard sized([this] { FSizingAcross = false; });
  if (IsVertical())
    SetWidth(AExtent);
  else
    SetHeight(AExtent);
}

KovaPoints TKovaStack::MainExtent(const TKovaControl* AChild) const {
  KOVA_TRACK();
  return IsVertical() ? AChild->Height() : AChild->Width();
}

KovaPoints TKovaStack::CrossExtent(const TKovaControl* AChild) const {
  KOVA_TRACK();
  return IsVertical() ? AChild->Width() : AChild->Height();
}

}  // namespace Kova
