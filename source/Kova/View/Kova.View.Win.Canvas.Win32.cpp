/*
 * Paints a canvas control in its own child window through an off-screen GDI+ bitmap. A paint
 * message leads to DrawOn, which opens graphics on the bitmap, runs the inherited Paint so that
 * the DoDraw methods fill it, closes the graphics and copies the bitmap to the window. The shared
 * FGraphics is set only during that replay; it tells the drawing methods whether they may draw and
 * the message handlers whether a paint is already running. The window is made when the canvas
 * first gets a parent and destroyed before the base class is torn down.
 */
#include "Kova.View.Win.Canvas.h"

#include <algorithm>

#include "Kova.Platform.Exception.h"
#include "Kova.Platform.GdiPlus.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Win.Icon.h"
#include "Kova.View.Win.Points.h"

namespace Kova {

using namespace Gdiplus::DllExports;

namespace {
constexpr wchar_t kClassName[] = L"KovaWinCanvas";
constexpr Gdiplus::ARGB kOpaqueWhite = 0xFFFFFFFF;

// Drawing calls take points, while the buffer is measured in pixels, so every coordinate, size and
// stroke width passes through here.
Gdiplus::REAL Px(KovaPoints AValue) { return static_cast<Gdiplus::REAL>(WinPointsHelper().PointsToPixels(AValue)); }

// Raises when GDI+ refuses to make an object the paint needs.
void Check(Gdiplus::GpStatus AStatus, const char* AWhat) {
  if (AStatus != Gdiplus::Ok) throw Exception(Format("TWinCanvas: GDI+ %s failed (status %d)", AWhat, static_cast<int>(AStatus)));
}

TGdipPtr<Gdiplus::GpPen> MakePen(TAlphaColor AColor, KovaPoints AWidth) {
  Gdiplus::GpPen* pen = nullptr;
  Check(GdipCreatePen1(AColor, Px(AWidth), Gdiplus::UnitWorld, &pen), "pen");
  return TGdipPtr<Gdiplus::GpPen>(pen);
}

TGdipPtr<Gdiplus::GpSolidFill> MakeBrush(TAlphaColor AColor) {
  Gdiplus::GpSolidFill* brush = nullptr;
  Check(GdipCreateSolidFill(AColor, &brush), "brush");
  return TGdipPtr<Gdiplus::GpSolidFill>(brush);
}

// GDI+'s generic sans-serif family, made once: like GDI+ itself it lives as
// long as the process.
Gdiplus::GpFontFamily* SansSerif() {
  // The static is set on the first call. When Check raises, it stays unset and the next call tries
  // again.
  static Gdiplus::GpFontFamily* const family = [] {
    Gdiplus::GpFontFamily* made = nullptr;
    Check(GdipGetGenericFontFamilySansSerif(&made), "sans-serif family");
    return made;
  }();
  return family;
}

// The family of the canvas's text: "Segoe UI" where it is installed, else the
// generic sans-serif family; looked up once, not at every paint.
Gdiplus::GpFontFamily* TextFamily() {
  static Gdiplus::GpFontFamily* const family = [] {
    Gdiplus::GpFontFamily* made = nullptr;
    // The fallback shares the pointer held by SansSerif, so the result must not be deleted by
    // callers.
    return GdipCreateFontFamilyFromName(L"Segoe UI", nullptr, &made) == Gdiplus::Ok ? made : SansSerif();
  }();
  return family;
}

// Regular, em size in whole pixels.
TGdipPtr<Gdiplus::GpFont> MakeFont(Gdiplus::GpFontFamily* AFamily, KovaPoints ASize) {
  Gdiplus::GpFont* font = nullptr;
  Check(GdipCreateFont(AFamily, Px(ASize), Gdiplus::FontStyleRegular, Gdiplus::UnitPixel, &font), "font");
  return TGdipPtr<Gdiplus::GpFont>(font);
}
}  // namespace

TWinCanvas::TWinCanvas(TKovaObject* AOwner) : TKovaCanvas(AOwner) { KOVA_TRACK(); }

TWinCanvas::TWinCanvas(TKovaObject* AOwner, KovaPoints AX, KovaPoints AY, KovaPoints AWidth, KovaPoints AHeight)
    : TKovaCanvas(AOwner, AX, AY, AWidth, AHeight) {
  KOVA_TRACK();
}

void TWinCanvas::BeforeDestruction() {
  KOVA_TRACK();
  // The graphics draw on the buffer, so they go before it. The window goes while the canvas is
  // still whole, because DestroyWindow sends messages before it returns.
  ReleaseGraphics();
  if (FBackBuffer) GdipDisposeImage(FBackBuffer);
  FBackBuffer = nullptr;
  DestroyWnd();
  TKovaCanvas::BeforeDestruction();
}

void TWinCanvas::RegisterWindowClass() {
  KOVA_TRACK();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  // The class is registered once for the module; later canvases find it here and return.
  if (GetClassInfoW(instance, kClassName, &windowClass)) return;
  // The redraw styles invalidate the whole window when its width or height changes, so the buffer
  // is rebuilt and copied in full.
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassW(&windowClass)) throw Exception(SystemErrorMessage(GetLastError()));
}

