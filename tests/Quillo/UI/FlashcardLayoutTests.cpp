/*
 * Checks the arithmetic that sizes a flashcard for a play area, without creating any control. The
 * main table runs inputs through CalculateFlashcardLayout and compares seven result fields; two
 * further tests pin one scaled case in plain decimals and the sum behind a card's height. The
 * results hang together: question, three answers and 110 points of fixed space make the full card,
 * which is scaled down when the height left for it is smaller.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quillo.UI.FlashcardLayout.h"

namespace Quillo {
namespace {

struct LayoutCase {
  std::string Name;
  TFlashcardLayoutInput Input;
  TFlashcardLayoutResult Expected;
};

TEST(FlashcardLayout, TheCardFitsThePlayAreaForEverySize) {
  // Of 500 points the bar takes 60 and another 26 stay free, which leaves 414; the full card is
  // 105.6 + 3 x 108 + 110 = 539.6. For tiny it is 200 - 86 = 114 over 50 + 3 x 72 + 110 = 376.
  const double shrunk = 414 / 539.6;
  const double tiny = 114.0 / 376;
  // At 375 x 700 the developer panel has 700 - 60 - 26 - 392 = 222 points, so 222 stays and 223
  // goes.
  const std::vector<LayoutCase> cases = {
      {"a phone-sized area keeps the card whole", {375, 700, 60, false, 60}, {1, 66, 72, 392, false, 18, 16.875}},
      {"a low area shrinks the card into what is left",
       {600, 500, 60, false, 60},
       {shrunk, 105.6 * shrunk, 108 * shrunk, 414, false, 28.8, 27}},
      {"too narrow gives the small card", {99, 1000, 60, false, 60}, {1, 60, 72, 386, false, 12, 12}},
      {"too low gives the small card", {1000, 199, 60, true, 60}, {1, 60, 72, 386, true, 12, 12}},
      {"the smallest computed area", {100, 200, 60, false, 60}, {tiny, 50 * tiny, 72 * tiny, 114, false, 12, 12}},
      {"a huge area never scales above 1", {2000, 5000, 60, false, 60}, {1, 352, 360, 1542, false, 96, 90}},
      {"a developer panel that fits stays", {375, 700, 60, true, 222}, {1, 66, 72, 392, true, 18, 16.875}},
      {"one a point too high is dropped", {375, 700, 60, true, 223}, {1, 66, 72, 392, false, 18, 16.875}},
      {"a dropped panel frees its height for the card",
       {600, 500, 60, true, 60},
       {shrunk, 105.6 * shrunk, 108 * shrunk, 414, false, 28.8, 27}},
      {"a width whose statistics font is exactly 12", {250, 700, 60, false, 60}, {1, 50, 72, 376, false, 12, 12}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFlashcardLayoutResult r = CalculateFlashcardLayout(c.Input);
    EXPECT_DOUBLE_EQ(r.Scale, c.Expected.Scale);
    EXPECT_DOUBLE_EQ(r.QuestionHeight, c.Expected.QuestionHeight);
    EXPECT_DOUBLE_EQ(r.AnswerHeight, c.Expected.AnswerHeight);
    EXPECT_DOUBLE_EQ(r.CardHeight, c.Expected.CardHeight);
    EXPECT_EQ(r.ShowDevPanel, c.Expected.ShowDevPanel);
    EXPECT_DOUBLE_EQ(r.StatsFontSize, c.Expected.StatsFontSize);
    EXPECT_DOUBLE_EQ(r.DevPanelFontSize, c.Expected.DevPanelFontSize);
  }
}

TEST(FlashcardLayout, TheWorkedLowAreaScalesByTheRoomLeftOverTheFullCard) {
  const TFlashcardLayoutResult r = CalculateFlashcardLayout({600, 500, 60, false, 60});
  EXPECT_NEAR(r.Scale, 0.76723, 1e-5);
  EXPECT_NEAR(r.QuestionHeight, 81.02, 0.005);
  EXPECT_NEAR(r.AnswerHeight, 82.86, 0.005);
}

TEST(FlashcardLayout, TheCardAddsItsFixedSpacesToTheQuestionAndThreeAnswers) {
  EXPECT_DOUBLE_EQ(CardHeightForSizes(50, 56), 328);
  EXPECT_DOUBLE_EQ(CardHeightForSizes(60, 72), 386);
  EXPECT_DOUBLE_EQ(CardHeightForSizes(0, 0), 110);
}

}  // namespace
}  // namespace Quillo
