/*
 * Converts between points and pixels using the process-wide zoom and scale. Conversions to pixels
 * multiply by both and round into the int range, while conversions to points divide and stay
 * fractional. UpdateScaleFactor stores the scale that later conversions read, and SetZoomFactor
 * stores the zoom before announcing it. TCoordinatesHelper keeps bounds in points and converts on
 * request.
 */
#include "Kova.View.Points.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "Kova.Platform.Math.h"
#include "Kova.View.Stage.h"
#include "zorit.tracking.h"

namespace Kova {

double ZoomFactor = 1.0;
double ScaleFactor = 0;
float BitmapScale = 0;

namespace {
// Pixels leave as 32-bit integers; values beyond that range stop at its ends.
int RoundToPixels(double AValue) {
  const int64_t rounded = RoundHalfEven(AValue);
  if (rounded > INT_MAX) return INT_MAX;
  if (rounded < INT_MIN) return INT_MIN;
  return static_cast<int>(rounded);
}
}  // namespace

void TZoomHelper::SetZoomFactor(double AValue) {
  KOVA_TRACK();
  // An infinite zoom would turn every length into an infinite pixel count.
  ZoomFactor = (AValue > 0 && std::isfinite(AValue)) ? AValue : 1.0;
  // The zoom is stored by now, so stages that recalculate during the announcement already read the
  // new value.
  try {
    if (IViewApplication* application = StartedViewApplication()) application->NotifyZoomChanged();
  } catch (...) {
    // Announcing is best effort: the zoom is set either way.
  }
}

double TZoomHelper::ApplyZoom(double AValue) {
  KOVA_TRACK();
  return AValue * ZoomFactor;
}

double TZoomHelper::RemoveZoom(double AValue) {
  KOVA_TRACK();
  return AValue / ZoomFactor;
}

// With scale 0.6 and zoom 1.5, 10 points become 10 x 0.6 x 1.5 = 9 pixels.
int TPointsHelper::PointsToPixels(KovaPoints AValue) const {
  KOVA_TRACK();
  return RoundToPixels((AValue * GetScaleFactor()) * ZoomFactor);
}

KovaPoints TPointsHelper::PixelsToPoints(double AValue) const {
  KOVA_TRACK();
  return (AValue / ZoomFactor) / GetScaleFactor();
}

// At scale 0.6, 9 pixels give 15 points here whatever the zoom; PixelsToPoints at zoom 1.5 gives
// 10.
KovaPoints TPointsHelper::PixelsToPointsRaw(double AValue) const {
  KOVA_TRACK();
  return AValue / GetScaleFactor();
}

void TPointsHelper::UpdateScaleFactor() const {
  KOVA_TRACK();
  ScaleFactor = 1.0;
  BitmapScale = 1.0f;
}

int TPointsHelper::PointsToPixelsForBitmap(KovaPoints AValue) const {
  KOVA_TRACK();
  // Rounds twice, so the bitmap follows the on-screen pixel size: 3 points at scale 1 and zoom 1.5
  // are 4.5, hence 4 pixels, and bitmap scale 1.5 makes that 6, where a single rounding of 6.75
  // would give 7.
  return RoundToPixels(static_cast<double>(PointsToPixels(AValue)) * static_cast<double>(GetBitmapScale()));
}

double TPointsHelper::GetScaleFactor() {
  KOVA_TRACK();
  // Also keeps the conversions to points from dividing by zero before a scale is stored.
  return ScaleFactor == 0 ? 1.0 : ScaleFactor;
}

float TPointsHelper::GetBitmapScale() {
  KOVA_TRACK();
  return BitmapScale == 0 ? 1.0f : BitmapScale;
}

// The scale lives in globals, so this helper also uses what a monitor helper's UpdateScaleFactor
// stored.
const TPointsHelper& PointsHelper() {
  KOVA_TRACK();
  static const TPointsHelper helper;
  return helper;
}

double ScaleFactorForDPI(int ADpi) {
  KOVA_TRACK();
  // In integers, so the fourth decimal is rounded exactly: q = DPI x 62.5.
  constexpr int64_t divisor = 1600000;
  const int64_t dividend = static_cast<int64_t>(ADpi) * 100000000;
  int64_t q = dividend / divisor;
  const int64_t twiceRemainder = 2 * (dividend % divisor);
  // A tie moves up only from an odd q: 97 DPI is 6062.5 and stays 6062 (0.6062), 99 DPI is 6187.5
  // and becomes 6188 (0.6188).
  if (twiceRemainder > divisor || (twiceRemainder == divisor && q % 2 != 0)) ++q;
  // Integer division truncates towards zero, so a negative DPI leaves a negative remainder and
  // needs the mirrored step.
  if (twiceRemainder < -divisor || (twiceRemainder == -divisor && q % 2 != 0)) --q;
  return static_cast<double>(q) / 10000;
}

void TMonitorPointsHelper::UpdateScaleFactor() const {
  KOVA_TRACK();
  // Must come first: it resets ScaleFactor to 1 and would wipe out the monitor's scale. The bitmap
  // scale it sets stays at 1.
  TPointsHelper::UpdateScaleFactor();
  ScaleFactor = ScaleFactorForDPI(GetDPI());
}

int TMonitorPointsHelper::GetDPI() const {
  KOVA_TRACK();
  int dpi = 0;
  return ReadMonitorDPI(dpi) ? dpi : DefaultDPI;
}

TCoordinatesHelper::TCoordinatesHelper(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight,
                                       KovaPoints AContainerHeight)
    : FContainerHeight(AContainerHeight), FLeading(ALeading), FTop(ATop), FWidth(AWidth), FHeight(AHeight) {
  KOVA_TRACK();
}

void TCoordinatesHelper::SetLeading(KovaPoints AValue) {
  KOVA_TRACK();
  FLeading = AValue;
}

void TCoordinatesHelper::SetTop(KovaPoints AValue) {
  KOVA_TRACK();
  FTop = AValue;
}

void TCoordinatesHelper::SetWidth(KovaPoints AValue) {
  KOVA_TRACK();
  FWidth = AValue;
}

void TCoordinatesHelper::SetHeight(KovaPoints AValue) {
  KOVA_TRACK();
  FHeight = AValue;
}

// Each bound is rounded separately, so sums can differ from a rounded edge: leading 1.5 and width
// 1.5 at scale and zoom 1 give 2 + 2 = 4 pixels, though the edge lies at 3.
int TCoordinatesHelper::GetLeadingInPixels() const {
  KOVA_TRACK();
  return PointsHelper().PointsToPixels(FLeading);
}

int TCoordinatesHelper::GetTopInPixels() const {
  KOVA_TRACK();
  return PointsHelper().PointsToPixels(FTop);
}

int TCoordinatesHelper::GetWidthInPixels() const {
  KOVA_TRACK();
  return PointsHelper().PointsToPixels(FWidth);
}

int TCoordinatesHelper::GetHeightInPixels() const {
  KOVA_TRACK();
  return PointsHelper().PointsToPixels(FHeight);
}

}  // namespace Kova
