// The flashcard controller over the real study-session adapter (with the
// stand-in engine) and the flashcard screen on the neutral controls, inside
// Pellu's runtime: its sound bank plays the built answer sounds through
// stand-in XAudio2 calls, its navigation shows the four tabs on a theater
// without a window, and its feedback records what it is asked to show. A
// recording speaker stands in for speech output.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "../Services/AdapterTestSupport.h"
#include "FakeSpeaker.h"
#include "FakeXAudio2.h"
#include "Kova.Feedback.Manager.h"
#include "Kova.Games.DailyActivity.h"
#include "Kova.Media.Platform.Win.AudioPlayer.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.h"
#include "Kova.View.LabelUnit.h"
#include "Kova.View.Layout.h"
#include "Kova.View.Screen.h"
#include "Quillo.Controllers.Flashcard.h"
#include "QuilloRuntime.h"
#include "TestTheater.h"

namespace Quillo::Testing {
namespace {

using Kova::Testing::TFakeSpeaker;
using Kova::Testing::TFakeXAudio2;
using Kova::Testing::TNavTheater;
using Kova::Testing::Voice;
using Lines = std::vector<std::string>;

// Records the alerts and success messages it is asked for. An alert stays
// open until the test closes it.
class TRecordingFeedback : public TKovaFeedback {
public:
  // "alert <title> | <message> | OK" or "success <message>".
  Lines Shown;
  TAlertResultProc OpenAlert;

protected:
  void DoShowToast(const std::string& AMessage, TToastType AType, TToastDuration) override {
    Shown.push_back((AType == ttSuccess ? "success " : "toast ") + AMessage);
  }
  void DoShowAlert(const std::string& ATitle, const std::string& AMessage, TAlertButtons AButtons,
                   const TAlertResultProc& AOnResult) override {
    Shown.push_back("alert " + ATitle + " | " + AMessage + (AButtons == TAlertButtons{abOK} ? " | OK" : " | ?"));
    OpenAlert = AOnResult;
  }
};

class TControllerRuntime : public TQuilloRuntime {
public:
  // The sound bank, the speaker and the four tabs.
  using TQuilloRuntime::PrepareServices;
  TRecordingFeedback* Feedback() { return dynamic_cast<TRecordingFeedback*>(GetFeedback()); }

protected:
  TKovaFeedback* CreateFeedback() override { return New<TRecordingFeedback>(); }
};

class FlashcardController : public AdapterTest {
protected:
  void SetUp() override {
    AdapterTest::SetUp();
    UseFakeEngine();
    Pellu = TKovaRuntime::Start<TControllerRuntime>();
    Pellu->AppName = "Pellu";
    Pellu->AppVersion = 142;
    Storage().SetAppSupportPath(Folder / "support", false);
    // Made before the navigation, so that it goes after the stacks shown on it.
    auto* theater = New<TNavTheater>(Pellu);
    Pellu->PrepareServices();
    TKovaNavigationManager* navigation = Pellu->GetNavigation();
    navigation->Theaters().push_back(theater);
    // Any tab but home that opens no study of its own, as play and stats do.
    navigation->InitialDestinationId = "developer";
    navigation->SelectDestination("developer");
    NewAdapter();
    Play = New<TKovaScreen>(Root.get());
    Play->SetBounds(0, 0, 375, 700);
    Screen = New<TFlashcardScreen>(Play, Play, false);
    Screen->UpdateFlashcardSizes();
    Speaker = New<TFakeSpeaker>(Root.get());
    Speaker->Voices = {Voice("es-f", "es-ES", vgFemale), Voice("es-m", "es-MX", vgMale)};
    NewController(Speaker, "es");
    const std::string assets = Storage().GetFileSystem()->GetDeployedAssetsPath() + PlatformFiles::PathDelim;
    for (const char* name : {"success", "failure"}) {
      TCachedSound sound;
      ASSERT_TRUE(TWinAudioPlayer::ParseWAVFile(assets + name + ".wav", sound)) << name;
      SoundBytes.emplace_back(sound.PCMData.begin(), sound.PCMData.end());
    }
  }

  void TearDown() override {
    EXPECT_EQ(Raised, Lines{}) << "nothing reached the main thread's exception event";
    if (Controller) Controller->Free();
    AdapterTest::TearDown();
    if (Pellu) Pellu->Free();
  }

