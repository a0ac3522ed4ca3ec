#pragma once
// TGDIPlusRenderBackend: the GDI+ back end. It draws with anti-aliasing into
// a 32-bit GDI+ bitmap with alpha and EndFrame draws the bitmap on the target
// device context at (0, 0).
//  - Rectangles and ellipse boxes convert left, top, width and height each
//    on their own (GdiPlusPixelRect). Outlines have the paint's stroke width
//    in pixels; both fills, then outlines over the fill. Lines are always
//    stroked. Text is in "Segoe UI" (GDI+'s sans-serif family where that is
//    missing) with (AX, AY) at the top-left of its layout box.
//  - Clear replaces every pixel, alpha included.
//  - The bitmap is made at BeginFrame at the stored size (at least 1 x 1) and
//    lives until a Resize or an Initialize with another size, or the end.
//  - GDI+ failures are not reported; a frame without a graphics object is not
//    ready and presents nothing.
// GDI+ is started at the first BeginFrame. Main thread only; Win32 only.
#include "Kova.Animations.Backend.h"
#include "Kova.Core.Component.h"

namespace Gdiplus {
class GpBitmap;
class GpGraphics;
}  // namespace Gdiplus

namespace Kova {

class TGDIPlusRenderBackend : public TKovaComponent, public IKovaRenderBackend {
public:
  explicit TGDIPlusRenderBackend(TKovaObject* AOwner);

  // Stores the target and the size (as Resize does).
  void Initialize(TDeviceContext ATargetDC, int AWidthPixels, int AHeightPixels);
  void SetTargetDC(TDeviceContext ADC);
  // Nothing for the stored size; otherwise stores it and frees the bitmap,
  // and the back end is not ready until the next BeginFrame.
  void Resize(int AWidthPixels, int AHeightPixels);
  // Nil before the first BeginFrame and after a change of size.
  Gdiplus::GpBitmap* BackBuffer() const { return FBackBuffer; }

  void BeginFrame() override;
  void EndFrame() override;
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
  void BeforeDestruction() override;

private:
  void EnsureBackBuffer();
  void FreeBackBuffer();
  // Fill, outline or both by the paint's style, in the box.
  void DrawShape(const TPixelRect& ABox, const TKovaPaint& APaint, bool AEllipse);

  TDeviceContext FTargetDC = nullptr;
  int FWidth = 0;
  int FHeight = 0;
  KovaPoints FWidthPoints = 0;
  KovaPoints FHeightPoints = 0;
  Gdiplus::GpBitmap* FBackBuffer = nullptr;
  Gdiplus::GpGraphics* FBackBufferGraphics = nullptr;
  bool FReady = false;
};

}  // namespace Kova