bool TWinCanvas::IsHandleAllocated() const {
  KOVA_TRACK();
  return FHandle != nullptr;
}

void TWinCanvas::SetVisible(bool Value) {
  KOVA_TRACK();
  if (Value == Visible()) return;
  TKovaCanvas::SetVisible(Value);
  // Shown under a hidden parent (a screen still being built), the window
  // appears with it rather than staying hidden for good.
  TWinControlHelper::ApplyVisibility(FHandle, Value);
  // IsWindowVisible is true only when the parents are visible too, so nothing is painted at once
  // under a hidden parent.
  if (Value && FHandle && IsWindowVisible(FHandle)) InvalidatePaint();
}

void TWinCanvas::SetParent(TKovaControl* Value) {
  KOVA_TRACK();
  TKovaCanvas::SetParent(Value);
  // Only the first parent creates the window; a later change of parent, or a null one, leaves the
  // handle as it is.
  if (Value && !FHandle) CreateWnd();
}

void TWinCanvas::CreateNativeControl() {
  KOVA_TRACK();
  // Before any paint can come.
  EnsureGdiPlusStarted();
}

void TWinCanvas::UpdateBounds() {
  KOVA_TRACK();
  TKovaCanvas::UpdateBounds();
  // Every bounds change moves the window, so a childless canvas follows its
  // parent's resizes too.
  TWinControlHelper::Position(FHandle, CoordinatesHelper());
}

void TWinCanvas::DoPosition() {
  KOVA_TRACK();
  // The window moved with every bounds update already.
  if (!FHandle) return;
  TKovaCanvas::DoPosition();
}

void TWinCanvas::InvalidatePaint() {
  KOVA_TRACK();
  if (!FHandle) return;
  ::InvalidateRect(FHandle, nullptr, FALSE);
  // Sends WM_PAINT directly, not through the queue, so the canvas is normally repainted before
  // this returns. From inside a paint handler, WMPaint leaves the request pending.
  UpdateWindow(FHandle);
}

void TWinCanvas::CreateWnd() {
  KOVA_TRACK();
  // FHandle is assigned only after the helper returns, so FCreating is what stops a nested call
  // from making a second window.
  if (FCreating || FHandle) return;
  RegisterWindowClass();
  FHandle = TWinControlHelper::CreateContainerWindow(this, FCreating, kClassName,
                                                     WS_CHILD | (Visible() ? WS_VISIBLE : 0),
                                                     "TWinCanvas.CreateWnd: Exception - Failed to create canvas control");
}

