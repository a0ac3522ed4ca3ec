/*
 * Works out a rectangle's far edges, emptiness and union from its stored origin and size, and
 * stamps a hotkey registration with the local time of its construction.
 */
#include "Kova.Core.Types.h"

#include <algorithm>
#include <utility>

#include "zorit.tracking.h"

namespace Kova {

THotkeyRegistration::THotkeyRegistration(const TKovaHotkey& hotkey, THotkeyHandler handler)
    : Hotkey(hotkey), Handler(std::move(handler)), RegisteredAt(0) {
  KOVA_TRACK();
  RegisteredAt = Now();
}

bool TKovaRect::IsEmpty() const {
  KOVA_TRACK();
  return Width <= 0 || Height <= 0;
}

KovaPoints TKovaRect::Trailing() const {
  KOVA_TRACK();
  return Leading + Width;
}

KovaPoints TKovaRect::Bottom() const {
  KOVA_TRACK();
  return Top + Height;
}

TKovaRect TKovaRect::Union(const TKovaRect& other) const {
  KOVA_TRACK();
  if (IsEmpty()) return other;
  if (other.IsEmpty()) return *this;
  // Edges are merged and the size is derived last: Leading 0, Width 10 joined with Leading 5,
  // Width 20 spans 0 to 25, so Width is 25.
  const KovaPoints leading = std::min(Leading, other.Leading);
  const KovaPoints top = std::min(Top, other.Top);
  const KovaPoints trailing = std::max(Trailing(), other.Trailing());
  const KovaPoints bottom = std::max(Bottom(), other.Bottom());
  return TKovaRect{leading, top, trailing - leading, bottom - top};
}

}  // namespace Kova
