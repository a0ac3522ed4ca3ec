#pragma once
// TWinBackendCanvas: a control with a child window of the class
// "KovaWinBackendCanvas" (CS_OWNDC, CS_HREDRAW, CS_VREDRAW; no background
// brush) whose whole surface is painted, at every WM_PAINT, through one render
// back end of the kind BackendType names. The window comes and goes with the
// parent as every native control's does (TWinNativeControl); it is never erased.
//  - A paint makes the back end of the current kind if it is missing (owned by
//    the canvas), prepares it with the paint's device context (the CPU back
//    ends) or the window (the GL back end) and the control's size in pixels,
//    then runs one frame: BeginFrame, Clear(BackgroundColor), OnPaint with the
//    canvas as sender (it draws through ActiveBackend), EndFrame. Painting is
//    true around that frame, also when OnPaint raises.
//  - A change of BackendType takes effect at the next paint; back ends made
//    for an earlier kind stay until the canvas goes.
//  - Every bounds change moves the window and resizes each back end that
//    exists, also of a canvas without children.
//  - InvalidatePaint paints the window before it returns.
// The back ends go before the window. Main thread only; Win32 only.
#include <cstdint>
#include <functional>

#include "Kova.Animations.Backend.GDIPlus.h"
#include "Kova.Animations.Backend.Skia.h"
#include "Kova.Animations.Backend.SkiaGPU.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

enum TCanvasBackendType : uint8_t { cbtGDIPlus, cbtSkia, cbtSkiaGPU };

using TBackendCanvasPaintEvent = std::function<void(TCoreObject* ASender)>;

constexpr wchar_t kBackendCanvasClass[] = L"KovaWinBackendCanvas";

class TWinBackendCanvas : public TWinNativeControl<TKovaControl> {
public:
  explicit TWinBackendCanvas(TKovaObject* AOwner);

  TCanvasBackendType BackendType = cbtGDIPlus;
  TAlphaColor BackgroundColor = 0xFFFFFFFF;
  TBackendCanvasPaintEvent OnPaint;

  HWND Handle() const { return FHandle; }
  bool Painting() const { return FPainting; }
  // The back end of the current kind; nil before the first paint with it.
  IKovaRenderBackend* GetActiveBackend() const;
  TGDIPlusRenderBackend* GDIPlusBackend() const { return FGDIPlusBackend; }
  TSkiaRenderBackend* SkiaBackend() const { return FSkiaBackend; }
  TSkiaGPURenderBackend* SkiaGPUBackend() const { return FSkiaGPUBackend; }

  void UpdateBounds() override;
  void InvalidatePaint() override;

protected:
  void BeforeDestruction() override;
  TWinWindowDeclaration DeclareWindow() const override;
  bool HandleWindowMessage(TWinMessage& Message) override;
  bool TakesTabStops() const override;

private:
  void EnsureBackend();
  void PaintFrame(HDC ADC);

  TGDIPlusRenderBackend* FGDIPlusBackend = nullptr;
  TSkiaRenderBackend* FSkiaBackend = nullptr;
  TSkiaGPURenderBackend* FSkiaGPUBackend = nullptr;
  bool FPainting = false;
};

}  // namespace Kova
