#pragma once
// TKovaLabel: the platform-neutral text label. It keeps the caption, the text
// placement and the size rule; a back end owns the native window.
//  - A new label has padding 4, 2, 4, 2 (leading, top, trailing, bottom), no
//    size (0 x 0), Transparent and ShowAccelChar on, everything else off or
//    first value.
//  - DoClick calls OnClick with the label; without one, the parent's OnClick
//    with the parent as sender; otherwise nothing.
//  - AutoSize: without WordWrap both width and height follow the caption
//    measured with the label's font plus the padding; with WordWrap only the
//    height, measured at the width less the padding (never below 0: a label
//    too narrow for its padding measures unwrapped). An empty caption leaves
//    the size alone.
//  - The label follows its font, also a font handed over by SetFont: a change
//    of it re-sizes an auto-size label, or repaints.
//  - Setters return at once on an unchanged value. FocusControl, ShowAccelChar
//    and the UIKit settings are stored only.
// Main thread only.
#include <string>

#include "Kova.View.Control.h"

namespace Kova {

class TKovaLabel;

// A setting of another platform; a change tells the owner.
class TUIKitLabelSettings {
public:
  explicit TUIKitLabelSettings(TKovaLabel* AOwner) : FOwner(AOwner) {}
  bool FlexibleFontSize() const { return FFlexibleFontSize; }
  void SetFlexibleFontSize(bool Value);

private:
  TKovaLabel* FOwner;
  bool FFlexibleFontSize = false;
};

class TKovaLabel : public TKovaControl {
public:
  explicit TKovaLabel(TKovaObject* AOwner);
  TKovaLabel(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);
  TKovaLabel(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight,
             const std::string& ACaption);

  TAlignment Alignment() const { return FAlignment; }
  void Alignment(TAlignment value) { SetAlignment(value); }
  bool AutoSize() const { return FAutoSize; }
  void AutoSize(bool value) { SetAutoSize(value); }
  TEllipsisPosition EllipsisPosition() const { return FEllipsisPosition; }
  void EllipsisPosition(TEllipsisPosition value) { SetEllipsisPosition(value); }
  // Not owned.
  TKovaControl* FocusControl() const { return FFocusControl; }
  void FocusControl(TKovaControl* value) { SetFocusControl(value); }
  TTextLayout Layout() const { return FLayout; }
  void Layout(TTextLayout value) { SetLayout(value); }
  bool ShowAccelChar() const { return FShowAccelChar; }
  void ShowAccelChar(bool value) { SetShowAccelChar(value); }
  bool WordWrap() const { return FWordWrap; }
  void WordWrap(bool value) { SetWordWrap(value); }
  TUIKitLabelSettings& UIKit() { return FUIKit; }

  std::string GetCaption() const override;
  void SetCaption(const std::string& Value) override;
  virtual void DoClick();
  virtual void SetAlignment(TAlignment Value);
  virtual void SetAutoSize(bool Value);
  virtual void SetEllipsisPosition(TEllipsisPosition Value);
  virtual void SetFocusControl(TKovaControl* Value);
  virtual void SetLayout(TTextLayout Value);
  virtual void SetShowAccelChar(bool Value);
  void SetTransparent(bool Value) override;
  virtual void SetWordWrap(bool Value);
  virtual void UIKitSettingsChanged();
  virtual void UpdateAutoSize();

  // Every change of the label's font comes here.
  void FontChanged(TCoreObject* Sender) override;

protected:
  std::string FCaption;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = false;
  TEllipsisPosition FEllipsisPosition = epNone;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;

private:
  TKovaControl* FFocusControl = nullptr;
  bool FShowAccelChar = true;
  TUIKitLabelSettings FUIKit{this};
};

}  // namespace Kova
