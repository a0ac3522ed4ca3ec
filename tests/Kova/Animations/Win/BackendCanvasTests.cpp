/*
 * Runs the canvas control in real windows and checks what its GDI+, raster and GL back ends put
 * there. A test makes a canvas for one back end type, sets an OnPaint handler that draws, and
 * calls InvalidatePaint, which has painted by the time it returns. The result is then read from a
 * window capture, the raster surface, the GDI+ bitmap or, for GL, the back buffer. Where no GL
 * context can be had, the GL tests skip.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../View/Controls/Win/ControlWindows.h"
#include "Kova.Animations.Win.BackendCanvas.h"
#include "Kova.Platform.GdiPlus.h"

#include <GL/gl.h>

namespace Kova {
namespace {

using namespace Gdiplus::DllExports;

constexpr TAlphaColor kRed = 0xFFFF0000;

class BackendCanvas : public Testing::ControlWindows {
protected:
  // The back end type is set before the messages are pumped, so the paints that the pumping brings
  // about already use the chosen back end.
  TWinBackendCanvas* Canvas(TCanvasBackendType AType) {
    auto* canvas = Make<TWinBackendCanvas>(View, 10, 10, 60, 40);
    canvas->BackendType = AType;
    Testing::PumpMessages(100);
    return canvas;
  }
  static TKovaPaint Paint(TKovaPaintStyle AStyle, KovaPoints AWidth = 0) { return {kRed, AWidth, AStyle, false}; }
  // Red or not, per pixel of the row, from a 0xRRGGBB reader.
  template <class TRead>
  static std::string Row(int Y, int AFrom, int ATo, TRead ARead) {
    std::string marks;
    // The mask drops the top byte, so captures, which carry no alpha, and raster pixels, which do,
    // can be read by the same code.
    for (int x = AFrom; x <= ATo; ++x) marks += (ARead(x, Y) & 0xFFFFFF) == 0xFF0000 ? '#' : '.';
    return marks;
  }
  static uint32_t BitmapPixel(TGDIPlusRenderBackend* ABackend, int X, int Y) {
    Gdiplus::ARGB pixel = 0;
    // Reads the back end's own bitmap, alpha included, which a capture of the window could not
    // show.
    GdipBitmapGetPixel(ABackend->BackBuffer(), X, Y, &pixel);
    return pixel;
  }
};

TEST_F(BackendCanvas, TheWindowClassAndTheFirstPaint) {
  TWinBackendCanvas* canvas = Canvas(cbtGDIPlus);
  ASSERT_NE(canvas->Handle(), nullptr);
  wchar_t name[64] = {};
  GetClassNameW(canvas->Handle(), name, 64);
  EXPECT_EQ(std::wstring(name), L"KovaWinBackendCanvas");
  EXPECT_EQ(GetClassLongPtrW(canvas->Handle(), GCL_STYLE), 0x23);
  EXPECT_NE(canvas->GDIPlusBackend(), nullptr);
  // Just the back end of the chosen type exists; the other two have not been made.
  EXPECT_EQ(canvas->SkiaBackend(), nullptr);
  EXPECT_EQ(canvas->SkiaGPUBackend(), nullptr);
  // The point (30, 20) is the middle of the 60 x 40 canvas, which is white before a background
  // colour is set.
  EXPECT_EQ(Testing::TCapture(canvas->Handle()).Rgb(30, 20), 0xFFFFFFu);
  // Each InvalidatePaint paints once before it returns, in the background colour.
  int paints = 0;
  canvas->OnPaint = [&paints](TCoreObject* sender) {
    ++paints;
    EXPECT_TRUE(static_cast<TWinBackendCanvas*>(sender)->Painting());
  };
  canvas->BackgroundColor = 0xFF00FF00;
  canvas->InvalidatePaint();
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(canvas->Painting());
  EXPECT_EQ(Testing::TCapture(canvas->Handle()).Rgb(30, 20), 0x00FF00u);
}

// 5 + 5 points at scale 0.6 and zoom 1.5: GDI+ ends at 4 + 4, the raster
// back end at the conversion of 10.
TEST_F(BackendCanvas, RightEdgesPerBackEnd) {
  ScaleFactor = 0.6;
  ZoomFactor = 1.5;
  // The rows start at column 3. With 0.9 pixels a point, 5 converts to 4 and 10 to 9: GDI+ paints
  // columns 4 to 7, the raster 4 to 8. Row 6 lies inside both shapes.
  const struct {
    TCanvasBackendType Type;
    const char* Row;
  } cases[] = {{cbtGDIPlus, ".####.."}, {cbtSkia, ".#####."}};
  for (const auto& c : cases) {
    TWinBackendCanvas* canvas = Canvas(c.Type);
    canvas->OnPaint = [](TCoreObject* sender) {
      static_cast<TWinBackendCanvas*>(sender)->GetActiveBackend()->DrawRect({5, 5, 10, 10}, Paint(psFill));
    };
    canvas->InvalidatePaint();
    const Testing::TCapture shot(canvas->Handle());
    EXPECT_EQ(Row(6, 3, 9, [&shot](int x, int y) { return shot.Rgb(x, y); }), c.Row) << int(c.Type);
  }
}

// GDI+ outlines a stroke-and-fill over the fill; the raster back end renders it as the fill.
TEST_F(BackendCanvas, StrokeAndFillAgainstFill) {
  // The rows start at column 8, and the fill covers columns 10 to 14. The GDI+ pen of width 4 is
  // centred on the edges 10 and 15 and so covers 8 to 11 and 13 to 16; with the fill between them
  // that makes nine marks, 8 to 16.
  const struct {
    TCanvasBackendType Type;
    TKovaPaintStyle Style;
    const char* Row;
  } cases[] = {{cbtGDIPlus, psFill, "..#####..."},
               {cbtGDIPlus, psBoth, "#########."},
               {cbtSkia, psFill, "..#####..."},
               {cbtSkia, psBoth, "..#####..."}};
  for (const auto& c : cases) {
    TWinBackendCanvas* canvas = Canvas(c.Type);
    canvas->OnPaint = [&c](TCoreObject* sender) {
      static_cast<TWinBackendCanvas*>(sender)->GetActiveBackend()->DrawRect({10, 10, 15, 15}, Paint(c.Style, 4));
    };
    canvas->InvalidatePaint();
    const Testing::TCapture shot(canvas->Handle());
    EXPECT_EQ(Row(12, 8, 17, [&shot](int x, int y) { return shot.Rgb(x, y); }), c.Row) << int(c.Type) << int(c.Style);
  }
}

TEST_F(BackendCanvas, TheRasterDrawsHairlinesAndTextOnItsBaseline) {
  TWinBackendCanvas* canvas = Canvas(cbtSkia);
  canvas->OnPaint = [](TCoreObject* sender) {
    IKovaRenderBackend* backend = static_cast<TWinBackendCanvas*>(sender)->GetActiveBackend();
    // The width of 6 has no effect because the style is a fill: of rows 4, 5 and 6 just row 5 is
    // red.
    backend->DrawLine(2, 5, 50, 5, Paint(psFill, 6));
    backend->DrawText("HH", 5, 30, 14, kRed);
  };
  canvas->InvalidatePaint();
  const TRaster& surface = *canvas->SkiaBackend()->Surface();
  const auto red = [&surface](int x, int y) { return surface.At(x, y); };
  EXPECT_EQ(Row(4, 10, 12, red) + Row(5, 10, 12, red) + Row(6, 10, 12, red), "...###...");
  // Capital letters: ink above the baseline, none below it.
  int inkAbove = 0;
  int inkBelow = 0;
  // The scan starts at row 10 to stay clear of the line at row 5, and row 30 is the text's
  // baseline.
  for (int y = 10; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      if ((surface.At(x, y) & 0xFF0000) > 0x800000 && (surface.At(x, y) & 0xFF) < 0x80) (y < 30 ? inkAbove : inkBelow)++;
  EXPECT_GT(inkAbove, 10);
  EXPECT_EQ(inkBelow, 0);
}

// The same drawing through GDI+ and through the raster, side by side, as a
// person sees it; KOVA_SCREENSHOT names a BMP file to keep the picture in.
TEST_F(BackendCanvas, BothBackEndsDrawTheSameShapes) {
  constexpr TAlphaColor kBlue = 0xFF2050C0;
  // One handler serves both canvases: it captures no canvas but takes the active back end from the
  // sender, so the two pictures come from identical calls.
  const auto drawing = [](TCoreObject* sender) {
    IKovaRenderBackend* backend = static_cast<TWinBackendCanvas*>(sender)->GetActiveBackend();
    backend->DrawRect({10, 10, 70, 50}, {kBlue, 0, psFill, false});
    backend->DrawRect({80, 10, 140, 50}, {kRed, 3, psStroke, false});
    backend->DrawCircle(40, 90, 25, {0xFF30A040, 0, psFill, true});
    backend->DrawLine(80, 60, 170, 85, {0xFF2050C0, 2, psStroke, true});
    backend->DrawLine(10, 130, 170, 130, {0xFF000000, 0, psStroke, false});
    backend->DrawText("Hola Kova", 80, 100, 16, 0xFF000000);
  };
  // The host window large enough to show the whole view.
  SetWindowPos(WindowOf(Host), nullptr, 0, 0, 440, 360, SWP_NOMOVE | SWP_NOZORDER);
  std::vector<TWinBackendCanvas*> canvases;
  for (const TCanvasBackendType type : {cbtGDIPlus, cbtSkia}) {
    // The canvases are 180 wide and start at 10 and 200, which leaves a gap of 10 between them.
    auto* canvas = Make<TWinBackendCanvas>(View, canvases.empty() ? 10 : 200, 10, 180, 150);
    canvas->BackendType = type;
    canvas->BackgroundColor = 0xFFF4F1EA;
    canvas->OnPaint = drawing;
    canvases.push_back(canvas);
  }
  Testing::PumpMessages(200);
  const Testing::TCapture shot(WindowOf(View));
  if (const char* path = std::getenv("KOVA_SCREENSHOT")) shot.Save(path);
  for (TWinBackendCanvas* canvas : canvases) {
    const Testing::TCapture picture(canvas->Handle());
    // The points lie well inside the shapes, away from edges where the back ends may differ: (40,
    // 30) in the filled rectangle, (40, 90) at the circle's centre.
    EXPECT_EQ(picture.Rgb(40, 30), kBlue & 0xFFFFFF);
    EXPECT_EQ(picture.Rgb(40, 90), 0x30A040u);
    EXPECT_EQ(picture.Rgb(110, 30), 0xF4F1EAu);  // inside the outline
  }
}

TEST_F(BackendCanvas, GdiPlusClearReplacesAndAZeroSizeIsOnePixel) {
  TOwnedPtr<TGDIPlusRenderBackend> backend(New<TGDIPlusRenderBackend>(runtime.Runtime()));
  backend->Initialize(nullptr, 0, 0);
  EXPECT_FALSE(backend->IsReady());
  // The bitmap comes with the first frame. A size of 0 gives 1 x 1, while GetWidth below still
  // reports 0.
  backend->BeginFrame();
  ASSERT_TRUE(backend->IsReady());
  UINT width = 0;
  UINT height = 0;
  GdipGetImageWidth(backend->BackBuffer(), &width);
  GdipGetImageHeight(backend->BackBuffer(), &height);
  EXPECT_EQ((std::vector<UINT>{width, height}), (std::vector<UINT>{1, 1}));
  EXPECT_EQ(backend->GetWidth(), 0);
  backend->Clear(0xFF0000FF);
  // Blending a fully transparent colour would leave the blue in place; a result of 0 proves that
  // Clear overwrites.
  backend->Clear(0x00000000);
  EXPECT_EQ(BitmapPixel(backend.get(), 0, 0), 0u);
  backend->EndFrame();
}

// The canvas is aligned to its parent's client area; the parent grows.
TEST_F(BackendCanvas, TheCanvasAndItsBackEndsFollowTheParentsSize) {
  TWinBackendCanvas* canvas = Canvas(cbtGDIPlus);
  // Switching the type keeps the GDI+ back end beside the new raster one, so both exist when the
  // parent grows and both have to take the new size, the inactive one included.
  canvas->BackendType = cbtSkia;
  canvas->InvalidatePaint();
  canvas->Align(alClient);
  View->SetBounds(0, 0, 250, 120);
  RECT client{};
  GetClientRect(canvas->Handle(), &client);
  EXPECT_EQ((std::vector<LONG>{client.right, client.bottom}), (std::vector<LONG>{250, 120}));
  EXPECT_EQ((std::vector<double>{canvas->GDIPlusBackend()->GetWidth(), canvas->GDIPlusBackend()->GetHeight()}),
            (std::vector<double>{250, 120}));
  EXPECT_EQ((std::vector<double>{canvas->SkiaBackend()->GetWidth(), canvas->SkiaBackend()->GetHeight()}),
            (std::vector<double>{250, 120}));
}

// GL in a child window does not reach GDI captures under Wine: the back
// buffer is read before the swap.
TEST_F(BackendCanvas, TheGLBackEndClearsAndDrawsItsFrame) {
  ScaleFactor = 0.6;
  ZoomFactor = 1.5;
  TWinBackendCanvas* canvas = Canvas(cbtSkiaGPU);
  // One row of 20 pixels, four bytes each. Rows of RGBA bytes are a multiple of 4 long, so GL's
  // default row alignment adds no padding.
  std::vector<uint8_t> row(20 * 4);
  bool ready = false;
  canvas->OnPaint = [&](TCoreObject* sender) {
    IKovaRenderBackend* backend = static_cast<TWinBackendCanvas*>(sender)->GetActiveBackend();
    ready = backend->IsReady();
    if (!ready) return;
    backend->DrawRect({5, 5, 10, 10}, Paint(psFill));
    glFinish();
    RECT client{};
    GetClientRect(static_cast<TWinBackendCanvas*>(sender)->Handle(), &client);
    // GL counts rows from the bottom and the canvas from the top, so row 6 from the top is the
    // client height - 1 - 6.
    glReadPixels(0, client.bottom - 1 - 6, 20, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
  };
  canvas->BackgroundColor = 0xFF336699;
  canvas->InvalidatePaint();
  if (!ready) GTEST_SKIP() << "no GL context for a child window here";
  // Puts the bytes R, G and B together as 0xRRGGBB. The row argument is ignored, since the buffer
  // holds a single row.
  const auto read = [&row](int x, int) {
    return uint32_t(row[x * 4]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4 + 2];
  };
  EXPECT_EQ(read(0, 0), 0x336699u);
  // Columns 4 to 8 are red, the same edges as the raster's at this scale: 5 converts to 4 and 10
  // to 9.
  EXPECT_EQ(Row(0, 3, 9, read), ".#####.");
}

// Smoothed, the GL back end's circle has pixels between the background and
// its colour; with hard edges none.
TEST_F(BackendCanvas, TheGLBackEndSmoothsEdgesOnRequest) {
  for (const bool antiAlias : {true, false}) {
    TWinBackendCanvas* canvas = Canvas(cbtSkiaGPU);
    // The circle reaches from 8 to 32 both ways and so fits in the 40 x 40 block. GL delivers the
    // rows bottom up, which does not matter for counting.
    std::vector<uint8_t> block(40 * 40 * 4);
    bool ready = false;
    canvas->OnPaint = [&](TCoreObject* sender) {
      IKovaRenderBackend* backend = static_cast<TWinBackendCanvas*>(sender)->GetActiveBackend();
      ready = backend->IsReady();
      if (!ready) return;
      backend->DrawCircle(20, 20, 12, {kRed, 0, psFill, antiAlias});
      glFinish();
      RECT client{};
      GetClientRect(static_cast<TWinBackendCanvas*>(sender)->Handle(), &client);
      glReadPixels(0, client.bottom - 40, 40, 40, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    };
    canvas->BackgroundColor = 0xFFFFFFFF;
    canvas->InvalidatePaint();
    // Later paints of this canvas must not reach this turn's locals.
    canvas->OnPaint = nullptr;
    if (!ready) GTEST_SKIP() << "no GL context for a child window here";
    int partial = 0;
    int red = 0;
    for (size_t i = 0; i < block.size(); i += 4) {
      // Green tells the pixels apart: 255 on the white background, 0 in pure red, and a value
      // between the two where an edge pixel is mixed.
      partial += block[i + 1] > 0 && block[i + 1] < 255 ? 1 : 0;
      red += block[i] == 255 && block[i + 1] == 0 ? 1 : 0;
    }
    EXPECT_EQ(partial > 0, antiAlias) << partial;
    // The area is pi * 12 * 12, about 452 pixels. Partly covered pixels are not counted as red, so
    // the smoothed circle comes out smaller; 15 percent, about 68 pixels, leaves room for that.
    EXPECT_NEAR(red, 3.14159 * 144, 3.14159 * 144 * 0.15) << antiAlias;
  }
}

}  // namespace
}  // namespace Kova
