/*
 * Keeps a check box's two-valued FChecked and three-valued FState in step while clicks and setters
 * change them. Click picks the next value and leaves the work to SetChecked or SetState; each
 * stores its own field, derives the other and only then calls DoChange, so an OnChange handler
 * reads both as settled. SetCheckedInternal goes round that path and writes FChecked alone.
 */
#include "Kova.View.CheckBox.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaCheckBox::TKovaCheckBox(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK();
  TKovaPadding& padding = Padding();
  padding.Leading = 4;
  padding.Top = 2;
  padding.Trailing = 4;
  padding.Bottom = 2;
}

TKovaCheckBox::TKovaCheckBox(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                             KovaPoints AHeight, const std::string& ACaption)
    : TKovaCheckBox(AOwner) {
  KOVA_TRACK();
  // Held until AfterConstruction, which applies them once the native control and the font exist.
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
  SetCaption(ACaption);
}

std::string TKovaCheckBox::GetCaption() const {
  KOVA_TRACK();
  return FCaption;
}

void TKovaCheckBox::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  StoreChanged(FCaption, Value);
}

bool TKovaCheckBox::GetChecked() const {
  KOVA_TRACK();
  return FChecked;
}

void TKovaCheckBox::SetChecked(bool Value) {
  KOVA_TRACK();
  if (!StoreChanged(FChecked, Value)) return;
  FState = Value ? cbChecked : cbUnchecked;
  DoChange();
}

void TKovaCheckBox::SetCheckedInternal(bool Value) {
  KOVA_TRACK();
  FChecked = Value;
}

void TKovaCheckBox::UpdateCheckedWithoutEvent(bool Value) {
  KOVA_TRACK();
  SetCheckedInternal(Value);
}

void TKovaCheckBox::SetState(TCheckBoxState Value) {
  KOVA_TRACK();
  if (!StoreChanged(FState, Value)) return;
  // Grayed counts as not checked: going from cbChecked to cbGrayed turns FChecked from true to
  // false.
  FChecked = Value == cbChecked;
  InvalidatePaint();
  DoChange();
}

void TKovaCheckBox::SetAllowGrayed(bool Value) {
  KOVA_TRACK();
  if (!StoreChanged(FAllowGrayed, Value) || Value || FState != cbGrayed) return;
  FState = cbUnchecked;
  // UpdateCheckedWithoutEvent may have made this true while the box was grayed.
  FChecked = false;
  InvalidatePaint();
  DoChange();
}

void TKovaCheckBox::SetAlignment(TCheckAlignment Value) {
  KOVA_TRACK();
  if (StoreChanged(FAlignment, Value)) InvalidatePaint();
}

void TKovaCheckBox::SetWordWrap(bool Value) {
  KOVA_TRACK();
  if (!StoreChanged(FWordWrap, Value)) return;
  InvalidatePaint();
  InvalidateLayout();
}

void TKovaCheckBox::Click() {
  KOVA_TRACK();
  if (!FAllowGrayed) {
    SetChecked(!FChecked);
    return;
  }
  switch (FState) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(cbGrayed); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

void TKovaCheckBox::DoChange() {
  KOVA_TRACK();
  if (OnChange) OnChange(this);
}

}  // namespace Kova
