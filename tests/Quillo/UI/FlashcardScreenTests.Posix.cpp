#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Host.h"
#include "Kova.View.LabelUnit.h"
#include "Kova.View.Screen.h"
#include "Quillo.UI.FlashcardAnswerStyler.h"
#include "Quillo.UI.FlashcardScreen.h"
#include "Quillo.UI.StreakFlame.h"
#include "TestRoot.h"

namespace Quillo {
namespace {

using namespace Kova;

// Measures one line without wrapping: each character WidthFactor x the size
// wide, the line the size high. A text fits a box up to the smaller of the
// box's height and its width over the text's length x WidthFactor.
class TRulerFont : public TKovaFont {
public:
  TKovaTextMetrics DoMeasureText(const std::string& AText, KovaPoints) override {
    return {static_cast<KovaPoints>(AText.size()) * Size() * WidthFactor, Size(), 1};
  }
  double WidthFactor = 0.5;
};

const TFlashcardViewModel kCard{"la casa", "het huis", "de kat", "de hond", "het huis"};

// The flashcard screen in a play screen of 375 x 700 points.
class FlashcardScreen : public testing::Test {
protected:
  FlashcardScreen() { Build(375, 700, false); }

  void Build(KovaPoints AWidth, KovaPoints AHeight, bool ADisplayDevPanel) {
    Play = New<TKovaScreen>(root.get());
    Play->SetBounds(0, 0, AWidth, AHeight);
    Screen = New<TFlashcardScreen>(Play, Play, ADisplayDevPanel);
  }
  template <class T = TKovaControl>
  T* Find(const std::string& AName) const {
    auto* found = dynamic_cast<T*>(Play->FindComponent(AName));
    EXPECT_NE(found, nullptr) << AName;
    return found;
  }
  TKovaLayout* Button(int AIndex) const { return Find<TKovaLayout>("AnswerLayout" + std::to_string(AIndex)); }
  TKovaLabel* Caption(int AIndex) const { return Find<TKovaLabel>("AnswerLayout" + std::to_string(AIndex) + "Label"); }
  TKovaLabel* Question() const { return Find<TKovaLabel>("QuestionLabel"); }
  // The question and answer captions measure with ruler fonts of that factor.
  void MeasureWithRulers(double AWidthFactor) {
    for (TKovaLabel* label : {Question(), Caption(1), Caption(2), Caption(3)}) {
      auto* font = New<TRulerFont>();
      font->WidthFactor = AWidthFactor;
      font->Size(label->Font()->Size());
      label->SetFont(font);
    }
  }
  void Resize(KovaPoints AWidth, KovaPoints AHeight) {
    Play->SetBounds(0, 0, AWidth, AHeight);
    Screen->UpdateFlashcardSizes();
  }
  void After(uint32_t AMilliseconds) {
    TApplication::Instance().AdvanceTime(AMilliseconds);
    TApplication::Instance().ProcessMessages();
  }
  std::vector<bool> ButtonsVisible() const { return {Button(1)->Visible(), Button(2)->Visible(), Button(3)->Visible()}; }

