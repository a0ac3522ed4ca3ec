/*
 * Exercises the styler that recolours three flashcard answers and greys out eliminated ones, on
 * real controls whose colours, sizes and visibility are read back. The fixture hands it three
 * buttons with their captions; the tests call it with an index from 1 to 3 and compare the outcome
 * with pairs of button and caption colours. An elimination is state kept by the styler: it blocks
 * later style calls for that answer until ResetAll. No mouse events are sent, the styling methods
 * are called directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.LabelUnit.h"
#include "Kova.View.Layout.h"
#include "Quillo.UI.FlashcardAnswerStyler.h"

namespace Quillo {
namespace {

using namespace Kova;

// Three answer buttons 200 x 50, each with its caption at 20 points.
class AnswerStyler : public testing::Test {
protected:
  AnswerStyler() {
    for (int i = 0; i < 3; ++i) {
      Buttons[i] = New<TKovaLayout>(root.get(), 10, 100 + 60 * i, 200, 50);
      Captions[i] = New<TKovaLabel>(root.get());
      Captions[i]->SetParent(Buttons[i]);
      Captions[i]->Font()->SetSize(20);
    }
    Styler = New<TFlashcardAnswerStyler>(root.get(), Buttons[0], Buttons[1], Buttons[2], Captions[0], Captions[1],
                                         Captions[2]);
  }

  // Turns the styler's index of 1 to 3 into the arrays' 0 to 2; the range is not checked, so
  // callers must keep to it.
  TAnswerStyle StyleOf(int AIndex) const {
    return {Buttons[AIndex - 1]->Color(), Captions[AIndex - 1]->Font()->Color()};
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  std::array<TKovaLayout*, 3> Buttons{};
  std::array<TKovaLabel*, 3> Captions{};
  TFlashcardAnswerStyler* Styler = nullptr;
};

void ExpectStyle(const TAnswerStyle& AActual, const TAnswerStyle& AExpected) {
  EXPECT_EQ(AActual.Button, AExpected.Button);
  EXPECT_EQ(AActual.Caption, AExpected.Caption);
}

TEST_F(AnswerStyler, EachStyleColoursButtonAndCaptionOfThatAnswerOnly) {
  struct Case {
    const char* Name;
    std::function<void(int)> Apply;
    TAnswerStyle Expected;
  };
  const std::vector<Case> cases = {
      {"idle", [&](int i) { Styler->StyleIdle(i); }, {0xFFF8F2E8, 0xFF6B5A4A}},
      {"hover", [&](int i) { Styler->StyleHover(i); }, {0xFFDBEAFE, 0xFF1D4ED8}},
      {"pressed", [&](int i) { Styler->StylePressed(i); }, {0xFFBFDBFE, 0xFF1E40AF}},
      {"dimmed", [&](int i) { Styler->StyleDimmed(i); }, {0xFFF0E4D4, 0xFFD4C4B0}},
  };
  for (const Case& c : cases)
    for (int index = 1; index <= 3; ++index) {
      SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(index));
      // Marker colours that none of the four styles uses go on all three answers before each call,
      // so neither a style left from an earlier round nor a recoloured neighbour can pass
      // unnoticed.
      for (int i = 0; i < 3; ++i) {
        Buttons[i]->SetColor(0xFF000001);
        Captions[i]->Font()->SetColor(0xFF000002);
      }
      c.Apply(index);
      ExpectStyle(StyleOf(index), c.Expected);
      for (int other = 1; other <= 3; ++other)
        if (other != index) ExpectStyle(StyleOf(other), {0xFF000001, 0xFF000002});
    }
}

TEST_F(AnswerStyler, IndexesOutsideOneToThreeAreIgnored) {
  // Gives a known start with all answers idle: a stray call would show as a changed colour, a
  // count below 3 or a first button narrower than 200.
  Styler->ResetAll();
  for (int index : {0, 4, -1}) {
    SCOPED_TRACE(index);
    Styler->StyleHover(index);
    Styler->StylePressed(index);
    Styler->StyleDimmed(index);
    Styler->Eliminate(index, 50, 20);
    EXPECT_FALSE(Styler->IsEliminated(index));
  }
  EXPECT_EQ(Styler->VisibleCount(), 3);
  for (int index = 1; index <= 3; ++index) ExpectStyle(StyleOf(index), kAnswerIdle);
  EXPECT_EQ(Buttons[0]->Width(), 200);
}

TEST_F(AnswerStyler, AnEliminatedAnswerShrinksAboutItsCentreAndStaysDimmedWhateverTheMouseDoes) {
  // The button starts at 10, 160 and measures 200 x 50. A tenth of 50 is 5, so each side moves in
  // by 2.5.
  Styler->Eliminate(2, 50, 25.2);
  EXPECT_TRUE(Styler->IsEliminated(2));
  // A tenth of the answer height off width and height, half of it on each side.
  EXPECT_DOUBLE_EQ(Buttons[1]->Leading(), 12.5);
  EXPECT_DOUBLE_EQ(Buttons[1]->Top(), 162.5);
  EXPECT_DOUBLE_EQ(Buttons[1]->Width(), 195);
  EXPECT_DOUBLE_EQ(Buttons[1]->Height(), 45);
  // 0.9 x 25.2 = 22.68; a font already rounded to 25 would give 22.5, and 22.
  EXPECT_EQ(Captions[1]->Font()->Size(), 23);
  EXPECT_TRUE(Buttons[1]->Visible());
  ExpectStyle(StyleOf(2), kAnswerDimmed);

  Styler->StyleHover(2);
  Styler->StylePressed(2);
  Styler->StyleIdle(2);
  ExpectStyle(StyleOf(2), kAnswerDimmed);
  EXPECT_EQ(Buttons[0]->Height(), 50) << "the others keep their size";
}

TEST_F(AnswerStyler, TwoEliminationsLeaveOneAnswerAndResetBringsAllThreeBackIdle) {
  EXPECT_EQ(Styler->VisibleCount(), 3);
  Styler->Eliminate(1, 50, 20);
  Styler->Eliminate(3, 50, 20);
  EXPECT_EQ(Styler->VisibleCount(), 1);
  EXPECT_FALSE(Styler->IsEliminated(2));
  // A repeat must not count again: taken twice, it would bring the number down to 0.
  Styler->Eliminate(3, 50, 20);
  EXPECT_EQ(Styler->VisibleCount(), 1) << "an answer is eliminated once";

  Styler->ResetAll();
  EXPECT_EQ(Styler->VisibleCount(), 3);
  for (int index = 1; index <= 3; ++index) {
    EXPECT_FALSE(Styler->IsEliminated(index));
    ExpectStyle(StyleOf(index), kAnswerIdle);
  }
  // Answer 1 was eliminated above, so its taking the hover colours shows that the reset lifted the
  // block as well.
  Styler->StyleHover(1);
  ExpectStyle(StyleOf(1), kAnswerHover);
}

}  // namespace
}  // namespace Quillo
