/*
 * Hosts a child window and paints it through one of three render back ends. WM_PAINT leads to
 * PaintFrame, which creates the selected back end on demand, prepares it for the current size and
 * runs one frame around OnPaint. Bounds changes reach each existing back end, and InvalidatePaint
 * forces a paint at once. The back ends are freed before the base class tears down the control.
 */
#include "Kova.Animations.Win.BackendCanvas.h"

#include <initializer_list>

#include "zorit.tracking.h"

namespace Kova {

namespace {

// Clears the flag on every way out.
class TPaintingFlag {
public:
  explicit TPaintingFlag(bool& AFlag) : FFlag(AFlag) {
    KOVA_TRACK();
    FFlag = true;
  }
  ~TPaintingFlag() {
    KOVA_TRACK();
    FFlag = false;
  }
  // A copy would clear the flag at its own end, while the frame is still running.
  TPaintingFlag(const TPaintingFlag&) = delete;
  TPaintingFlag& operator=(const TPaintingFlag&) = delete;

private:
  bool& FFlag;
};

// The CPU back ends draw on the paint's device context.
template <class TBackend>
void PrepareOnDC(TBackend* ABackend, HDC ADC, int AWidth, int AHeight) {
  KOVA_TRACK();
  // Runs at every paint, because the device context is the one handed out for that paint.
  ABackend->Initialize(ADC, AWidth, AHeight);
  ABackend->SetTargetDC(ADC);
}

}  // namespace

TWinBackendCanvas::TWinBackendCanvas(TKovaObject* AOwner) : TWinNativeControl<TKovaControl>(AOwner) {
  KOVA_TRACK();
}

void TWinBackendCanvas::BeforeDestruction() {
  KOVA_TRACK();
  // The GL back end releases the window's device context: before the window goes.
  for (TKovaComponent* backend : std::initializer_list<TKovaComponent*>{FGDIPlusBackend, FSkiaBackend, FSkiaGPUBackend})
    if (backend) backend->Free();
  // Cleared so that a later UpdateBounds or GetActiveBackend can't reach a freed back end.
  FGDIPlusBackend = nullptr;
  FSkiaBackend = nullptr;
  FSkiaGPUBackend = nullptr;
  TWinNativeControl<TKovaControl>::BeforeDestruction();
}

TWinWindowDeclaration TWinBackendCanvas::DeclareWindow() const {
  KOVA_TRACK();
  WNDCLASSEXW windowClass{};
  // CS_OWNDC gives the window a device context of its own, which suits GL drawing; the two redraw
  // styles invalidate the whole window when its width or height changes.
  windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kBackendCanvasClass;
  TWinControlHelper::RegisterWindowClass(windowClass);
  TWinWindowDeclaration window;
  window.ClassName = kBackendCanvasClass;
  window.Failure = "TWinBackendCanvas.CreateWnd: Failed to create canvas window";
  return window;
}

bool TWinBackendCanvas::TakesTabStops() const {
  KOVA_TRACK();
  return false;
}

// Null until EnsureBackend has made the back end of the current kind, even if others exist.
IKovaRenderBackend* TWinBackendCanvas::GetActiveBackend() const {
  KOVA_TRACK();
  switch (BackendType) {
    case cbtGDIPlus:
      return FGDIPlusBackend;
    case cbtSkia:
      return FSkiaBackend;
    case cbtSkiaGPU:
      return FSkiaGPUBackend;
  }
  return nullptr;
}

// Makes only the kind now selected and keeps those made before, so switching back reuses them.
void TWinBackendCanvas::EnsureBackend() {
  KOVA_TRACK();
  if (BackendType == cbtGDIPlus && !FGDIPlusBackend) FGDIPlusBackend = New<TGDIPlusRenderBackend>(this);
  if (BackendType == cbtSkia && !FSkiaBackend) FSkiaBackend = New<TSkiaRenderBackend>(this);
  if (BackendType == cbtSkiaGPU && !FSkiaGPUBackend) FSkiaGPUBackend = New<TSkiaGPURenderBackend>(this);
}

void TWinBackendCanvas::UpdateBounds() {
  KOVA_TRACK();
  TWinNativeControl<TKovaControl>::UpdateBounds();
  // Without a window there is nothing to resize for; PaintFrame passes the current size anyway.
  if (!FHandle) return;
  const int width = CoordinatesHelper().GetWidthInPixels();
  const int height = CoordinatesHelper().GetHeightInPixels();
  if (FGDIPlusBackend) FGDIPlusBackend->Resize(width, height);
  if (FSkiaBackend) FSkiaBackend->Resize(width, height);
  if (FSkiaGPUBackend) FSkiaGPUBackend->Resize(width, height);
}

void TWinBackendCanvas::InvalidatePaint() {
  KOVA_TRACK();
  TWinNativeControl<TKovaControl>::InvalidatePaint();
  if (!FHandle) return;
  ::InvalidateRect(FHandle, nullptr, FALSE);
  // Sends WM_PAINT directly instead of waiting for the message loop, so OnPaint runs inside this
  // call.
  UpdateWindow(FHandle);
}

bool TWinBackendCanvas::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case WM_PAINT:
      TWinControlHelper::PaintWindow(FHandle, [this](HDC dc, const RECT&) { PaintFrame(dc); });
      Message.Result = 0;
      return true;
    case WM_ERASEBKGND:
      // Every frame covers the whole window.
      Message.Result = 1;
      return true;
    default:
      return false;
  }
}

void TWinBackendCanvas::PaintFrame(HDC ADC) {
  KOVA_TRACK();
  EnsureBackend();
  // Held for the whole frame: if OnPaint changes BackendType, EndFrame still goes to the back end
  // that began it.
  IKovaRenderBackend* backend = GetActiveBackend();
  if (!backend) return;
  const int width = CoordinatesHelper().GetWidthInPixels();
  const int height = CoordinatesHelper().GetHeightInPixels();
  switch (BackendType) {
    case cbtGDIPlus:
      PrepareOnDC(FGDIPlusBackend, ADC, width, height);
      break;
    case cbtSkia:
      PrepareOnDC(FSkiaBackend, ADC, width, height);
      break;
    case cbtSkiaGPU:
      // The GL back end draws on the window itself.
      FSkiaGPUBackend->Initialize(FHandle, width, height);
      break;
  }
  // Lives until the function returns or OnPaint throws; a throw also skips EndFrame, so that frame
  // is not presented.
  const TPaintingFlag painting(FPainting);
  backend->BeginFrame();
  backend->Clear(BackgroundColor);
  if (OnPaint) OnPaint(this);
  backend->EndFrame();
}

}  // namespace Kova
