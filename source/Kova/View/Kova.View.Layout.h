#pragma once
// TKovaLayout: a container with what a native layout window can honour:
// constant transparency, a corner radius and drawn text items. The neutral
// class only stores the settings and draws nothing; the Windows layout applies
// them to its window.
//  - Create(AOwner) starts with alpha blending off, opacity 255 and square
//    corners. The constructor with bounds is the control's own and leaves the
//    opacity at 0; layouts made that way never turn alpha blending on.
#include <cstdint>
#include <string>

#include "Kova.View.Control.h"
#include "Kova.View.Font.h"

namespace Kova {

class TKovaLayout : public TKovaControl {
public:
  explicit TKovaLayout(TKovaObject* AOwner);
  TKovaLayout(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);

  bool AlphaBlend() const { return FAlphaBlend; }
  uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
  KovaPoints BorderRadius() const { return FBorderRadius; }

  virtual void SetAlphaBlend(bool Value);
  // 0 transparent to 255 opaque.
  virtual void SetAlphaBlendValue(uint8_t Value);
  // 0: square corners.
  virtual void SetBorderRadius(KovaPoints Value);
  // The control whose native window holds this layout's children: the parent,
  // or, through neutral layouts, theirs; nil without a parent.
  virtual TKovaControl* GetNativeParentControl() const;
  // Nothing here; the Windows layout records and paints the text.
  virtual void DrawText(const std::string& AText, const TKovaRect& ARect, TKovaFont* AFont, TAlignment AAlignment,
                        TTextLayout ALayout);

private:
  bool FAlphaBlend = false;
  uint8_t FAlphaBlendValue = 0;
  KovaPoints FBorderRadius = 0;
};

}  // namespace Kova