void TWinCanvas::DestroyWnd() {
  KOVA_TRACK();
  if (FHandle) DestroyWindow(FHandle);
  // Cleared only afterwards, since messages sent during DestroyWindow may still reach WndProc,
  // which hands FHandle to the default procedure.
  FHandle = nullptr;
}

bool TWinCanvas::CanDraw() {
  KOVA_TRACK();
  // True only while DrawOn replays the paint; drawing asked for at other times is dropped by the
  // DoDraw methods.
  return FGraphics != nullptr;
}

LRESULT CALLBACK TWinCanvas::WindowProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  return TWinControlHelper::CallGuarded(WindowBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinCanvas::WindowBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  auto* canvas = dynamic_cast<TWinCanvas*>(TWinControlHelper::ControlFromHandle(AHandle));
  // A handle that leads to no canvas, as may happen while the window is being created, gets the
  // default handling.
  if (!canvas) return DefWindowProcW(AHandle, AMsg, wParam, lParam);
  TWinMessage message{AMsg, wParam, lParam, 0};
  canvas->WndProc(message);
  return message.Result;
}

void TWinCanvas::WndProc(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case WM_PAINT:
      WMPaint(Message);
      break;
    case WM_PRINTCLIENT:
      // Drawn into a picture of its parent's; as WM_PAINT, never during an
      // update or from inside a paint.
      if (!IsInUpdate() && !FGraphics) DrawOn(reinterpret_cast<HDC>(Message.WParam));
      Message.Result = 0;
      break;
    case WM_ERASEBKGND:
      // The buffer covers the whole window.
      Message.Result = 1;
      // The nonzero result tells Windows that the background is dealt with, so nothing is erased
      // on screen before the buffer is copied.
      break;
    case WM_LBUTTONUP:
      // A drawn control can be a button (the developer screen's crash dot).
      if (OnClick) OnClick(this);
      Message.Result = 0;
      break;
    default:
      Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
  }
}

void TWinCanvas::WMPaint(TWinMessage& Message) {
  KOVA_TRACK();
  Message.Result = 0;
  // Windows keeps producing WM_PAINT while part of the window is invalid, so the region is
  // validated here. What was asked for during the update appears only after another invalidation.
  if (IsInUpdate()) {
    // No further WM_PAINT is queued; the canvas does not paint during an update.
    ValidateRect(FHandle, nullptr);
    return;
  }
  if (FGraphics) {
    // Asked for from inside a paint handler: the outer paint still draws on
    // the buffer, so this one stays queued and comes when that paint is done.
    return;
  }
  // A copy, so that EndPaint gets the handle BeginPaint was given even if a paint handler clears
  // FHandle.
  const HWND handle = FHandle;
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(handle, &paint);
  // However the replay ends, the paint is ended.
  struct TPaintScope {
    HWND Handle;
    PAINTSTRUCT* Paint;
    ~TPaintScope() { EndPaint(Handle, Paint); }
  } scope{handle, &paint};
  DrawOn(dc);
}

void TWinCanvas::DrawOn(HDC ADC) {
  KOVA_TRACK();
  // However the replay ends, its graphics go.
  struct TReplayScope {
    TWinCanvas* Canvas;
    ~TReplayScope() { Canvas->ReleaseGraphics(); }
  } scope{this};

  // The buffer must exist in the current pixel size before graphics can be opened on it.
  EnsureBackBuffer(CoordinatesHelper().GetWidthInPixels(), CoordinatesHelper().GetHeightInPixels());
  Check(GdipGetImageGraphicsContext(FBackBuffer, &FGraphics), "buffer graphics");
  GdipSetSmoothingMode(FGraphics, Gdiplus::SmoothingModeAntiAlias);
  Paint();
  // Closes the drawing before the buffer is read for the copy below. The scope's own call then
  // finds nothing to release; it matters when Paint or a check raises.
  ReleaseGraphics();

  Gdiplus::GpGraphics* rawScreen = nullptr;
  Check(GdipCreateFromHDC(ADC, &rawScreen), "window graphics");
  const TGdipPtr<Gdiplus::GpGraphics> screen(rawScreen);
  GdipDrawImageI(screen.get(), FBackBuffer, 0, 0);
}

