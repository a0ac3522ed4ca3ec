#include "Kova.Animations.Raster.h"

#include "zorit.tracking.h"

namespace Kova {

// No system font natively: texts leave no ink.
TTextMask RenderTextMask(const std::string&, int) {
  KOVA_TRACK();
  return {};
}

// No device contexts natively: nothing to copy to.
void PresentRaster(const TRaster&, TDeviceContext) { KOVA_TRACK(); }

}  // namespace Kova
