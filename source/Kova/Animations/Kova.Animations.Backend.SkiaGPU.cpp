/*
 * Takes a window through the steps needed to draw on it with GL and lends the resulting painter to
 * the shared drawing code as its canvas. BeginFrame runs EnsureGLContext and then EnsureSurface,
 * each of which skips what exists and stops when what it builds on is missing. FreeGLContext
 * undoes the steps in reverse and relies on the window and device context still being the stored
 * ones.
 */
#include "Kova.Animations.Backend.SkiaGPU.h"

#include "zorit.tracking.h"

namespace Kova {

TSkiaGPURenderBackend::TSkiaGPURenderBackend(TKovaObject* AOwner)
    : TSkiaGPURenderBackend(AOwner, NewGLDevice()) {
  KOVA_TRACK();
}

TSkiaGPURenderBackend::TSkiaGPURenderBackend(TKovaObject* AOwner, std::unique_ptr<TGLDevice> ADevice)
    : TPixelRenderBackend(AOwner), FDevice(std::move(ADevice)) {
  KOVA_TRACK();
}

void TSkiaGPURenderBackend::BeforeDestruction() {
  KOVA_TRACK();
  FreeSurface();
  FreeGLContext();
  TPixelRenderBackend::BeforeDestruction();
}

void TSkiaGPURenderBackend::Initialize(TWindowHandle ATargetHWND, int AWidthPixels, int AHeightPixels) {
  KOVA_TRACK();
  if (ATargetHWND != FTargetHWND) {
    // The contexts were made on the old window's device context, which goes
    // with that window: they are dropped while it is still the one stored.
    FReady = false;
    FreeSurface();
    FreeGLContext();
  }
  FTargetHWND = ATargetHWND;
  // With an unchanged size this returns early, so a new window depends on the reset above to lose
  // its old surface.
  Resize(AWidthPixels, AHeightPixels);
}

void TSkiaGPURenderBackend::EnsureGLContext() {
  KOVA_TRACK();
  if (FGLContext || !FTargetHWND) return;
  FTargetDC = FDevice->GetWindowDC(FTargetHWND);
  if (!FTargetDC) return;
  FOwnsDC = true;
  FGLContext = FDevice->CreateContext(FTargetDC);
  if (FGLContext) return;
  FDevice->ReleaseWindowDC(FTargetHWND, FTargetDC);
  FTargetDC = nullptr;
  FOwnsDC = false;
}

void TSkiaGPURenderBackend::EnsureSurface() {
  KOVA_TRACK();
  if (FSurface || !FGLContext) return;
  if (!FDevice->MakeCurrent(FTargetDC, FGLContext)) return;
  // A painter from before a resize is kept; only BeginSurface has to run again.
  if (!FPainter) FPainter = FDevice->CreatePainter();
  if (!FPainter) return;
  FSurface = FPainter->BeginSurface(SurfaceExtent(FWidth), SurfaceExtent(FHeight));
}

void TSkiaGPURenderBackend::BeginFrame() {
  KOVA_TRACK();
  EnsureGLContext();
  EnsureSurface();
  FReady = FSurface && FPainter;
  // EnsureSurface returns early once a surface exists, so on ordinary frames this call is what
  // makes the context current again.
  if (FReady) FDevice->MakeCurrent(FTargetDC, FGLContext);
}

void TSkiaGPURenderBackend::EndFrame() {
  KOVA_TRACK();
  if (!FReady) return;
  FPainter->Flush();
  FDevice->SwapBuffers(FTargetDC);
}

IPixelCanvas& TSkiaGPURenderBackend::Canvas() {
  KOVA_TRACK();
  return *FPainter;
}

void TSkiaGPURenderBackend::FreeSurface() {
  KOVA_TRACK();
  // The surface is only a flag for the viewport being set; clearing it makes EnsureSurface call
  // BeginSurface for the new size.
  FSurface = false;
}

void TSkiaGPURenderBackend::FreeGLContext() {
  KOVA_TRACK();
  if (FGLContext) {
    // The painter's GL objects belong to the context: they go while it is current.
    if (FPainter && FDevice->MakeCurrent(FTargetDC, FGLContext)) FPainter.reset();
    // The context is detached before it is deleted, so the thread is not left with a dead one.
    FDevice->MakeCurrent(nullptr, 0);
    FDevice->DeleteContext(FGLContext);
    FGLContext = 0;
  }
  // Catches a painter that was kept because the context could not be made current.
  FPainter.reset();
  if (FOwnsDC && FTargetDC && FTargetHWND) {
    FDevice->ReleaseWindowDC(FTargetHWND, FTargetDC);
    FTargetDC = nullptr;
    FOwnsDC = false;
  }
}

}  // namespace Kova