  TOwnedPtr<TKovaRuntime> root{New<Testing::TTestRoot>()};
  TKovaScreen* Play = nullptr;
  TFlashcardScreen* Screen = nullptr;
};

// Nothing stands on the cream before it is the learner's: the bar comes with
// the first stats, the card with the first card, whatever was sized before.
TEST_F(FlashcardScreen, BeforeTheFirstCardAndStatsTheBarAndTheCardStayHidden) {
  EXPECT_EQ(Play->Color(), 0xFFFDFAF5u);
  auto* bar = Find<TKovaLayout>("StatsLayout");
  auto* card = Find<TKovaLayout>("FlashcardLayout");
  for (const char* name : {"StreakLabel", "ProgressLabel", "PointsLabel"}) EXPECT_EQ(Find<TKovaLabel>(name)->Caption(), "");
  EXPECT_EQ(Question()->Caption(), "");
  for (int index = 1; index <= 3; ++index) {
    EXPECT_EQ(Button(index)->Tag, index);
    EXPECT_EQ(Caption(index)->Caption(), "");
    EXPECT_EQ(Caption(index)->Parent(), Button(index));
  }
  EXPECT_FALSE(Find("CalibrationLabel")->Visible());
  EXPECT_FALSE(Find("DevPanelLayout")->Visible());
  EXPECT_FALSE(Screen->IsOverlayVisible());

  Screen->UpdateFlashcardSizes();
  EXPECT_FALSE(bar->Visible());
  EXPECT_FALSE(card->Visible());

  Screen->UpdateStats({"3", "42", "7/20"});
  EXPECT_TRUE(bar->Visible());
  EXPECT_FALSE(card->Visible());
  EXPECT_EQ(Find<TKovaLabel>("StreakLabel")->Caption(), "3");
  EXPECT_EQ(Find<TKovaLabel>("PointsLabel")->Caption(), "Pts: 42");
  EXPECT_EQ(Find<TKovaLabel>("ProgressLabel")->Caption(), "7/20");
  Screen->DisplayCard(kCard);
  EXPECT_TRUE(card->Visible());
}

TEST_F(FlashcardScreen, TheUnscaledCardStacksItsAnswersFromTheBottomWithTheQuestionAbove) {
  // Before any resize the card is 328 high at scale 1, answers 56 and question 50.
  Screen->DisplayCard(kCard);
  auto* card = Find<TKovaLayout>("FlashcardLayout");
  EXPECT_EQ(card->Height(), 328);
  const std::vector<KovaPoints> tops = {108, 178, 248};
  for (int index = 1; index <= 3; ++index) {
    SCOPED_TRACE(index);
    EXPECT_DOUBLE_EQ(Button(index)->Top(), tops[index - 1]);
    EXPECT_DOUBLE_EQ(Button(index)->Height(), 56);
    EXPECT_DOUBLE_EQ(Button(index)->Leading(), 20);
    // The play area less the card's margins and padding.
    EXPECT_DOUBLE_EQ(Button(index)->Width(), 375 - 32 - 40);
    EXPECT_EQ(Caption(index)->Caption(), std::vector<std::string>({"het huis", "de kat", "de hond"})[index - 1]);
  }
  EXPECT_DOUBLE_EQ(Question()->Top(), 31);
  EXPECT_DOUBLE_EQ(Question()->Height(), 50);
  EXPECT_EQ(Question()->Caption(), "la casa");
}

TEST_F(FlashcardScreen, AShrunkCardKeepsItsQuestionClearOfTheTopAndTheOverlayCoversTheThreeAnswers) {
  Resize(600, 500);
  const double s = 414 / 539.6;
  auto* card = Find<TKovaLayout>("FlashcardLayout");
  EXPECT_DOUBLE_EQ(card->Height(), 414);
  EXPECT_DOUBLE_EQ(card->Top(), 500 - 26 - 414);
  EXPECT_NEAR(Button(3)->Top(), 312.725, 0.001);
  EXPECT_NEAR(Button(2)->Top(), 219.122, 0.001);
  EXPECT_NEAR(Button(1)->Top(), 125.520, 0.001);
  EXPECT_EQ(Button(1)->Height(), 83);
  // Three quarters down to the first answer would be 13.12: the inset of 24 x scale wins.
  EXPECT_DOUBLE_EQ(Question()->Top(), 24 * s);
  EXPECT_EQ(Question()->Height(), 81);
  // The buttons' captions keep 0.027 of the width from their sides.
  EXPECT_DOUBLE_EQ(Button(2)->Padding().Leading, 16.2);
  EXPECT_DOUBLE_EQ(Button(2)->Padding().Trailing, 16.2);
  EXPECT_EQ(Find<TKovaLabel>("StreakLabel")->Font()->Size(), 29);
  EXPECT_EQ(Find<TStreakFlame>("StreakIcon")->FlameSize(), 29);

  auto* overlay = Find<TKovaLayout>("SuccessOverlay");
  EXPECT_EQ(overlay->Parent(), card);
  EXPECT_DOUBLE_EQ(overlay->Leading(), Button(1)->Leading());
  EXPECT_DOUBLE_EQ(overlay->Top(), Button(1)->Top());
  EXPECT_DOUBLE_EQ(overlay->Width(), Button(1)->Width());
  EXPECT_DOUBLE_EQ(overlay->Top() + overlay->Height(), Button(3)->Top() + Button(3)->Height());
}

TEST_F(FlashcardScreen, AnswerCaptionsStandInsideTheirButtonsPaddingAfterEveryResize) {
  // The captions are fitted to the width inside the padding; one that kept an
  // earlier width stands off centre. Wider, narrower, and a height change alone.
  const std::vector<std::pair<KovaPoints, KovaPoints>> sizes = {{600, 500}, {1400, 900}, {500, 700}, {500, 600}};
  Screen->DisplayCard(kCard);
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    Resize(width, height);
    for (int index = 1; index <= 3; ++index) {
      SCOPED_TRACE(index);
      const TKovaPadding& padding = Button(index)->Padding();
      EXPECT_DOUBLE_EQ(padding.Leading, width * 0.027);
      EXPECT_DOUBLE_EQ(Caption(index)->Leading(), padding.Leading);
      EXPECT_DOUBLE_EQ(Caption(index)->Width(), Button(index)->Width() - padding.Leading - padding.Trailing);
    }
  }
}

TEST_F(FlashcardScreen, TheCalibrationStripTakesOnlyTheFreeRoomAboveTheCard) {
  struct Case {
    KovaPoints Width, Height, Strip;
  };
  // Below the bar (60 with its margins): at 375 x 700 the card leaves 222
  // free, at 600 x 500 it fills the height, and at 375 x 484 it leaves 6.
  const std::vector<Case> cases = {{375, 700, 14}, {600, 500, 0}, {375, 484, 6}, {375, 700, 14}};
  auto* strip = Find("CalibrationLabel");
  auto* card = Find<TKovaLayout>("FlashcardLayout");
  // As in a study: the bar has its values whenever the strip shows.
  Screen->UpdateStats({"3", "42", "7/20"});
  Screen->SetCalibrationIndicator(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    Resize(c.Width, c.Height);
    EXPECT_DOUBLE_EQ(strip->Top(), 60);
    EXPECT_DOUBLE_EQ(strip->Height(), c.Strip);
    EXPECT_LE(strip->Top() + strip->Height(), card->Top());
  }
}

TEST_F(FlashcardScreen, TheStatisticsBarSizesItsLabelsFromTheirTextsAndFitsThemAtAnyWidth) {
  struct Case {
    KovaPoints Width, Height, Font;
  };
  // 0.048 of the width, but a line of the estimating font (1.2 x its size)
  // no taller than the bar's 44: 102 becomes 36 on the widest screen.
  const std::vector<Case> cases = {{300, 450, 14}, {375, 700, 18}, {2133, 1150, 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Width);
    Resize(c.Width, c.Height);
    Screen->UpdateStats({"999", "99999", "121/100"});
    auto* flame = Find<TStreakFlame>("StreakIcon");
    EXPECT_EQ(flame->FlameSize(), c.Font);
    EXPECT_EQ(flame->Width(), c.Font);
    for (const char* name : {"StreakLabel", "ProgressLabel", "PointsLabel"}) {
      SCOPED_TRACE(name);
      auto* label = Find<TKovaLabel>(name);
      EXPECT_EQ(label->Font()->Size(), c.Font);
      const TKovaTextMetrics text = label->Font()->MeasureText(label->Caption(), 0);
      EXPECT_LE(text.Width, label->Width());
      EXPECT_LE(text.Height, label->Height());
    }
  }
}

TEST_F(FlashcardScreen, FontSizesFollowTheWidthShrinkToFitAndFeedTheOverlayAndEliminationsUnrounded) {
  struct Case {
    const char* Name;
    std::string Question;
    std::string Answer;
    KovaPoints QuestionFont;
    KovaPoints AnswerFont;
    KovaPoints OverlayQuestion;
    KovaPoints OverlayAnswer;
    KovaPoints Eliminated;
  };
  const std::string longText(400, 'x');
  const std::vector<Case> cases = {
      // 0.09 x 400 = 36 and 0.7 x 36 = 25.2; 1.1 x 25.2 = 27.72, 0.9 x 25.2 = 22.68.
      {"short texts keep the proportional sizes", "casa", "huis", 36, 25, 40, 28, 23},
      // The question fits 328 / (30 x 0.5) = 21.9 wide, to half a point 21.5;
      // 22 would be too wide, so 21 shows. The answers are 0.7 of it, 15.05.
      // Between the overlay's paddings the question fits 288 / 15 = 19.2: 19.
      {"a long question shrinks and takes the answers along", std::string(30, 'q'), "huis", 21, 15, 19, 17, 14},
      // Nothing fits: 12 for both, never less, in the overlay too.
      {"texts too long for any size get 12", longText, longText, 12, 12, 12, 12, 11},
  };
  Resize(400, 700);
  MeasureWithRulers(0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Screen->ResetEliminatedAnswers();
    Screen->DisplayCard({c.Question, c.Answer, c.Answer, c.Answer, c.Answer});
    Screen->UpdateFlashcardSizes();
    EXPECT_EQ(Question()->Font()->Size(), c.QuestionFont);
    for (int index = 1; index <= 3; ++index) EXPECT_EQ(Caption(index)->Font()->Size(), c.AnswerFont);
    EXPECT_EQ(Find<TKovaLabel>("SuccessFrontLabel")->Font()->Size(), c.OverlayQuestion);
    EXPECT_EQ(Find<TKovaLabel>("SuccessBackLabel")->Font()->Size(), c.OverlayAnswer);
    Screen->EliminateAnswer(2);
    EXPECT_EQ(Caption(2)->Font()->Size(), c.Eliminated);
  }
}

TEST_F(FlashcardScreen, FittedSizesAreKeptUntilTheNextResize) {
  Resize(375, 700);
  MeasureWithRulers(0.5);
  Screen->DisplayCard(kCard);
  // 0.09 x 375 = 33.75; "la casa" fits far larger.
  EXPECT_EQ(Question()->Font()->Size(), 34);

  // Measured anew the same text would need 303 / (7 x 4) = 10.8, so 12.
  MeasureWithRulers(4);
  Screen->DisplayCard(kCard);
  EXPECT_EQ(Question()->Font()->Size(), 34) << "the fitted size comes from the cache";
  Screen->UpdateFlashcardSizes();
  EXPECT_EQ(Question()->Font()->Size(), 12);
}

TEST_F(FlashcardScreen, FeedbackFadesTheQuestionAndLineAndHidingItRestoresThem) {
  Resize(375, 700);
  Screen->DisplayCard(kCard);
  auto* line = Find<TKovaLayout>("AccentLine");
  EXPECT_TRUE(line->Visible());
  EXPECT_FALSE(line->AlphaBlend());

  Screen->ShowFeedback(kCard, 500);
  EXPECT_TRUE(Screen->IsOverlayVisible());
  EXPECT_EQ(Question()->Font()->Color(), 0xFFC0BEBCu);
  EXPECT_TRUE(line->AlphaBlend());
  EXPECT_EQ(line->AlphaBlendValue(), 77);
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({false, false, false}));
  EXPECT_EQ(Find<TKovaLabel>("SuccessFrontLabel")->Caption(), "la casa");
  EXPECT_EQ(Find<TKovaLabel>("SuccessBackLabel")->Caption(), "het huis");

