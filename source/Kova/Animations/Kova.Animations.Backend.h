#pragma once
// IKovaRenderBackend: draws one frame at a time into an off-screen surface and
// presents it on a window or a device context. Coordinates and sizes arrive
// in KovaPoints; each back end turns them into whole device pixels when it
// draws. Every drawing operation does nothing unless the last BeginFrame left
// the back end ready; EndFrame presents only then and leaves the ready state
// as it is. Implementations are components freed by their owner: an interface
// reference never frees one.
// Main thread only, inside a window's paint handling.
#include <cstdint>
#include <string>

#include "Kova.Core.Types.h"
#include "Kova.View.Types.h"

namespace Kova {

// Handles of the operating system, opaque outside Windows (HDC, HWND).
using TDeviceContext = void*;
using TWindowHandle = void*;

enum TKovaPaintStyle : uint8_t { psStroke, psFill, psBoth };

struct TKovaPaint {
  TAlphaColor Color = 0;
  KovaPoints StrokeWidth = 0;
  TKovaPaintStyle Style = psFill;
  bool AntiAlias = false;
};

// A rectangle in points.
struct TRectF {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
};

class IKovaRenderBackend {
public:
  // Makes sure the surface for the current size exists; ready when drawing is possible.
  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;
  // Replaces every pixel of the surface with the colour.
  virtual void Clear(TAlphaColor AColor) = 0;
  virtual void DrawLine(KovaPoints X1, KovaPoints Y1, KovaPoints X2, KovaPoints Y2, const TKovaPaint& APaint) = 0;
  virtual void DrawRect(const TRectF& ARect, const TKovaPaint& APaint) = 0;
  virtual void DrawCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius, const TKovaPaint& APaint) = 0;
  virtual void DrawEllipse(const TRectF& ARect, const TKovaPaint& APaint) = 0;
  // Nothing for an empty text.
  virtual void DrawText(const std::string& AText, KovaPoints AX, KovaPoints AY, KovaPoints AFontSize,
                        TAlphaColor AFontColor) = 0;
  // False before the first BeginFrame.
  virtual bool IsReady() const = 0;
  // The frame's size in points, from the pixel size last given to Initialize or Resize.
  virtual KovaPoints GetWidth() const = 0;
  virtual KovaPoints GetHeight() const = 0;

protected:
  // Not freed through the interface.
  ~IKovaRenderBackend() = default;
};

// The geometry rules of the back ends, in device pixels, through the neutral
// points helper (the current scale and zoom).
struct TPixelRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TPixelRect&) const = default;
};

// A length in points as whole device pixels.
int ToPixels(KovaPoints AValue);
// GDI+: left, top, width and height each converted; the right edge is the
// converted left plus the converted width.
TPixelRect GdiPlusPixelRect(const TRectF& ARect);
// The raster and GL back ends: each of the four edges converted.
TPixelRect EdgePixelRect(const TRectF& ARect);
// The box of a circle: centre and radius each converted.
TPixelRect CirclePixelBox(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius);
// A surface is at least 1 pixel wide and high.
int SurfaceExtent(int APixels);

// The four bands of a rectangle's outline of AWidth pixels, centred on its
// edges (AWidth / 2 pixels outside, rounded down): top and bottom full width,
// left and right between them. They do not overlap.
struct TOutlineBands {
  TPixelRect Bands[4];
};
TOutlineBands OutlineBands(const TPixelRect& ABox, int AWidth);

// How the raster and GL back ends draw a shape with a paint: the outline's
// width in pixels (0: none) and whether it is filled. A stroke of converted
// width 0 is a hairline of 1 pixel; stroke-and-fill keeps the default width
// 0, so it renders as a fill.
struct TShapeStroke {
  bool Fill = false;
  int Outline = 0;
  bool operator==(const TShapeStroke&) const = default;
};
TShapeStroke ShapeStroke(const TKovaPaint& APaint);
// A line is a hairline of 1 pixel unless its paint strokes with a wider width.
int LineWidth(const TKovaPaint& APaint);
// The band a line of AWidth pixels covers when drawn as an area (smoothed
// or wide): a hairline runs through the centres of its end pixels, a wider
// line along the points themselves; at least 1 pixel wide.
struct TLineBand {
  double X1 = 0;
  double Y1 = 0;
  double X2 = 0;
  double Y2 = 0;
  double Width = 1;
};
TLineBand LineBand(int X1, int Y1, int X2, int Y2, int AWidth);
// The raster and GL back ends place text on its baseline: the top of its cell
// is the baseline less the font's ascent.
int TextTopForBaseline(int ABaseline, int AAscent);

}  // namespace Kova
