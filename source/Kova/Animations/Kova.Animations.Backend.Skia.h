#pragma once
// The pixel back ends, which draw through an IPixelCanvas:
//  - TPixelRenderBackend holds what they share: the size (in pixels, and in
//    points from the pixel size last given), the ready state, and the drawing
//    operations. Rectangles convert each edge separately; outlines follow
//    ShapeStroke and LineWidth (stroke-and-fill renders as a fill, strokes of
//    width 0 and lines of other paints are hairlines); text is in the
//    system's message font with (AX, AY) at the left end of its baseline,
//    always smoothed. The paint's AntiAlias smooths the edges of ellipses and
//    lines; rectangles have whole-pixel edges either way.
//    A new size drops the surface (FreeSurface); the next BeginFrame makes
//    one of that size, at least 1 x 1.
//  - TSkiaRenderBackend, the raster back end, draws into a premultiplied
//    32-bit BGRA surface (TRaster); EndFrame copies it to the target device
//    context.
// Main thread only.
#include <memory>

#include "Kova.Animations.Backend.h"
#include "Kova.Animations.Raster.h"
#include "Kova.Core.Component.h"

namespace Kova {

class TPixelRenderBackend : public TKovaComponent, public IKovaRenderBackend {
public:
  // Nothing for the stored size; otherwise stores it and drops the surface,
  // and the back end is not ready until the next BeginFrame.
  void Resize(int AWidthPixels, int AHeightPixels);

  void Clear(TAlphaColor AColor) override;
  void DrawLine(KovaPoints X1, KovaPoints Y1, KovaPoints X2, KovaPoints Y2, const TKovaPaint& APaint) override;
  void DrawRect(const TRectF& ARect, const TKovaPaint& APaint) override;
  void DrawCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius, const TKovaPaint& APaint) override;
  void DrawEllipse(const TRectF& ARect, const TKovaPaint& APaint) override;
  void DrawText(const std::string& AText, KovaPoints AX, KovaPoints AY, KovaPoints AFontSize,
                TAlphaColor AFontColor) override;
  bool IsReady() const override;
  KovaPoints GetWidth() const override;
  KovaPoints GetHeight() const override;

protected:
  explicit TPixelRenderBackend(TKovaObject* AOwner);
  // The surface drawn on while ready.
  virtual IPixelCanvas& Canvas() = 0;
  virtual void FreeSurface() = 0;

  int FWidth = 0;
  int FHeight = 0;
  bool FReady = false;

private:
  void DrawShape(const TPixelRect& ABox, const TKovaPaint& APaint, bool AEllipse);

  KovaPoints FWidthPoints = 0;
  KovaPoints FHeightPoints = 0;
};

class TSkiaRenderBackend : public TPixelRenderBackend {
public:
  explicit TSkiaRenderBackend(TKovaObject* AOwner);

  // Stores the target and the size (as Resize does).
  void Initialize(TDeviceContext ATargetDC, int AWidthPixels, int AHeightPixels);
  void SetTargetDC(TDeviceContext ADC);
  // Nil before the first BeginFrame and after a change of size.
  const TRaster* Surface() const { return FSurface.get(); }

  void BeginFrame() override;
  // Copies the surface to the target; nothing without one.
  void EndFrame() override;

protected:
  IPixelCanvas& Canvas() override;
  void FreeSurface() override;

private:
  TDeviceContext FTargetDC = nullptr;
  std::unique_ptr<TRaster> FSurface;
};

}  // namespace Kova
