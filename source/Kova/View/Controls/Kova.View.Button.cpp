/*
 * Holds a button's settings and updates the button when they change. Setters store through
 * StoreChanged, apart from the image margins, and where the look depends on the value they go on
 * to a repaint or to UpdateAutoSize, which fits the bounds to the caption. The platform settings
 * objects report changes to their owning button, whose handlers here only track the call. A click
 * runs from Click through DoClick to OnClick.
 */
#include "Kova.View.Button.h"

#include "Kova.Platform.ScopeGuard.h"
#include "zorit.tracking.h"

namespace Kova {

void TAppKitButtonSettings::SetFlexibleHeight(bool Value) {
  KOVA_TRACK();
  // Settings without an owner still store the value; there is just no button to tell.
  if (StoreChanged(FFlexibleHeight, Value) && FOwner) FOwner->AppKitSettingsChanged();
}

void TUIKitButtonSettings::SetFlexibleFontSize(bool Value) {
  KOVA_TRACK();
  if (StoreChanged(FFlexibleFontSize, Value) && FOwner) FOwner->UIKitSettingsChanged();
}

void TUIKitButtonSettings::SetAdjustsFontSizeToFitWidth(bool Value) {
  KOVA_TRACK();
  if (StoreChanged(FAdjustsFontSizeToFitWidth, Value) && FOwner) FOwner->UIKitSettingsChanged();
}

void TUIKitButtonSettings::SetMinimumScaleFactor(float Value) {
  KOVA_TRACK();
  if (StoreChanged(FMinimumScaleFactor, Value) && FOwner) FOwner->UIKitSettingsChanged();
}

void TAndroidButtonSettings::SetAllCaps(bool Value) {
  KOVA_TRACK();
  if (StoreChanged(FAllCaps, Value) && FOwner) FOwner->AndroidSettingsChanged();
}

TKovaButton::TKovaButton(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK();
  TKovaPadding& padding = Padding();
  padding.Leading = 8;
  padding.Top = 4;
  padding.Trailing = 8;
  padding.Bottom = 4;
  // The default fills in only for a side that is not positive yet, so a size already set by the
  // base constructor stays.
  if (!(Width() > 0)) SetWidth(120);
  if (!(Height() > 0)) SetHeight(30);
}

TKovaButton::TKovaButton(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                         KovaPoints AHeight)
    : TKovaButton(AOwner) {
  // The plain constructor has run by now, so the padding is in place and the given bounds come
  // after the default size.
  KOVA_TRACK();
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
}

TKovaButton::TKovaButton(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                         KovaPoints AHeight, const std::string& ACaption)
    : TKovaButton(AOwner, ALeading, ATop, AWidth, AHeight) {
  KOVA_TRACK();
  // Set last, when padding and bounds are already in place.
  SetCaption(ACaption);
}

std::string TKovaButton::GetCaption() const {
  KOVA_TRACK();
  return FCaption;
}

void TKovaButton::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  if (!StoreChanged(FCaption, Value)) return;
  if (FAutoSize)
    UpdateAutoSize();
  else
    InvalidatePaint();
}

void TKovaButton::SetCancel(bool Value) {
  KOVA_TRACK();
  StoreChanged(FCancel, Value);
}

void TKovaButton::SetDefault(bool Value) {
  KOVA_TRACK();
  StoreChanged(FDefault, Value);
}

void TKovaButton::SetModalResult(TModalResult Value) {
  KOVA_TRACK();
  StoreChanged(FModalResult, Value);
}

void TKovaButton::SetCommandLinkHint(const std::string& Value) {
  KOVA_TRACK();
  if (StoreChanged(FCommandLinkHint, Value)) InvalidatePaint();
}

void TKovaButton::SetDisabledImageIndex(TImageIndex Value) {
  KOVA_TRACK();
  // Only a disabled button shows that image.
  if (StoreChanged(FDisabledImageIndex, Value) && !Enabled()) InvalidatePaint();
}