  // A controller in the place of the last one, with the runtime's sound bank.
  void NewController(TKovaTTSSpeaker* ASpeaker, const std::string& ALanguage) {
    if (Controller) Controller->Free();
    Controller = New<TFlashcardController>(Root.get(), Screen, Adapter, Pellu->SoundBank(), ASpeaker, ALanguage);
  }

  // A new session whose first card is on show.
  void Start() {
    Controller->Start();
    Drain();
    ASSERT_EQ(Adapter->GetGamePhase(), gpShowingQuestion);
  }
  void Click(int AIndex) { Controller->HandleButtonClick(Screen->AnswerButton(AIndex)); }
  int32_t Right() const { return Adapter->GetCurrentCard().CorrectIndex; }
  // The wrong answers of the card on show, in order.
  std::vector<int> WrongOnes() const {
    std::vector<int> wrong;
    for (int index = 1; index <= 3; ++index)
      if (index != Right()) wrong.push_back(index);
    return wrong;
  }
  // Virtual time passes, due timers fire, and what the worker was asked meanwhile is applied.
  void After(uint32_t AMilliseconds) {
    App.AdvanceTime(AMilliseconds);
    App.ProcessMessages();
    Drain();
  }
  // The right answer, the overlay's time, and the next card.
  void AnswerAndMoveOn() {
    Click(Right());
    After(500);
  }

  // The sounds played since the last call: "correct 0.83" (with the pitch
  // the voice was given) or "wrong" (at its own pitch).
  Lines TakeSounds() {
    Lines sounds;
    for (; FSoundsSeen < XAudio2.Voices.size(); ++FSoundsSeen) {
      const TFakeXAudio2::TVoice& voice = XAudio2.Voice(FSoundsSeen);
      std::string name = voice.Bytes == SoundBytes[0] ? "correct" : voice.Bytes == SoundBytes[1] ? "wrong" : "?";
      if (voice.FrequencyRatio) {
        char pitch[16];
        std::snprintf(pitch, sizeof pitch, " %.2f", *voice.FrequencyRatio);
        name += pitch;
      }
      sounds.push_back(name);
    }
    return sounds;
  }

  TKovaLabel* Label(const std::string& AName) const {
    auto* label = dynamic_cast<TKovaLabel*>(Play->FindComponent(AName));
    EXPECT_NE(label, nullptr) << AName;
    return label;
  }
  Lines StatsBar() const {
    return {Label("StreakLabel")->Caption(), Label("PointsLabel")->Caption(), Label("ProgressLabel")->Caption()};
  }
  std::vector<bool> ButtonsVisible() const {
    return {Screen->AnswerButton(1)->Visible(), Screen->AnswerButton(2)->Visible(), Screen->AnswerButton(3)->Visible()};
  }
  std::string Destination() const { return Pellu->GetNavigation()->ActiveDestination()->Id(); }
  int32_t SecondsToday() const { return GetSecondsSpent(Adapter->GetDailyActivityLog(), "2026-03-10"); }

