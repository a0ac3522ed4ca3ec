#pragma once
// The card's geometry for a play area of any size: the question box and
// answer button heights, the card height, one uniform scale for all three
// (at most 1: the card only shrinks), the font sizes of the statistics bar and
// the developer panel, and whether the developer panel still fits above the
// card. Pure functions of their input, all lengths in points.
//  - A play area narrower than 100 or lower than 200 gets the fixed small
//    result: scale 1, question 60, answers 72, card 386, fonts 12.
//  - A developer panel that would leave too little room for the card is
//    dropped, and the card is scaled for the height without it.
#include "Kova.Core.Types.h"

namespace Quillo {

struct TFlashcardLayoutInput {
  double Width = 0;
  double Height = 0;
  // The statistics bar with its top and bottom margins.
  double StatsHeight = 0;
  bool ShowDevPanel = false;
  double DevPanelHeight = 0;
};

struct TFlashcardLayoutResult {
  double Scale = 1;
  double QuestionHeight = 0;
  double AnswerHeight = 0;
  double CardHeight = 0;
  bool ShowDevPanel = false;
  double StatsFontSize = 0;
  double DevPanelFontSize = 0;
};

// The card around a question box and three answer buttons of these heights:
// the question, the space above and below it and the three buttons with
// their gaps.
double CardHeightForSizes(double AQuestionHeight, double AAnswerHeight);
TFlashcardLayoutResult CalculateFlashcardLayout(const TFlashcardLayoutInput& AInput);

}  // namespace Quillo
