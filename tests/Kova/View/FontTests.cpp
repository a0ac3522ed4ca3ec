#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kova.View.Font.h"

namespace Kova {
namespace {

// The base estimates, with every measurement that reaches them counted.
class TCountingFont : public TKovaFont {
public:
  std::vector<std::string> Measured;
  // Above this size measuring raises, as a failing platform call would.
  KovaPoints RaiseAbove = std::numeric_limits<double>::infinity();

  TKovaTextMetrics DoMeasureText(const std::string& AText, KovaPoints AMaxWidth) override {
    if (Size() > RaiseAbove) throw Exception("measuring failed");
    Measured.push_back(AText);
    return TKovaFont::DoMeasureText(AText, AMaxWidth);
  }
  KovaPoints DoMeasureChar(char16_t AChar) override {
    MeasuredChars.push_back(AChar);
    return TKovaFont::DoMeasureChar(AChar);
  }
  std::u16string MeasuredChars;
};

class Fonts : public testing::Test {
protected:
  TOwnedPtr<TCountingFont> owned{New<TCountingFont>()};
  TCountingFont& font = *owned;
  void SetUp() override { font.Size(10); }
};

TEST_F(Fonts, ANewFontIsOpaqueBlackRegularAndNameless) {
  TOwnedPtr<TKovaFont> fresh(New<TKovaFont>());
  EXPECT_EQ(fresh->Color(), 0xFF000000u);
  EXPECT_EQ(fresh->Weight(), fwRegular);
  EXPECT_EQ(fresh->Name(), "");
  EXPECT_EQ(fresh->Size(), 0);
  EXPECT_TRUE(fresh->Style().IsEmpty());
}

TEST_F(Fonts, AnEmptyTextMeasuresOneLineAndIsNotCached) {
  const TKovaTextMetrics m = font.MeasureText("", 50);
  EXPECT_EQ(m.Width, 0);
  EXPECT_DOUBLE_EQ(m.Height, 12);
  EXPECT_EQ(m.LineCount, 1);
  EXPECT_EQ(font.CachedTextCount(), 0);
  EXPECT_TRUE(font.Measured.empty());
}

TEST_F(Fonts, WidthsThatPrintAlikeWithoutDecimalsShareAnEntry) {
  font.MeasureText("hello", 100.2);
  font.MeasureText("hello", 99.8);
  EXPECT_EQ(font.Measured.size(), 1u);
  font.MeasureText("hello", 100.6);
  EXPECT_EQ(font.Measured.size(), 2u);
  EXPECT_EQ(font.CachedTextCount(), 2);
  // The style counts only through bold and italic.
  font.MeasureText("hello", 0);
  font.Style({fsUnderline});
  EXPECT_EQ(font.CachedTextCount(), 0);  // every change empties the cache
  EXPECT_EQ(font.GetCacheKey(), "|10.0|0|3");
  font.Style({fsBold, fsItalic, fsStrikeOut});
  font.Name("Nunito");
  font.Weight(fwBlack);
  EXPECT_EQ(font.GetCacheKey(), "Nunito|10.0|3|8");
}

TEST_F(Fonts, TheCacheEvictsOnlyTheLeastRecentlyUsedText) {
  for (int i = 0; i < 256; ++i) font.MeasureText("t" + std::to_string(i), 0);
  font.MeasureText("t0", 0);  // used again just before the 257th
  font.MeasureText("t256", 0);
  EXPECT_EQ(font.CachedTextCount(), 256);
  font.Measured.clear();
  font.MeasureText("t2", 0);
  font.MeasureText("t0", 0);
  font.MeasureText("t255", 0);
  EXPECT_TRUE(font.Measured.empty());
  font.MeasureText("t1", 0);
  EXPECT_EQ(font.Measured, std::vector<std::string>{"t1"});
}

TEST_F(Fonts, ChangesEmptyTheCacheAndNotifyButAssignDoesNeither) {
  int changes = 0;
  font.OnChanged([&](TCoreObject* sender) {
    EXPECT_EQ(sender, &font);
    ++changes;
  });
  font.MeasureText("abc", 0);
  font.Size(10);  // unchanged
  font.Color(0xFF000000);
  EXPECT_EQ(changes, 0);
  font.Size(std::nan(""));
  font.Size(std::nan(""));  // not a number always counts as a change
  font.Color(0xFFFF0000);
  font.Weight(fwBold);
  EXPECT_EQ(changes, 4);

  TOwnedPtr<TKovaFont> source(New<TKovaFont>());
  source->Name("Arial");
  source->Size(14);
  source->Style({fsItalic});
  font.Size(10);
  font.MeasureText("abc", 0);
  changes = 0;
  font.Assign(source.get());
  font.Assign(nullptr);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(font.CachedTextCount(), 1);
  EXPECT_EQ(font.Name(), "Arial");
  EXPECT_EQ(font.Size(), 14);
  EXPECT_EQ(font.Style(), TFontStyleSet{fsItalic});
  EXPECT_EQ(font.Color(), 0xFF000000u);
  EXPECT_EQ(font.Weight(), fwRegular);
}

TEST_F(Fonts, CharacterWidthsAreMeasuredOncePerFontAndSize) {
  EXPECT_EQ(font.MeasureChar(u'M'), 9);
  EXPECT_EQ(font.MeasureChar(u'M'), 9);
  EXPECT_EQ(font.MeasureChar(u'l'), 3);
  EXPECT_EQ(font.MeasuredChars, u"Ml");
  EXPECT_EQ(font.CachedCharCount(), 2);

  font.Weight(fwBold);  // a change of the font
  EXPECT_EQ(font.CachedCharCount(), 0);
  font.MeasureChar(u'M');
  EXPECT_EQ(font.MeasuredChars, u"MlM");
}

TEST(FontCharacterWidths, WidthsKeptAtOneSizeNeverAnswerForAnother) {
  // Measures texts by their characters, as a platform font may.
  class TCharSumFont : public TKovaFont {
  public:
    TKovaTextMetrics DoMeasureText(const std::string& AText, KovaPoints) override {
      TKovaTextMetrics metrics{0, Size() * 1.2, 1};
      for (const char c : AText) metrics.Width += MeasureChar(static_cast<char16_t>(c));
      return metrics;
    }
  };
  TOwnedPtr<TCharSumFont> font(New<TCharSumFont>());
  font->Size(10);
  EXPECT_EQ(font->MeasureChar(u'M'), 9);
  // FitFontSize tries other sizes without a change notice, then puts 10 back.
  const KovaPoints fitted = font->FitFontSize("MM", 30, 30, 4, 100);
  // "MM" is 1.8 x size wide: it fits 30 up to 16.7.
  EXPECT_GT(fitted, 16);
  EXPECT_LE(fitted, 16.7);
  EXPECT_EQ(font->Size(), 10);
  EXPECT_EQ(font->MeasureChar(u'M'), 9);
}

TEST_F(Fonts, TheBaseEstimates) {
  TKovaTextMetrics m = font.MeasureText("MW", 0);
  EXPECT_DOUBLE_EQ(m.Width, 12);
  EXPECT_DOUBLE_EQ(m.Height, 12);
  EXPECT_EQ(m.LineCount, 1);
  // Ten characters, 60 wide, wrapped at 25: three lines.
  m = font.MeasureText("abcdefghij", 25);
  EXPECT_DOUBLE_EQ(m.Width, 25);
  EXPECT_DOUBLE_EQ(m.Height, 36);
  EXPECT_EQ(m.LineCount, 3);
  // Characters count in UTF-16 units, not bytes.
  EXPECT_DOUBLE_EQ(font.MeasureText("\xC3\xA9t\xC3\xA9", 0).Width, 18);

  const std::vector<std::pair<char16_t, double>> chars = {
      {u'M', 9}, {u'w', 9}, {u' ', 3}, {u'l', 3}, {u'1', 3}, {u'a', 6}, {u'2', 6}, {u'\u00E9', 6}, {u'\u0416', 6}};
  for (const auto& [c, width] : chars) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_DOUBLE_EQ(font.DoMeasureChar(c), width);
  }
}

TEST_F(Fonts, FitFontSizeFindsTheLargestSizeThatFits) {
  // "MW" is 1.2 x size wide and high: up to 25 it is one line in 30 x 30,
  // above that it wraps to two lines, 2.4 x size high.
  const KovaPoints fitted = font.FitFontSize("MW", 30, 30, 4, 100);
  EXPECT_GT(fitted, 24.5);
  EXPECT_LE(fitted, 25);
  EXPECT_EQ(font.Size(), 10);

  font.Measured.clear();
  EXPECT_EQ(font.FitFontSize("MW", 30, 100, 10, 10), 10);
  EXPECT_EQ(font.FitFontSize("MW", 0, 100, 8, 40), 8);
  EXPECT_EQ(font.FitFontSize("MW", 30, -1, 8, 40), 8);
  EXPECT_TRUE(font.Measured.empty());

  EXPECT_EQ(font.FitFontSize("MW", 1000, 1000, 5, 37), 37);  // everything fits
  EXPECT_EQ(font.FitFontSize("MW", 1, 1, 5, 37), 5);         // nothing fits
  EXPECT_EQ(font.Size(), 10);
}

TEST_F(Fonts, FitFontSizeOnOneLineFindsTheLargestHalfPointThatStaysOneLine) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* Name;
    KovaPoints MaxWidth, MaxHeight, MinSize, MaxSize;
    KovaPoints OneLine;
  };
  // "MW" is 1.2 x size wide and high on one line.
  const Case cases[] = {
      {"the width decides where wrapping would allow more", 30, 100, 4, 100, 25},
      {"to half a point, downwards", 31, 100, 4, 100, 25.5},
      {"the height decides in a low box", 100, 18, 4, 100, 15},
      {"the maximum caps it", 1000, 1000, 4, 37, 37},
      {"nothing fits: 0", 1, 1, 5, 37, 0},
      {"no box: 0", 0, 100, 5, 37, 0},
      {"an unbounded box takes an unbounded maximum", inf, inf, 5, inf, inf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(font.FitFontSize("MW", c.MaxWidth, c.MaxHeight, c.MinSize, c.MaxSize, ffOneLine), c.OneLine);
    EXPECT_EQ(font.Size(), 10);
  }
  // Wrapped, the same text grows past the one-line size in a high box.
  EXPECT_GT(font.FitFontSize("MW", 30, 100, 4, 100), 25);
}

