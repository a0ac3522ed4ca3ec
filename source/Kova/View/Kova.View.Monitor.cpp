/*
 * Answers each screen dimension by asking GetSize for both and dropping the other; the pixel
 * variant reads the screen in pixels and divides zoom and scale out through PointsHelper.
 */
#include "Kova.View.Monitor.h"

#include "zorit.tracking.h"

namespace Kova {

KovaPoints TKovaMonitor::Width() const {
  KOVA_TRACK();
  KovaPoints width = 0, height = 0;
  GetSize(width, height);
  return width;
}

KovaPoints TKovaMonitor::Height() const {
  KOVA_TRACK();
  KovaPoints width = 0, height = 0;
  GetSize(width, height);
  return height;
}

void TPixelMonitor::GetSize(KovaPoints& AWidth, KovaPoints& AHeight) const {
  KOVA_TRACK();
  int width = 0, height = 0;
  ReadScreenPixels(width, height);
  AWidth = PointsHelper().PixelsToPoints(width);
  AHeight = PointsHelper().PixelsToPoints(height);
}

}  // namespace Kova
