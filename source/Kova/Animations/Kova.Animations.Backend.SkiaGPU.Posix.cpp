#include "Kova.Animations.Backend.SkiaGPU.h"

#include "zorit.tracking.h"

namespace Kova {

namespace {

// Natively there are no windows, so no device context is ever given and
// nothing past the first call is reached.
class TNoWindowsGLDevice : public TGLDevice {
public:
  TDeviceContext GetWindowDC(TWindowHandle) override {
    KOVA_TRACK();
    return nullptr;
  }
  void ReleaseWindowDC(TWindowHandle, TDeviceContext) override { KOVA_TRACK(); }
  TGLContext CreateContext(TDeviceContext) override {
    KOVA_TRACK();
    return 0;
  }
  bool MakeCurrent(TDeviceContext, TGLContext) override {
    KOVA_TRACK();
    return false;
  }
  void DeleteContext(TGLContext) override { KOVA_TRACK(); }
  std::unique_ptr<TGLPainter> CreatePainter() override {
    KOVA_TRACK();
    return nullptr;
  }
  void SwapBuffers(TDeviceContext) override { KOVA_TRACK(); }
};

}  // namespace

std::unique_ptr<TGLDevice> NewGLDevice() {
  KOVA_TRACK();
  return std::make_unique<TNoWindowsGLDevice>();
}

}  // namespace Kova
