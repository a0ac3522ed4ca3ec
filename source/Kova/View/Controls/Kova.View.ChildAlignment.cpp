#include "Kova.View.ChildAlignment.h"

#include <algorithm>

#include "zorit.tracking.h"

namespace Kova {

namespace {
// Processing order, indexed by align kind; alNone (6) is never placed.
constexpr int kAlignPriority[] = {6, 0, 1, 2, 3, 4, 5};

// The size held within the child's own constraints.
KovaPoints ConstrainedExtent(KovaPoints AValue, KovaPoints AMin, KovaPoints AMax) {
  KOVA_TRACK();
  if (AMin > 0) AValue = std::max(AValue, AMin);
  if (AMax < TKovaConstraints::NoMaximum) AValue = std::min(AValue, AMax);
  return AValue;
}

TKovaRect InsideMargins(TKovaRect ARect, const TKovaPadding& AMargins) {
  KOVA_TRACK();
  ARect.Leading += AMargins.Leading;
  ARect.Top += AMargins.Top;
  ARect.Width -= AMargins.Leading + AMargins.Trailing;
  ARect.Height -= AMargins.Top + AMargins.Bottom;
  return ARect;
}

// The aligned children's indexes in placing order.
std::vector<size_t> PlacingOrder(const std::vector<TKovaAlignedChild>& AChildren) {
  KOVA_TRACK();
  std::vector<size_t> order;
  for (size_t i = 0; i < AChildren.size(); ++i)
    if (AChildren[i].Align != alNone) order.push_back(i);
  // Stable, so children of one kind keep their order in the child list.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return kAlignPriority[AChildren[a].Align] < kAlignPriority[AChildren[b].Align];
  });
  return order;
}

// The child's bounds in the space left (before the offset); what it takes
// goes from that space.
TKovaRect Place(const TKovaAlignedChild& AChild, TKovaRect& ALeft) {
  KOVA_TRACK();
  const TKovaPadding& m = AChild.Margins;
  const TKovaConstraints& c = AChild.Constraints;
  const TKovaRect rect = AChild.WithMargins ? InsideMargins(ALeft, m) : ALeft;
  const KovaPoints w = ConstrainedExtent(AChild.Width, c.MinWidth, c.MaxWidth);
  const KovaPoints h = ConstrainedExtent(AChild.Height, c.MinHeight, c.MaxHeight);
  const KovaPoints across = AChild.WithMargins ? m.Leading + w + m.Trailing : w;
  const KovaPoints down = AChild.WithMargins ? m.Top + h + m.Bottom : h;
  // An invisible child leaves the space as it was.
  const bool takes = AChild.Visible;
  switch (AChild.Align) {
    case alTop:
      if (takes) {
        ALeft.Top += down;
        ALeft.Height -= down;
      }
      return {rect.Leading, rect.Top, rect.Width, h};
    case alBottom:
      if (takes) ALeft.Height -= h + m.Bottom;
      return {rect.Leading, rect.Top + rect.Height - h, rect.Width, h};
    case alLeading:
      if (takes) {
        ALeft.Leading += across;
        ALeft.Width -= across;
      }
      return {rect.Leading, rect.Top, w, rect.Height};
    case alTrailing:
      if (takes) ALeft.Width -= across;
      return {rect.Leading + rect.Width - w, rect.Top, w, rect.Height};
    case alClient:
      return {rect.Leading, rect.Top, ConstrainedExtent(rect.Width, c.MinWidth, c.MaxWidth),
              ConstrainedExtent(rect.Height, c.MinHeight, c.MaxHeight)};
    case alCenter:
      return {rect.Leading + (rect.Width - w) / 2, rect.Top + (rect.Height - h) / 2, w, h};
    case alNone:
      break;
  }
  return {};
}
}  // namespace

std::vector<TKovaPlacement> TKovaChildAlignment::Arrange(const TKovaRect& AArea,
                                                         const std::vector<TKovaAlignedChild>& AChildren,
                                                         KovaPoints AOffsetX, KovaPoints AOffsetY) {
  KOVA_TRACK();
  TKovaRect left = AArea;
  std::vector<TKovaPlacement> placements;
  for (size_t i : PlacingOrder(AChildren)) {
    TKovaRect bounds = Place(AChildren[i], left);
    bounds.Leading += AOffsetX;
    bounds.Top += AOffsetY;
    placements.push_back({i, bounds});
  }
  return placements;
}

}  // namespace Kova