void TWinCanvas::EnsureBackBuffer(int AWidth, int AHeight) {
  KOVA_TRACK();
  // A bitmap needs at least one pixel each way: a canvas of 0 by 40 gets a buffer of 1 by 40.
  AWidth = std::max(1, AWidth);
  AHeight = std::max(1, AHeight);
  if (FBackBuffer && FBackBufferWidth == AWidth && FBackBufferHeight == AHeight) return;
  if (FBackBuffer) GdipDisposeImage(FBackBuffer);
  FBackBuffer = nullptr;
  // Pointer and size are reset together, so a failed creation below leaves no buffer on record and
  // the next paint tries again.
  FBackBufferWidth = FBackBufferHeight = 0;
  // With a stride of 0 and no pixel pointer, GDI+ allocates the memory itself.
  Check(GdipCreateBitmapFromScan0(AWidth, AHeight, 0, PixelFormat32bppARGB, nullptr, &FBackBuffer), "back buffer");
  FBackBufferWidth = AWidth;
  FBackBufferHeight = AHeight;
}

void TWinCanvas::ReleaseGraphics() {
  KOVA_TRACK();
  if (FGraphics) GdipDeleteGraphics(FGraphics);
  // Clearing the pointer makes a second call harmless, and DrawOn relies on that.
  FGraphics = nullptr;
}

void TWinCanvas::DoClear() {
  KOVA_TRACK();
  if (!FGraphics || Transparent()) return;
  // Colour 0 counts as not set and gives opaque white, so a fully transparent black cannot be
  // chosen as the background.
  const auto brush = MakeBrush(Color() != 0 ? Color() : kOpaqueWhite);
  const TCoordinatesHelper& bounds = CoordinatesHelper();
  GdipFillRectangle(FGraphics, brush.get(), 0, 0, static_cast<Gdiplus::REAL>(bounds.GetWidthInPixels()),
                    static_cast<Gdiplus::REAL>(bounds.GetHeightInPixels()));
}

void TWinCanvas::DoDrawLine(KovaPoints X1, KovaPoints Y1, KovaPoints X2, KovaPoints Y2, TAlphaColor AStrokeColor,
                            KovaPoints AStrokeWidth) {
  KOVA_TRACK();
  if (!FGraphics) return;
  // The temporary pen lives until the end of the statement, so it outlasts the draw call; the
  // other shapes rely on the same rule.
  GdipDrawLine(FGraphics, MakePen(AStrokeColor, AStrokeWidth).get(), Px(X1), Px(Y1), Px(X2), Px(Y2));
}

void TWinCanvas::DoDrawRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                            TAlphaColor AStrokeColor, KovaPoints AStrokeWidth) {
  KOVA_TRACK();
  if (!FGraphics) return;
  GdipDrawRectangle(FGraphics, MakePen(AStrokeColor, AStrokeWidth).get(), Px(X), Px(Y), Px(AWidth), Px(AHeight));
}

void TWinCanvas::DoDrawCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius, TAlphaColor AStrokeColor,
                              KovaPoints AStrokeWidth) {
  KOVA_TRACK();
  if (!FGraphics) return;
  // GDI+ wants the bounding box: centre 50 and radius 20 in pixels give a left edge of 30 and a
  // width of 40.
  const Gdiplus::REAL r = Px(ARadius);
  GdipDrawEllipse(FGraphics, MakePen(AStrokeColor, AStrokeWidth).get(), Px(ACenterX) - r, Px(ACenterY) - r, 2 * r,
                  2 * r);
}

