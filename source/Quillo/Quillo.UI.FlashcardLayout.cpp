#include "Quillo.UI.FlashcardLayout.h"

#include <algorithm>

#include "zorit.tracking.h"

namespace Quillo {

namespace {

// Below this the card is not computed but given its smallest fixed form.
constexpr double kMinPlayWidth = 100;
constexpr double kMinPlayHeight = 200;
constexpr double kSmallQuestionHeight = 60;
constexpr double kMinAnswerHeight = 72;
constexpr double kMinQuestionHeight = 50;
constexpr double kMinFontSize = 12;
// The card's bottom margin on the play area.
constexpr double kCardBottomMargin = 26;

// The proportional size when it is above the minimum font size, else the minimum.
double FontSizeFor(double AProportional) { return AProportional > kMinFontSize ? AProportional : kMinFontSize; }

}  // namespace

double CardHeightForSizes(double AQuestionHeight, double AAnswerHeight) {
  KOVA_TRACK();
  // Space above the question, below it and the two gaps between the buttons
  // with the bottom inset, added in this order.
  return AQuestionHeight + 48 + 20 + 42 + 3 * AAnswerHeight;
}

TFlashcardLayoutResult CalculateFlashcardLayout(const TFlashcardLayoutInput& AInput) {
  KOVA_TRACK();
  TFlashcardLayoutResult result;
  if (AInput.Width < kMinPlayWidth || AInput.Height < kMinPlayHeight) {
    result.Scale = 1;
    result.QuestionHeight = kSmallQuestionHeight;
    result.AnswerHeight = kMinAnswerHeight;
    result.CardHeight = CardHeightForSizes(kSmallQuestionHeight, kMinAnswerHeight);
    result.ShowDevPanel = AInput.ShowDevPanel;
    result.StatsFontSize = kMinFontSize;
    result.DevPanelFontSize = kMinFontSize;
    return result;
  }

  const double answer = std::max(AInput.Width * 0.18, kMinAnswerHeight);
  const double question = std::max(AInput.Width * 0.176, kMinQuestionHeight);
  const double card = CardHeightForSizes(question, answer);

  bool show = AInput.ShowDevPanel;
  const double withoutPanel = AInput.Height - AInput.StatsHeight - kCardBottomMargin;
  double available = show ? withoutPanel - AInput.DevPanelHeight : withoutPanel;
  if (show && card > available) {
    show = false;
    available = withoutPanel;
  }

  result.Scale = std::min(available / card, 1.0);
  result.QuestionHeight = question * result.Scale;
  result.AnswerHeight = answer * result.Scale;
  result.CardHeight = card * result.Scale;
  result.ShowDevPanel = show;
  result.StatsFontSize = FontSizeFor(AInput.Width * 0.048);
  result.DevPanelFontSize = FontSizeFor(AInput.Width * 0.045);
  return result;
}

}  // namespace Quillo
