/*
 * Keeps a label's caption and drawing settings and turns changes to them into repaint requests or
 * new bounds. With automatic sizing on, caption, font and wrapping changes go through
 * UpdateAutoSize, which measures the caption and writes the bounds. The constructors delegate from
 * the fullest to the plainest, so the padding stands before the bounds and the caption arrive.
 */
#include "Kova.View.LabelUnit.h"

#include <algorithm>

#include "zorit.tracking.h"

namespace Kova {

void TUIKitLabelSettings::SetFlexibleFontSize(bool Value) {
  KOVA_TRACK();
  if (Value == FFlexibleFontSize) return;
  // Stored before the owner is told, so a handler that reads the setting back sees the new value.
  FFlexibleFontSize = Value;
  if (FOwner) FOwner->UIKitSettingsChanged();
}

TKovaLabel::TKovaLabel(TKovaObject* AOwner) : TKovaControl(AOwner) {
  KOVA_TRACK();
  // The base setter is named outright to store the flag without the comparison and repaint of the
  // label's own override.
  TKovaControl::SetTransparent(true);
  TKovaPadding& padding = Padding();
  padding.Leading = 4;
  padding.Top = 2;
  padding.Trailing = 4;
  padding.Bottom = 2;
}

TKovaLabel::TKovaLabel(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                       KovaPoints AHeight)
    : TKovaLabel(AOwner) {
  KOVA_TRACK();
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
}

TKovaLabel::TKovaLabel(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                       KovaPoints AHeight, const std::string& ACaption)
    : TKovaLabel(AOwner, ALeading, ATop, AWidth, AHeight) {
  KOVA_TRACK();
  // Automatic sizing is still off here, so the caption does not disturb the bounds just given.
  SetCaption(ACaption);
}

std::string TKovaLabel::GetCaption() const {
  KOVA_TRACK();
  return FCaption;
}

void TKovaLabel::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  if (Value == FCaption) return;
  FCaption = Value;
  if (FAutoSize)
    UpdateAutoSize();
  else
    InvalidatePaint();
}

void TKovaLabel::DoClick() {
  KOVA_TRACK();
  // Answer texts are labels inside a clickable card: the card hears the click.
  if (OnClick)
    OnClick(this);
  else if (TKovaControl* parent = Parent(); parent && parent->OnClick)
    parent->OnClick(parent);
}

void TKovaLabel::SetAlignment(TAlignment Value) {
  KOVA_TRACK();
  if (Value == FAlignment) return;
  FAlignment = Value;
  InvalidatePaint();
}

void TKovaLabel::SetAutoSize(bool Value) {
  KOVA_TRACK();
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  // Switching on measures at once; switching off leaves the label at the size it last had.
  if (Value) UpdateAutoSize();
}

void TKovaLabel::SetEllipsisPosition(TEllipsisPosition Value) {
  KOVA_TRACK();
  if (Value == FEllipsisPosition) return;
  FEllipsisPosition = Value;
  InvalidatePaint();
}

void TKovaLabel::SetFocusControl(TKovaControl* Value) {
  KOVA_TRACK();
  FFocusControl = Value;
}

void TKovaLabel::SetLayout(TTextLayout Value) {
  KOVA_TRACK();
  if (Value == FLayout) return;
  FLayout = Value;
  InvalidatePaint();
}

void TKovaLabel::SetShowAccelChar(bool Value) {
  KOVA_TRACK();
  if (Value == FShowAccelChar) return;
  FShowAccelChar = Value;
  InvalidatePaint();
}

void TKovaLabel::SetTransparent(bool Value) {
  KOVA_TRACK();
  // The label has no flag of its own; the base class holds the value, so it is compared and stored
  // there.
  if (Value == Transparent()) return;
  TKovaControl::SetTransparent(Value);
  InvalidatePaint();
}

void TKovaLabel::SetWordWrap(bool Value) {
  KOVA_TRACK();
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  InvalidatePaint();
  // Wrapping on takes the present width as the wrapping width; wrapping off lets the width follow
  // the caption again.
  if (FAutoSize) UpdateAutoSize();
}

void TKovaLabel::UIKitSettingsChanged() { KOVA_TRACK(); }

void TKovaLabel::UpdateAutoSize() {
  KOVA_TRACK();
  if (!FAutoSize || !Font()) return;
  const std::string caption = GetCaption();
  if (caption.empty()) return;
  const TKovaPadding& padding = Padding();
  if (FWordWrap) {
    // 0 measures without wrapping; a negative width would measure nonsense.
    const KovaPoints maxWidth = std::max<KovaPoints>(0, Width() - padding.Leading - padding.Trailing);
    // With width 100 and 4 of padding on either side, the text is measured at 92; a measured
    // height of 32 then gives 100 x 36.
    const TKovaTextMetrics size = Font()->MeasureText(caption, maxWidth);
    SetBounds(Leading(), Top(), Width(), size.Height + padding.Top + padding.Bottom);
  } else {
    const TKovaTextMetrics size = Font()->MeasureText(caption, 0);
    SetBounds(Leading(), Top(), size.Width + padding.Leading + padding.Trailing,
              size.Height + padding.Top + padding.Bottom);
  }
  // Asked for separately because a different caption can measure the same and leave the bounds as
  // they were.
  InvalidatePaint();
}

void TKovaLabel::FontChanged(TCoreObject* Sender) {
  KOVA_TRACK();
  TKovaControl::FontChanged(Sender);
  if (FAutoSize)
    UpdateAutoSize();
  else
    InvalidatePaint();
}

}  // namespace Kova
