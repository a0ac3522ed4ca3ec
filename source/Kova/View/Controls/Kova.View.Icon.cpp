#include "Kova.View.Icon.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaIcon::TKovaIcon(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK("TKovaIcon.Create");
  // Until the whole object stands: no refresh while it is built.
  FCreating = true;
}

void TKovaIcon::AfterConstruction() {
  KOVA_TRACK("TKovaIcon.AfterConstruction");
  struct TDone {
    bool& Creating;
    ~TDone() { Creating = false; }
  } done{FCreating};
  TKovaControl::AfterConstruction();
}

void TKovaIcon::SetIconName(const std::string& Value) {
  KOVA_TRACK("TKovaIcon.SetIconName");
  if (Value == FIconName) return;
  FIconName = Value;
  Changed();
}

void TKovaIcon::SetIconSize(KovaPoints Value) {
  KOVA_TRACK("TKovaIcon.SetIconSize");
  if (!(Value > 0)) Value = DefaultIconSize;
  if (Value == FIconSize) return;
  FIconSize = Value;
  Changed();
}

void TKovaIcon::SetAccessibilityLabel(const std::string& Value) {
  KOVA_TRACK("TKovaIcon.SetAccessibilityLabel");
  if (Value == FAccessibilityLabel) return;
  FAccessibilityLabel = Value;
  Changed();
}

void TKovaIcon::SetMirrorInRTL(bool Value) {
  KOVA_TRACK("TKovaIcon.SetMirrorInRTL");
  if (Value == FMirrorInRTL) return;
  FMirrorInRTL = Value;
  Changed();
}

bool TKovaIcon::ShouldMirror() const {
  KOVA_TRACK("TKovaIcon.ShouldMirror");
  return FMirrorInRTL;
}

void TKovaIcon::SetColor(TAlphaColor Value) {
  KOVA_TRACK("TKovaIcon.SetColor");
  TKovaControl::SetColor(Value);
  Changed();
}

void TKovaIcon::EndUpdate() {
  KOVA_TRACK("TKovaIcon.EndUpdate");
  TKovaControl::EndUpdate();
  Changed();
}

bool TKovaIcon::IconIsInUpdate() const {
  KOVA_TRACK("TKovaIcon.IconIsInUpdate");
  return FCreating || IsInUpdate();
}

void TKovaIcon::Changed() {
  KOVA_TRACK("TKovaIcon.Changed");
  if (!IconIsInUpdate()) UpdateIcon();
}

}  // namespace Kova
