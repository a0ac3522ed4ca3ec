/*
 * Checks how a font object's name, weight and style become a GDI font, how it measures text, and
 * how long the GDI fonts it makes stay alive. The tests set properties on one shared font, apply
 * it to real button windows and read the result back from the window, or ask the mapping methods
 * directly. Changing a property does not touch a window; the font has to be applied again. The
 * handle counts taken before and after show that each window keeps one font, which goes when it is
 * replaced or the window is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Kova.Platform.Fonts.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.h"
#include "Kova.View.Win.Font.h"
#include "Kova.View.Win.Points.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

using Testing::TTestNativeControl;

class WinFonts : public testing::Test {
protected:
  // A button window in a hidden container.
  HWND Window() {
    TTestNativeControl* child = New<TTestNativeControl>(root.get(), 0, 0, 80, 30);
    child->SetParent(container);
    return child->CreateChild("BUTTON", WS_CHILD | WS_VISIBLE);
  }
  // Asks the window for the font it currently holds and lets GDI describe it, so the checks see
  // what really arrived and not what the font object claims.
  static LOGFONTW FontOf(HWND AHandle) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(AHandle, WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  // The lambda uses root, so root must be declared above it: members are initialised in
  // declaration order.
  TTestNativeControl* container = [this] {
    auto* control = New<TTestNativeControl>(root.get());
    control->CreateTopLevel(false);
    return control;
  }();
  TOwnedPtr<TWinFont> font{New<TWinFont>()};
};

TEST_F(WinFonts, TheWindowGetsTheMappedFont) {
  // The bold style counts only at regular weight: Nunito regular with fsBold gives 700, while
  // Arial light with fsBold stays at 300. A face name in LOGFONTW holds 32 characters including
  // the terminator, so a name of 40 letters arrives as 31.
  struct Case {
    std::string Name;
    TFontWeight Weight;
    TFontStyleSet Style;
    std::wstring Face;
    LONG GdiWeight;
  };
  // Nunito's weights are families of their own; GDI gets 400 or 700 for them.
  for (const Case& c : {Case{"nunito", fwSemiBold, {}, L"Nunito SemiBold", 400},
                        Case{"Nunito", fwBold, {}, L"Nunito", 700},
                        Case{"Nunito", fwRegular, {fsBold}, L"Nunito", 700},
                        Case{"Nunito", fwThin, {fsBold}, L"Nunito ExtraLight", 400},
                        Case{"Nunito", fwBlack, {}, L"Nunito Black", 400},
                        Case{"Arial", fwRegular, {fsBold, fsItalic}, L"Arial", 700},
                        Case{"Arial", fwLight, {fsBold, fsUnderline, fsStrikeOut}, L"Arial", 300},
                        Case{"Arial", fwExtraBold, {}, L"Arial", 800},
                        Case{std::string(40, 'F'), fwRegular, {}, std::wstring(31, L'F'), 400}}) {
    SCOPED_TRACE(c.Name + " " + std::to_string(c.Weight));
    font->Name(c.Name);
    font->Size(24);
    font->Weight(c.Weight);
    font->Style(c.Style);
    HWND window = Window();
    HFONT applied = font->ApplyToHandle(window);
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), applied);
    const LOGFONTW mapped = FontOf(window);
    EXPECT_EQ(mapped.lfFaceName, c.Face);
    EXPECT_EQ(mapped.lfWeight, c.GdiWeight);
    // A negative height asks GDI for the character height without internal leading; a positive one
    // would mean the cell height.
    EXPECT_EQ(mapped.lfHeight, -WinPointsHelper().PointsToPixels(24));
    EXPECT_EQ(mapped.lfItalic != 0, c.Style.Contains(fsItalic));
    EXPECT_EQ(mapped.lfUnderline != 0, c.Style.Contains(fsUnderline));
    EXPECT_EQ(mapped.lfStrikeOut != 0, c.Style.Contains(fsStrikeOut));
    EXPECT_EQ(mapped.lfCharSet, DEFAULT_CHARSET);
  }
}

// Semi-bold, for example, becomes the family Nunito SemiBold at 400, but plain weight 600 under
// Tahoma. Medium has no Nunito family in this mapping and falls back to Nunito at 400.
TEST_F(WinFonts, EveryWeightMapsToAFamilyAndAGdiWeight) {
  struct Case {
    TFontWeight Weight;
    std::string NunitoFace;
    int NunitoWeight, NunitoBoldWeight;  // the Nunito families carry the weight
    int OtherWeight, OtherBoldWeight;    // other names: the weight itself
  };
  for (const Case& c : {Case{fwThin, "Nunito ExtraLight", 400, 400, 100, 100},
                        Case{fwExtraLight, "Nunito ExtraLight", 400, 400, 200, 200},
                        Case{fwLight, "Nunito Light", 400, 400, 300, 300},
                        Case{fwRegular, "Nunito", 400, 700, 400, 700},
                        Case{fwMedium, "Nunito", 400, 400, 500, 500},
                        Case{fwSemiBold, "Nunito SemiBold", 400, 400, 600, 600},
                        Case{fwBold, "Nunito", 700, 700, 700, 700},
                        Case{fwExtraBold, "Nunito ExtraBold", 400, 400, 800, 800},
                        Case{fwBlack, "Nunito Black", 400, 400, 900, 900}}) {
    SCOPED_TRACE(std::to_string(c.Weight));
    EXPECT_EQ(TWinFont::FontWeightToWin(c.Weight), c.OtherWeight);
    font->Weight(c.Weight);
    // The font is shared by all rounds, and the previous one left it bold.
    font->Style({});
    // The name is matched without regard to case, and the effective name comes back in its usual
    // spelling.
    font->Name("NUNITO");
    EXPECT_EQ(font->GetEffectiveFontName(), c.NunitoFace);
    EXPECT_EQ(font->GetEffectiveWeight(), c.NunitoWeight);
    font->Name("Tahoma");
    EXPECT_EQ(font->GetEffectiveFontName(), "Tahoma");
    EXPECT_EQ(font->GetEffectiveWeight(), c.OtherWeight);
    font->Style({fsBold});
    EXPECT_EQ(font->GetEffectiveWeight(), c.OtherBoldWeight);
    // The bold style is still set here. It may change the weight, but never the family.
    font->Name("Nunito");
    EXPECT_EQ(font->GetEffectiveWeight(), c.NunitoBoldWeight);
    EXPECT_EQ(font->GetEffectiveFontName(), c.NunitoFace);
  }
}

// The size of the system's message font is taken without the zoom.
TEST_F(WinFonts, ANewFontIsTheSystemsMessageFont) {
  const Testing::TKeptScaleFactors kept;
  // A message font 12 pixels high must give 12 / 0.6 = 20. If the zoom of 1.5 counted as well, the
  // result would be about 13.3.
  ScaleFactor = 0.6;
  ZoomFactor = 1.5;
  NONCLIENTMETRICSW metrics{};
  // The system reads the structure's size from this field, so it must be filled in before the
  // call.
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  const LOGFONTW& message = metrics.lfMessageFont;
  // Made after the factors are set, unlike the fixture's font, which already exists by then.
  TOwnedPtr<TWinFont> fresh{New<TWinFont>()};
  EXPECT_EQ(fresh->Name(), FromWide(message.lfFaceName));
  EXPECT_DOUBLE_EQ(fresh->Size(), std::abs(message.lfHeight) / 0.6);
  EXPECT_EQ(fresh->Style().Contains(fsBold), message.lfWeight >= FW_BOLD);
  EXPECT_EQ(fresh->Style().Contains(fsItalic), message.lfItalic != 0);
  EXPECT_EQ(fresh->Style().Contains(fsUnderline), message.lfUnderline != 0);
  EXPECT_EQ(fresh->Style().Contains(fsStrikeOut), message.lfStrikeOut != 0);
}

TEST_F(WinFonts, AReplacedFontIsDeletedAndWindowsKeepOneEach) {
  // Counted before any font is applied, so each later difference belongs to the two windows below.
  const int before = LiveFontHandleCount();
  HWND first = Window();
  HWND second = Window();
  HFONT old = font->ApplyToHandle(first);
  font->Size(30);
  HFONT current = font->ApplyToHandle(first);
  // GetObjectType answers 0 for a handle that is no longer a GDI object, so the first font was
  // deleted when the second replaced it.
  EXPECT_EQ(GetObjectType(old), 0u);
  EXPECT_EQ(GetObjectType(current), static_cast<DWORD>(OBJ_FONT));
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(first, WM_GETFONT, 0, 0)), current);

  // The product changes fonts on every card and hover.
  for (int i = 0; i < 1000; ++i) {
    // Runs through the sizes 10 to 16, alternating between the windows, so each application brings
    // a different size than that window had.
    font->Size(10 + i % 7);
    font->ApplyToHandle(i % 2 ? first : second);
  }
  // After 1000 applications just two fonts are left, one for each window.
  EXPECT_EQ(LiveFontHandleCount(), before + 2);
  DestroyWindow(first);
  EXPECT_EQ(LiveFontHandleCount(), before + 1);
  DestroyWindow(second);
  EXPECT_EQ(LiveFontHandleCount(), before);
  // Without a window nothing is made, as the unchanged count below confirms.
  EXPECT_EQ(font->ApplyToHandle(nullptr), nullptr);
  EXPECT_EQ(LiveFontHandleCount(), before);
}

TEST_F(WinFonts, MeasuresWithTheScreenAndFreesWhatItMade) {
  const int before = LiveFontHandleCount();
  font->Name("DejaVu Sans");
  font->Size(20);
  // With a width of 0 the text is not wrapped and stays on one line.
  const TKovaTextMetrics one = font->MeasureText("W", 0);
  const TKovaTextMetrics four = font->MeasureText("WWWW", 0);
  EXPECT_GT(one.Width, 0);
  // Compared with three widths, not four, to leave room for rounding and for space around the
  // letters.
  EXPECT_GT(four.Width, 3 * one.Width);
  EXPECT_GT(one.Height, 0);
  EXPECT_EQ(one.LineCount, 1);
  // Wrapped into a narrow box: several lines, as high as that many lines.
  const TKovaTextMetrics wrapped = font->MeasureText("one two three four five six", four.Width * 1.5);
  EXPECT_GT(wrapped.LineCount, 2);
  // One extra unit allows for rounding to whole pixels.
  EXPECT_LE(wrapped.Width, four.Width * 1.5 + 1);
  EXPECT_NEAR(wrapped.Height / wrapped.LineCount, one.Height, one.Height * 0.2);
  EXPECT_GT(font->DoMeasureChar(u'W'), font->DoMeasureChar(u'i'));
  // Empty text has no width but still counts as one line with a height, so a layout does not
  // collapse.
  const TKovaTextMetrics empty = font->DoMeasureText("", 0);
  EXPECT_EQ(empty.Width, 0);
  EXPECT_EQ(empty.Height, 24);
  EXPECT_EQ(empty.LineCount, 1);
  // Each font made for measuring must be gone again, since no window holds on to it.
  EXPECT_EQ(LiveFontHandleCount(), before);
}

}  // namespace
}  // namespace Kova
