#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Kova.Platform.Fonts.h"
#include "Kova.View.Win.Button.h"
#include "Kova.View.Win.Icon.h"
#include "Kova.View.Win.LabelUnit.h"
#include "ControlWindows.h"

namespace Kova {
namespace {

using Testing::PumpMessages;
using Testing::TCapture;

// Pixels of the capture that differ from its top-left corner (the background).
int InkPixels(const TCapture& ACapture) {
  int ink = 0;
  for (uint32_t pixel : ACapture.Pixels) ink += pixel != ACapture.Pixels.front();
  return ink;
}

class WinIcons : public Testing::ControlWindows {
protected:
  TWinIcon* Icon(TKovaControl* AParent, const std::string& AName, KovaPoints ASize = 40) {
    auto* icon = Make<TWinIcon>(nullptr, 20, 20, 60, 60);
    icon->IconName(AName);
    icon->IconSize(ASize);
    if (AParent) icon->SetParent(AParent);
    return icon;
  }
};

TEST_F(WinIcons, AGlyphOfTheIconFontIsDrawnOnceTheWindowExists) {
  View->Color(0xFFFFFFFF);
  TWinIcon* flame = Icon(View, "flame");
  TWinIcon* unknown = Icon(View, "house");
  EXPECT_EQ(flame->IconChar(), u"\uEF55");
  EXPECT_EQ(unknown->IconChar(), u"?");
  LOGFONTW font{};
  ASSERT_EQ(GetObjectW(flame->FontHandle(), sizeof(font), &font), static_cast<int>(sizeof(font)));
  EXPECT_EQ(font.lfHeight, 40);
  // GDI gives the icon font itself, which holds the glyph (not a stand-in).
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, flame->FontHandle());
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  WORD glyph = 0;
  GetGlyphIndicesW(dc, L"\xEF55", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(std::wstring(face), L"Material Symbols");
  EXPECT_NE(glyph, 0xFFFF);
  // No repaint asked for since the window was made: the glyph is there already.
  EXPECT_GT(InkPixels(TCapture(WindowOf(flame))), 50);
  EXPECT_EQ(InkPixels(TCapture(WindowOf(Icon(View, "")))), InkPixels(TCapture(WindowOf(unknown))));
}

TEST_F(WinIcons, EachRefreshReplacesTheGlyphFontAtTheZoomedHeight) {
  TWinIcon* icon = Icon(View, "flame", 24);
  const int fonts = LiveFontHandleCount();
  HFONT previous = icon->FontHandle();
  ZoomFactor = 1.5;
  icon->IconSize(17);
  EXPECT_EQ(GetObjectType(previous), 0u);
  LOGFONTW font{};
  GetObjectW(icon->FontHandle(), sizeof(font), &font);
  EXPECT_EQ(font.lfHeight, 26);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(WindowOf(icon), WM_GETFONT, 0, 0)), icon->FontHandle());
  EXPECT_EQ(LiveFontHandleCount(), fonts);
}

TEST_F(WinIcons, TheWindowMovesWithTheIconAndGoesWithoutAParent) {
  auto* other = Make<TWinView>(Host, 0, 0, 400, 300);
  TWinIcon* icon = Icon(View, "heart");
  const HWND window = WindowOf(icon);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), WindowOf(View));
  icon->SetParent(other);
  EXPECT_EQ(WindowOf(icon), window);
  EXPECT_EQ(GetParent(window), WindowOf(other));

  const int fonts = LiveFontHandleCount();
  const HFONT font = icon->FontHandle();
  icon->SetParent(nullptr);  // raises nothing
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(GetObjectType(font), 0u);
  EXPECT_EQ(LiveFontHandleCount(), fonts - 1);
  icon->SetParent(View);
  EXPECT_EQ(icon->IconChar(), u"\uE87E");
  EXPECT_EQ(GetParent(WindowOf(icon)), WindowOf(View));
}

TEST_F(WinIcons, AMirroredGlyphIsTheGlyphFlipped) {
  View->Color(0xFFFFFFFF);
  TWinIcon* icon = Icon(View, "arrow.back", 40);
  const TCapture plain(WindowOf(icon));
  icon->MirrorInRTL(true);
  const TCapture mirrored(WindowOf(icon));
  ASSERT_GT(InkPixels(plain), 50);
  // Pixels that differ from the mirrored picture, as drawn and flipped; the
  // flip may shift the glyph's edges by a pixel.
  int differ = 0;
  int differFlipped = 0;
  for (int y = 0; y < plain.Height; ++y)
    for (int x = 0; x < plain.Width; ++x) {
      differ += plain.Rgb(x, y) != mirrored.Rgb(x, y);
      differFlipped += plain.Rgb(plain.Width - 1 - x, y) != mirrored.Rgb(x, y);
    }
  EXPECT_GT(differ, 100) << "an arrow is not symmetric";
  EXPECT_LT(differFlipped * 4, differ);
}

// A picture of a button, a label and an icon as the learner would see them;
// KOVA_SCREENSHOT names a BMP file to keep it in.
TEST_F(WinIcons, AButtonALabelAndAnIconAsAPersonSeesThem) {
  View->Color(0xFFF4F1EA);
  auto* button = Make<TWinButton>(View, 20, 20, 120, 30);
  button->Caption("Play");
  auto* label = Make<TWinLabel>(View, 20, 70, 200, 30);
  label->Caption("Streak: 3 days");
  label->Font()->Size(14);
  label->Font()->Color(0xFF8A2BE2);
  auto* icon = Icon(View, "flame", 32);
  icon->SetBounds(230, 60, 48, 48);
  PumpMessages(500);
  const TCapture shot(WindowOf(View));
  for (TKovaControl* control : std::vector<TKovaControl*>{button, label, icon})
    EXPECT_GT(InkPixels(TCapture(WindowOf(control))), 30);
  if (const char* path = std::getenv("KOVA_SCREENSHOT")) shot.Save(path);
}

}  // namespace
}  // namespace Kova
