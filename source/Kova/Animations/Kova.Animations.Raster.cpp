/*
 * Software drawing into a premultiplied pixel buffer. Colours are premultiplied once per
 * primitive, then reach the buffer through Blend, which also discards pixels outside the surface;
 * Clear alone overwrites directly. Filled shapes, ellipse outlines and wide or smoothed lines
 * share FillWhere, which samples a test function over a box, while plain hairlines and text masks
 * call Blend themselves.
 */
#include "Kova.Animations.Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "zorit.tracking.h"

namespace Kova {

namespace {
uint32_t Channel(uint32_t AColor, int AShift) {
  KOVA_TRACK();
  return (AColor >> AShift) & 0xFF;
}

// Each channel scaled by ACoverage / 255.
uint32_t Scale(uint32_t AColor, uint32_t ACoverage) {
  KOVA_TRACK();
  uint32_t result = 0;
  // Adding 127 rounds to the nearest value instead of down: 255 at coverage 128 gives 32767 / 255
  // = 128. The division comes before the shift, so no channel spills into its neighbour.
  for (int shift = 0; shift < 32; shift += 8) result |= (Channel(AColor, shift) * ACoverage + 127) / 255 << shift;
  return result;
}

// Squared distance from the point to the segment.
double SegmentDistance2(double PX, double PY, double X1, double Y1, double X2, double Y2) {
  KOVA_TRACK();
  const double dx = X2 - X1;
  const double dy = Y2 - Y1;
  const double length2 = dx * dx + dy * dy;
  // Clamping t to 0..1 measures to the nearer end point beyond the segment, which gives wide lines
  // round ends. A segment of length 0 counts as a point, avoiding a division by zero.
  const double t = length2 > 0 ? std::clamp(((PX - X1) * dx + (PY - Y1) * dy) / length2, 0.0, 1.0) : 0.0;
  const double ex = X1 + t * dx - PX;
  const double ey = Y1 + t * dy - PY;
  return ex * ex + ey * ey;
}

// Whether the point lies in the ellipse of the box grown by AGrow on every side.
bool InEllipse(const TPixelRect& ABox, double AGrow, double X, double Y) {
  KOVA_TRACK();
  const double rx = ABox.Width() / 2.0 + AGrow;
  const double ry = ABox.Height() / 2.0 + AGrow;
  // An ellipse shrunk to nothing contains no point, so an outline wider than its shape has no
  // hole.
  if (rx <= 0 || ry <= 0) return false;
  const double nx = (X - (ABox.Left + ABox.Right) / 2.0) / rx;
  const double ny = (Y - (ABox.Top + ABox.Bottom) / 2.0) / ry;
  return nx * nx + ny * ny <= 1.0;
}
}  // namespace

uint32_t Premultiply(TAlphaColor AColor) {
  KOVA_TRACK();
  const uint32_t alpha = Channel(AColor, 24);
  // Forcing alpha to 255 first makes the scaling return alpha itself in the top byte: 0x80FF0000
  // becomes 0x80800000.
  return Scale(AColor | 0xFF000000u, alpha);
}

// FPixels is sized from FWidth and FHeight, so those two must stay declared before it in the
// class.
TRaster::TRaster(int AWidth, int AHeight)
    : FWidth(SurfaceExtent(AWidth)),
      FHeight(SurfaceExtent(AHeight)),
      FPixels(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), 0) {
  KOVA_TRACK();
}

uint32_t TRaster::At(int X, int Y) const {
  KOVA_TRACK();
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  return FPixels[static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(X)];
}

void TRaster::Clear(TAlphaColor AColor) {
  KOVA_TRACK();
  std::fill(FPixels.begin(), FPixels.end(), Premultiply(AColor));
}

void TRaster::Blend(int X, int Y, uint32_t APremultiplied) {
  KOVA_TRACK();
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  uint32_t& pixel = FPixels[static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(X)];
  // Needs a premultiplied source: its channels are then at most its alpha, and the scaled
  // destination at most 255 - alpha, so the sum can't carry into the next channel. Example:
  // 0x80800000 over 0xFFFFFFFF adds 0x7F7F7F7F and gives 0xFFFF7F7F.
  pixel = APremultiplied + Scale(pixel, 255 - Channel(APremultiplied, 24));
}

