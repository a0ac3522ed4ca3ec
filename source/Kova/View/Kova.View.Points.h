#pragma once
// Points and pixels. Every length of the view layer is in KovaPoints; the one
// rule pixels = round(points x scale x zoom), halves to even, turns them into
// device pixels where a native window or a pixel surface is touched. The rule
// reads three process-wide values each time (nothing is cached), on the main
// thread only:
//  - ZoomFactor: the global zoom, 1 at start, never 0, negative or not finite;
//    it changes only through TZoomHelper::SetZoomFactor, which tells the
//    runtime's registered stages (and works without a runtime).
//  - ScaleFactor and BitmapScale: stored as 0 until the first
//    UpdateScaleFactor; a stored 0 reads as 1.
// TCoordinatesHelper is a control's own copy of its bounds, in points, that
// back ends ask for in pixels.
#include "Kova.Core.Types.h"

namespace Kova {

extern double ZoomFactor;
extern double ScaleFactor;
extern float BitmapScale;

class TZoomHelper {
public:
  TZoomHelper() = delete;

  // A value that is not above 0 or not finite counts as 1. The change then goes
  // to every stage the runtime has registered; a failure there (no runtime yet,
  // a raising stage) is dropped and the new zoom stays.
  static void SetZoomFactor(double AValue);
  static double ApplyZoom(double AValue);
  static double RemoveZoom(double AValue);
};

// The conversions. Stateless; callers pick the class through which they call,
// and only UpdateScaleFactor differs between the classes.
class TPointsHelper {
public:
  virtual ~TPointsHelper() = default;

  virtual int PointsToPixels(KovaPoints AValue) const;
  virtual KovaPoints PixelsToPoints(double AValue) const;
  // Without removing the zoom, for values that do not scale with it.
  virtual KovaPoints PixelsToPointsRaw(double AValue) const;
  // Here: scale and bitmap scale become 1.
  virtual void UpdateScaleFactor() const;
  virtual int PointsToPixelsForBitmap(KovaPoints AValue) const;

  static double GetScaleFactor();
  static float GetBitmapScale();
};

// The neutral helper, for code that needs no platform's scale.
const TPointsHelper& PointsHelper();

// The DPI taken when a monitor's DPI cannot be read.
constexpr int DefaultDPI = 96;

// DPI / 160 kept to exactly four decimals, the last digit rounded half to even.
double ScaleFactorForDPI(int ADpi);

// A helper whose scale comes from the primary monitor's DPI. The platform
// half answers ReadMonitorDPI; the rest is the same everywhere.
class TMonitorPointsHelper : public TPointsHelper {
public:
  // The base version, then ScaleFactor := ScaleFactorForDPI(GetDPI()).
  void UpdateScaleFactor() const override;
  // DefaultDPI when the monitor's DPI cannot be read.
  int GetDPI() const;

protected:
  // False when the platform cannot tell the DPI.
  virtual bool ReadMonitorDPI(int& ADpi) const = 0;
};

class TCoordinatesHelper {
public:
  TCoordinatesHelper(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight,
                     KovaPoints AContainerHeight);

  void SetLeading(KovaPoints AValue);
  void SetTop(KovaPoints AValue);
  void SetWidth(KovaPoints AValue);
  void SetHeight(KovaPoints AValue);

  KovaPoints Leading() const { return FLeading; }
  KovaPoints Top() const { return FTop; }
  KovaPoints Width() const { return FWidth; }
  KovaPoints Height() const { return FHeight; }

  // Converted at each call, so they follow the zoom without a setter.
  int GetLeadingInPixels() const;
  int GetTopInPixels() const;
  int GetWidthInPixels() const;
  int GetHeightInPixels() const;

  // The parent's height, kept up to date by the control model.
  KovaPoints FContainerHeight;

private:
  KovaPoints FLeading;
  KovaPoints FTop;
  KovaPoints FWidth;
  KovaPoints FHeight;
};

}  // namespace Kova
