/*
 * Turns drawing calls given in points into GDI+ flat API calls on an off-screen bitmap, and puts
 * that bitmap on a device context when the frame ends. BeginFrame makes the bitmap and its
 * graphics object if they are missing and sets FReady from the latter; the drawing methods and
 * EndFrame do nothing while FReady is false. Rectangles, circles and ellipses become a pixel box
 * first and share DrawShape. Pens, brushes and fonts are made for one call and freed by TGdipPtr
 * when it returns.
 */
#include "Kova.Animations.Backend.GDIPlus.h"

#include "Kova.Platform.GdiPlus.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Points.h"
#include "zorit.tracking.h"

namespace Kova {

using namespace Gdiplus::DllExports;

namespace {

Gdiplus::REAL Px(KovaPoints AValue) {
  KOVA_TRACK();
  return static_cast<Gdiplus::REAL>(ToPixels(AValue));
}

// The status is not checked: after a failed creation the pointer stays null, and GDI+ answers the
// draw call made with it with an error status instead of drawing.
TGdipPtr<Gdiplus::GpPen> NewPen(const TKovaPaint& APaint) {
  KOVA_TRACK();
  Gdiplus::GpPen* pen = nullptr;
  GdipCreatePen1(APaint.Color, Px(APaint.StrokeWidth), Gdiplus::UnitPixel, &pen);
  return TGdipPtr<Gdiplus::GpPen>(pen);
}

// GDI+ takes the colour as alpha, red, green, blue from the high byte down, so 0x80FF0000 is a
// half-transparent red.
TGdipPtr<Gdiplus::GpBrush> NewBrush(TAlphaColor AColor) {
  KOVA_TRACK();
  Gdiplus::GpSolidFill* brush = nullptr;
  GdipCreateSolidFill(AColor, &brush);
  return TGdipPtr<Gdiplus::GpBrush>(brush);
}

// "Segoe UI", or GDI+'s sans-serif family where it is missing; made once.
Gdiplus::GpFontFamily* TextFamily() {
  KOVA_TRACK();
  // The lambda runs on the first call only and its result is kept for good, null included. GDI+
  // must be running by then; DrawText sees to that by checking FReady, which is true only after
  // EnsureBackBuffer has started GDI+.
  static Gdiplus::GpFontFamily* const family = [] {
    Gdiplus::GpFontFamily* made = nullptr;
    if (GdipCreateFontFamilyFromName(L"Segoe UI", nullptr, &made) != Gdiplus::Ok)
      GdipGetGenericFontFamilySansSerif(&made);
    return made;
  }();
  return family;
}

}  // namespace

TGDIPlusRenderBackend::TGDIPlusRenderBackend(TKovaObject* AOwner) : TKovaComponent(AOwner) {
  KOVA_TRACK();
}

void TGDIPlusRenderBackend::BeforeDestruction() {
  KOVA_TRACK();
  FreeBackBuffer();
  TKovaComponent::BeforeDestruction();
}

void TGDIPlusRenderBackend::Initialize(TDeviceContext ATargetDC, int AWidthPixels, int AHeightPixels) {
  KOVA_TRACK();
  FTargetDC = ATargetDC;
  Resize(AWidthPixels, AHeightPixels);
}

void TGDIPlusRenderBackend::SetTargetDC(TDeviceContext ADC) {
  KOVA_TRACK();
  // The bitmap does not depend on the target, so this may change in the middle of a frame;
  // EndFrame uses the one stored last.
  FTargetDC = ADC;
}

void TGDIPlusRenderBackend::Resize(int AWidthPixels, int AHeightPixels) {
  KOVA_TRACK();
  if (AWidthPixels == FWidth && AHeightPixels == FHeight) return;
  FWidth = AWidthPixels;
  FHeight = AHeightPixels;
  // Converted once here; GetWidth and GetHeight return these stored values without converting
  // again.
  FWidthPoints = PointsHelper().PixelsToPoints(FWidth);
  FHeightPoints = PointsHelper().PixelsToPoints(FHeight);
  FReady = false;
  FreeBackBuffer();
}

void TGDIPlusRenderBackend::EnsureBackBuffer() {
  KOVA_TRACK();
  // The bitmap is reused from frame to frame, so a frame that does not call Clear starts with the
  // previous picture.
  if (FBackBuffer) return;
  EnsureGdiPlusStarted();
  // With a stride of 0 and no pixel pointer, GDI+ allocates the pixel memory itself.
  if (GdipCreateBitmapFromScan0(SurfaceExtent(FWidth), SurfaceExtent(FHeight), 0, PixelFormat32bppARGB, nullptr,
                                &FBackBuffer) != Gdiplus::Ok)
    return;
  if (GdipGetImageGraphicsContext(FBackBuffer, &FBackBufferGraphics) != Gdiplus::Ok) return;
  // Both modes belong to the graphics object, so setting them once holds for every frame drawn
  // with it. The paint's AntiAlias is not consulted here.
  GdipSetSmoothingMode(FBackBufferGraphics, Gdiplus::SmoothingModeAntiAlias);
  GdipSetTextRenderingHint(FBackBufferGraphics, Gdiplus::TextRenderingHintClearTypeGridFit);
}

void TGDIPlusRenderBackend::FreeBackBuffer() {
  KOVA_TRACK();
  // The graphics object draws on the bitmap, so it goes first. The pointers are then cleared
  // because EnsureBackBuffer tests them, and a second call finds nothing to free.
  if (FBackBufferGraphics) GdipDeleteGraphics(FBackBufferGraphics);
  if (FBackBuffer) GdipDisposeImage(FBackBuffer);
  FBackBufferGraphics = nullptr;
  FBackBuffer = nullptr;
}

void TGDIPlusRenderBackend::BeginFrame() {
  KOVA_TRACK();
  EnsureBackBuffer();
  FReady = FBackBufferGraphics != nullptr;
}

void TGDIPlusRenderBackend::EndFrame() {
  KOVA_TRACK();
  if (!FReady || !FTargetDC) return;
  Gdiplus::GpGraphics* target = nullptr;
  if (GdipCreateFromHDC(static_cast<HDC>(FTargetDC), &target) != Gdiplus::Ok) return;
  // Frees the graphics object on return; the device context itself stays with the caller.
  const TGdipPtr<Gdiplus::GpGraphics> owned(target);
  // The new graphics object blends by default, so translucent pixels of the bitmap let the
  // target's content show through.
  GdipDrawImageI(target, FBackBuffer, 0, 0);
}

void TGDIPlusRenderBackend::Clear(TAlphaColor AColor) {
  KOVA_TRACK();
  if (!FReady) return;
  // Copying, not blending: a translucent colour replaces what was there.
  GdipSetCompositingMode(FBackBufferGraphics, Gdiplus::CompositingModeSourceCopy);
  const TGdipPtr<Gdiplus::GpBrush> brush = NewBrush(AColor);
  GdipFillRectangleI(FBackBufferGraphics, brush.get(), 0, 0, SurfaceExtent(FWidth), SurfaceExtent(FHeight));
  // The mode stays with the graphics object, so without this later shapes and text would overwrite
  // instead of blend.
  GdipSetCompositingMode(FBackBufferGraphics, Gdiplus::CompositingModeSourceOver);
}

void TGDIPlusRenderBackend::DrawLine(KovaPoints X1, KovaPoints Y1, KovaPoints X2, KovaPoints Y2,
                                     const TKovaPaint& APaint) {
  KOVA_TRACK();
  if (!FReady) return;
  const TGdipPtr<Gdiplus::GpPen> pen = NewPen(APaint);
  GdipDrawLine(FBackBufferGraphics, pen.get(), Px(X1), Px(Y1), Px(X2), Px(Y2));
}

void TGDIPlusRenderBackend::DrawShape(const TPixelRect& ABox, const TKovaPaint& APaint, bool AEllipse) {
  KOVA_TRACK();
  if (!FReady) return;
  const auto x = static_cast<Gdiplus::REAL>(ABox.Left);
  const auto y = static_cast<Gdiplus::REAL>(ABox.Top);
  const auto w = static_cast<Gdiplus::REAL>(ABox.Width());
  const auto h = static_cast<Gdiplus::REAL>(ABox.Height());
  if (APaint.Style == psFill || APaint.Style == psBoth) {
    const TGdipPtr<Gdiplus::GpBrush> brush = NewBrush(APaint.Color);
    AEllipse ? GdipFillEllipse(FBackBufferGraphics, brush.get(), x, y, w, h)
             : GdipFillRectangle(FBackBufferGraphics, brush.get(), x, y, w, h);
  }
  // The pen is centred on the box's edge: a 4-pixel outline reaches 2 pixels outside the box and
  // covers 2 pixels of the fill. Both use the same colour, so a translucent one looks denser where
  // they overlap.
  if (APaint.Style == psStroke || APaint.Style == psBoth) {
    const TGdipPtr<Gdiplus::GpPen> pen = NewPen(APaint);
    AEllipse ? GdipDrawEllipse(FBackBufferGraphics, pen.get(), x, y, w, h)
             : GdipDrawRectangle(FBackBufferGraphics, pen.get(), x, y, w, h);
  }
}

void TGDIPlusRenderBackend::DrawRect(const TRectF& ARect, const TKovaPaint& APaint) {
  KOVA_TRACK();
  DrawShape(GdiPlusPixelRect(ARect), APaint, false);
}

void TGDIPlusRenderBackend::DrawCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius,
                                       const TKovaPaint& APaint) {
  KOVA_TRACK();
  DrawShape(CirclePixelBox(ACenterX, ACenterY, ARadius), APaint, true);
}

