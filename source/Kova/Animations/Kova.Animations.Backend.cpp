/*
 * Turns shapes given in points into whole-pixel geometry: boxes, outline bands, stroke widths and
 * line bands. Lengths in points go through ToPixels, so they follow the scale of the shared points
 * helper; the remaining functions are plain integer arithmetic on pixels already converted. The
 * functions keep no state of their own.
 */
#include "Kova.Animations.Backend.h"

#include <algorithm>

#include "Kova.View.Points.h"
#include "zorit.tracking.h"

namespace Kova {

int ToPixels(KovaPoints AValue) {
  KOVA_TRACK();
  return PointsHelper().PointsToPixels(AValue);
}

// The width is converted by itself rather than taken from the right edge, so rounding can put the
// right edge on another pixel than EdgePixelRect does.
TPixelRect GdiPlusPixelRect(const TRectF& ARect) {
  KOVA_TRACK();
  const int left = ToPixels(ARect.Left);
  const int top = ToPixels(ARect.Top);
  return {left, top, left + ToPixels(ARect.Width()), top + ToPixels(ARect.Height())};
}

TPixelRect EdgePixelRect(const TRectF& ARect) {
  KOVA_TRACK();
  return {ToPixels(ARect.Left), ToPixels(ARect.Top), ToPixels(ARect.Right), ToPixels(ARect.Bottom)};
}

TPixelRect CirclePixelBox(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius) {
  KOVA_TRACK();
  const int x = ToPixels(ACenterX);
  const int y = ToPixels(ACenterY);
  const int r = ToPixels(ARadius);
  return {x - r, y - r, x + r, y + r};
}

int SurfaceExtent(int APixels) {
  KOVA_TRACK();
  return std::max(APixels, 1);
}

// Example: box 10,10,20,20 with width 3 gives outside 1 and outer 9,9,22,22; the top band has rows
// 9 to 11, the bottom 19 to 21, and the side bands rows 12 to 18.
TOutlineBands OutlineBands(const TPixelRect& ABox, int AWidth) {
  KOVA_TRACK();
  const int outside = AWidth / 2;
  const TPixelRect outer{ABox.Left - outside, ABox.Top - outside, ABox.Right - outside + AWidth,
                         ABox.Bottom - outside + AWidth};
  const int innerTop = outer.Top + AWidth;
  // On a box thinner than the outline the two max calls shrink the bottom and right bands instead
  // of letting them overlap the others.
  const int innerBottom = std::max(outer.Bottom - AWidth, innerTop);
  return {{{outer.Left, outer.Top, outer.Right, innerTop},
           {outer.Left, innerBottom, outer.Right, outer.Bottom},
           {outer.Left, innerTop, outer.Left + AWidth, innerBottom},
           {std::max(outer.Right - AWidth, outer.Left + AWidth), innerTop, outer.Right, innerBottom}}};
}

TShapeStroke ShapeStroke(const TKovaPaint& APaint) {
  KOVA_TRACK();
  switch (APaint.Style) {
    case psStroke:
      return {false, LineWidth(APaint)};
    case psFill:
    case psBoth:
      return {true, 0};
  }
  // A style outside the enum draws nothing: no fill, outline 0.
  return {};
}

int LineWidth(const TKovaPaint& APaint) {
  KOVA_TRACK();
  return APaint.Style == psStroke ? std::max(ToPixels(APaint.StrokeWidth), 1) : 1;
}

TLineBand LineBand(int X1, int Y1, int X2, int Y2, int AWidth) {
  KOVA_TRACK();
  const double shift = AWidth <= 1 ? 0.5 : 0.0;
  return {X1 + shift, Y1 + shift, X2 + shift, Y2 + shift, static_cast<double>(std::max(AWidth, 1))};
}

int TextTopForBaseline(int ABaseline, int AAscent) {
  KOVA_TRACK();
  return ABaseline - AAscent;
}

}  // namespace Kova
