/*
 * Checks the raster and the GL back end without a real window. The raster tests draw on a small
 * surface and compare its pixels with marks such as "..#####..", one character a pixel, or with
 * summed coverage. The GL tests put a fake window system under the back end, which logs each call
 * as text, and compare the log with the expected order of creating, using and freeing contexts.
 * Back ends are made under a test root that frees them, and the global scale and zoom are set to 1
 * for each test and restored after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kova.Animations.Backend.Skia.h"
#include "Kova.Animations.Backend.SkiaGPU.h"
#include "Kova.Core.ObjectUnit.h"
#include "Kova.View.Points.h"
#include "TestRoot.h"

namespace Kova {
namespace {

// Scale and zoom as a test sets them, put back afterwards.
class Backends : public testing::Test {
protected:
  // The default initializers of FScale and FZoom run before this body, so they hold the values
  // from before the test when the globals are set to 1 here.
  Backends() { SetScale(1, 1); }
  ~Backends() override {
    ScaleFactor = FScale;
    ZoomFactor = FZoom;
  }
  static void SetScale(double AScale, double AZoom) {
    ScaleFactor = AScale;
    ZoomFactor = AZoom;
  }
  // Edges are hard by default (the last field is false), so a pixel is either painted or clear and
  // the rows can be compared exactly.
  static TKovaPaint Paint(TKovaPaintStyle AStyle, KovaPoints AWidth = 0, TAlphaColor AColor = 0xFF0000FF) {
    return {AColor, AWidth, AStyle, false};
  }
  // Which of the pixels in the row are painted (not the clear colour).
  static std::string Row(const TRaster& ARaster, int Y, int AFrom, int ATo) {
    // ATo is included: Row(surface, 7, 3, 11) gives nine marks, the first for column 3.
    std::string marks;
    for (int x = AFrom; x <= ATo; ++x) marks += ARaster.At(x, Y) == 0xFFFFFFFF ? '.' : '#';
    return marks;
  }
  static std::string Column(const TRaster& ARaster, int X, int AFrom, int ATo) {
    std::string marks;
    for (int y = AFrom; y <= ATo; ++y) marks += ARaster.At(X, y) == 0xFFFFFFFF ? '.' : '#';
    return marks;
  }
  // A raster back end of 20 x 20 pixels, cleared to opaque white.
  TSkiaRenderBackend* Raster() {
    // Each call makes a new back end under the root, so a case never sees the pixels of the one
    // before. BeginFrame has to come before Clear, since it is what creates the surface.
    auto* backend = New<TSkiaRenderBackend>(root.get());
    backend->Initialize(nullptr, 20, 20);
    backend->BeginFrame();
    backend->Clear(0xFFFFFFFF);
    return backend;
  }

  TOwnedPtr<Testing::TTestRoot> root{New<Testing::TTestRoot>()};

private:
  double FScale = ScaleFactor;
  double FZoom = ZoomFactor;
};

TEST_F(Backends, RectangleEdgesConvertPerBackEnd) {
  // One point becomes 0.6 * 1.5 = 0.9 pixels, so 5 points are 4.5 and convert to 4, while 10
  // points are 9. GDI+ converts the width of 5 by itself and ends at 4 + 4 = 8; the edge
  // conversion takes 10 directly and ends at 9.
  SetScale(0.6, 1.5);
  const TRectF rect{5, 5, 10, 10};
  EXPECT_EQ(GdiPlusPixelRect(rect), (TPixelRect{4, 4, 8, 8}));
  EXPECT_EQ(EdgePixelRect(rect), (TPixelRect{4, 4, 9, 9}));
  // The raster back end fills up to the converted right edge.
  TSkiaRenderBackend* backend = Raster();
  backend->DrawRect(rect, Paint(psFill));
  // The right edge 9 is exclusive: columns 4 to 8 are painted, and the string starts at column 3.
  EXPECT_EQ(Row(*backend->Surface(), 6, 3, 10), ".#####..");
}

TEST_F(Backends, StrokesFillsAndHairlines) {
  // Shape is the fill flag followed by the outline width, and Line is the width of a line drawn
  // with the same paint. A stroke of width 0 still gives 1 pixel, and a fill's width of 3 is
  // ignored by both.
  const struct {
    TKovaPaint Paint;
    TShapeStroke Shape;
    int Line;
  } cases[] = {
      {Paint(psStroke, 0), {false, 1}, 1},
      {Paint(psStroke, 3), {false, 3}, 3},
      {Paint(psFill, 3), {true, 0}, 1},
      // Stroke-and-fill keeps the default width 0: a fill.
      {Paint(psBoth, 5), {true, 0}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShapeStroke(c.Paint), c.Shape) << int(c.Paint.Style) << " " << c.Paint.StrokeWidth;
    EXPECT_EQ(LineWidth(c.Paint), c.Line) << int(c.Paint.Style) << " " << c.Paint.StrokeWidth;
  }
  // A surface is at least 1 pixel each way, so 0 and negative sizes become 1 and larger ones stay
  // as they are.
  EXPECT_EQ(SurfaceExtent(0), 1);
  EXPECT_EQ(SurfaceExtent(-4), 1);
  EXPECT_EQ(SurfaceExtent(7), 7);
  // The text's top lies the ascent above the baseline: 30 - 12 = 18.
  EXPECT_EQ(TextTopForBaseline(30, 12), 18);
}

// Rectangle 5..10: a fill covers columns 5 to 9, an outline of width 1 also
// column 10, and stroke-and-fill of any width paints exactly the fill.
TEST_F(Backends, TheRasterDrawsShapesByTheirStroke) {
  // Row 7 crosses the two sides but not the top or bottom outline. A stroke is centred on the
  // edge: width 2 covers columns 4 and 5 around edge 5, and 9 and 10 around edge 10, hence
  // ".##...##." from column 3.
  const TRectF rect{5, 5, 10, 10};
  const struct {
    TKovaPaint Paint;
    const char* Row7;
  } cases[] = {{Paint(psFill), "..#####.."},
               {Paint(psBoth, 5), "..#####.."},
               {Paint(psStroke, 0), "..#....#."},
               {Paint(psStroke, 2), ".##...##."}};
  for (const auto& c : cases) {
    TSkiaRenderBackend* backend = Raster();
    backend->DrawRect(rect, c.Paint);
    EXPECT_EQ(Row(*backend->Surface(), 7, 3, 11), c.Row7) << int(c.Paint.Style) << " " << c.Paint.StrokeWidth;
  }
}

TEST_F(Backends, LinesAreHairlinesUnlessStroked) {
  // The marks are rows 8 to 12 of column 8, midway along a horizontal line at y = 10. Width 4
  // covers 10 - 2 up to but not including 10 + 2, so rows 8 to 11; with the other paints row 10
  // alone is painted.
  const struct {
    TKovaPaint Paint;
    const char* Column;
  } cases[] = {{Paint(psFill, 6), "..#.."}, {Paint(psBoth, 6), "..#.."}, {Paint(psStroke, 0), "..#.."},
               {Paint(psStroke, 4), "####."}};
  for (const auto& c : cases) {
    TSkiaRenderBackend* backend = Raster();
    backend->DrawLine(2, 10, 15, 10, c.Paint);
    EXPECT_EQ(Column(*backend->Surface(), 8, 8, 12), c.Column) << int(c.Paint.Style) << " " << c.Paint.StrokeWidth;
  }
}

// On a transparent surface a pixel's alpha is its coverage. Smoothed, edge
// pixels are partly covered and the shape's area is kept; hard, every pixel
// is covered or not.
TEST_F(Backends, AntiAliasedEdgesArePartlyCovered) {
  constexpr double kPi = 3.14159265358979323846;
  // The expected areas are plain geometry. The outline of width 2 on radius 8 is a ring from 7 to
  // 9, so pi * (81 - 49). The lines count a round cap at both ends, together one full circle:
  // width 4 adds pi * 2 * 2, and the hairline, 1 pixel wide, adds pi * 0.5 * 0.5 = pi / 4.
  const struct {
    const char* Shape;
    void (*Draw)(IKovaRenderBackend&, bool);
    int InsideX, InsideY;  // a pixel fully inside; -1 for none
    double Area;
  } cases[] = {
      {"filled circle", [](IKovaRenderBackend& b, bool aa) { b.DrawCircle(10, 10, 8, {0xFF0000FF, 0, psFill, aa}); },
       10, 10, kPi * 64},
      {"outlined circle",
       [](IKovaRenderBackend& b, bool aa) { b.DrawCircle(10, 10, 8, {0xFF0000FF, 2, psStroke, aa}); }, 10, 2,
       kPi * (81 - 49)},
      {"wide line", [](IKovaRenderBackend& b, bool aa) { b.DrawLine(2, 3, 17, 14, {0xFF0000FF, 4, psStroke, aa}); },
       9, 8, std::hypot(15, 11) * 4 + kPi * 4},
      {"hairline", [](IKovaRenderBackend& b, bool aa) { b.DrawLine(2, 2, 17, 12, {0xFF0000FF, 0, psStroke, aa}); },
       -1, -1, std::hypot(15, 10) + kPi / 4},
  };
  for (const auto& c : cases)
    for (const bool antiAlias : {true, false}) {
      // Raster() is not used here because it clears to opaque white, which would make alpha 255
      // everywhere and hide the coverage.
      auto* backend = New<TSkiaRenderBackend>(root.get());
      backend->Initialize(nullptr, 20, 20);
      backend->BeginFrame();
      c.Draw(*backend, antiAlias);
      const TRaster& surface = *backend->Surface();
      int partial = 0;
      int full = 0;
      double area = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
          const uint32_t alpha = surface.At(x, y) >> 24;
          partial += alpha > 0 && alpha < 255 ? 1 : 0;
          full += alpha == 255 ? 1 : 0;
          // A pixel covered by half has an alpha near 128 and adds about 0.5, so the sum
          // approximates the shape's area in pixels.
          area += alpha / 255.0;
        }
      const std::string label = std::string(c.Shape) + (antiAlias ? " smoothed" : " hard");
      EXPECT_EQ(partial > 0, antiAlias) << label << ": " << partial << " partly covered";
      if (c.InsideX >= 0) {
        EXPECT_EQ(surface.At(c.InsideX, c.InsideY), 0xFF0000FFu) << label;
      }
      if (antiAlias) {
        // Smoothing has to keep the area within 5 percent, for the filled circle about 10 of 201
        // pixels. Hard edges round whole pixels in or out, so there the test asks merely for some
        // full pixels.
        EXPECT_NEAR(area, c.Area, c.Area * 0.05) << label;
      } else {
        EXPECT_GT(full, 0) << label;
      }
    }
}

TEST_F(Backends, ClearReplacesPixelsAndDrawingBlends) {
  TSkiaRenderBackend* backend = Raster();
  backend->DrawRect({0, 0, 20, 20}, Paint(psFill, 0, 0x80000000));
  // Black at alpha 0x80 over white leaves 255 - 128 = 127, or 0x7F, in each colour channel, and
  // the alpha stays full.
  EXPECT_EQ(backend->Surface()->At(3, 3), 0xFF7F7F7Fu);
  backend->Clear(0x80FF0000);
  // The surface stores premultiplied colour: red 0xFF at alpha 0x80 becomes 0x80. Had Clear
  // blended, the alpha would still be 0xFF from the opaque pixels below.
  EXPECT_EQ(backend->Surface()->At(3, 3), 0x80800000u);
  EXPECT_EQ(Premultiply(0x40FFFFFF), 0x40404040u);
}

TEST_F(Backends, TheRasterSurfaceFollowsTheSize) {
  auto* backend = New<TSkiaRenderBackend>(root.get());
  // Nothing is drawn before the first frame.
  EXPECT_FALSE(backend->IsReady());
  // Drawing before a frame has to be a harmless no-op, and it must not create the surface either.
  backend->DrawRect({0, 0, 5, 5}, Paint(psFill));
  EXPECT_EQ(backend->Surface(), nullptr);

  // The surface is clamped to 1 x 1, yet GetWidth reports the size as it was given, 0.
  backend->Initialize(nullptr, 0, 0);
  backend->BeginFrame();
  ASSERT_TRUE(backend->IsReady());
  EXPECT_EQ((std::vector<int>{backend->Surface()->Width(), backend->Surface()->Height()}), (std::vector<int>{1, 1}));
  EXPECT_EQ(backend->GetWidth(), 0);

  backend->Initialize(nullptr, 30, 12);
  backend->BeginFrame();
  EXPECT_EQ((std::vector<int>{backend->Surface()->Width(), backend->Surface()->Height()}), (std::vector<int>{30, 12}));
  const TRaster* kept = backend->Surface();
  // Resizing to the same size keeps the very same surface object; a different size drops it at
  // once, and the back end is not ready again until the next BeginFrame.
  backend->Resize(30, 12);
  EXPECT_EQ(backend->Surface(), kept);
  backend->Resize(8, 9);
  EXPECT_FALSE(backend->IsReady());
  backend->BeginFrame();
  EXPECT_EQ((std::vector<int>{backend->Surface()->Width(), backend->Surface()->Height()}), (std::vector<int>{8, 9}));
  EXPECT_EQ((std::vector<double>{backend->GetWidth(), backend->GetHeight()}), (std::vector<double>{8, 9}));
}

// A window system that records the GL back end's calls; its context creation
// fails as often as asked.
class TFakeGLDevice : public TGLDevice {
public:
  class TPainter : public TGLPainter {
  public:
    explicit TPainter(TFakeGLDevice& ADevice) : FDevice(ADevice) {}
    // Records whether a context was current at the moment of freeing, which lets the tests tell a
    // painter freed in time from one freed too late.
    ~TPainter() override { FDevice.Calls.push_back(FDevice.FCurrent ? "painter freed, current" : "painter freed"); }
    bool BeginSurface(int AWidth, int AHeight) override {
      FDevice.Calls.push_back("surface " + std::to_string(AWidth) + "x" + std::to_string(AHeight));
      return true;
    }
    void Flush() override { FDevice.Calls.push_back("flush"); }
    void Clear(TAlphaColor) override {}
    void FillRect(const TPixelRect&, TAlphaColor) override {}
    void StrokeRect(const TPixelRect&, int, TAlphaColor) override {}
    void FillEllipse(const TPixelRect&, TAlphaColor, bool) override {}
    void StrokeEllipse(const TPixelRect&, int, TAlphaColor, bool) override {}
    void DrawLine(int, int, int, int, int, TAlphaColor, bool) override {}
    void BlendMask(const TTextMask&, int, int, TAlphaColor) override {}

  private:
    TFakeGLDevice& FDevice;
  };

  // One device context a window.
  TDeviceContext GetWindowDC(TWindowHandle AWindow) override {
    Calls.push_back("get dc");
    // The address of a map entry serves as the device context. Map entries do not move, so a
    // window gets the same value each time and two windows get different ones.
    return &FDCs[AWindow];
  }
  void ReleaseWindowDC(TWindowHandle AWindow, TDeviceContext ADC) override {
    Calls.push_back("release dc");
    Released.emplace_back(AWindow, ADC);
  }
  TGLContext CreateContext(TDeviceContext) override {
    Calls.push_back("create context");
    // A result of 0 means failure. The counter is tested before it is lowered: with 1 the first
    // call fails and the second returns 7.
    return FailContexts-- > 0 ? 0 : 7;
  }
  bool MakeCurrent(TDeviceContext ADC, TGLContext AContext) override {
    FCurrent = AContext != 0;
    CurrentDC = ADC;
    Calls.push_back(FCurrent ? "current" : "none current");
    return true;
  }
  void DeleteContext(TGLContext) override { Calls.push_back("delete context"); }
  std::unique_ptr<TGLPainter> CreatePainter() override { return std::make_unique<TPainter>(*this); }
  void SwapBuffers(TDeviceContext) override { Calls.push_back("swap"); }

  int FailContexts = 0;
  // A reference to the test's list, not a list of its own, so that calls made while the device
  // itself is being freed can still be read afterwards.
  std::vector<std::string>& Calls;
  std::vector<std::pair<TWindowHandle, TDeviceContext>> Released;
  TDeviceContext CurrentDC = nullptr;
  explicit TFakeGLDevice(std::vector<std::string>& ACalls) : Calls(ACalls) {}

private:
  std::map<TWindowHandle, int> FDCs;
  bool FCurrent = false;
};

// The root sits in the base class and would outlive the members declared here. It is therefore
// reset in the destructor body; otherwise back ends freed later would log into a list already
// destroyed.
class GLBackEnd : public Backends {
protected:
  // The back ends go while the calls they record still exist.
  ~GLBackEnd() override { root.reset(); }
  TSkiaGPURenderBackend* Make(int AFailContexts = 0) {
    auto device = std::make_unique<TFakeGLDevice>(calls);
    device->FailContexts = AFailContexts;
    // The back end takes ownership of the device; this plain pointer is for looking at it and is
    // valid as long as the back end keeps it.
    this->device = device.get();
    backend = New<TSkiaGPURenderBackend>(root.get(), std::move(device));
    return backend;
  }
  std::vector<std::string> calls;
  TFakeGLDevice* device = nullptr;
  TSkiaGPURenderBackend* backend = nullptr;
  // Its address alone serves as a window handle; the fake uses it as a key and never reads through
  // it.
  int window = 0;
};

TEST_F(GLBackEnd, WithoutAWindowThereIsNoDeviceContextAndNoFrame) {
  Make()->Initialize(nullptr, 10, 10);
  // Two frames, because a failed start is tried again on the next frame; without a window even the
  // retry must not ask for a device context.
  for (int frame = 0; frame < 2; ++frame) {
    backend->BeginFrame();
    EXPECT_FALSE(backend->IsReady());
    EXPECT_EQ(backend->TargetDC(), nullptr);
  }
  backend->EndFrame();
  EXPECT_EQ(calls, std::vector<std::string>{});
  // The platform's own device, natively one without windows, is never ready either.
  auto* platform = New<TSkiaGPURenderBackend>(root.get());
  platform->Initialize(&window, 10, 10);
  platform->BeginFrame();
  EXPECT_FALSE(platform->IsReady());
  EXPECT_EQ(platform->TargetDC(), nullptr);
}

TEST_F(GLBackEnd, AFailedContextReleasesTheDeviceContextAndTheNextFrameTriesAgain) {
  // One failure is ordered, so the first frame gives back the device context it took and the
  // second goes through from the start.
  Make(1)->Initialize(&window, 0, 0);
  backend->BeginFrame();
  EXPECT_FALSE(backend->IsReady());
  EXPECT_EQ(backend->TargetDC(), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"get dc", "create context", "release dc"}));
  calls.clear();
  backend->BeginFrame();
  EXPECT_TRUE(backend->IsReady());
  EXPECT_NE(backend->TargetDC(), nullptr);
  // A size of 0 draws on 1 x 1 while the width stays 0.
  EXPECT_EQ(calls, (std::vector<std::string>{"get dc", "create context", "current", "surface 1x1", "current"}));
  EXPECT_EQ(backend->GetWidth(), 0);
}

TEST_F(GLBackEnd, AResizeKeepsTheContextAndMakesANewSurface) {
  Make()->Initialize(&window, 40, 30);
  backend->BeginFrame();
  backend->EndFrame();
  calls.clear();
  backend->Resize(40, 30);
  backend->BeginFrame();
  // An unchanged frame logs a single "current". When the surface has to be made, as for 50 x 20
  // below, that call sits between two of them, with no new context and no freed painter.
  EXPECT_EQ(calls, (std::vector<std::string>{"current"}));
  calls.clear();
  backend->Resize(50, 20);
  EXPECT_FALSE(backend->IsReady());
  backend->BeginFrame();
  EXPECT_TRUE(backend->IsReady());
  EXPECT_EQ(calls, (std::vector<std::string>{"current", "surface 50x20", "current"}));
}

// The canvas's window can be made again; the contexts of the old one go with
// its device context, released with the old window, before the new ones.
TEST_F(GLBackEnd, ANewWindowGetsNewContextsAndTheOldDeviceContextGoesWithItsWindow) {
  int otherWindow = 0;
  Make()->Initialize(&window, 10, 10);
  backend->BeginFrame();
  const TDeviceContext oldDC = backend->TargetDC();
  calls.clear();
  // The same window and size again must change nothing, so the next frame merely makes the
  // existing context current.
  backend->Initialize(&window, 10, 10);
  backend->BeginFrame();
  EXPECT_EQ(calls, std::vector<std::string>{"current"});

  calls.clear();
  backend->Initialize(&otherWindow, 10, 10);
  EXPECT_FALSE(backend->IsReady());
  // The teardown happens within Initialize, not at the next frame, so the old device context is
  // released while its window can still be named.
  EXPECT_EQ(calls, (std::vector<std::string>{"current", "painter freed, current", "none current", "delete context",
                                             "release dc"}));
  EXPECT_EQ(device->Released, (std::vector<std::pair<TWindowHandle, TDeviceContext>>{{&window, oldDC}}));
  calls.clear();
  backend->BeginFrame();
  EXPECT_TRUE(backend->IsReady());
  EXPECT_EQ(calls, (std::vector<std::string>{"get dc", "create context", "current", "surface 10x10", "current"}));
  EXPECT_NE(backend->TargetDC(), oldDC);
  EXPECT_EQ(device->CurrentDC, backend->TargetDC());
}

// The painter's GL objects go while their context is current, before the
// context is deleted; the device context is released last.
TEST_F(GLBackEnd, TheEndFreesThePainterInItsContextThenTheContextThenTheDeviceContext) {
  Make()->Initialize(&window, 10, 10);
  backend->BeginFrame();
  calls.clear();
  // The first "current" in the log is needed: another context may be current by then, and GL
  // objects can be deleted only in a context that holds them.
  backend->Free();
  EXPECT_EQ(calls, (std::vector<std::string>{"current", "painter freed, current", "none current", "delete context",
                                             "release dc"}));
}

}  // namespace
}  // namespace Kova
