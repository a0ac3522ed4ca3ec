/*
 * Describes one navigation target and reports changes of its badge. Both badge setters store first
 * and then notify through DoBadgeChanged, and stay silent when the value is unchanged.
 */
#include "Kova.Navigation.Destination.h"

#include <algorithm>

#include "zorit.tracking.h"

namespace Kova {

TKovaDestination::TKovaDestination(const std::string& AId, const std::string& ATitle, const std::string& AIcon,
                                   const TKovaScreenClass& ARootScreenClass)
    : Title(ATitle), Icon(AIcon), FId(AId), FRootScreenClass(ARootScreenClass) {
  KOVA_TRACK();
}

std::unique_ptr<TKovaDestination> TKovaDestination::FromNavItem(const TNavItem& ANavItem) {
  KOVA_TRACK();
  auto destination = std::make_unique<TKovaDestination>(ANavItem.Id, ANavItem.Title, ANavItem.Icon,
                                                        ANavItem.ScreenClass);
  // Going through the setter applies the clamp, so a negative count in the item becomes 0.
  destination->SetBadgeCount(ANavItem.BadgeCount);
  destination->SetBadgeText(ANavItem.BadgeText);
  return destination;
}

void TKovaDestination::SetBadgeCount(int Value) {
  KOVA_TRACK();
  // Clamped before the comparison: -3 over 0 changes nothing and stays silent, while -3 over 5
  // stores 0 and notifies.
  Value = std::max(Value, 0);
  if (Value == FBadgeCount) return;
  FBadgeCount = Value;
  DoBadgeChanged();
}

void TKovaDestination::SetBadgeText(const std::string& Value) {
  KOVA_TRACK();
  if (Value == FBadgeText) return;
  // Stored before notifying, so a handler reads the new text, and setting the same text again from
  // it ends at the test above.
  FBadgeText = Value;
  DoBadgeChanged();
}

void TKovaDestination::DoBadgeChanged() {
  KOVA_TRACK();
  if (OnBadgeChanged) OnBadgeChanged(this);
}

}  // namespace Kova
