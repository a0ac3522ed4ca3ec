/*
 * Supplies the GPU back end with its window-system calls through GDI and WGL, and with its drawing
 * through OpenGL immediate mode. The device makes a context and, once that is current, a painter;
 * the painter keeps no data of its own and draws on whichever context is current. BeginSurface
 * must run before any drawing, as it sets the projection and blending the other methods rely on.
 * Ellipses and wide or smoothed lines are built from EdgeStops, whose coverages become vertex
 * alphas that GL interpolates, so smoothing needs no multisampling.
 */
#include "Kova.Animations.Backend.SkiaGPU.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Kova.Platform.Windows.h"
#include "zorit.tracking.h"

#include <GL/gl.h>

namespace Kova {

namespace {

// The colour with its alpha scaled by ACoverage (0..1).
void SetColor(TAlphaColor AColor, double ACoverage = 1.0) {
  KOVA_TRACK();
  // Bytes run alpha, red, green, blue from the top, and each cast keeps the low eight bits. Alpha
  // 0x80 at coverage 0.5 gives 64.
  glColor4ub(static_cast<GLubyte>(AColor >> 16), static_cast<GLubyte>(AColor >> 8), static_cast<GLubyte>(AColor),
             static_cast<GLubyte>(std::lround(((AColor >> 24) & 0xFF) * ACoverage)));
}

// A point across an edge: its offset from the edge in pixels, outwards, and
// the coverage there.
struct TEdgeStop {
  // Negative values lie inside the edge, positive ones outside.
  double Offset;
  double Coverage;
};

// Across a band of AWidth pixels centred on an edge: hard edges cover it
// fully; smoothed ones fade from full to none over the pixel centred on each
// side, so a pixel is covered by the share of it inside the band.
std::vector<TEdgeStop> EdgeStops(double AWidth, bool AAntiAlias) {
  KOVA_TRACK();
  const double half = AWidth / 2.0;
  if (!AAntiAlias) return {{-half, 1}, {half, 1}};
  // For a width of 4 the stops are -2.5, -1.5, 1.5 and 2.5 with coverages 0, 1, 1, 0; hard edges
  // would give -2 and 2. Below a width of 1 the two middle stops change order.
  return {{-half - 0.5, 0}, {-half + 0.5, 1}, {half - 0.5, 1}, {half + 0.5, 0}};
}

// Points of the ellipse in the box grown by AGrow, a full turn.
template <class TEmit>
void EllipsePoints(const TPixelRect& ABox, double AGrow, TEmit AEmit) {
  KOVA_TRACK();
  const double cx = (ABox.Left + ABox.Right) / 2.0;
  const double cy = (ABox.Top + ABox.Bottom) / 2.0;
  // A negative AGrow can exceed the radius: a box 2 wide grown by -1.5 would get -0.5 and turn its
  // points to the opposite side. Stopping at 0 collapses them onto the centre line instead.
  const double rx = std::max(ABox.Width() / 2.0 + AGrow, 0.0);
  const double ry = std::max(ABox.Height() / 2.0 + AGrow, 0.0);
  constexpr int kSegments = 72;
  // Runs to kSegments inclusive, giving 73 points 5 degrees apart; the last repeats the first and
  // closes the fan or strip.
  for (int i = 0; i <= kSegments; ++i) {
    const double angle = 2 * 3.14159265358979323846 * i / kSegments;
    AEmit(cx + rx * std::cos(angle), cy + ry * std::sin(angle));
  }
}

// The ring between the ellipses grown by each stop's offset, its coverage
// shading from one to the next.
void EllipseBands(const TPixelRect& ABox, const std::vector<TEdgeStop>& AStops, TAlphaColor AColor) {
  KOVA_TRACK();
  // Four stops give three rings: fade in, solid, fade out. A single stop gives none, which is how
  // a hard-edged fill ends up without a fade.
  for (size_t band = 0; band + 1 < AStops.size(); ++band) {
    std::vector<std::pair<double, double>> inner;
    std::vector<std::pair<double, double>> outer;
    // Both passes use the same angles, so points with the same index lie opposite each other and
    // can be paired in the strip.
    EllipsePoints(ABox, AStops[band].Offset, [&inner](double x, double y) { inner.emplace_back(x, y); });
    EllipsePoints(ABox, AStops[band + 1].Offset, [&outer](double x, double y) { outer.emplace_back(x, y); });
    glBegin(GL_QUAD_STRIP);
    for (size_t i = 0; i < inner.size(); ++i) {
      SetColor(AColor, AStops[band].Coverage);
      glVertex2d(inner[i].first, inner[i].second);
      SetColor(AColor, AStops[band + 1].Coverage);
      glVertex2d(outer[i].first, outer[i].second);
    }
    glEnd();
  }
}

// OpenGL 1.1 immediate mode with a projection of one unit a pixel, origin top-left.
class TWinGLPainter : public TGLPainter {
public:
  bool BeginSurface(int AWidth, int AHeight) override {
    KOVA_TRACK();
    glViewport(0, 0, AWidth, AHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is AHeight and top is 0, which turns GL's upward y axis into one that grows
    // downwards, as in pixel boxes.
    glOrtho(0, AWidth, AHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Shapes cover each other in the order they are drawn, not by depth.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Colours are passed with straight alpha, not premultiplied, so the source has to be
    // multiplied by its alpha here.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // An error still pending from an earlier GL call also makes this false, since glGetError
    // reports recorded errors.
    return glGetError() == GL_NO_ERROR;
  }
  void Flush() override {
    KOVA_TRACK();
    glFlush();
  }
  void Clear(TAlphaColor AColor) override {
    KOVA_TRACK();
    glClearColor(((AColor >> 16) & 0xFF) / 255.0f, ((AColor >> 8) & 0xFF) / 255.0f, (AColor & 0xFF) / 255.0f,
                 ((AColor >> 24) & 0xFF) / 255.0f);
    // glClear ignores blending, so a translucent colour replaces the old pixels, alpha included.
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void FillRect(const TPixelRect& ARect, TAlphaColor AColor) override {
    KOVA_TRACK();
    // glRecti would draw a box with swapped corners as well, so inverted boxes have to be dropped
    // here.
    if (ARect.Width() <= 0 || ARect.Height() <= 0) return;
    SetColor(AColor);
    glRecti(ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
  }
  void StrokeRect(const TPixelRect& ARect, int AWidth, TAlphaColor AColor) override {
    KOVA_TRACK();
    for (const TPixelRect& band : OutlineBands(ARect, AWidth).Bands) FillRect(band, AColor);
  }
  void FillEllipse(const TPixelRect& ARect, TAlphaColor AColor, bool AAntiAlias) override {
    KOVA_TRACK();
    // The outer half of a band of width 0 on the edge: solid up to its first
    // stop, then (smoothed) the fade.
    const std::vector<TEdgeStop> stops = EdgeStops(0, AAntiAlias);
    // Smoothed, this keeps the last two of four stops: -0.5 with coverage 1 and 0.5 with coverage
    // 0. Hard-edged, it keeps one stop at offset 0.
    const std::vector<TEdgeStop> outside(stops.begin() + static_cast<std::ptrdiff_t>(stops.size() / 2), stops.end());
    SetColor(AColor);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2d((ARect.Left + ARect.Right) / 2.0, (ARect.Top + ARect.Bottom) / 2.0);
    // The fan ends where the fade begins, so the two do not overlap and a translucent colour is
    // not blended twice.
    EllipsePoints(ARect, outside.front().Offset, [](double x, double y) { glVertex2d(x, y); });
    glEnd();
    EllipseBands(ARect, outside, AColor);
  }
  void StrokeEllipse(const TPixelRect& ARect, int AWidth, TAlphaColor AColor, bool AAntiAlias) override {
    KOVA_TRACK();
    EllipseBands(ARect, EdgeStops(AWidth, AAntiAlias), AColor);
  }
  void DrawLine(int X1, int Y1, int X2, int Y2, int AWidth, TAlphaColor AColor, bool AAntiAlias) override {
    KOVA_TRACK();
    SetColor(AColor);
    if (AWidth <= 1 && !AAntiAlias) {
      // Through the pixel centres, both ends drawn.
      glBegin(GL_LINES);
      // Pixel 3 spans 3 to 4, so its centre is at 3.5.
      glVertex2d(X1 + 0.5, Y1 + 0.5);
      glVertex2d(X2 + 0.5, Y2 + 0.5);
      glEnd();
      // GL leaves out the last pixel of a line; the point adds it, and is all that is drawn when
      // both ends are the same.
      glBegin(GL_POINTS);
      glVertex2d(X2 + 0.5, Y2 + 0.5);
      glEnd();
      return;
    }
    const TLineBand line = LineBand(X1, Y1, X2, Y2, AWidth);
    // The lower bound prevents a division by zero when both ends coincide; the normal is then 0
    // and the strip has no area.
    const double length = std::max(std::hypot(line.X2 - line.X1, line.Y2 - line.Y1), 1e-9);
    // The unit normal of the line: going right from (0, 0) to (10, 0) it is (0, 1), one pixel
    // down.
    const double nx = -(line.Y2 - line.Y1) / length;
    const double ny = (line.X2 - line.X1) / length;
    glBegin(GL_QUAD_STRIP);
    // Each stop adds one vertex at either end, so the strip grows across the line. Only the long
    // sides fade; the ends are cut straight.
    for (const TEdgeStop& stop : EdgeStops(line.Width, AAntiAlias)) {
      SetColor(AColor, stop.Coverage);
      glVertex2d(line.X1 + nx * stop.Offset, line.Y1 + ny * stop.Offset);
      glVertex2d(line.X2 + nx * stop.Offset, line.Y2 + ny * stop.Offset);
    }
    glEnd();
  }
  void BlendMask(const TTextMask& AMask, int ALeft, int ATop, TAlphaColor AColor) override {
    KOVA_TRACK();
    if (AMask.Width <= 0 || AMask.Height <= 0) return;
    const uint32_t alpha = (AColor >> 24) & 0xFF;
    // Coverage must hold Width * Height entries, as glDrawPixels reads four bytes for each pixel
    // of that area.
    std::vector<uint8_t> rgba(AMask.Coverage.size() * 4);
    for (size_t i = 0; i < AMask.Coverage.size(); ++i) {
      rgba[i * 4] = static_cast<uint8_t>(AColor >> 16);
      rgba[i * 4 + 1] = static_cast<uint8_t>(AColor >> 8);
      rgba[i * 4 + 2] = static_cast<uint8_t>(AColor);
      // Coverage 128 with alpha 128 gives 16384 / 255, cut to 64. The colour bytes stay unscaled
      // because blending multiplies by alpha.
      rgba[i * 4 + 3] = static_cast<uint8_t>(AMask.Coverage[i] * alpha / 255);
    }
    // Rows go down from the raster position.
    glRasterPos2i(ALeft, ATop);
    glPixelZoom(1.0f, -1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(AMask.Width, AMask.Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The zoom is context state, so it is put back for later pixel drawing.
    glPixelZoom(1.0f, 1.0f);
  }
};

// Keeps no handles: the caller stores what it gets and passes it back for release.
class TWinGLDevice : public TGLDevice {
public:
  TDeviceContext GetWindowDC(TWindowHandle AWindow) override {
    KOVA_TRACK();
    return GetDC(static_cast<HWND>(AWindow));
  }
  void ReleaseWindowDC(TWindowHandle AWindow, TDeviceContext ADC) override {
    KOVA_TRACK();
    ReleaseDC(static_cast<HWND>(AWindow), static_cast<HDC>(ADC));
  }
  TGLContext CreateContext(TDeviceContext ADC) override {
    KOVA_TRACK();
    HDC dc = static_cast<HDC>(ADC);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = ChoosePixelFormat(dc, &format);
    // The format must be set on the device context before wglCreateContext, which fails without
    // one.
    if (!chosen || !SetPixelFormat(dc, chosen, &format)) return 0;
    return reinterpret_cast<TGLContext>(wglCreateContext(dc));
  }
  bool MakeCurrent(TDeviceContext ADC, TGLContext AContext) override {
    KOVA_TRACK();
    return wglMakeCurrent(static_cast<HDC>(ADC), reinterpret_cast<HGLRC>(AContext)) != FALSE;
  }
  void DeleteContext(TGLContext AContext) override {
    KOVA_TRACK();
    wglDeleteContext(reinterpret_cast<HGLRC>(AContext));
  }
  std::unique_ptr<TGLPainter> CreatePainter() override {
    KOVA_TRACK();
    // glGetString returns null when no context is current, so MakeCurrent has to come before this.
    if (!glGetString(GL_VERSION)) return nullptr;
    return std::make_unique<TWinGLPainter>();
  }
  void SwapBuffers(TDeviceContext ADC) override {
    KOVA_TRACK();
    ::SwapBuffers(static_cast<HDC>(ADC));
  }
};

}  // namespace

std::unique_ptr<TGLDevice> NewGLDevice() {
  KOVA_TRACK();
  return std::make_unique<TWinGLDevice>();
}

}  // namespace Kova
