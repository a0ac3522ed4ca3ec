/*
 * Checks icons at two levels: the Windows helpers that turn a name into a glyph and a size into a
 * pixel height, and the property setters that decide when an icon is refreshed. The second part
 * replaces UpdateIcon with a counter, so it measures refreshes without drawing. A refresh follows
 * a change at once or, inside an update bracket, waits for the outermost end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kova.Runtime.h"
#include "Kova.View.Icon.h"
#include "Kova.View.Points.h"
#include "Kova.View.Win.Icon.h"

namespace Kova {
namespace {

TEST(IconGlyphs, NamesMapExactlyAndOthersShowAQuestionMark) {
  // A code point of 0 stands for an unknown name. Lookup is exact: a capital letter, a trailing
  // space or a mere prefix such as "arrow" finds nothing.
  const struct {
    std::string Name;
    int Codepoint;
  } cases[] = {{"flame", 0xEF55}, {"arrow.back", 0xE5C4}, {"heart", 0xE87E}, {"edit", 0xF097}, {"home", 0xE9B2},
               {"Flame", 0},      {"house", 0},           {"flame ", 0},      {"arrow", 0},      {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.Name + "\"");
    EXPECT_EQ(TWinIcon::GetMaterialCodepoint(c.Name), c.Codepoint);
    EXPECT_EQ(TWinIcon::GetIconText(c.Name), c.Codepoint ? std::u16string(1, char16_t(c.Codepoint)) : u"?");
  }
}

TEST(IconGlyphs, FontHeightFollowsTheZoomRoundedHalfToEven) {
  // ZoomFactor outlives this test, so it is saved here and put back at the end. The loop uses
  // EXPECT, not ASSERT, so a failed row does not skip the restore.
  const double savedZoom = ZoomFactor;
  // At zoom 1.5, size 17 gives 25.5 and so 26, while 15 gives 22.5 and so 22; rounding halves up
  // would make the latter 23.
  const struct {
    double Zoom;
    KovaPoints Size;
    int Pixels;
  } cases[] = {{1.5, 18, 27}, {1.5, 17, 26}, {1.5, 15, 22}, {1.5, 24, 36}, {1, 24, 24}, {1, 17, 17}};
  for (const auto& c : cases) {
    ZoomFactor = c.Zoom;
    EXPECT_EQ(TWinIcon::GetFontHeight(c.Size), c.Pixels) << c.Size << " at zoom " << c.Zoom;
  }
  ZoomFactor = savedZoom;
}

// Counts the refreshes a back end would do.
class TCountingIcon : public TKovaIcon {
public:
  using TKovaIcon::TKovaIcon;
  void UpdateIcon() override { ++Refreshes; }
  int Refreshes = 0;
};

class Icons : public testing::Test {
protected:
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  TCountingIcon* icon = New<TCountingIcon>(root.get());
};

TEST_F(Icons, ANewIconHasItsDefaultsAndWasNotRefreshedWhileBuilt) {
  EXPECT_EQ(icon->IconSize(), 24);
  EXPECT_EQ(icon->IconName(), "");
  EXPECT_EQ(icon->AccessibilityLabel(), "");
  EXPECT_FALSE(icon->MirrorInRTL());
  EXPECT_FALSE(icon->ShouldMirror());
  EXPECT_FALSE(icon->IconIsInUpdate());
  EXPECT_EQ(icon->Refreshes, 0);
}

TEST_F(Icons, EachRealChangeRefreshesOnce) {
  struct Case {
    const char* Name;
    std::function<void(TKovaIcon*)> Set;
    int Refreshes;
  };
  // The rows run in order on one icon and build on each other, so their order matters: size 30
  // goes to 24 through 0, and -5 then gives 24 again, which is no change. Colour is the exception
  // that refreshes on an equal value.
  const Case cases[] = {
      {"name", [](TKovaIcon* i) { i->IconName("flame"); }, 1},
      {"same name", [](TKovaIcon* i) { i->IconName("flame"); }, 0},
      {"size", [](TKovaIcon* i) { i->IconSize(30); }, 1},
      {"size 0 gives 24", [](TKovaIcon* i) { i->IconSize(0); }, 1},
      {"size -5 gives 24 again", [](TKovaIcon* i) { i->IconSize(-5); }, 0},
      {"size 24", [](TKovaIcon* i) { i->IconSize(24); }, 0},
      {"label", [](TKovaIcon* i) { i->AccessibilityLabel("streak"); }, 1},
      {"mirror", [](TKovaIcon* i) { i->MirrorInRTL(true); }, 1},
      {"same mirror", [](TKovaIcon* i) { i->MirrorInRTL(true); }, 0},
      {"colour", [](TKovaIcon* i) { i->Color(0xFFFF0000); }, 1},
      {"same colour still refreshes", [](TKovaIcon* i) { i->Color(0xFFFF0000); }, 1},
  };
  for (const Case& c : cases) {
    const int before = icon->Refreshes;
    c.Set(icon);
    EXPECT_EQ(icon->Refreshes - before, c.Refreshes) << c.Name;
  }
  EXPECT_EQ(icon->IconSize(), 24);
  EXPECT_TRUE(icon->ShouldMirror());
}

TEST_F(Icons, ABatchRefreshesOnceAtTheOutermostEnd) {
  icon->BeginUpdate();
  icon->BeginUpdate();
  EXPECT_TRUE(icon->IconIsInUpdate());
  icon->IconName("star");
  icon->IconSize(40);
  icon->MirrorInRTL(true);
  icon->EndUpdate();
  EXPECT_EQ(icon->Refreshes, 0);
  icon->EndUpdate();
  EXPECT_EQ(icon->Refreshes, 1);
  EXPECT_EQ(icon->IconName(), "star");
  EXPECT_EQ(icon->IconSize(), 40);
}

}  // namespace
}  // namespace Kova