  // Declared first: the runtime's sound bank takes its calls when it is made.
  TFakeXAudio2 XAudio2;
  TControllerRuntime* Pellu = nullptr;
  TKovaScreen* Play = nullptr;
  TFlashcardScreen* Screen = nullptr;
  TFakeSpeaker* Speaker = nullptr;
  TFlashcardController* Controller = nullptr;
  // The data of "success.wav" and "failure.wav" as the build laid them out.
  std::vector<std::string> SoundBytes;

private:
  size_t FSoundsSeen = 0;
};

TEST_F(FlashcardController, AWrongPickGreysTheAnswerAndTheRightOneShowsTheOverlayUntilTheNextCard) {
  Script->NextCards = {[] { return CardResult("c1", {"d1", "d2"}); }, [] { return CardResult("c2", {"d1", "d2"}); }};
  Start();
  EXPECT_EQ(Label("QuestionLabel")->Caption(), "q-c1");
  const int wrong = WrongOnes()[0];
  Counter.Advance(2000);
  Screen->UpdateStats({"x", "x", "x"});
  Click(wrong);
  EXPECT_EQ(TakeSounds(), Lines{"wrong"});
  EXPECT_TRUE(Screen->IsAnswerEliminated(wrong));
  EXPECT_EQ(Adapter->GetGamePhase(), gpShowingQuestion) << "the learner answers the same card again";
  EXPECT_EQ(SecondsToday(), 2) << "the adapter was told";
  EXPECT_EQ(StatsBar(), (Lines{"0", "Pts: 0", "0/100"})) << "the statistics bar is redrawn";
  EXPECT_FALSE(Screen->IsOverlayVisible());

  Click(Right());
  EXPECT_EQ(TakeSounds(), Lines{"correct 0.80"});
  EXPECT_TRUE(Screen->IsOverlayVisible()) << "shown before the click returns";
  EXPECT_EQ(Label("SuccessFrontLabel")->Caption(), "q-c1");
  EXPECT_EQ(Label("SuccessBackLabel")->Caption(), "a-c1");
  EXPECT_EQ(StatsBar(), (Lines{"0", "Pts: 1", "1/100"}));

  After(499);
  EXPECT_TRUE(Screen->IsOverlayVisible());
  EXPECT_EQ(Label("QuestionLabel")->Caption(), "q-c1");
  EXPECT_EQ(Script->Count("GetNextCard"), 1);
  After(1);
  EXPECT_EQ(Script->Count("GetNextCard"), 2);
  EXPECT_FALSE(Screen->IsOverlayVisible());
  EXPECT_EQ(Label("QuestionLabel")->Caption(), "q-c2");
  EXPECT_EQ(Adapter->GetGamePhase(), gpShowingQuestion);
  EXPECT_EQ(Screen->GetVisibleAnswerCount(), 3) << "the new card has all its answers";
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({true, true, true}));
  EXPECT_EQ(TakeSounds(), Lines{});
}

// The pitch of "correct" rises 0.03 with each right answer of the run before
// it, up to 1.5; a wrong answer or a pause of more than 4 s starts again at 0.8.
TEST_F(FlashcardController, TheRightAnswersSoundRisesWithTheRunOfRightAnswers) {
  Start();
  const struct {
    int64_t PauseMs;
    bool Right;
    const char* Sound;
  } steps[] = {{0, true, "correct 0.80"},    {1000, true, "correct 0.83"}, {4000, true, "correct 0.86"},
               {4001, true, "correct 0.80"}, {0, true, "correct 0.83"},    {0, false, "wrong"},
               {0, true, "correct 0.80"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Sound);
    Clock.Advance(step.PauseMs);
    if (!step.Right) {
      Click(WrongOnes()[0]);
      EXPECT_EQ(TakeSounds(), Lines{step.Sound});
      continue;
    }
    AnswerAndMoveOn();
    EXPECT_EQ(TakeSounds(), Lines{step.Sound});
  }
  for (int run = 2; run <= 24; ++run) AnswerAndMoveOn();
  TakeSounds();
  AnswerAndMoveOn();
  EXPECT_EQ(TakeSounds(), Lines{"correct 1.50"}) << "0.8 + 24 x 0.03 is capped";
}

// The attempt is 4 less the answers still shown: the adapter gives 5 points
// for a first attempt, 1 for a second and none after two wrong picks.
TEST_F(FlashcardController, EveryWrongPickMakesTheRightAnswerALaterAttempt) {
  Start();
  for (const auto& c : {std::pair{0, 5}, std::pair{1, 1}, std::pair{2, 0}}) {
    const auto [wrongPicks, points] = c;
    SCOPED_TRACE(wrongPicks);
    const int32_t before = Adapter->GetTodayPoints();
    const std::vector<int> wrong = WrongOnes();
    for (int pick = 0; pick < wrongPicks; ++pick) Click(wrong[pick]);
    EXPECT_EQ(Screen->GetVisibleAnswerCount(), 3 - wrongPicks);
    AnswerAndMoveOn();
    EXPECT_EQ(Adapter->GetTodayPoints() - before, points);
  }
}

// A click that must change nothing: no sound, nothing told to the adapter
// (time passed, so an answer would count seconds), no redraw of the
// statistics bar (it keeps a marker), no elimination.
TEST_F(FlashcardController, ClicksThatCountForNothing) {
  struct TState {
    TQuilloGamePhase Phase;
    int32_t Seconds, Points, Streak;
    Lines Stats;
    int Visible;
    bool operator==(const TState&) const = default;
  };
  const auto state = [&] {
    return TState{Adapter->GetGamePhase(), SecondsToday(),   Adapter->GetTodayPoints(),
                  Adapter->GetStreaks().Current, StatsBar(), Screen->GetVisibleAnswerCount()};
  };
  const struct {
    const char* Name;
    std::function<void()> Before;
    std::function<void()> Click;
  } cases[] = {
      {"an answer greyed out", [&] { Click(WrongOnes()[0]); }, [&] { Click(WrongOnes()[0]); }},
      {"a wrong answer while the overlay shows", [&] { Click(Right()); }, [&] { Click(WrongOnes()[0]); }},
      {"the right answer while the overlay shows", [&] { Click(Right()); }, [&] { Click(Right()); }},
      {"an answer after the session ended",
       [&] {
         Script->NextCards = {[] { return StatusResult(ncsNoCardsDue); }};
         AnswerAndMoveOn();
         ASSERT_EQ(Adapter->GetGamePhase(), gpShowingHeatmap);
       },
       [&] { Click(1); }},
      {"the caption of the right answer, not its button", [] {},
       [&] { Controller->HandleButtonClick(Label("AnswerLayout" + std::to_string(Right()) + "Label")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Start();
    c.Before();
    Drain();
    TakeSounds();
    Screen->UpdateStats({"x", "x", "x"});
    const TState before = state();
    const std::vector<std::string> calls = Script->TakeCalls();
    Counter.Advance(3000);
    c.Click();
    Drain();
    EXPECT_EQ(TakeSounds(), Lines{});
    EXPECT_TRUE(state() == before);
    EXPECT_EQ(Script->TakeCalls(), Lines{});
    After(500);
  }
}

TEST_F(FlashcardController, QuestionsAreSpokenInTurnByAMaleAndAFemaleVoice) {
  Script->NextCards = {[] { return CardResult("c1", {"d1", "d2"}); }, [] { return CardResult("c2", {"d1", "d2"}); },
                       [] { return CardResult("c3", {"d1", "d2"}); }};
  Start();
  AnswerAndMoveOn();
  AnswerAndMoveOn();
  Lines spoken;
  for (const TFakeSpeaker::TSpeech& speech : Speaker->Speeches) spoken.push_back(speech.Text + " " + speech.VoiceId);
  // Only the question phases speak: not the overlay, nor the answer's result.
  EXPECT_EQ(spoken, (Lines{"q-c1 es-m", "q-c2 es-f", "q-c3 es-m"}));

  Speaker->Speeches.clear();
  NewController(Speaker, "");
  Start();
  EXPECT_EQ(Label("QuestionLabel")->Caption(), "q-c1");
  EXPECT_TRUE(Speaker->Speeches.empty()) << "no language, no speech";
}

// The speaker Pellu's runtime has natively cannot speak: the refresh fails
// after the card is shown, closes the screen's update bracket all the same,
// and the failure reaches the main thread's exception event.
TEST_F(FlashcardController, AFailedRefreshStillEndsTheScreensUpdate) {
  NewController(Pellu->Speaker(), "es");
  Controller->Start();
  Drain();
  EXPECT_EQ(Raised, Lines{"ENotImplemented: TTS: DoGetAvailableVoices not implemented on this platform"});
  Raised.clear();
  EXPECT_EQ(Label("QuestionLabel")->Caption(), "q-c1");
  for (const char* name : {"FlashcardLayout", "StatsLayout"}) {
    auto* layout = dynamic_cast<TKovaControl*>(Play->FindComponent(name));
    ASSERT_NE(layout, nullptr) << name;
    EXPECT_FALSE(layout->IsInUpdate()) << name;
  }
}

// The first attempt's result comes back from the engine while the overlay
// shows; the overlay keeps the 500 ms it started with.
TEST_F(FlashcardController, TheAnswersResultDuringTheOverlayRedrawsButKeepsItsTime) {
  Start();
  Click(Right());
  ASSERT_TRUE(Screen->IsOverlayVisible());
  Screen->UpdateStats({"x", "x", "x"});
  App.AdvanceTime(300);
  Drain();
  EXPECT_EQ(StatsBar(), (Lines{"0", "Pts: 5", "1/100"})) << "the result's state change arrived";
  EXPECT_TRUE(Screen->IsOverlayVisible());
  After(199);
  EXPECT_EQ(Script->Count("GetNextCard"), 1);
  After(1);
  EXPECT_EQ(Script->Count("GetNextCard"), 2) << "the overlay ended 500 ms after the answer";
}

TEST_F(FlashcardController, FromItsThirdShowingACardsAnswersComeHalfASecondLate) {
  // The stand-in engine hands out c1 each time.
  Start();
  for (int showing = 1; showing <= 4; ++showing) {
    SCOPED_TRACE(showing);
    ASSERT_EQ(Adapter->GetDisplayCount("c1"), showing);
    if (showing >= 3) {
      EXPECT_EQ(ButtonsVisible(), std::vector<bool>({false, false, false}));
      After(499);
      EXPECT_EQ(ButtonsVisible(), std::vector<bool>({false, false, false}));
      After(1);
    }
    EXPECT_EQ(ButtonsVisible(), std::vector<bool>({true, true, true}));
    AnswerAndMoveOn();
  }
}

TEST_F(FlashcardController, TheEndOfTheSessionSaysWhyAndShowsTheHomeTab) {
  const struct {
    const char* Name;
    std::function<TSRSNextCardResult()> Next;
    std::string Shown;
    bool Alert;
  } cases[] = {
      {"no cards due", [] { return StatusResult(ncsNoCardsDue); },
       "alert Done for today | No more cards due. Check back tomorrow! | OK", true},
      {"deck empty", [] { return StatusResult(ncsDeckEmpty); }, "alert Deck is empty | This deck has no cards yet. | OK",
       true},
      {"no placement card", []() -> TSRSNextCardResult { throw ESRSNoCardsAvailable("none"); },
       "alert No cards available | Try a different deck. | OK", true},
      {"all mastered", [] { return StatusResult(ncsAllMastered); }, "success All cards mastered!", false},
  };
  TRecordingFeedback* feedback = Pellu->Feedback();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Pellu->GetNavigation()->SelectDestination("developer");
    feedback->Shown.clear();
    feedback->OpenAlert = nullptr;
    Script->NextCards = {[] { return CardResult("c1", {"d1", "d2"}); }, c.Next};
    Start();
    AnswerAndMoveOn();
    EXPECT_FALSE(Screen->IsOverlayVisible());
    EXPECT_EQ(feedback->Shown, Lines{c.Shown});
    if (c.Alert) {
      EXPECT_EQ(Destination(), "developer") << "the alert is still open";
      ASSERT_TRUE(feedback->OpenAlert);
      feedback->OpenAlert(abCancel);  // whichever button closed it
    }
    EXPECT_EQ(Destination(), "home");
  }
}

// The card of a session's end says why, with no answers left to press, also
// when its last card had a greyed answer; the next session's first card is
// whole and answers. A session with no card to give keeps its words on the
// play screen: no alert, no other tab.
TEST_F(FlashcardController, AfterTheEndTheCardSaysWhyAndTheNextSessionGivesAWholeCard) {
  const auto noneDue = [] { return StatusResult(ncsNoCardsDue); };
  Script->NextCards = {[] { return CardResult("c1", {"d1", "d2"}); }, noneDue,
                       [] { return CardResult("c2", {"d1", "d2"}); }, noneDue};
  TRecordingFeedback* feedback = Pellu->Feedback();
  Start();
  Click(WrongOnes()[0]);
  AnswerAndMoveOn();
  EXPECT_TRUE(Controller->SessionEnded());
  EXPECT_EQ(Label("QuestionLabel")->Caption(), "No more cards due. Check back tomorrow!");
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({false, false, false}));
  ASSERT_TRUE(feedback->OpenAlert);
  feedback->OpenAlert(abOK);
  EXPECT_EQ(Destination(), "home");
  TakeSounds();
  Click(Right());
  EXPECT_EQ(TakeSounds(), Lines{}) << "nothing to answer";

  Pellu->GetNavigation()->SelectDestination("developer");
  Start();
  EXPECT_FALSE(Controller->SessionEnded());
  EXPECT_EQ(Label("QuestionLabel")->Caption(), "q-c2");
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({true, true, true}));
  EXPECT_EQ(Screen->GetVisibleAnswerCount(), 3);
  Click(Right());
  EXPECT_TRUE(Screen->IsOverlayVisible());
  feedback->Shown.clear();
  After(500);
  EXPECT_EQ(feedback->Shown.size(), 1u);
  feedback->OpenAlert(abOK);

  feedback->Shown.clear();
  Pellu->GetNavigation()->SelectDestination("developer");
  Script->NextCards = {noneDue};
  Controller->Start();
  Drain();
  EXPECT_TRUE(Controller->SessionEnded());
  EXPECT_EQ(Label("QuestionLabel")->Caption(), "No more cards due. Check back tomorrow!");
  EXPECT_EQ(ButtonsVisible(), std::vector<bool>({false, false, false}));
  EXPECT_EQ(feedback->Shown, Lines{});
  EXPECT_EQ(Destination(), "developer");
}

TEST_F(FlashcardController, AnEndForAnotherReasonOnlyStopsTheOverlayAndTheAnswersDelay) {
  int delaysEnded = 0;
  Screen->OnAnswerButtonDelayComplete = [&](TCoreObject*) { ++delaysEnded; };
  Start();
  AnswerAndMoveOn();
  AnswerAndMoveOn();  // the third showing: its answers wait
  Screen->ShowFeedback({"q", "a", "b", "c", "a"}, 500);
  Adapter->OnSessionEnded(Adapter, static_cast<TSessionEndReason>(7));
  EXPECT_FALSE(Screen->IsOverlayVisible());
  After(1000);
  EXPECT_EQ(delaysEnded, 0);
  EXPECT_EQ(Pellu->Feedback()->Shown, Lines{});
  EXPECT_EQ(Destination(), "developer");
}

// Card 2 of this deck would be shown with these figures.
TEST_F(FlashcardController, TheDeveloperLineDescribesTheNewCardTheBandAndTheSession) {
  Script->Band.TotalBands = 50;
  Script->Band.CurrentBand = 3;
  Script->Band.FrontierBand = 5;
  Script->Band.BandSamplesDone = 6;
  Script->Band.BandCorrectCount = 4;
  Script->Stats.CardsDone = 9;
  Script->Stats.NewCardsIntroduced = 3;
  Script->Stats.CorrectCount = 7;
  Script->Stats.WrongCount = 2;
  Script->Stats.AverageResponseTimeMs = 1500;
  const struct {
    int32_t Rank;
    TSRSPlacementStatus Placement;
    TSRSQueryType Type;
    std::string Line;
  } cases[] = {
      {0, psComplete, qtNew, "Rank:0, CardBand:1, Band:3/50, Sampling:N, Pass:4, Fail:2, FrontierBand:5, Type:new"},
      {100, psNotStarted, qtDue, "Rank:100, CardBand:1, Band:3/50, Sampling:N, Pass:4, Fail:2, FrontierBand:5, Type:due"},
      {101, psInProgress, qtPlacement,
       "Rank:101, CardBand:2, Band:3/50, Sampling:Y, Pass:4, Fail:2, FrontierBand:5, Type:placement"},
  };
  // Mem is the process's memory now: a number with up to two decimals and a unit.
  const std::regex rest(R"(Due:12, Done:9, New:3, Correct:7, Wrong:2, AvgRT:1500ms, Mastered:40, )"
                        R"(Mem:[0-9]+(.[0-9][0-9]?)? (B|KB|MB|GB|TB), v142)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    Script->Rank = c.Rank;
    Script->Placement = c.Placement;
    Script->NextCards = {[type = c.Type] {
      TSRSNextCardResult result = CardResult("c2", {"d1", "d2"});
      result.CardType = type;
      return result;
    }};
    Controller->Start();
    Drain();
    const std::string line = Label("DevPanelLabel")->Caption();
    ASSERT_EQ(line.substr(0, c.Line.size() + 2), c.Line + ", ");
    EXPECT_TRUE(std::regex_match(line.substr(c.Line.size() + 2), rest)) << line;
  }
}

TEST(FlashcardAnswerCaption, BarsBetweenVariantsBecomeCommas) {
  const struct {
    const char* Text;
    const char* Caption;
  } cases[] = {{"a | b|c", "a, b, c"}, {"het huis", "het huis"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(FormatAnswerCaption(c.Text), c.Caption) << c.Text;
}

TEST(FlashcardAnswerCaption, TheViewModelTakesThreeAnswersOrNone) {
  TQuilloCard card;
  card.Question = "la casa | el hogar";
  card.Answers = {"de kat", "het huis | de woning", "de hond"};
  card.CorrectIndex = 2;
  const TFlashcardViewModel three = CardToViewModel(card);
  EXPECT_EQ(three.Question, "la casa | el hogar") << "the question is shown as it is";
  EXPECT_EQ(Lines({three.Answer1, three.Answer2, three.Answer3}), Lines({"de kat", "het huis, de woning", "de hond"}));
  EXPECT_EQ(three.CorrectAnswer, "het huis, de woning");

  card.Answers.pop_back();
  const TFlashcardViewModel two = CardToViewModel(card);
  EXPECT_EQ(Lines({two.Answer1, two.Answer2, two.Answer3}), Lines({"", "", ""}));
  EXPECT_EQ(two.CorrectAnswer, "het huis, de woning");
}

}  // namespace
}  // namespace Quillo::Testing
