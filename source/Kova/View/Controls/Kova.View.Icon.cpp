#include "Kova.View.Icon.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaIcon::TKovaIcon(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK_CHECKED("TKovaIcon.Create");
  // Until the whole object stands: no refresh while it is built.
  FCreating = true;
}

void TKovaIcon::AfterConstruction() {
  KOVA_TRACK_CHECKED("TKovaIcon.AfterConstruction");
  struct TDone {
    bool& Creating;
    ~TDone() { Creating = false; }
  } done{FCreating};
  TKovaControl::AfterConstruction();
}

void TKovaIcon::SetIconName(const std::string& Value) {
  KOVA_TRACK_CHECKED("TKovaIcon.SetIconName");
  if (Value == FIconName) return;
  FIconName = Value;
  Changed();
}

void TKovaIcon::SetIconSize(KovaPoints Value) {
  KOVA_TRACK_CHECKED("TKovaIcon.SetIconSize");
  if (!(Value > 0)) Value = DefaultIconSize;
  if (Value == FIconSize) return;
  FIconSize = Value;
  Changed();
}

void TKovaIcon::SetAccessibilityLabel(const std::string& Value) {
  KOVA_TRACK_CHECKED("TKovaIcon.SetAccessibilityLabel");
  if (Value == FAccessibilityLabel) return;
  FAccessibilityLabel = Value;
  Changed();
}

void TKovaIcon::SetMirrorInRTL(bool Value) {
  KOVA_TRACK_CHECKED("TKovaIcon.SetMirrorInRTL");
  if (Value == FMirrorInRTL) return;
  FMirrorInRTL = Value;
  Changed();
}

bool TKovaIcon::ShouldMirror() const {
  KOVA_TRACK_CHECKED("TKovaIcon.ShouldMirror");
  return FMirrorInRTL;
}

void TKovaIcon::SetColor(TAlphaColor Value) {
  KOVA_TRACK_CHECKED("TKovaIcon.SetColor");
  TKovaControl::SetColor(Value);
  Changed();
}

void TKovaIcon::EndUpdate() {
  KOVA_TRACK_CHECKED("TKovaIcon.EndUpdate");
  TKovaControl::EndUpdate();
  Changed();
}

bool TKovaIcon::IconIsInUpdate() const {
  KOVA_TRACK_CHECKED("TKovaIcon.IconIsInUpdate");
  return FCreating || IsInUpdate();
}

void TKovaIcon::Changed() {
  KOVA_TRACK_CHECKED("TKovaIcon.Changed");
  if (!IconIsInUpdate()) UpdateIcon();
}

}  // namespace Kova
