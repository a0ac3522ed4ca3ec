#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kova.Platform.GdiPlus.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Win.Canvas.h"
#include "Kova.View.Win.Icon.h"
#include "ChildProcess.h"
#include "RaisedMessage.h"
#include "StartedRuntime.h"
#include "TempFolder.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::TCapture;
using Testing::TTestNativeControl;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kBlue = 0xFF0000FF;
constexpr TAlphaColor kBlack = 0xFF000000;

// The smallest rectangle (right and bottom inclusive) that holds every pixel
// of the capture that is not white; all -1 when every pixel is white.
RECT InkBox(const TCapture& ACapture) {
  RECT box{-1, -1, -1, -1};
  for (int y = 0; y < ACapture.Height; ++y)
    for (int x = 0; x < ACapture.Width; ++x) {
      if (ACapture.Rgb(x, y) == kWhite) continue;
      if (box.left < 0) box = {x, y, x, y};
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x);
      box.bottom = std::max<LONG>(box.bottom, y);
    }
  return box;
}

// Whether GDI can make a font of the family (a private font of the process counts).
bool GdiKnowsFamily(const std::wstring& AFamily) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, AFamily.c_str(), LF_FACESIZE - 1);
  const HDC screen = GetDC(nullptr);
  bool found = false;
  EnumFontFamiliesExW(
      screen, &wanted,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM AFound) -> int {
        *reinterpret_cast<bool*>(AFound) = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// A visible top-level parent window and canvases in it, at scale 1 and zoom 1,
// so points are pixels. Anything raised in a window procedure fails the test.
class WinCanvas : public testing::Test {
protected:
  WinCanvas() {
    ScaleFactor = 1;
    ZoomFactor = 1;
    FSavedHandler = TApplication::Instance().OnException;
    TApplication::Instance().OnException = [this](TCoreObject*, const std::exception& e) {
      Raised.push_back(e.what());
    };
    Parent = New<TTestNativeControl>(runtime.Runtime(), 0, 0, 240, 150);
    Parent->CreateTopLevel(true);
    Testing::PumpMessages(300);
  }
  void TearDown() override {
    TApplication::Instance().OnException = FSavedHandler;
    EXPECT_TRUE(Raised.empty()) << Raised.front();
  }

  TWinCanvas* Canvas(KovaPoints AX, KovaPoints AY, KovaPoints AWidth, KovaPoints AHeight) {
    auto* canvas = New<TWinCanvas>(runtime.Runtime(), AX, AY, AWidth, AHeight);
    canvas->SetParent(Parent);
    return canvas;
  }
  // The picture that one paint with this handler leaves on the screen.
  static TCapture Painted(TWinCanvas* ACanvas, const TNotifyEvent& AOnPaint) {
    ACanvas->OnPaint = AOnPaint;
    ACanvas->InvalidatePaint();
    return TCapture(ACanvas->GetNativeHandle());
  }

  Testing::TKeptScaleFactors kept;
  Testing::TStartedRuntime runtime;
  TTestNativeControl* Parent = nullptr;
  std::vector<std::string> Raised;

private:
  TApplication::TExceptionEvent FSavedHandler;
};

TEST_F(WinCanvas, MakesItsWindowOnceItHasAParentWindow) {
  auto* canvas = New<TWinCanvas>(runtime.Runtime(), 10, 20, 100, 80);
  canvas->RetainInstructions = true;
  canvas->DrawFilledRect(0, 0, 10, 10, kRed);
  EXPECT_FALSE(canvas->IsHandleAllocated());
  EXPECT_EQ(canvas->Instructions().size(), 1u);

  canvas->SetParent(Parent);
  const HWND handle = canvas->GetNativeHandle();
  ASSERT_NE(handle, nullptr);
  wchar_t className[32] = {};
  GetClassNameW(handle, className, 32);
  EXPECT_STREQ(className, L"KovaWinCanvas");
  EXPECT_EQ(GetClassLongPtrW(handle, GCL_STYLE), 0x23);
  EXPECT_EQ(GetParent(handle), Parent->GetNativeHandle());
  EXPECT_EQ(TWinControlHelper::GetNativeHandleFromInterface(static_cast<IKovaChildable*>(canvas)), handle);
  RECT rect{};
  GetWindowRect(handle, &rect);
  MapWindowPoints(HWND_DESKTOP, Parent->GetNativeHandle(), reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 110);
  EXPECT_EQ(rect.bottom, 100);
  // What was recorded before the window existed is drawn by its first paint.
  Testing::PumpMessages(200);
  EXPECT_EQ(TCapture(handle).Rgb(5, 5), 0xFF0000u);
}

TEST_F(WinCanvas, AZeroSizeIsDrawnAsOnePixel) {
  TWinCanvas* canvas = Canvas(5, 5, 0, 0);
  const TCapture capture = Painted(canvas, [&](TCoreObject*) { canvas->DrawFilledRect(0, 0, 1, 1, kRed); });
  EXPECT_EQ(capture.Width, 1);
  EXPECT_EQ(capture.Height, 1);
  EXPECT_EQ(capture.Rgb(0, 0), 0xFF0000u);
}

TEST_F(WinCanvas, AWindowTheSystemRefusesRaises) {
  auto* stale = New<Testing::TStaleParent>(runtime.Runtime(), 0, 0, 100, 100);
  stale->MakeStale();
  auto* canvas = New<TWinCanvas>(runtime.Runtime(), 0, 0, 50, 50);
  EXPECT_EQ(RaisedMessage([&] { canvas->SetParent(stale); }),
            "TWinCanvas.CreateWnd: Exception - Failed to create canvas control");
  EXPECT_FALSE(canvas->IsHandleAllocated());
  stale->Forget();
  // Not stuck in creation: the next parent with a window gets one.
  canvas->SetParent(Parent);
  EXPECT_TRUE(canvas->IsHandleAllocated());
}

// The window goes with its parent's: the canvas forgets it, so nothing later
// paints, positions or destroys a dead (or reused) handle.
TEST_F(WinCanvas, ForgetsItsWindowWhenTheParentWindowIsDestroyed) {
  TWinCanvas* canvas = Canvas(10, 10, 50, 50);
  const HWND handle = canvas->GetNativeHandle();
  ASSERT_NE(handle, nullptr);
  DestroyWindow(Parent->GetNativeHandle());
  ASSERT_FALSE(IsWindow(handle));
  EXPECT_FALSE(canvas->IsHandleAllocated());
  EXPECT_EQ(canvas->GetNativeHandle(), nullptr);
  // Without a window a drawing call only records, and freeing destroys nothing.
  canvas->DrawFilledRect(0, 0, 10, 10, kRed);
  canvas->SetBounds(0, 0, 20, 20);
  canvas->Free();
}

TEST_F(WinCanvas, DrawsShapesAtTheirPixels) {
  TWinCanvas* canvas = Canvas(10, 10, 120, 100);
  const TCapture capture = Painted(canvas, [&](TCoreObject*) {
    canvas->DrawFilledRect(5, 5, 20, 10, kRed);
    canvas->DrawFilledRect(30, 5, 10, 10, kBlue);
    // Position and size are rounded one by one: 10.5 and 10.5 end at 20, not 21.
    canvas->DrawFilledRect(10.5, 30, 10.5, 10, 0xFF00FF00);
  });
  // Exact colours inside, white around.
  EXPECT_EQ(capture.Rgb(6, 6), 0xFF0000u);
  EXPECT_EQ(capture.Rgb(23, 13), 0xFF0000u);
  EXPECT_EQ(capture.Rgb(31, 6), 0x0000FFu);
  EXPECT_EQ(capture.Rgb(38, 13), 0x0000FFu);
  EXPECT_EQ(capture.Rgb(27, 10), kWhite);
  EXPECT_EQ(capture.Rgb(15, 20), kWhite);
  EXPECT_EQ(capture.Rgb(19, 35), 0x00FF00u);
  EXPECT_NE(capture.Rgb(20, 35), 0x00FF00u);
  EXPECT_EQ(capture.Rgb(21, 35), kWhite);
}

TEST_F(WinCanvas, ACircleFillsItsBox) {
  TWinCanvas* canvas = Canvas(10, 10, 100, 100);
  const TCapture capture = Painted(canvas, [&](TCoreObject*) {
    canvas->StrokeColor(kBlack);
    canvas->DrawCircle(50, 50, 10);
  });
  // Radius 10 around (50, 50): the box (40, 40, 20, 20), give or take the
  // half pixel that anti-aliasing spreads on either side of the line.
  const RECT box = InkBox(capture);
  EXPECT_NEAR(box.left, 40, 1);
  EXPECT_NEAR(box.top, 40, 1);
  EXPECT_NEAR(box.right, 60, 1);
  EXPECT_NEAR(box.bottom, 60, 1);
  EXPECT_EQ(capture.Rgb(50, 50), kWhite);
}

TEST_F(WinCanvas, ClearsToWhiteUnlessTransparent) {
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    TWinCanvas* canvas = Canvas(10, 10, 60, 60);
    canvas->Transparent(transparent);
    Painted(canvas, [&](TCoreObject*) { canvas->DrawFilledRect(0, 0, 60, 60, kRed); });
    const TCapture capture = Painted(canvas, [&](TCoreObject*) { canvas->DrawFilledRect(0, 0, 10, 10, kBlue); });
    EXPECT_EQ(capture.Rgb(5, 5), 0x0000FFu);
    EXPECT_EQ(capture.Rgb(40, 40), transparent ? 0xFF0000u : kWhite);
    canvas->Free();
  }
}