  Screen->HideFeedback();
  EXPECT_FALSE(Screen->IsOverlayVisible());
  EXPECT_EQ(Question()->Font()->Color(), 0xFF2D2620u);
  EXPECT_FALSE(line->AlphaBlend());
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({true, true, true}));
}

TEST_F(FlashcardScreen, TheFeedbackCompletesOnceThroughTheScreensHandler) {
  Resize(375, 700);
  int completions = 0;
  Screen->SetOnFeedbackComplete([&](TCoreObject*) { ++completions; });
  Screen->ShowFeedback(kCard, 500);
  After(499);
  EXPECT_EQ(completions, 0);
  After(1);
  EXPECT_EQ(completions, 1);
  After(1000);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(Screen->IsOverlayVisible());
}

TEST_F(FlashcardScreen, DelayedButtonsAppearWhenTheDelayEndsEvenThoughTheFeedbackWentEarlier) {
  Resize(375, 700);
  int delaysEnded = 0;
  Screen->OnAnswerButtonDelayComplete = [&](TCoreObject*) { ++delaysEnded; };

  // A card shown again soon: the feedback goes and the buttons come at once.
  Screen->ShowFeedback(kCard, 500);
  Screen->HideFeedback();
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({true, true, true}));

  // A card shown a third time: the same state change delays the buttons.
  Screen->ShowFeedback(kCard, 500);
  Screen->ShowAnswerButtonsWithDelay(500);
  Screen->HideFeedback();
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({false, false, false}));
  After(499);
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({false, false, false}));
  After(1);
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({true, true, true}));
  EXPECT_EQ(delaysEnded, 1);
  After(1000);
  EXPECT_EQ(delaysEnded, 1);

  // A cancelled delay shows nothing by itself.
  Screen->ShowAnswerButtonsWithDelay(500);
  Screen->CancelAnswerButtonDelay();
  After(1000);
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({false, false, false}));
  EXPECT_EQ(delaysEnded, 1);
}