void TKovaButton::SetHotImageIndex(TImageIndex Value) {
  KOVA_TRACK();
  StoreChanged(FHotImageIndex, Value);
}

void TKovaButton::SetImageAlignment(TImageAlignment Value) {
  KOVA_TRACK();
  if (StoreChanged(FImageAlignment, Value)) InvalidatePaint();
}

void TKovaButton::SetImageIndex(TImageIndex Value) {
  KOVA_TRACK();
  if (StoreChanged(FImageIndex, Value)) InvalidatePaint();
}

void TKovaButton::SetImageMargins(const TImageMargins& Value) {
  KOVA_TRACK();
  const TImageMargins& m = FImageMargins;
  // Compared side by side, so that setting equal margins again causes no repaint.
  if (m.Leading == Value.Leading && m.Top == Value.Top && m.Trailing == Value.Trailing && m.Bottom == Value.Bottom)
    return;
  FImageMargins = Value;
  InvalidatePaint();
}

void TKovaButton::SetImages(TCoreObject* Value) {
  KOVA_TRACK();
  // The object is compared by identity: setting the same one again after its contents changed asks
  // for no repaint.
  if (StoreChanged(FImages, Value)) InvalidatePaint();
}

void TKovaButton::SetPressedImageIndex(TImageIndex Value) {
  KOVA_TRACK();
  StoreChanged(FPressedImageIndex, Value);
}

void TKovaButton::SetSelectedImageIndex(TImageIndex Value) {
  KOVA_TRACK();
  StoreChanged(FSelectedImageIndex, Value);
}

void TKovaButton::SetStyle(TButtonStyle Value) {
  KOVA_TRACK();
  if (StoreChanged(FStyle, Value)) InvalidatePaint();
}

void TKovaButton::SetAutoSize(bool Value) {
  KOVA_TRACK();
  // Switching it off keeps the size last computed; the earlier bounds are not restored.
  if (StoreChanged(FAutoSize, Value) && Value) UpdateAutoSize();
}

void TKovaButton::SetWordWrap(bool Value) {
  KOVA_TRACK();
  if (StoreChanged(FWordWrap, Value)) InvalidatePaint();
}

void TKovaButton::UpdateAutoSize() {
  KOVA_TRACK();
  // The flag stops a nested call, should setting the bounds lead back here. Without a font there
  // is nothing to measure with.
  if (FUpdatingAutoSize || !FAutoSize || !Font()) return;
  const std::string caption = GetCaption();
  // An empty caption leaves the bounds alone instead of shrinking the button to its padding.
  if (caption.empty()) return;
  FUpdatingAutoSize = true;
  // Clears the flag on each way out, also when measuring or SetBounds raises; left set, it would
  // block later auto-sizing.
  TScopeGuard updated([this] { FUpdatingAutoSize = false; });
  const TKovaTextMetrics size = Font()->MeasureText(caption, 0);
  const TKovaPadding& padding = Padding();
  // The leading top corner stays and only the size follows the text: 60 by 16 with the
  // constructor's padding gives 76 by 24.
  SetBounds(Leading(), Top(), size.Width + padding.Leading + padding.Trailing,
            size.Height + padding.Top + padding.Bottom);
  InvalidatePaint();
}

void TKovaButton::AppKitSettingsChanged() { KOVA_TRACK(); }

void TKovaButton::UIKitSettingsChanged() { KOVA_TRACK(); }

void TKovaButton::AndroidSettingsChanged() { KOVA_TRACK(); }

void TKovaButton::Click() {
  KOVA_TRACK();
  DoClick();
}

void TKovaButton::DoClick() {
  KOVA_TRACK();
  // Without a handler the click has no effect here; a handler receives the button as its sender.
  if (OnClick) OnClick(this);
}

void TKovaButton::FontChanged(TCoreObject* Sender) {
  KOVA_TRACK();
  // The base class handles the change first; then an auto-sized button measures its caption again,
  // since the text's size depends on the font.
  TKovaControl::FontChanged(Sender);
  if (FAutoSize) UpdateAutoSize();
}

}  // namespace Kova
