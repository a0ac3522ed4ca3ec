#pragma once
// TSkiaGPURenderBackend: the GL back end. It draws with OpenGL into the
// default framebuffer of a context made for a window, and EndFrame presents
// by swapping buffers. Drawing follows the pixel back ends' rules
// (TPixelRenderBackend).
//  - Initialize stores the window and the size. A window other than the
//    stored one first drops the surface, the painter, the context and the
//    device context (released with the old window); the next BeginFrame makes
//    them on the new one. No other GL work happens there.
//  - BeginFrame makes, once each and as far as it gets: the window's device
//    context (GetDC, released by this back end), the GL context on it, the GL
//    painter (made with the context current, kept for the back end's life) and
//    the surface (the viewport for the current size). It is ready when the
//    painter and the surface exist, and leaves the context current. A failed
//    step stops there without an error; a failed context creation releases the
//    device context, and the next BeginFrame tries again from the start.
//  - Without a window there is no device context and no context: never ready.
//  - Resize to another size drops only the surface; the contexts stay.
//  - The end frees the surface, then, with the context current, the painter's
//    GL objects, then the context, then the device context.
// The window system's calls come through a TGLDevice (the platform's unless
// one is given). Main thread only; the context is current on the calling
// thread after a frame.
#include <cstdint>
#include <memory>

#include "Kova.Animations.Backend.Skia.h"

namespace Kova {

// A GL rendering context handle; 0: none.
using TGLContext = uintptr_t;

// Draws on the current GL context's default framebuffer.
class TGLPainter : public IPixelCanvas {
public:
  // The viewport and the pixel projection for the size; false when the
  // context has no framebuffer to draw on.
  virtual bool BeginSurface(int AWidth, int AHeight) = 0;
  // Hands the pending work to the GPU without waiting for it.
  virtual void Flush() = 0;
};

class TGLDevice {
public:
  virtual ~TGLDevice() = default;
  // The window's device context; nil when there is none.
  virtual TDeviceContext GetWindowDC(TWindowHandle AWindow) = 0;
  virtual void ReleaseWindowDC(TWindowHandle AWindow, TDeviceContext ADC) = 0;
  // A double-buffered RGBA pixel format (32 colour, 24 depth, 8 stencil
  // bits) chosen and set, then a context on the device context; 0 when any
  // of the three steps fails.
  virtual TGLContext CreateContext(TDeviceContext ADC) = 0;
  // Nil ADC and 0 AContext: no context current.
  virtual bool MakeCurrent(TDeviceContext ADC, TGLContext AContext) = 0;
  virtual void DeleteContext(TGLContext AContext) = 0;
  // On the current context; nil when it cannot draw.
  virtual std::unique_ptr<TGLPainter> CreatePainter() = 0;
  virtual void SwapBuffers(TDeviceContext ADC) = 0;
};

// The platform's device (natively one without windows).
std::unique_ptr<TGLDevice> NewGLDevice();

class TSkiaGPURenderBackend : public TPixelRenderBackend {
public:
  explicit TSkiaGPURenderBackend(TKovaObject* AOwner);
  TSkiaGPURenderBackend(TKovaObject* AOwner, std::unique_ptr<TGLDevice> ADevice);

  void Initialize(TWindowHandle ATargetHWND, int AWidthPixels, int AHeightPixels);
  TDeviceContext TargetDC() const { return FTargetDC; }
  TGLContext GLContext() const { return FGLContext; }

  void BeginFrame() override;
  // Flushes and swaps the buffers; nothing unless ready.
  void EndFrame() override;

protected:
  void BeforeDestruction() override;
  IPixelCanvas& Canvas() override;
  void FreeSurface() override;

private:
  void EnsureGLContext();
  void EnsureSurface();
  void FreeGLContext();

  std::unique_ptr<TGLDevice> FDevice;
  TWindowHandle FTargetHWND = nullptr;
  TDeviceContext FTargetDC = nullptr;
  TGLContext FGLContext = 0;
  bool FOwnsDC = false;
  std::unique_ptr<TGLPainter> FPainter;
  bool FSurface = false;
};

}  // namespace Kova