TEST_F(FlashcardScreen, EliminatedAnswersStayGreyAndComeBackOnlyAfterTheReset) {
  Resize(375, 700);
  Screen->DisplayCard(kCard);
  const KovaPoints width = Button(1)->Width();
  Screen->EliminateAnswer(1);
  Screen->EliminateAnswer(3);
  EXPECT_EQ(Screen->GetVisibleAnswerCount(), 1);
  EXPECT_TRUE(Screen->IsAnswerEliminated(3));
  EXPECT_FALSE(Screen->IsAnswerEliminated(2));
  EXPECT_DOUBLE_EQ(Button(1)->Width(), width - 7.2);
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({true, true, true})) << "greyed out, still there";

  Screen->ShowFeedback(kCard, 500);
  Screen->HideFeedback();
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({false, true, false}));

  Screen->ResetEliminatedAnswers();
  Screen->ShowAnswerButtons();
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({true, true, true}));
  EXPECT_DOUBLE_EQ(Button(1)->Width(), width) << "the placement restores the size";
  EXPECT_EQ(Button(3)->Color(), kAnswerIdle.Button);
}

TEST_F(FlashcardScreen, TheMouseOverAButtonOrItsCaptionStylesThatButton) {
  Resize(375, 700);
  struct Case {
    const char* Name;
    std::function<void(TKovaControl*)> Mouse;
    TAnswerStyle Expected;
  };
  const std::vector<Case> cases = {
      {"enter", [](TKovaControl* c) { c->OnMouseEnter(c); }, kAnswerHover},
      {"down", [](TKovaControl* c) { c->OnMouseDown(c, mbLeft, {}, 1, 1); }, kAnswerPressed},
      {"up", [](TKovaControl* c) { c->OnMouseUp(c, mbLeft, {}, 1, 1); }, kAnswerIdle},
      {"enter again", [](TKovaControl* c) { c->OnMouseEnter(c); }, kAnswerHover},
      {"leave", [](TKovaControl* c) { c->OnMouseLeave(c); }, kAnswerIdle},
  };
  for (int index = 1; index <= 3; ++index)
    for (TKovaControl* target : {static_cast<TKovaControl*>(Button(index)), static_cast<TKovaControl*>(Caption(index))})
      for (const Case& c : cases) {
        SCOPED_TRACE(target->Name() + " " + c.Name);
        c.Mouse(target);
        EXPECT_EQ(Button(index)->Color(), c.Expected.Button);
        EXPECT_EQ(Caption(index)->Font()->Color(), c.Expected.Caption);
      }

  Screen->EliminateAnswer(2);
  Caption(2)->OnMouseEnter(Caption(2));
  Button(2)->OnMouseDown(Button(2), mbLeft, {}, 1, 1);
  EXPECT_EQ(Button(2)->Color(), kAnswerDimmed.Button);
  EXPECT_EQ(Caption(2)->Font()->Color(), kAnswerDimmed.Caption);
}