void TWinCanvas::DoDrawEllipse(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                               TAlphaColor AStrokeColor, KovaPoints AStrokeWidth) {
  KOVA_TRACK();
  if (!FGraphics) return;
  GdipDrawEllipse(FGraphics, MakePen(AStrokeColor, AStrokeWidth).get(), Px(X), Px(Y), Px(AWidth), Px(AHeight));
}

void TWinCanvas::DoDrawFilledRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                                  TAlphaColor AFillColor) {
  KOVA_TRACK();
  if (!FGraphics) return;
  GdipFillRectangle(FGraphics, MakeBrush(AFillColor).get(), Px(X), Px(Y), Px(AWidth), Px(AHeight));
}

void TWinCanvas::DoDrawFilledCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius,
                                    TAlphaColor AFillColor) {
  KOVA_TRACK();
  if (!FGraphics) return;
  const Gdiplus::REAL r = Px(ARadius);
  GdipFillEllipse(FGraphics, MakeBrush(AFillColor).get(), Px(ACenterX) - r, Px(ACenterY) - r, 2 * r, 2 * r);
}

void TWinCanvas::DoDrawFilledEllipse(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                                     TAlphaColor AFillColor) {
  KOVA_TRACK();
  if (!FGraphics) return;
  GdipFillEllipse(FGraphics, MakeBrush(AFillColor).get(), Px(X), Px(Y), Px(AWidth), Px(AHeight));
}

void TWinCanvas::DoDrawText(const std::string& AText, KovaPoints X, KovaPoints Y, KovaPoints AFontSize,
                            TAlphaColor AFontColor) {
  KOVA_TRACK();
  if (!FGraphics || AText.empty()) return;
  const std::wstring text = ToWide(AText);
  const auto font = MakeFont(TextFamily(), AFontSize);
  // A layout box of zero width and height sets no limit, so the text is neither wrapped nor
  // clipped to it; X and Y place its top left corner.
  const Gdiplus::RectF origin(Px(X), Px(Y), 0, 0);
  GdipDrawString(FGraphics, text.c_str(), static_cast<INT>(text.size()), font.get(), &origin, nullptr,
                 MakeBrush(AFontColor).get());
}

void TWinCanvas::DoDrawIcon(const std::string& AIconName, KovaPoints ACenterX, KovaPoints ACenterY,
                            KovaPoints AIconSize, TAlphaColor AIconColor) {
  KOVA_TRACK();
  if (!FGraphics) return;
  const int codepoint = TWinIcon::GetMaterialCodepoint(AIconName);
  // An icon name that yields 0 draws nothing and raises nothing.
  if (codepoint == 0) return;
  TWinIcon::EnsureFontLoaded();
  // The glyph is held in one UTF-16 unit, so the codepoint must not exceed 0xFFFF.
  const wchar_t glyph[] = {static_cast<wchar_t>(codepoint), L'\0'};
  Gdiplus::GpFontFamily* const family = TWinIcon::GetFontFamily();
  // Without an icon family the generic one is used, so drawing goes on, though the glyph may not
  // be the icon.
  const auto font = MakeFont(family ? family : SansSerif(), AIconSize);
  const Gdiplus::RectF atZero(0, 0, 0, 0);
  Gdiplus::RectF box;
  Check(GdipMeasureString(FGraphics, glyph, 1, font.get(), &atZero, nullptr, &box, nullptr, nullptr), "measuring");
  // Half the measured box is taken off each way to centre the glyph: a box of 24 by 30 around
  // (100, 100) starts at (88, 85).
  const Gdiplus::RectF origin(Px(ACenterX) - box.Width / 2, Px(ACenterY) - box.Height / 2, 0, 0);
  GdipDrawString(FGraphics, glyph, 1, font.get(), &origin, nullptr, MakeBrush(AIconColor).get());
}

void TWinCanvas::DoPaint() {
  KOVA_TRACK();
  // Only the background is laid here, and only while a replay has graphics open.
  if (FHandle && FGraphics) DoClear();
}

}  // namespace Kova
