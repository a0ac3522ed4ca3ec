/*
 * Draws lines, shapes and text on a canvas that a derived class supplies, and defines one such
 * class that keeps its canvas in memory. The base converts points to pixels and chooses the canvas
 * call, reaching the surface only through Canvas and FreeSurface. The derived BeginFrame makes the
 * surface and sets FReady, and Resize clears both, so FReady is what tells the drawing methods
 * that Canvas may be called.
 */
#include "Kova.Animations.Backend.Skia.h"

#include "Kova.View.Points.h"
#include "zorit.tracking.h"

namespace Kova {

TPixelRenderBackend::TPixelRenderBackend(TKovaObject* AOwner) : TKovaComponent(AOwner) {
  KOVA_TRACK();
}

void TPixelRenderBackend::Resize(int AWidthPixels, int AHeightPixels) {
  KOVA_TRACK();
  // The same size leaves the surface, its picture and FReady untouched, even in the middle of a
  // frame.
  if (AWidthPixels == FWidth && AHeightPixels == FHeight) return;
  FWidth = AWidthPixels;
  FHeight = AHeightPixels;
  FWidthPoints = PointsHelper().PixelsToPoints(FWidth);
  FHeightPoints = PointsHelper().PixelsToPoints(FHeight);
  // Nothing to draw on until the next BeginFrame.
  FReady = false;
  FreeSurface();
}

void TPixelRenderBackend::Clear(TAlphaColor AColor) {
  KOVA_TRACK();
  // The check must come before Canvas(), which dereferences the surface without testing it.
  if (FReady) Canvas().Clear(AColor);
}

void TPixelRenderBackend::DrawLine(KovaPoints X1, KovaPoints Y1, KovaPoints X2, KovaPoints Y2,
                                   const TKovaPaint& APaint) {
  KOVA_TRACK();
  if (FReady) Canvas().DrawLine(ToPixels(X1), ToPixels(Y1), ToPixels(X2), ToPixels(Y2), LineWidth(APaint), APaint.Color,
                                  APaint.AntiAlias);
}

void TPixelRenderBackend::DrawShape(const TPixelRect& ABox, const TKovaPaint& APaint, bool AEllipse) {
  KOVA_TRACK();
  if (!FReady) return;
  IPixelCanvas& canvas = Canvas();
  const TShapeStroke stroke = ShapeStroke(APaint);
  // A rectangle's edges lie on whole pixels: smoothing leaves it as it is.
  if (stroke.Fill)
    AEllipse ? canvas.FillEllipse(ABox, APaint.Color, APaint.AntiAlias) : canvas.FillRect(ABox, APaint.Color);
  // An outline of 0 strokes nothing, so a hairline has to come out of ShapeStroke as at least 1.
  if (stroke.Outline > 0)
    AEllipse ? canvas.StrokeEllipse(ABox, stroke.Outline, APaint.Color, APaint.AntiAlias)
             : canvas.StrokeRect(ABox, stroke.Outline, APaint.Color);
}

void TPixelRenderBackend::DrawRect(const TRectF& ARect, const TKovaPaint& APaint) {
  KOVA_TRACK();
  // Each edge is converted on its own, so two rectangles that share an edge in points share it in
  // pixels too, without a gap or an overlap.
  DrawShape(EdgePixelRect(ARect), APaint, false);
}

void TPixelRenderBackend::DrawCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius,
                                     const TKovaPaint& APaint) {
  KOVA_TRACK();
  DrawShape(CirclePixelBox(ACenterX, ACenterY, ARadius), APaint, true);
}

void TPixelRenderBackend::DrawEllipse(const TRectF& ARect, const TKovaPaint& APaint) {
  KOVA_TRACK();
  DrawShape(EdgePixelRect(ARect), APaint, true);
}

void TPixelRenderBackend::DrawText(const std::string& AText, KovaPoints AX, KovaPoints AY, KovaPoints AFontSize,
                                   TAlphaColor AFontColor) {
  KOVA_TRACK();
  if (!FReady || AText.empty()) return;
  const TTextMask mask = RenderTextMask(AText, ToPixels(AFontSize));
  // AY is the baseline, while BlendMask wants the mask's top, so the mask's own ascent is needed
  // and the mask has to be rendered first.
  Canvas().BlendMask(mask, ToPixels(AX), TextTopForBaseline(ToPixels(AY), mask.Ascent), AFontColor);
}

bool TPixelRenderBackend::IsReady() const {
  KOVA_TRACK();
  return FReady;
}

KovaPoints TPixelRenderBackend::GetWidth() const {
  KOVA_TRACK();
  return FWidthPoints;
}

KovaPoints TPixelRenderBackend::GetHeight() const {
  KOVA_TRACK();
  return FHeightPoints;
}

TSkiaRenderBackend::TSkiaRenderBackend(TKovaObject* AOwner) : TPixelRenderBackend(AOwner) {
  KOVA_TRACK();
}

void TSkiaRenderBackend::Initialize(TDeviceContext ATargetDC, int AWidthPixels, int AHeightPixels) {
  KOVA_TRACK();
  // Stored before Resize, which returns early for an unchanged size; a new target is thus taken
  // over while the surface is kept.
  FTargetDC = ATargetDC;
  Resize(AWidthPixels, AHeightPixels);
}

void TSkiaRenderBackend::SetTargetDC(TDeviceContext ADC) {
  KOVA_TRACK();
  FTargetDC = ADC;
}

void TSkiaRenderBackend::BeginFrame() {
  KOVA_TRACK();
  // A surface of the current size is reused with its old picture until Clear is called.
  if (!FSurface) FSurface = std::make_unique<TRaster>(FWidth, FHeight);
  // make_unique throws rather than returning null, so a surface exists whenever this is reached.
  FReady = true;
}

void TSkiaRenderBackend::EndFrame() {
  KOVA_TRACK();
  // FReady implies a surface here, so only the target needs its own test.
  if (FReady && FTargetDC) PresentRaster(*FSurface, FTargetDC);
}

IPixelCanvas& TSkiaRenderBackend::Canvas() {
  KOVA_TRACK();
  return *FSurface;
}

void TSkiaRenderBackend::FreeSurface() {
  KOVA_TRACK();
  // Callers must have cleared FReady, as Resize does, or the next drawing call would dereference
  // null.
  FSurface.reset();
}

}  // namespace Kova
