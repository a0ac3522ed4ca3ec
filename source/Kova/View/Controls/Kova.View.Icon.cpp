/*
 * Sends property changes through Changed, which calls UpdateIcon unless the icon is being built or
 * updated; EndUpdate then makes one refresh stand for the changes held back.
 */
#include "Kova.View.Icon.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaIcon::TKovaIcon(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK();
  // Until the whole object stands: no refresh while it is built.
  FCreating = true;
}

void TKovaIcon::AfterConstruction() {
  KOVA_TRACK();
  // Clears the flag on leaving the scope, after the base call and also when that raises.
  struct TDone {
    bool& Creating;
    ~TDone() { Creating = false; }
  } done{FCreating};
  TKovaControl::AfterConstruction();
}

void TKovaIcon::SetIconName(const std::string& Value) {
  KOVA_TRACK();
  if (Value == FIconName) return;
  FIconName = Value;
  Changed();
}

void TKovaIcon::SetIconSize(KovaPoints Value) {
  KOVA_TRACK();
  // Written as a negation so that NaN, like 0 and negatives, gives the default size.
  if (!(Value > 0)) Value = DefaultIconSize;
  if (Value == FIconSize) return;
  FIconSize = Value;
  Changed();
}

void TKovaIcon::SetAccessibilityLabel(const std::string& Value) {
  KOVA_TRACK();
  if (Value == FAccessibilityLabel) return;
  FAccessibilityLabel = Value;
  Changed();
}

void TKovaIcon::SetMirrorInRTL(bool Value) {
  KOVA_TRACK();
  if (Value == FMirrorInRTL) return;
  FMirrorInRTL = Value;
  Changed();
}

bool TKovaIcon::ShouldMirror() const {
  KOVA_TRACK();
  return FMirrorInRTL;
}

void TKovaIcon::SetColor(TAlphaColor Value) {
  KOVA_TRACK();
  TKovaControl::SetColor(Value);
  Changed();
}

void TKovaIcon::EndUpdate() {
  KOVA_TRACK();
  // The base closes its bracket first; otherwise Changed would still find the update open and skip
  // the refresh.
  TKovaControl::EndUpdate();
  Changed();
}

bool TKovaIcon::IconIsInUpdate() const {
  KOVA_TRACK();
  return FCreating || IsInUpdate();
}

void TKovaIcon::Changed() {
  KOVA_TRACK();
  if (!IconIsInUpdate()) UpdateIcon();
}

}  // namespace Kova
