/*
 * The setters only store their value, without comparing it or asking for a repaint, and text
 * drawing drops its arguments, so visible effects depend on overrides. Only the parent lookup
 * works something out.
 */
#include "Kova.View.Layout.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaLayout::TKovaLayout(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK();
  // The field itself starts at 0, which would be fully transparent once blending is turned on.
  FAlphaBlendValue = 255;
}

TKovaLayout::TKovaLayout(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                         KovaPoints AHeight)
    : TKovaControl(AOwner, ALeading, ATop, AWidth, AHeight) {
  KOVA_TRACK();
}

void TKovaLayout::SetAlphaBlend(bool Value) {
  KOVA_TRACK();
  FAlphaBlend = Value;
}

void TKovaLayout::SetAlphaBlendValue(uint8_t Value) {
  KOVA_TRACK();
  FAlphaBlendValue = Value;
}

void TKovaLayout::SetBorderRadius(KovaPoints Value) {
  KOVA_TRACK();
  FBorderRadius = Value;
}

TKovaControl* TKovaLayout::GetNativeParentControl() const {
  KOVA_TRACK();
  // A layout inside a layout inside a panel asks its parent layout, which answers with the panel.
  if (const auto* layout = dynamic_cast<const TKovaLayout*>(Parent())) return layout->GetNativeParentControl();
  return Parent();
}

void TKovaLayout::DrawText(const std::string& AText, const TKovaRect& ARect, TKovaFont* AFont,
                           TAlignment AAlignment, TTextLayout ALayout) {
  KOVA_TRACK();
  (void)AText;
  (void)ARect;
  (void)AFont;
  (void)AAlignment;
  (void)ALayout;
}

}  // namespace Kova