TEST_F(WinCanvas, APaintDuringAnUpdateKeepsTheOldPicture) {
  TWinCanvas* canvas = Canvas(10, 10, 60, 60);
  TAlphaColor colour = kRed;
  Painted(canvas, [&](TCoreObject*) { canvas->DrawFilledRect(0, 0, 60, 60, colour); });
  canvas->BeginUpdate();
  colour = kBlue;
  canvas->InvalidatePaint();
  EXPECT_EQ(TCapture(canvas->GetNativeHandle()).Rgb(30, 30), 0xFF0000u);
  // Nothing is left queued that would repaint it later.
  EXPECT_FALSE(GetUpdateRect(canvas->GetNativeHandle(), nullptr, FALSE));
  canvas->EndUpdate();
  canvas->InvalidatePaint();
  EXPECT_EQ(TCapture(canvas->GetNativeHandle()).Rgb(30, 30), 0x0000FFu);
}

TEST_F(WinCanvas, AFailingReplayKeepsTheOldPictureAndEndsThePaint) {
  TWinCanvas* canvas = Canvas(10, 10, 60, 60);
  Painted(canvas, [&](TCoreObject*) { canvas->DrawFilledRect(0, 0, 60, 60, kRed); });
  const TCapture capture = Painted(canvas, [&](TCoreObject*) {
    canvas->DrawFilledRect(0, 0, 60, 60, kBlue);
    canvas->ReplayInstructions();
    throw Exception("replay failed");
  });
  EXPECT_EQ(capture.Rgb(30, 30), 0xFF0000u);
  ASSERT_EQ(Raised, std::vector<std::string>{"replay failed"});
  Raised.clear();
  // Outside the paint again, and the window is not left waiting for one.
  EXPECT_FALSE(canvas->CanDraw());
  EXPECT_FALSE(GetUpdateRect(canvas->GetNativeHandle(), nullptr, FALSE));
}

