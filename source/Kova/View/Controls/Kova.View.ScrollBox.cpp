/*
 * Moves child controls to follow a scroll position and measures how far they reach. Two positions
 * are kept per axis: the requested one, and the one the children's bounds already include. A
 * scroll setter clamps and stores the request, then DoPosition shifts the children by the
 * difference and makes the two equal. Measuring adds the included position back to the bounds, so
 * its result does not depend on how far the box is scrolled.
 */
#include "Kova.View.ScrollBox.h"

#include <algorithm>

#include "Kova.Platform.ScopeGuard.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Raised to 0 last, so an empty range (content smaller than the client) gives 0.
KovaPoints ClampScroll(KovaPoints AValue, KovaPoints AContent, KovaPoints AClient) {
  // With content 500 and client 200 the limit is 300, so 350 becomes 300 and -20 becomes 0. NaN
  // also ends as 0, because of the order of the arguments to min and max.
  return std::max<KovaPoints>(0, std::min(AValue, std::max<KovaPoints>(0, AContent - AClient)));
}

// Any value that does not compare equal, NaN included, is a change.
bool Differs(KovaPoints AOld, KovaPoints ANew) { return !(AOld == ANew); }
}  // namespace

TKovaScrollBox::TKovaScrollBox(TKovaObject* AOwner) : TKovaControl(AOwner) { KOVA_TRACK(); }

void TKovaScrollBox::SetScrollPositionLeading(KovaPoints Value) {
  KOVA_TRACK();
  FScrollPositionLeading = ClampScroll(Value, FContentWidth, GetClientWidth());
  DoScrollPositionChanged();
}

void TKovaScrollBox::SetScrollPositionTop(KovaPoints Value) {
  KOVA_TRACK();
  FScrollPositionTop = ClampScroll(Value, FContentHeight, GetClientHeight());
  DoScrollPositionChanged();
}

void TKovaScrollBox::SetContentWidth(KovaPoints Value) {
  KOVA_TRACK();
  if (!Differs(FContentWidth, Value)) return;
  FContentWidth = Value;
  UpdateScrollBars();
}

void TKovaScrollBox::SetContentHeight(KovaPoints Value) {
  KOVA_TRACK();
  if (!Differs(FContentHeight, Value)) return;
  FContentHeight = Value;
  UpdateScrollBars();
}

void TKovaScrollBox::SetHorizontalScrollBarVisibility(TScrollBarVisibility Value) {
  KOVA_TRACK();
  if (StoreChanged(FHorizontalScrollBarVisibility, Value)) UpdateScrollBars();
}

void TKovaScrollBox::SetVerticalScrollBarVisibility(TScrollBarVisibility Value) {
  KOVA_TRACK();
  if (StoreChanged(FVerticalScrollBarVisibility, Value)) UpdateScrollBars();
}

TKovaRect TKovaScrollBox::GetScrolledClientRect() {
  KOVA_TRACK();
  return {Padding().Leading - FScrollPositionLeading, Padding().Top - FScrollPositionTop, GetClientWidth(),
          GetClientHeight()};
}

void TKovaScrollBox::UpdateContentSize() {
  KOVA_TRACK();
  KovaPoints right = 0;
  KovaPoints bottom = 0;
  for (int i = 0; i < GetChildCount(); ++i) {
    const TKovaControl* child = GetChild(i);
    if (!child->GetVisible()) continue;
    // In content positions: where the child shows plus how far it is scrolled.
    right = std::max(right, child->Leading() + FScrolledLeading + child->Width());
    // A child showing at top -30 in a box scrolled by 100, and 50 high, ends at content position
    // 120. The requested position would be wrong here while the children have yet to follow it.
    bottom = std::max(bottom, child->Top() + FScrolledTop + child->Height());
  }
  FContentWidth = right + Padding().Trailing;
  FContentHeight = bottom + Padding().Bottom;
  UpdateScrollBars();
}

void TKovaScrollBox::DoAddChild(TKovaControl* AChild) {
  KOVA_TRACK();
  TKovaControl::DoAddChild(AChild);
  UpdateContentSize();
}

void TKovaScrollBox::DoRemoveChild(TKovaControl* AChild) {
  KOVA_TRACK();
  TKovaControl::DoRemoveChild(AChild);
  UpdateContentSize();
}

void TKovaScrollBox::DoPosition() {
  KOVA_TRACK();
  TKovaControl::DoPosition();
  const KovaPoints dx = FScrollPositionLeading - FScrolledLeading;
  const KovaPoints dy = FScrollPositionTop - FScrolledTop;
  if (dx == 0 && dy == 0) return;
  // Recorded before any child moves: if SetBounds leads back into DoPosition, the difference is
  // then zero and the children are not shifted twice.
  FScrolledLeading = FScrollPositionLeading;
  FScrolledTop = FScrollPositionTop;
  // The align engine places aligned children in the scrolled content from now on.
  FChildrenOffsetX = -FScrolledLeading;
  FChildrenOffsetY = -FScrolledTop;
  for (int i = 0; i < GetChildCount(); ++i) {
    TKovaControl* child = GetChild(i);
    // Scrolling from 30 to 50 gives a difference of 20, so a child showing at 70 moves to 50 and
    // keeps its size.
    child->SetBounds(child->Leading() - dx, child->Top() - dy, child->Width(), child->Height());
  }
}

void TKovaScrollBox::DoRealign() {
  KOVA_TRACK();
  TKovaControl::DoRealign();
  // Measured after the base class has realigned, so the new bounds are the ones that count.
  UpdateContentSize();
}

void TKovaScrollBox::DoScrollPositionChanged() {
  KOVA_TRACK();
  // A setter called during the move has already stored its position; just the nested move is
  // skipped.
  if (FScrolling) return;
  FScrolling = true;
  TScopeGuard scrolled([this] { FScrolling = false; });
  DoPosition();
}

void TKovaScrollBox::UpdateScrollBars() { KOVA_TRACK(); }

}  // namespace Kova