void TGDIPlusRenderBackend::DrawEllipse(const TRectF& ARect, const TKovaPaint& APaint) {
  KOVA_TRACK();
  DrawShape(GdiPlusPixelRect(ARect), APaint, true);
}

void TGDIPlusRenderBackend::DrawText(const std::string& AText, KovaPoints AX, KovaPoints AY, KovaPoints AFontSize,
                                     TAlphaColor AFontColor) {
  KOVA_TRACK();
  if (!FReady || AText.empty()) return;
  Gdiplus::GpFont* font = nullptr;
  // Also the way out when TextFamily returned null, as no font can be made without a family.
  if (GdipCreateFont(TextFamily(), Px(AFontSize), Gdiplus::FontStyleRegular, Gdiplus::UnitPixel, &font) !=
      Gdiplus::Ok)
    return;
  const TGdipPtr<Gdiplus::GpFont> ownedFont(font);
  const TGdipPtr<Gdiplus::GpBrush> brush = NewBrush(AFontColor);
  const std::wstring text = ToWide(AText);
  // A layout box of zero width and height sets no limit, so the text is neither wrapped nor cut.
  const Gdiplus::RectF layout(Px(AX), Px(AY), 0, 0);
  // The length counts units of the wide text, which can differ from AText.size().
  GdipDrawString(FBackBufferGraphics, text.c_str(), static_cast<INT>(text.size()), font, &layout, nullptr,
                 brush.get());
}

bool TGDIPlusRenderBackend::IsReady() const {
  KOVA_TRACK();
  // Stays true after EndFrame; a change of size or a BeginFrame that gets no graphics object makes
  // it false.
  return FReady;
}

KovaPoints TGDIPlusRenderBackend::GetWidth() const {
  KOVA_TRACK();
  return FWidthPoints;
}

KovaPoints TGDIPlusRenderBackend::GetHeight() const {
  KOVA_TRACK();
  return FHeightPoints;
}

}  // namespace Kova
