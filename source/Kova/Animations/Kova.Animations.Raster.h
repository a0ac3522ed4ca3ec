#pragma once
// TRaster: the raster back end's surface, a premultiplied 32-bit BGRA pixel
// buffer with rows top-down, and the primitives it draws with, in device
// pixels. Clear replaces every pixel; everything else blends source over
// destination. With hard edges a pixel is covered when its centre is;
// anti-aliased, it takes the share of its 4 x 4 sample points that the shape
// covers. Outlines of width W are centred on the shape's edges (W / 2 pixels
// outside, rounded down); a rectangle's outline therefore covers its right and
// bottom edge pixels, which its fill does not.
// RenderTextMask draws a text in the system's message font as coverage bytes,
// on Windows; natively there is no system font and the mask is empty.
// PresentRaster copies the pixels to a device context (Windows only; natively
// there are no device contexts).
#include <cstdint>
#include <string>
#include <vector>

#include "Kova.Animations.Backend.h"

namespace Kova {

// Coverage 0..255 a pixel, rows top-down; Ascent is the baseline's distance
// from the top row.
struct TTextMask {
  int Width = 0;
  int Height = 0;
  int Ascent = 0;
  std::vector<uint8_t> Coverage;
};

// The primitives a pixel back end draws with, in device pixels.
class IPixelCanvas {
public:
  virtual ~IPixelCanvas() = default;
  // Replaces every pixel.
  virtual void Clear(TAlphaColor AColor) = 0;
  virtual void FillRect(const TPixelRect& ARect, TAlphaColor AColor) = 0;
  // The outline's bands (OutlineBands).
  virtual void StrokeRect(const TPixelRect& ARect, int AWidth, TAlphaColor AColor) = 0;
  // The ellipse inscribed in the rectangle; smoothed edges when AAntiAlias.
  virtual void FillEllipse(const TPixelRect& ARect, TAlphaColor AColor, bool AAntiAlias) = 0;
  virtual void StrokeEllipse(const TPixelRect& ARect, int AWidth, TAlphaColor AColor, bool AAntiAlias) = 0;
  // Both end points included.
  virtual void DrawLine(int X1, int Y1, int X2, int Y2, int AWidth, TAlphaColor AColor, bool AAntiAlias) = 0;
  // The mask's top-left pixel at (ALeft, ATop), in the colour.
  virtual void BlendMask(const TTextMask& AMask, int ALeft, int ATop, TAlphaColor AColor) = 0;
};

class TRaster : public IPixelCanvas {
public:
  // At least 1 x 1 pixels, transparent black.
  TRaster(int AWidth, int AHeight);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  const uint32_t* Pixels() const { return FPixels.data(); }
  // Premultiplied 0xAARRGGBB; 0 outside the surface.
  uint32_t At(int X, int Y) const;

  void Clear(TAlphaColor AColor) override;
  void FillRect(const TPixelRect& ARect, TAlphaColor AColor) override;
  void StrokeRect(const TPixelRect& ARect, int AWidth, TAlphaColor AColor) override;
  void FillEllipse(const TPixelRect& ARect, TAlphaColor AColor, bool AAntiAlias) override;
  void StrokeEllipse(const TPixelRect& ARect, int AWidth, TAlphaColor AColor, bool AAntiAlias) override;
  void DrawLine(int X1, int Y1, int X2, int Y2, int AWidth, TAlphaColor AColor, bool AAntiAlias) override;
  void BlendMask(const TTextMask& AMask, int ALeft, int ATop, TAlphaColor AColor) override;

private:
  void Blend(int X, int Y, uint32_t APremultiplied);
  // Every pixel of the box in the colour scaled by its coverage: whether its
  // centre passes the test, or anti-aliased the share of its 4 x 4 sample
  // points that do.
  template <class TTest>
  void FillWhere(const TPixelRect& ABox, TAlphaColor AColor, bool AAntiAlias, TTest AInside);

  int FWidth;
  int FHeight;
  std::vector<uint32_t> FPixels;
};

// 0xAARRGGBB with each colour channel scaled by alpha.
uint32_t Premultiply(TAlphaColor AColor);

TTextMask RenderTextMask(const std::string& AText, int APixelSize);
void PresentRaster(const TRaster& ARaster, TDeviceContext ADC);

}  // namespace Kova
