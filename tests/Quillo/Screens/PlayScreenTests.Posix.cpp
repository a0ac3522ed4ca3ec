// The play screen in Pellu's runtime on the POSIX loop, over a small deck of
// real files and the real engine: it opens the study once however often it
// is shown, says so while a long start brings answers back, and routes the
// answer keys only while it is shown and a question is on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Platform.Files.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.View.LabelUnit.h"
#include "OlderLearnerDatabase.h"
#include "PelluRuntimeTest.h"
#include "QueryText.h"
#include "Quillo.Controllers.Flashcard.h"
#include "Quillo.Screen.Play.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "TestCounter.h"

namespace {

using namespace Kova;
using namespace Quillo;

constexpr uint16_t Key1 = 0x31, Key3 = 0x33, Key4 = 0x34, Numpad1 = 0x61, Numpad4 = 0x64;

class PlayScreen : public Quillo::Testing::PelluRuntimeTest {
protected:
  TQuilloPlayScreen* Play() const { return ScreenOf<TQuilloPlayScreen>(1); }
  TQuilloGamePhase Phase() const { return Runtime->SRSAdapter()->GetGamePhase(); }
  bool WaitForQuestion() const {
    return Kova::Testing::PumpUntil([&] { return IsQuestionPhase(Phase()); });
  }
  // What the play screen's notice shows; "(none)" while it is hidden.
  std::string Notice() const {
    const auto* label = Play() ? dynamic_cast<TKovaLabel*>(Play()->FindComponent("NoticeLabel")) : nullptr;
    return label && label->Visible() ? label->GetCaption() : "(none)";
  }
  std::string Learner() const { return Root.At({"users", "QuilloSRS.db"}); }
  // The shipped deck, and AAnswers answers of a learner that only the
  // journal holds (see AnswerThenPutBackAnOlderDatabase).
  void LeaveAGap(int32_t AAnswers) {
    if (!std::filesystem::exists(Root.At({"decks", "es-nl.db"})))
      TSRSDeckBuilder::Build(Runtime, PlatformFiles::ReadFile(KOVA_SHIPPED_DECK_SOURCE), Root.At({"decks", "es-nl.db"}));
    Kova::Testing::AnswerThenPutBackAnOlderDatabase(Runtime, Root / "decks", ActiveDeckId, Root / "users", AAnswers);
  }
  std::string AnswerRows() const {
    TDatabaseConnection learner;
    learner.Params.Database = Learner();
    learner.Params.ReadOnly = true;
    learner.Open();
    return Kova::Testing::QueryText(learner, "SELECT count(*) FROM srs_answer_events");
  }
  // Key AKey with AShift, as the theater's window hands it on; answers the key afterwards.
  uint16_t Press(uint16_t AKey, TShiftState AShift = {}) const {
    const TKeyEvent handler = Runtime->GetTheater()->GetOnKeyDown();
    if (handler) handler(Runtime->GetTheater(), AKey, AShift);
    return AKey;
  }
};

TEST_F(PlayScreen, ShownAgainItKeepsItsControllerAndSession) {
  BuildDeck();
  RunWithin([&] {
    EXPECT_EQ(Active(), "play");
    ASSERT_TRUE(App.ShownMessages().empty()) << App.ShownMessages()[0];
    ASSERT_TRUE(Runtime->DatabaseLoaded());
    ASSERT_NE(Play(), nullptr);
    TFlashcardController* controller = Play()->Controller();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(WaitForQuestion());
    const std::string card = Runtime->SRSAdapter()->GetCurrentCard().WordId;

    Navigation()->SelectDestination("home");
    Navigation()->SelectDestination("play");
    App.ProcessMessages();
    EXPECT_EQ(Play()->Controller(), controller);
    EXPECT_TRUE(IsQuestionPhase(Phase()));
    EXPECT_EQ(Runtime->SRSAdapter()->GetCurrentCard().WordId, card);
    EXPECT_TRUE(App.ShownMessages().empty()) << App.ShownMessages()[0];
  });
}

TEST_F(PlayScreen, AnswerKeysCountOnlyPlainInAQuestion) {
  BuildDeck();
  RunWithin([&] {
    ASSERT_TRUE(WaitForQuestion());
    const int right = Runtime->SRSAdapter()->GetCurrentCard().CorrectIndex;
    const int wrong = right == 1 ? 2 : 1;
    const uint16_t rightKey = static_cast<uint16_t>(0x30 + right);
    const uint16_t wrongKey = static_cast<uint16_t>(0x30 + wrong);

    // Held modifiers or mouse buttons, and keys that are no answer keys, pass untouched.
    const TShiftState held[] = {{ssShift}, {ssCtrl}, {ssAlt}, {ssLeft}};
    for (const TShiftState& shift : held) EXPECT_EQ(Press(rightKey, shift), rightKey) << shift.ToBits();
    for (const uint16_t other : {Key4, Numpad4}) EXPECT_EQ(Press(other), other);
    EXPECT_TRUE(IsQuestionPhase(Phase()));
    EXPECT_FALSE(Play()->IsImmersiveMode());

    // A wrong answer is consumed and greyed out; pressed again it is still
    // consumed, does nothing, and asks for immersive mode all the same.
    EXPECT_EQ(Press(wrongKey), 0);
    EXPECT_TRUE(Play()->FlashcardScreen()->IsAnswerEliminated(wrong));
    EXPECT_TRUE(Play()->IsImmersiveMode());
    Play()->SetImmersiveMode(false, false);
    EXPECT_EQ(Press(wrongKey), 0);
    EXPECT_TRUE(Play()->IsImmersiveMode());
    EXPECT_TRUE(IsQuestionPhase(Phase()));

    // The right one shows the feedback; a key meanwhile is left to others.
    EXPECT_EQ(Press(rightKey), 0);
    EXPECT_EQ(Phase(), gpShowingFeedback);
    EXPECT_TRUE(Play()->FlashcardScreen()->IsOverlayVisible());
    EXPECT_EQ(Press(Key1), Key1);
    EXPECT_EQ(Phase(), gpShowingFeedback);
  });
}

// The number pad's 1, 2 and 3 (NumLock on) answer as the digit keys do: a
// wrong one is greyed out, the right one brings the feedback.
TEST_F(PlayScreen, DigitAndNumberPadKeysAnswerAlike) {
  BuildDeck();
  RunWithin([&] {
    for (const uint16_t first : {Key1, Numpad1}) {
      ASSERT_TRUE(WaitForQuestion());
      const int right = Runtime->SRSAdapter()->GetCurrentCard().CorrectIndex;
      const int wrong = right == 1 ? 2 : 1;
      EXPECT_EQ(Press(static_cast<uint16_t>(first + wrong - 1)), 0) << first;
      EXPECT_TRUE(Play()->FlashcardScreen()->IsAnswerEliminated(wrong)) << first;
      EXPECT_EQ(Press(static_cast<uint16_t>(first + right - 1)), 0) << first;
      EXPECT_EQ(Phase(), gpShowingFeedback) << first;
      App.AdvanceTime(500);  // the feedback's time, then the next card
    }
  });
}

TEST_F(PlayScreen, HiddenItGivesBackOnlyItsOwnHandlers) {
  BuildDeck();
  RunWithin([&] {
    ASSERT_TRUE(WaitForQuestion());
    TTheater* theater = Runtime->GetTheater();
    TKovaStage* stage = Navigation()->StackManager(1)->Stage();
    EXPECT_TRUE(theater->GetKeyPreview());
    ASSERT_TRUE(theater->GetOnSizeChanged());
    ASSERT_TRUE(Play()->OnResize);

    // Hidden, it neither resizes the card nor takes keys.
    Navigation()->SelectDestination("home");
    EXPECT_FALSE(Play()->OnResize);
    EXPECT_FALSE(Play()->OnClick);
    EXPECT_FALSE(Play()->FlashcardScreen()->FlashcardLayout()->OnClick);
    EXPECT_EQ(Press(Key3), Key3);

    // Shown again, it takes keys again.
    Navigation()->SelectDestination("play");
    ASSERT_TRUE(Play()->OnResize);
    EXPECT_EQ(Press(Key3), 0);

    // Another screen's key handler, set while play is shown, outlives play's disappearance.
    int others = 0;
    theater->SetOnKeyDown([&](TCoreObject*, uint16_t&, TShiftState) { ++others; });
    Navigation()->SelectDestination("home");
    ASSERT_TRUE(stage->OnKeyDown);
    uint16_t key = Key1;
    stage->OnKeyDown(theater, key, {});
    EXPECT_EQ(others, 1);
  });
}

// What a bring-back says at each of the counts AFirst to ALast.
std::vector<std::string> BringBackTexts(int32_t AFirst, int32_t ALast) {
  std::vector<std::string> texts;
  for (int32_t count = AFirst; count <= ALast; ++count)
    texts.push_back("Bringing back " + std::to_string(count) + " answers from the journal");
  return texts;
}

// A start that brings answers back from the journal says so in the play area
// once its opening has run for more than a second, from its reading of the
// journal on, with the number brought back so far after each answer, and has
// the window repaint each time; the text is gone when the card shows. A
// shorter start, or one with nothing to bring back, says nothing and repaints
// nothing. Every answer comes back either way.
TEST_F(PlayScreen, ABringBackOfMoreThanASecondSaysSoUntilTheCardShows) {
  struct TCase {
    const char* Name;
    int32_t Answers;  // the answers the database lacks
    double MsPerLook;  // how far the clock moves whenever it is read
    std::vector<std::string> Said;  // the notice at each repaint, a repeat left out
  };
  const std::vector<TCase> cases = {
      {"200 answers, a second passing at every look", 200, 1001, BringBackTexts(0, 200)},
      {"200 answers within a second", 200, 0, {}},
      {"nothing to bring back", 0, 1001, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (&c != &cases.front()) {
      // A new start over new files, in a new application life.
      TearDown();
      TGlobalShutdownManager::Reset();
      std::filesystem::remove_all(Root / "users");
      SetUp();
    }
    LeaveAGap(c.Answers);
    ASSERT_EQ(AnswerRows(), "0");
    std::vector<std::string> said;
    std::set<std::string> titles;
    Runtime->OnRepaint = [&] {
      if (said.empty() || said.back() != Notice()) said.push_back(Notice());
      titles.insert(Runtime->GetTheater()->Caption());
    };
    Kova::Testing::TTestCounter counter;
    counter.AdvanceAtEveryRead(c.MsPerLook);
    RunWithin([&] {
      ASSERT_TRUE(App.ShownMessages().empty()) << App.ShownMessages()[0];
      EXPECT_EQ(said, c.Said);
      // The window's own title, as after the start.
      if (!said.empty()) {
        EXPECT_EQ(titles, std::set<std::string>{"Pellu v142"});
      }
      EXPECT_EQ(Notice(), "(none)");
      EXPECT_TRUE(WaitForQuestion());
      EXPECT_EQ(Notice(), "(none)");
      EXPECT_EQ(AnswerRows(), std::to_string(c.Answers));
    });
  }
}

TEST_F(PlayScreen, AFailedLoadRaisesOnceThenSendsToTheDeveloperTabOnce) {
  // No deck file: the first appearance, during start-up, raises, and the
  // start ends with one message naming the deck's file.
  RunWithin([&] {
    EXPECT_FALSE(Runtime->DatabaseLoaded());
    EXPECT_NE(Runtime->DatabaseError(), "");
    EXPECT_EQ(App.ShownMessages(), std::vector<std::string>{"Startup Error\r\n\r\n" + Runtime->DatabaseError()});
    EXPECT_TRUE(Runtime->ShouldTerminate());
    EXPECT_EQ(Runtime->ExitCode(), 1);

    Navigation()->SelectDestination("home");
    Navigation()->SelectDestination("play");
    EXPECT_EQ(Active(), "developer");
    Navigation()->SelectDestination("play");
    EXPECT_EQ(Active(), "play");
    EXPECT_EQ(Play()->Controller(), nullptr);
  });
}

}  // namespace
