#pragma once
// TKovaButton: the platform-neutral push button. It keeps the caption, the
// dialog roles, the image settings and the size rules; a back end owns the
// native window and calls Click on native input.
//  - A button built without a size is 120 x 30 points; its padding is 8, 4,
//    8, 4 (leading, top, trailing, bottom). Bounds given to the constructor
//    replace the default size.
//  - Click calls OnClick with the button as sender; nothing without a handler.
//  - AutoSize: the caption measured with the button's font plus the padding
//    gives the size; an empty caption leaves the size alone. A caption, font
//    or AutoSize change re-sizes while AutoSize is on.
//  - Setters return at once on an unchanged value. The image settings, Cancel,
//    ModalResult, CommandLinkHint and the per-platform settings are stored only.
// Main thread only.
#include <string>

#include "Kova.View.Control.h"

namespace Kova {

class TKovaButton;

// Settings of platforms other than Windows; each change tells the owner.
class TAppKitButtonSettings {
public:
  explicit TAppKitButtonSettings(TKovaButton* AOwner) : FOwner(AOwner) {}
  bool FlexibleHeight() const { return FFlexibleHeight; }
  void SetFlexibleHeight(bool Value);

private:
  TKovaButton* FOwner;
  bool FFlexibleHeight = false;
};

class TUIKitButtonSettings {
public:
  explicit TUIKitButtonSettings(TKovaButton* AOwner) : FOwner(AOwner) {}
  bool FlexibleFontSize() const { return FFlexibleFontSize; }
  void SetFlexibleFontSize(bool Value);
  bool AdjustsFontSizeToFitWidth() const { return FAdjustsFontSizeToFitWidth; }
  void SetAdjustsFontSizeToFitWidth(bool Value);
  float MinimumScaleFactor() const { return FMinimumScaleFactor; }
  void SetMinimumScaleFactor(float Value);

private:
  TKovaButton* FOwner;
  bool FFlexibleFontSize = false;
  bool FAdjustsFontSizeToFitWidth = false;
  float FMinimumScaleFactor = 0;
};

class TAndroidButtonSettings {
public:
  explicit TAndroidButtonSettings(TKovaButton* AOwner) : FOwner(AOwner) {}
  bool AllCaps() const { return FAllCaps; }
  void SetAllCaps(bool Value);

private:
  TKovaButton* FOwner;
  bool FAllCaps = true;
};

class TKovaButton : public TKovaControl {
public:
  explicit TKovaButton(TKovaObject* AOwner);
  TKovaButton(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);
  TKovaButton(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight,
              const std::string& ACaption);

  bool Cancel() const { return FCancel; }
  void Cancel(bool value) { SetCancel(value); }
  bool Default() const { return FDefault; }
  void Default(bool value) { SetDefault(value); }
  TModalResult ModalResult() const { return FModalResult; }
  void ModalResult(TModalResult value) { SetModalResult(value); }
  const std::string& CommandLinkHint() const { return FCommandLinkHint; }
  void CommandLinkHint(const std::string& value) { SetCommandLinkHint(value); }
  TImageIndex DisabledImageIndex() const { return FDisabledImageIndex; }
  void DisabledImageIndex(TImageIndex value) { SetDisabledImageIndex(value); }
  TImageIndex HotImageIndex() const { return FHotImageIndex; }
  void HotImageIndex(TImageIndex value) { SetHotImageIndex(value); }
  TImageAlignment ImageAlignment() const { return FImageAlignment; }
  void ImageAlignment(TImageAlignment value) { SetImageAlignment(value); }
  TImageIndex ImageIndex() const { return FImageIndex; }
  void ImageIndex(TImageIndex value) { SetImageIndex(value); }
  TImageMargins ImageMargins() const { return FImageMargins; }
  void ImageMargins(const TImageMargins& value) { SetImageMargins(value); }
  // Not owned.
  TCoreObject* Images() const { return FImages; }
  void Images(TCoreObject* value) { SetImages(value); }
  TImageIndex PressedImageIndex() const { return FPressedImageIndex; }
  void PressedImageIndex(TImageIndex value) { SetPressedImageIndex(value); }
  TImageIndex SelectedImageIndex() const { return FSelectedImageIndex; }
  void SelectedImageIndex(TImageIndex value) { SetSelectedImageIndex(value); }
  TButtonStyle Style() const { return FStyle; }
  void Style(TButtonStyle value) { SetStyle(value); }
  bool AutoSize() const { return FAutoSize; }
  void AutoSize(bool value) { SetAutoSize(value); }
  bool WordWrap() const { return FWordWrap; }
  void WordWrap(bool value) { SetWordWrap(value); }
  TAppKitButtonSettings& AppKit() { return FAppKit; }
  TUIKitButtonSettings& UIKit() { return FUIKit; }
  TAndroidButtonSettings& Android() { return FAndroid; }

  std::string GetCaption() const override;
  void SetCaption(const std::string& Value) override;
  virtual void SetCancel(bool Value);
  virtual void SetDefault(bool Value);
  virtual void SetModalResult(TModalResult Value);
  virtual void SetCommandLinkHint(const std::string& Value);
  virtual void SetDisabledImageIndex(TImageIndex Value);
  virtual void SetHotImageIndex(TImageIndex Value);
  virtual void SetImageAlignment(TImageAlignment Value);
  virtual void SetImageIndex(TImageIndex Value);
  virtual void SetImageMargins(const TImageMargins& Value);
  virtual void SetImages(TCoreObject* Value);
  virtual void SetPressedImageIndex(TImageIndex Value);
  virtual void SetSelectedImageIndex(TImageIndex Value);
  virtual void SetStyle(TButtonStyle Value);
  virtual void SetAutoSize(bool Value);
  virtual void SetWordWrap(bool Value);
  virtual void UpdateAutoSize();
  virtual void AppKitSettingsChanged();
  virtual void UIKitSettingsChanged();
  virtual void AndroidSettingsChanged();
  virtual void Click();
  virtual void DoClick();

  void FontChanged(TCoreObject* Sender) override;

protected:
  std::string FCaption;
  bool FCancel = false;
  bool FDefault = false;
  TModalResult FModalResult = mrNone;
  TButtonStyle FStyle = bsPushButton;
  bool FAutoSize = false;
  bool FUpdatingAutoSize = false;
  bool FWordWrap = false;

private:
  TAppKitButtonSettings FAppKit{this};
  TUIKitButtonSettings FUIKit{this};
  TAndroidButtonSettings FAndroid{this};
  std::string FCommandLinkHint;
  TImageIndex FDisabledImageIndex = -1;
  TImageIndex FHotImageIndex = -1;
  TImageAlignment FImageAlignment = iaLeft;
  TImageIndex FImageIndex = -1;
  TImageMargins FImageMargins;
  TCoreObject* FImages = nullptr;
  TImageIndex FPressedImageIndex = -1;
  TImageIndex FSelectedImageIndex = -1;
};

}  // namespace Kova