TEST_F(Fonts, FitFontSizeTakesAMinimumThatIsNotAPositiveNumberAsOne) {
  const KovaPoints fromOne = font.FitFontSize("MW", 30, 100, 1, 100);
  for (double minimum : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(minimum);
    EXPECT_EQ(font.FitFontSize("MW", 30, 100, minimum, 100), fromOne);
    EXPECT_EQ(font.FitFontSize("MW", 0, 100, minimum, 100), 1);
  }
  EXPECT_EQ(font.Size(), 10);
}

TEST_F(Fonts, FitFontSizeEndsInAnUnboundedBoxWhateverTheMaximum) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  // A maximum that is not a number counts as 1.
  EXPECT_EQ(font.FitFontSize("MW", inf, inf, 5, nan), 5);
  EXPECT_EQ(font.FitFontSize("MW", inf, inf, 0.5, nan), 1);
  EXPECT_EQ(font.FitFontSize("MW", inf, inf, nan, nan), 1);
  // An infinite one is reached: everything fits.
  EXPECT_EQ(font.FitFontSize("MW", inf, inf, 5, inf), inf);
  EXPECT_EQ(font.Size(), 10);
}

TEST_F(Fonts, FitFontSizeRestoresTheSizeWhenMeasuringRaises) {
  font.RaiseAbove = 20;
  EXPECT_THROW(font.FitFontSize("MW", 1000, 1000, 5, 80), Exception);
  EXPECT_EQ(font.Size(), 10);
}

}  // namespace
}  // namespace Kova
