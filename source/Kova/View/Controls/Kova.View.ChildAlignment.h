#pragma once
// TKovaChildAlignment: where a parent's aligned children go, decided from
// numbers alone (no control, no window). Arrange takes the area to fill (the
// parent's client area less its padding) and every child's align kind, size,
// constraints, margins and visibility in child order, and answers the bounds
// of each aligned child in the order they are placed:
//  - Kinds go top, bottom, leading, trailing, then client and centre;
//    children of one kind in child order. alNone children are left out.
//  - An edge child spans what is left across (top and bottom its width,
//    leading and trailing its height) at its own size, held within its
//    constraints, the other way; what it takes is no longer left: its size,
//    with its margins when it aligns with them. A bottom child keeps its
//    bottom margin with or without them, its top margin never.
//  - An invisible child is placed but takes no space.
//  - A client child fills what is left, within its constraints; a centre
//    child sits in its middle at its own constrained size.
//  - A child that aligns with its margins is placed inside them.
//  - The offset (a scrolled parent's) moves every result, not the space.
// In doubles, without rounding.
#include <cstddef>
#include <vector>

#include "Kova.Core.Types.h"
#include "Kova.View.Types.h"

namespace Kova {

// Four edge distances: a parent's padding, a child's margins.
struct TKovaPadding {
  KovaPoints Leading = 0;
  KovaPoints Top = 0;
  KovaPoints Trailing = 0;
  KovaPoints Bottom = 0;
};

// A minimum applies only above 0, a maximum only below NoMaximum.
struct TKovaConstraints {
  static constexpr KovaPoints NoMaximum = 2147483647;
  KovaPoints MinWidth = 0;
  KovaPoints MaxWidth = NoMaximum;
  KovaPoints MinHeight = 0;
  KovaPoints MaxHeight = NoMaximum;
};

// One child as the alignment sees it.
struct TKovaAlignedChild {
  TKovaAlign Align = alNone;
  KovaPoints Width = 0;
  KovaPoints Height = 0;
  TKovaConstraints Constraints;
  TKovaPadding Margins;
  bool WithMargins = true;
  bool Visible = true;
};

// A child's new bounds; Child indexes the list Arrange was given.
struct TKovaPlacement {
  size_t Child = 0;
  TKovaRect Bounds;
};

class TKovaChildAlignment {
public:
  TKovaChildAlignment() = delete;

  static std::vector<TKovaPlacement> Arrange(const TKovaRect& AArea, const std::vector<TKovaAlignedChild>& AChildren,
                                             KovaPoints AOffsetX = 0, KovaPoints AOffsetY = 0);
};

}  // namespace Kova
