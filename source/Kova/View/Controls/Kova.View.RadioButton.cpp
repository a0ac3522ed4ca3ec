/*
 * Implements a two-state button whose exclusiveness rests on a shared map from group name to
 * member buttons. Checking a button stores its own flag, then walks a copy of its group's list and
 * clears the others, and its own event comes last. Membership is looked up through the button's
 * current group name, so that name and the map have to change together. The map holds plain
 * pointers, which is why the destructor takes the button out.
 */
#include "Kova.View.RadioButton.h"

#include <algorithm>

#include "zorit.tracking.h"

namespace Kova {

namespace {
// Lives until the process ends, so a button freed late still finds it.
TKovaRadioButton::TRadioGroups& Groups() {
  static auto* groups = new TKovaRadioButton::TRadioGroups;
  return *groups;
}
}  // namespace

TKovaRadioButton::TKovaRadioButton(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK();
  TKovaPadding& padding = Padding();
  padding.Leading = 4;
  padding.Top = 2;
  padding.Trailing = 4;
  padding.Bottom = 2;
}

TKovaRadioButton::TKovaRadioButton(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                                   KovaPoints AHeight, const std::string& ACaption, const std::string& AGroupName)
    : TKovaRadioButton(AOwner) {
  KOVA_TRACK();
  // RegisterInGroup reads this field, so it has to be set first.
  FGroupName = AGroupName;
  RegisterInGroup();
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
  SetCaption(ACaption);
}

TKovaRadioButton::~TKovaRadioButton() {
  KOVA_TRACK();
  UnregisterFromGroup();
}

const TKovaRadioButton::TRadioGroups& TKovaRadioButton::RadioGroups() {
  KOVA_TRACK();
  return Groups();
}

std::string TKovaRadioButton::GetCaption() const {
  KOVA_TRACK();
  return FCaption;
}

void TKovaRadioButton::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  StoreChanged(FCaption, Value);
}

bool TKovaRadioButton::GetChecked() const {
  KOVA_TRACK();
  return FChecked;
}

void TKovaRadioButton::SetChecked(bool Value) {
  KOVA_TRACK();
  if (Value == FChecked) return;
  SetCheckedInternal(Value);
  DoChange();
}

void TKovaRadioButton::SetCheckedInternal(bool Value) {
  KOVA_TRACK();
  FChecked = Value;
  // Unchecking leaves the group alone, so the false that UncheckOthersInGroup sends to each other
  // button ends here without starting another pass. The flag is set before the pass, so handlers
  // of the other buttons already see this one as checked.
  if (Value) UncheckOthersInGroup();
}

void TKovaRadioButton::UpdateCheckedWithoutEvent(bool Value) {
  KOVA_TRACK();
  SetCheckedInternal(Value);
}

void TKovaRadioButton::Click() {
  KOVA_TRACK();
  if (!FChecked) SetChecked(true);
}

void TKovaRadioButton::SetGroupName(const std::string& Value) {
  KOVA_TRACK();
  if (Value == FGroupName) return;
  // Leaving must come before the new name is stored, because the old list is found through
  // FGroupName; otherwise the button would stay listed under the old name.
  UnregisterFromGroup();
  FGroupName = Value;
  RegisterInGroup();
}

void TKovaRadioButton::SetAlignment(TCheckAlignment Value) {
  KOVA_TRACK();
  if (StoreChanged(FAlignment, Value)) InvalidatePaint();
}

void TKovaRadioButton::SetWordWrap(bool Value) {
  KOVA_TRACK();
  if (!StoreChanged(FWordWrap, Value)) return;
  InvalidatePaint();
  // Wrapping can change the room the text needs, so the layout is renewed too; SetAlignment asks
  // for a repaint alone.
  InvalidateLayout();
}

void TKovaRadioButton::DoChange() {
  KOVA_TRACK();
  if (OnChange) OnChange(this);
}

void TKovaRadioButton::RegisterInGroup() {
  KOVA_TRACK();
  if (FGroupName.empty()) return;
  std::vector<TKovaRadioButton*>& members = Groups()[FGroupName];
  // The lookup above creates the list for a new name; the search keeps a button from being listed
  // twice.
  if (std::find(members.begin(), members.end(), this) == members.end()) members.push_back(this);
}

void TKovaRadioButton::UnregisterFromGroup() {
  KOVA_TRACK();
  if (FGroupName.empty()) return;
  const auto group = Groups().find(FGroupName);
  if (group == Groups().end()) return;
  std::erase(group->second, this);
  if (group->second.empty()) Groups().erase(group);
}

void TKovaRadioButton::UncheckOthersInGroup() {
  KOVA_TRACK();
  if (FGroupName.empty()) return;
  const auto group = Groups().find(FGroupName);
  if (group == Groups().end()) return;
  // A copy: a change handler may join or leave groups.
  const std::vector<TKovaRadioButton*> members = group->second;
  for (TKovaRadioButton* other : members) {
    if (other == this || !other->FChecked) continue;
    // Through the virtual seam, so a back end clears its mark before the event.
    other->UpdateCheckedWithoutEvent(false);
    other->DoChange();
  }
}

}  // namespace Kova