// The box must enclose the whole shape, since pixels outside it are never tested. It is clipped to
// the surface before the loops, so a shape far outside costs nothing.
template <class TTest>
void TRaster::FillWhere(const TPixelRect& ABox, TAlphaColor AColor, bool AAntiAlias, TTest AInside) {
  KOVA_TRACK();
  const uint32_t color = Premultiply(AColor);
  const int samples = AAntiAlias ? 4 : 1;
  const int all = samples * samples;
  const int left = std::max(ABox.Left, 0);
  const int top = std::max(ABox.Top, 0);
  const int right = std::min(ABox.Right, FWidth);
  const int bottom = std::min(ABox.Bottom, FHeight);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      int inside = 0;
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx)
          inside += AInside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples) ? 1 : 0;
      // With 8 of 16 samples inside, the colour is scaled by 8 * 255 / 16 = 127.
      if (inside) Blend(x, y, inside == all ? color : Scale(color, static_cast<uint32_t>(inside * 255 / all)));
    }
}

void TRaster::FillRect(const TPixelRect& ARect, TAlphaColor AColor) {
  KOVA_TRACK();
  FillWhere(ARect, AColor, false, [](double, double) { return true; });
}

void TRaster::StrokeRect(const TPixelRect& ARect, int AWidth, TAlphaColor AColor) {
  KOVA_TRACK();
  // The bands don't overlap, so a translucent colour is blended only once at the corners.
  for (const TPixelRect& band : OutlineBands(ARect, AWidth).Bands) FillRect(band, AColor);
}

void TRaster::FillEllipse(const TPixelRect& ARect, TAlphaColor AColor, bool AAntiAlias) {
  KOVA_TRACK();
  FillWhere(ARect, AColor, AAntiAlias, [&ARect](double x, double y) { return InEllipse(ARect, 0, x, y); });
}

void TRaster::StrokeEllipse(const TPixelRect& ARect, int AWidth, TAlphaColor AColor, bool AAntiAlias) {
  KOVA_TRACK();
  // The extra pixel makes room for the half width lost in the division: width 3 reaches 1.5 pixels
  // out, and grow is 2.
  const int grow = AWidth / 2 + 1;
  const TPixelRect box{ARect.Left - grow, ARect.Top - grow, ARect.Right + grow, ARect.Bottom + grow};
  const double half = AWidth / 2.0;
  FillWhere(box, AColor, AAntiAlias, [&](double x, double y) {
    // The ring between the ellipse grown by half the width and the one shrunk by it.
    return InEllipse(ARect, half, x, y) && !InEllipse(ARect, -half, x, y);
  });
}

void TRaster::DrawLine(int X1, int Y1, int X2, int Y2, int AWidth, TAlphaColor AColor, bool AAntiAlias) {
  KOVA_TRACK();
  if (AWidth <= 1 && !AAntiAlias) {
    // A hairline: one pixel a step along the longer axis.
    const uint32_t color = Premultiply(AColor);
    // Each step moves one pixel along the longer axis, so there are no gaps and no pixel is
    // blended twice. From 0,0 to 4,2 it draws 0,0, 1,1, 2,1, 3,2 and 4,2; equal end points draw
    // one pixel.
    const int steps = std::max(std::abs(X2 - X1), std::abs(Y2 - Y1));
    for (int i = 0; i <= steps; ++i) {
      const double t = steps ? static_cast<double>(i) / steps : 0.0;
      Blend(static_cast<int>(std::lround(X1 + t * (X2 - X1))), static_cast<int>(std::lround(Y1 + t * (Y2 - Y1))),
            color);
    }
    return;
  }
  const TLineBand line = LineBand(X1, Y1, X2, Y2, AWidth);
  const double half = line.Width / 2.0;
  const int grow = AWidth / 2 + 1;
  const TPixelRect box{std::min(X1, X2) - grow, std::min(Y1, Y2) - grow, std::max(X1, X2) + grow,
                       std::max(Y1, Y2) + grow};
  FillWhere(box, AColor, AAntiAlias, [&](double x, double y) {
    return SegmentDistance2(x, y, line.X1, line.Y1, line.X2, line.Y2) < half * half;
  });
}

// Coverage must hold Width * Height bytes. The position may lie partly or wholly off the surface,
// as Blend drops those pixels.
void TRaster::BlendMask(const TTextMask& AMask, int ALeft, int ATop, TAlphaColor AColor) {
  KOVA_TRACK();
  const uint32_t color = Premultiply(AColor);
  for (int y = 0; y < AMask.Height; ++y)
    for (int x = 0; x < AMask.Width; ++x)
      if (const uint8_t coverage = AMask.Coverage[static_cast<size_t>(y) * static_cast<size_t>(AMask.Width) +
                                                  static_cast<size_t>(x)])
        Blend(ALeft + x, ATop + y, Scale(color, coverage));
}

}  // namespace Kova