TEST_F(FlashcardScreen, TheDeveloperPanelShowsWhenAllowedAndItFitsAndGrowsWithItsText) {
  Build(375, 700, true);
  Screen->UpdateFlashcardSizes();
  auto* panel = Find<TKovaLayout>("DevPanelLayout");
  auto* label = Find<TKovaLabel>("DevPanelLabel");
  EXPECT_TRUE(panel->Visible());
  EXPECT_EQ(label->Font()->Size(), 17);  // 0.045 x 375 = 16.875
  EXPECT_EQ(label->Margins().Leading(), 5);  // 0.013 x 375 = 4.875

  Screen->UpdateDevInfo("card 12 due");
  EXPECT_EQ(label->Caption(), "card 12 due");
  EXPECT_EQ(panel->Height(), 60) << "a short text keeps the least height";
  // A ruler line is one size high: the text, the label's top margin and 10 more.
  auto* font = New<TRulerFont>();
  font->Size(70);
  label->SetFont(font);
  Screen->UpdateDevInfo("card 13 due");
  EXPECT_EQ(panel->Height(), 70 + 10 + 10);

  // Too low for the card and the panel: the panel goes.
  Resize(375, 450);
  EXPECT_FALSE(panel->Visible());
}

TEST_F(FlashcardScreen, AClickOnTheDeveloperPanelReadsCopiedFor800MillisecondsOnlyWithText) {
  auto* panel = Find<TKovaLayout>("DevPanelLayout");
  auto* label = Find<TKovaLabel>("DevPanelLabel");
  panel->OnClick(panel);
  EXPECT_EQ(label->Caption(), "") << "nothing to copy";

  Screen->UpdateDevInfo("card 12 due");
  panel->OnClick(panel);
  EXPECT_EQ(label->Caption(), "Copied");
  After(500);
  // A second click starts the 800 ms again.
  panel->OnClick(panel);
  After(799);
  EXPECT_EQ(label->Caption(), "Copied");
  After(1);
  EXPECT_EQ(label->Caption(), "card 12 due");
}

}  // namespace
}  // namespace Quillo