TEST_F(WinCanvas, AChildlessCanvasFollowsItsParentsResizes) {
  Parent->SetBounds(0, 0, 100, 80);
  TWinCanvas* canvas = Canvas(0, 0, 10, 10);
  canvas->Align(alClient);
  const TNotifyEvent fill = [&](TCoreObject*) { canvas->DrawFilledRect(0, 0, canvas->Width(), canvas->Height(), kRed); };
  EXPECT_EQ(Painted(canvas, fill).Width, 100);

  Parent->SetBounds(0, 0, 160, 120);
  RECT rect{};
  GetWindowRect(canvas->GetNativeHandle(), &rect);
  MapWindowPoints(HWND_DESKTOP, Parent->GetNativeHandle(), reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 160);
  EXPECT_EQ(rect.bottom, 120);
  // The buffer grew with it: the new part is drawn too.
  const TCapture capture = Painted(canvas, fill);
  EXPECT_EQ(capture.Rgb(155, 115), 0xFF0000u);
}

// A handler that grows the canvas and asks for a paint at once: the paint that
// comes inside it must not take the buffer the outer one is drawing on, and
// the grown canvas is painted in full afterwards.
TEST_F(WinCanvas, APaintAskedForWhilePaintingComesAfterIt) {
  TWinCanvas* canvas = Canvas(0, 0, 60, 60);
  int paints = 0;
  const TCapture first = Painted(canvas, [&](TCoreObject*) {
    if (++paints == 1) {
      canvas->SetWidth(120);
      canvas->InvalidatePaint();
    }
    canvas->DrawFilledRect(0, 0, canvas->Width(), 60, kRed);
  });
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(first.Rgb(30, 30), 0xFF0000u);
  Testing::PumpMessages(100);
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(TCapture(canvas->GetNativeHandle()).Rgb(115, 30), 0xFF0000u);
}

TEST_F(WinCanvas, AHiddenCanvasGetsAHiddenWindow) {
  auto* canvas = New<TWinCanvas>(runtime.Runtime(), 0, 0, 60, 60);
  canvas->SetVisible(false);
  canvas->SetParent(Parent);
  ASSERT_NE(canvas->GetNativeHandle(), nullptr);
  EXPECT_FALSE(IsWindowVisible(canvas->GetNativeHandle()));
  canvas->SetVisible(true);
  EXPECT_TRUE(IsWindowVisible(canvas->GetNativeHandle()));
}

TEST_F(WinCanvas, TextFallsBackToTheGenericSansSerifFamily) {
  Gdiplus::GpFontFamily* segoe = nullptr;
  ASSERT_NE(Gdiplus::DllExports::GdipCreateFontFamilyFromName(L"Segoe UI", nullptr, &segoe), Gdiplus::Ok)
      << "this case needs a system without Segoe UI";
  TWinCanvas* canvas = Canvas(10, 10, 150, 60);
  const TCapture capture = Painted(canvas, [&](TCoreObject*) { canvas->DrawText("Hello", 5, 5, 24, kBlack); });
  const RECT box = InkBox(capture);
  EXPECT_GE(box.left, 5);
  EXPECT_GT(box.right - box.left, 30);
  EXPECT_GT(box.bottom - box.top, 10);
}

TEST_F(WinCanvas, DrawsIconGlyphsCentredOnTheirPoint) {
  TWinCanvas* canvas = Canvas(10, 10, 100, 100);
  EXPECT_EQ(InkBox(Painted(canvas, [&](TCoreObject*) { canvas->DrawIcon("no.such.icon", 50, 50, 40, kBlack); })).left,
            -1);
  const RECT box =
      InkBox(Painted(canvas, [&](TCoreObject*) { canvas->DrawIcon("flame", 50, 50, 40, kBlack); }));
  // The build lays the icon font out beside this program.
  EXPECT_NE(TWinIcon::GetFontFamily(), nullptr);
  ASSERT_NE(box.left, -1);
  EXPECT_NEAR((box.left + box.right) / 2.0, 50, 6);
  EXPECT_NEAR((box.top + box.bottom) / 2.0, 50, 6);
}

// Run only as a child process by the case below (see there), in a process of
// its own: the icon font is loaded once per process, on first need. Writes the
// flame's pixels to the file in KOVA_ICON_PIXELS.
TEST_F(WinCanvas, DISABLED_ChildDrawsAnUnknownIconThenTheFlame) {
  const char* output = std::getenv("KOVA_ICON_PIXELS");
  ASSERT_NE(output, nullptr);
  const bool fontDeployed = std::string(std::getenv("KOVA_ICON_FONT_DEPLOYED")) == "1";
  TWinCanvas* canvas = Canvas(10, 10, 100, 100);
  EXPECT_FALSE(GdiKnowsFamily(L"Material Symbols"));
  EXPECT_EQ(InkBox(Painted(canvas, [&](TCoreObject*) { canvas->DrawIcon("Flame", 50, 50, 40, kBlack); })).left, -1);
  EXPECT_FALSE(GdiKnowsFamily(L"Material Symbols"));

  const TCapture flame = Painted(canvas, [&](TCoreObject*) { canvas->DrawIcon("flame", 50, 50, 40, kBlack); });
  EXPECT_EQ(GdiKnowsFamily(L"Material Symbols"), fontDeployed);
  Testing::TTempFolder::WriteBytes(output, std::string(reinterpret_cast<const char*>(flame.Pixels.data()),
                                                      flame.Pixels.size() * sizeof(uint32_t)));
}

// Runs the case above in the executable at APath (a copy elsewhere has no
// font beside it); its exit code, and the pixels it wrote.
DWORD RunIconChild(const std::string& APath, bool AFontDeployed, const std::string& AOutput, std::string& APixels) {
  SetEnvironmentVariableW(L"KOVA_ICON_PIXELS", ToWide(AOutput).c_str());
  SetEnvironmentVariableW(L"KOVA_ICON_FONT_DEPLOYED", AFontDeployed ? L"1" : L"0");
  const DWORD exitCode = Testing::RunTestCases(APath, "WinCanvas.DISABLED_ChildDrawsAnUnknownIconThenTheFlame");
  APixels = Testing::TTempFolder::ReadBytes(AOutput);
  return exitCode;
}

// The load is decided once per process, so the case without the font file
// runs in a second process: a copy of this executable in a temporary folder,
// which has no deployed fonts; the same case runs from here as well.
TEST(WinCanvasIconFont, TheFlameDrawnWithTheFontDiffersFromAProcessWithoutTheFile) {
  const std::string self = Testing::SelfPath();
  Testing::TTempFolder folder;
  const std::string copy = folder / "NoFonts.exe";
  ASSERT_TRUE(CopyFileW(ToWide(self).c_str(), ToWide(copy).c_str(), FALSE));

  std::string withFont, withoutFont;
  EXPECT_EQ(RunIconChild(self, true, folder / "with.bin", withFont), 0u);
  EXPECT_EQ(RunIconChild(copy, false, folder / "without.bin", withoutFont), 0u);
  ASSERT_FALSE(withFont.empty());
  ASSERT_EQ(withFont.size(), withoutFont.size());
  // Not EXPECT_NE: a failure would print both pictures as text.
  EXPECT_TRUE(withFont != withoutFont) << "the flame looks the same without the icon font";
}

}  // namespace
}  // namespace Kova
