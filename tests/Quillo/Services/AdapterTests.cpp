// The study-session adapter over a stand-in engine: answers, card requests,
// the card's answers, time spent and the faults it must survive.
#include <chrono>
#include <cstdio>
#include <limits>
#include <set>
#include <thread>

#include "AdapterTestSupport.h"
#include "Kova.Core.Threading.Safe.h"
#include "Kova.Games.DailyActivity.h"
#include "RaisedMessage.h"

namespace Quillo::Testing {
namespace {

using Kova::Testing::RaisedMessage;

// Base for the tests that script the engine's replies through Script. Each starts with an adapter
// already made over the fake engine; a test that needs another starting log frees that adapter and
// makes its own.
class FakeEngineTest : public AdapterTest {
protected:
  void SetUp() override {
    // The order matters: the base fixture comes first, and the fake engine must be in place before
    // NewAdapter builds the adapter that will use it.
    AdapterTest::SetUp();
    UseFakeEngine();
    NewAdapter();
  }
};

TEST_F(FakeEngineTest, CreateNamesTheMissingArgument) {
  const auto create = [&](ISRSStorageAdapter* AStorage, const std::string& AUser, const std::string& ADeck) {
    return RaisedMessage([&] { New<TQuilloSRSAdapter>(Root.get(), AStorage, AUser, ADeck, nullptr); });
  };
  // The first two calls differ only in the storage and the last two only in the user, so the three
  // messages also fix the order of the checks: storage, then user, then deck.
  EXPECT_EQ(create(nullptr, "", ""), "TQuilloSRSAdapter.Create: StorageAdapter is nil");
  EXPECT_EQ(create(StorageAdapter, "", ""), "TQuilloSRSAdapter.Create: UserId is empty");
  EXPECT_EQ(create(StorageAdapter, "u1", ""), "TQuilloSRSAdapter.Create: DeckId is empty");
}

// One answer step: a right answer with its attempt number, or a wrong one.
struct TStep {
  bool Right;
  int32_t Index;  // 0: the right one (Right) or the first wrong one; otherwise as given
  int32_t Attempt;
};

// Runs each row on a fresh adapter and log, with 3000 ms before each step. In "wrong then right"
// the two steps give 3 + 3 = 6 seconds and the second attempt earns 1 point instead of 5, while
// the engine hears of the wrong pick alone. Refused answers, such as one given during feedback,
// add neither points nor seconds.
TEST_F(FakeEngineTest, AnswersCountPointsTimeActivityAndStreakAndReachTheEngineOnce) {
  const struct {
    const char* name;
    std::vector<TStep> steps;
    int32_t points, items, seconds, streak;
    TQuilloGamePhase phase;
    int engineAnswers;  // 0, or 1: the first step's answer
    int stateChanges;   // a right answer raises one, and the result of a right first attempt another
  } cases[] = {
      {"right first time", {{true, 0, 1}}, 5, 1, 3, 1, gpShowingFeedback, 1, 2},
      {"wrong then right", {{false, 0, 0}, {true, 0, 2}}, 1, 1, 6, 1, gpShowingFeedback, 1, 1},
      {"two wrong then right", {{false, 0, 0}, {false, 0, 0}, {true, 0, 3}}, 0, 1, 9, 1, gpShowingFeedback, 1, 1},
      {"bad index", {{true, -1, 1}, {true, 4, 1}}, 0, 0, 0, 0, gpShowingQuestion, 0, 0},
      {"answer during feedback", {{true, 0, 1}, {true, 0, 1}}, 5, 1, 3, 1, gpShowingFeedback, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Points, items and the streak outlive a session in the adapter and its file, so both are
    // replaced. Without this the second row would start from the first row's 5 points.
    Adapter->Free();
    std::remove(UsersPath("quillo.daily-activity.u1.json").c_str());
    NewAdapter();
    StartAndShow();
    // Throws away the calls made while the card was fetched, so that the list compared below holds
    // answers alone.
    Script->TakeCalls();
    const int32_t right = Adapter->GetCurrentCard().CorrectIndex;
    std::string expectedCall;
    const int changesBefore = StateChanges;
    for (const TStep& step : c.steps) {
      Counter.Advance(3000);
      // Turns a step into a real index: -1 becomes 0, which is below the first answer; 4 is passed
      // on as it is; and 0 picks the card's right or first wrong answer. The right place is read
      // from the card because it is shuffled.
      const int32_t index = step.Index != 0 ? (step.Index < 0 ? 0 : step.Index) : (step.Right ? right : WrongIndex());
      // Set by the first step and then left alone, since the engine is to get the first attempt
      // and no later one. Index 0 has no id to look up, hence the guard.
      if (expectedCall.empty()) expectedCall = "RecordAnswer c1/" + (index >= 1 ? IdAt(index) : "") + "/3000";
      if (step.Right)
        Adapter->SelectAnswer(index, step.Attempt);
      else
        Adapter->RecordWrongAnswer(index);
    }
    Drain();
    const TDailyActivityLog log = Adapter->GetDailyActivityLog();
    EXPECT_EQ(Adapter->GetTodayPoints(), c.points);
    EXPECT_EQ(Adapter->GetTodayProgress(), c.items);
    EXPECT_EQ(GetSecondsSpent(log, "2026-03-10"), c.seconds);
    EXPECT_EQ(Adapter->GetStreaks().Current, c.streak);
    EXPECT_EQ(Adapter->GetGamePhase(), c.phase);
    EXPECT_EQ(Adapter->GetLastSelectedIndex(), c.items ? right : 0);
    EXPECT_EQ(Script->TakeCalls(),
              c.engineAnswers ? std::vector<std::string>{expectedCall} : std::vector<std::string>{});
    EXPECT_EQ(StateChanges - changesBefore, c.stateChanges);
    // What the adapter holds is what the file holds.
    EXPECT_EQ(TQuilloDailyActivityStorage("u1").LoadActivityLog(), log);
  }
}

// Follows the points through four stages: the first wrong answer costs nothing, a right second
// attempt gives 1, a right first attempt gives 5, and two wrong answers then take 3 each, which
// brings the total back to 0.
TEST_F(FakeEngineTest, AWrongAnswerTakesThreePointsOnlyAfterAResultWithExposures) {
  StartAndShow();
  Adapter->RecordWrongAnswer(WrongIndex());
  Drain();
  EXPECT_EQ(Adapter->GetTodayPoints(), 0) << "no answer of the process was recorded with exposures";
  Script->TotalExposuresBefore = 2;
  // Setting exposures is not enough in itself. This card's first attempt went to the engine before
  // they were set, so the penalty starts with the next card's result.
  Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 2);
  Drain();  // the first attempt was already recorded: no new result
  Adapter->ProceedToNextCard();
  Drain();
  Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 1);
  Drain();  // this result has exposures
  Adapter->ProceedToNextCard();
  Drain();
  Adapter->RecordWrongAnswer(WrongIndex());
  Adapter->RecordWrongAnswer(WrongIndex());
  EXPECT_EQ(Adapter->GetTodayPoints(), 1 + 5 - 3 - 3);
  EXPECT_EQ(Adapter->GetStreaks().Current, 0);
}

// Local 2026-03-10 (the fixture's zone is UTC) at a time of day.
int64_t MarchTenthAt(int32_t AHour, int32_t AMinute) {
  // Hours before noon give a negative offset: 00:30 is -12 hours plus 30 minutes, or 41400000 ms
  // before noon.
  return NoonMillis + (AHour - 12) * 3600000LL + AMinute * 60000LL;
}

// The bar's two figures and what the daily file holds for one day.
std::pair<int32_t, int32_t> BarFigures(const TQuilloSRSAdapter& AAdapter) {
  return {AAdapter.GetTodayProgress(), AAdapter.GetTodayPoints()};
}
std::pair<int32_t, int32_t> StoredFigures(const std::string& AKey) {
  // Reads through a storage object of its own, so the figures come from the file and not from what
  // the adapter holds in memory.
  const TDailyActivityLog log = TQuilloDailyActivityStorage("u1").LoadActivityLog();
  return {GetActivityCount(log, AKey), GetPointsEarned(log, AKey)};
}

// Before 02:00 an answer counts for the day before as long as that day is short of 100 items; from
// 02:00 on it counts for the day itself. With 99 items at 00:30, the first answer makes yesterday
// 100 items and 24 + 5 = 29 points, and the next goes to today, 3 + 1 = 4 items and 11 + 5 = 16
// points. The bar has to change days together with the answers.
TEST_F(FakeEngineTest, AtNightTheBarShowsTheDayTheAnswersCountFor) {
  using TFigures = std::pair<int32_t, int32_t>;  // items, points
  const struct {
    const char* name;
    int32_t hour, minute;
    int32_t yesterdayItems;  // the day before holds these items and 24 points
    bool todayBegun;         // the day itself holds 3 items and 11 points
    const char* countedFor;  // the day the first answer counts for, which the bar then shows
    const char* nextFor;     // the day the next answers count for, which the bar then shows
    TFigures firstBar, nextBar;
  } cases[] = {
      {"23:59", 23, 59, 8, true, "2026-03-10", "2026-03-10", {4, 16}, {5, 21}},
      {"00:30, the day before short of the threshold", 0, 30, 8, true, "2026-03-09", "2026-03-09", {9, 29}, {10, 34}},
      {"00:30, the day before at the threshold", 0, 30, 100, true, "2026-03-10", "2026-03-10", {4, 16}, {5, 21}},
      {"00:30, the answer completing the day before", 0, 30, 99, true, "2026-03-09", "2026-03-10", {100, 29}, {4, 16}},
      {"01:30, the answer completing the day before, the day not begun", 1, 30, 99, false, "2026-03-09", "2026-03-10",
       {100, 29}, {1, 5}},
      {"01:59", 1, 59, 8, true, "2026-03-09", "2026-03-09", {9, 29}, {10, 34}},
      {"02:00", 2, 0, 8, true, "2026-03-10", "2026-03-10", {4, 16}, {5, 21}},
  };
  Script->TotalExposuresBefore = 2;  // so that a wrong answer takes points
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Adapter->Free();
    std::remove(UsersPath("quillo.daily-activity.u1.json").c_str());
    TDailyActivityLog seed;
    seed.Entries = {{"2026-03-09", c.yesterdayItems, 0, 24}};
    if (c.todayBegun) seed.Entries.push_back({"2026-03-10", 3, 0, 11});
    // The seeded file and the clock are both ready before NewAdapter, so the adapter begins with
    // this row's history at this row's time.
    TQuilloDailyActivityStorage("u1").SaveActivityLog(seed);
    Clock.Set(MarchTenthAt(c.hour, c.minute));
    NewAdapter();
    StartAndShow();
    // Taken before the answer, so that the check after it shows exactly one item and five points
    // added to the expected day.
    const TFigures before = StoredFigures(c.countedFor);

    Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 1);
    EXPECT_EQ(StoredFigures(c.countedFor), std::make_pair(before.first + 1, before.second + 5));
    // No Drain comes first: the file and the bar must agree as soon as SelectAnswer returns. The
    // comparison with the file catches a bar showing the wrong day, and the one with the table
    // catches both being wrong alike.
    EXPECT_EQ(BarFigures(*Adapter), StoredFigures(c.countedFor)) << "after the first answer";
    EXPECT_EQ(BarFigures(*Adapter), c.firstBar) << "after the first answer";
    // The first Drain lets the answer's result arrive, which the later penalty depends on; the
    // second brings the next card, without which the next answer would fall into feedback and be
    // ignored.
    const auto next = [&] {
      Drain();
      Adapter->ProceedToNextCard();
      Drain();
    };
    next();
    Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 1);
    EXPECT_EQ(BarFigures(*Adapter), StoredFigures(c.nextFor)) << "after the next answer";
    EXPECT_EQ(BarFigures(*Adapter), c.nextBar) << "after the next answer";
    next();
    // By now results with exposures have come in, so this takes points. The bar must follow the
    // file down as well as up.
    Adapter->RecordWrongAnswer(WrongIndex());
    EXPECT_EQ(BarFigures(*Adapter), StoredFigures(c.nextFor)) << "after a wrong answer";
    Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 2);
    EXPECT_EQ(BarFigures(*Adapter), StoredFigures(c.nextFor)) << "after a right second attempt";
  }
}

TEST_F(FakeEngineTest, AWrongAnswerOutOfRangeCountsButReachesNoEngine) {
  StartAndShow();
  Script->TakeCalls();
  Counter.Advance(2000);
  Adapter->RecordWrongAnswer(9);
  Drain();
  EXPECT_EQ(Script->TakeCalls(), std::vector<std::string>{});
  // The time still counts although the index names no answer: 2000 ms gives 2 seconds.
  EXPECT_EQ(GetSecondsSpent(Adapter->GetDailyActivityLog(), "2026-03-10"), 2);
  // The first attempt is taken: the right answer after it goes nowhere either.
  Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 2);
  Drain();
  EXPECT_EQ(Script->TakeCalls(), std::vector<std::string>{});
}

// The pause is rounded first and the range checked afterwards. 500 ms rounds to 0 and 1500 and
// 2500 ms both round to 2; 30500 ms rounds to 30 and counts, while 30600 ms rounds to 31 and is
// dropped whole, not cut down to 30.
TEST_F(FakeEngineTest, ElapsedSecondsRoundHalfToEvenAndCountOnlyOneToThirty) {
  const struct {
    double pauseMs;
    int32_t added;
  } cases[] = {{400, 0},  {500, 0},  {1499, 1}, {1500, 2},     {2500, 2},     {29600, 30},
               {30000, 30}, {30500, 30}, {30600, 0}, {31000, 0}, {3600000, 0}};
  StartAndShow();
  for (const auto& c : cases) {
    // The log adds up over the rows, so each row compares differences. Each answer also restarts
    // the measured pause: if 400 and 500 ms ran together, the second row would gain a second.
    const int32_t before = GetSecondsSpent(Adapter->GetDailyActivityLog(), "2026-03-10");
    Counter.Advance(c.pauseMs);
    Adapter->RecordWrongAnswer(WrongIndex());
    EXPECT_EQ(GetSecondsSpent(Adapter->GetDailyActivityLog(), "2026-03-10") - before, c.added) << c.pauseMs;
  }
}

// The counter and the wall clock are moved separately, so a response time taken from the wrong one
// would be off by an hour. Thirty days are 2592000000 ms, more than an int32_t can hold, and must
// come out as its largest value instead of wrapping to a negative one.
TEST_F(FakeEngineTest, ResponseTimesComeFromTheCounterNotTheWallClock) {
  const struct {
    const char* name;
    double counterMs;
    int64_t wallClockMs;
    int32_t responseMs;
  } cases[] = {
      {"the wall clock set back an hour", 2500, -3600000, 2500},
      {"the wall clock set forward an hour", 2500, 3600000, 2500},
      {"longer than a 32-bit count", 30.0 * 86400000, 0, std::numeric_limits<int32_t>::max()},
  };
  StartAndShow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script->TakeCalls();
    Counter.Advance(c.counterMs);
    Clock.Advance(c.wallClockMs);
    Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 1);
    Drain();
    EXPECT_EQ(Script->TakeCalls(), std::vector<std::string>{"RecordAnswer c1/c1/" + std::to_string(c.responseMs)});
    // Puts the wall clock back before the next card is shown, so that one row's shift does not
    // carry into the next.
    Clock.Set(NoonMillis);
    Adapter->ProceedToNextCard();
    Drain();
  }
}

// Each row starts a new session whose first card request gets the scripted reply. A status outside
// the known ones is treated as no cards due. An empty placement differs from the rest: it arrives
// as an exception and leaves the feedback phase in place of the heatmap.
TEST_F(FakeEngineTest, CardRequestsEndTheSessionWithTheirReason) {
  const struct {
    const char* name;
    // A function and not a plain result, so that a row can throw as well as return.
    std::function<TSRSNextCardResult()> next;
    std::vector<TSessionEndReason> ended;
    TQuilloGamePhase phase;
  } cases[] = {
      {"no cards due", [] { return StatusResult(ncsNoCardsDue); }, {serNoCardsDue}, gpShowingHeatmap},
      {"all mastered", [] { return StatusResult(ncsAllMastered); }, {serAllMastered}, gpShowingHeatmap},
      {"deck empty", [] { return StatusResult(ncsDeckEmpty); }, {serDeckEmpty}, gpShowingHeatmap},
      {"unknown status", [] { return StatusResult(static_cast<TSRSNextCardStatus>(9)); }, {serNoCardsDue},
       gpShowingHeatmap},
      {"no placement candidate", []() -> TSRSNextCardResult { throw ESRSNoCardsAvailable("none"); },
       {serPlacementEmpty},
       gpShowingFeedback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ended.clear();
    Script->NextCards = {c.next};
    Adapter->StartNewSession();
    Drain();
    EXPECT_EQ(Ended, c.ended);
    EXPECT_EQ(Adapter->GetGamePhase(), c.phase);
  }
  // ESRSNoCardsAvailable is an expected way to end a session, so it must not show up among the
  // reported errors.
  EXPECT_EQ(Raised, std::vector<std::string>{});
}

// The start and the first ProceedToNextCard both reach the engine, and both replies say all
// mastered, yet one end is announced. The next ProceedToNextCard makes no request, so the count
// stays at 2 until a new session clears the state.
TEST_F(FakeEngineTest, ASecondEndInOneSessionIsDroppedAndSoAreLaterRequests) {
  Script->NextCards = {[] { return StatusResult(ncsAllMastered); }, [] { return StatusResult(ncsAllMastered); }};
  Adapter->StartNewSession();
  Drain();
  Adapter->ProceedToNextCard();
  Drain();
  EXPECT_EQ(Ended, std::vector<TSessionEndReason>{serAllMastered});
  // The dropped end does not bring the heatmap back either; the phase stays as the request left
  // it.
  EXPECT_EQ(Adapter->GetGamePhase(), gpShowingFeedback);
  Adapter->ProceedToNextCard();
  Drain();
  EXPECT_EQ(Script->Count("GetNextCard"), 2);
  Adapter->StartNewSession();
  Drain();
  EXPECT_EQ(Adapter->GetGamePhase(), gpShowingQuestion);
}

// Unlike a repeated status, an empty placement is announced again within the same session, so a
// listener must be ready for more than one such end.
TEST_F(FakeEngineTest, NoPlacementCandidateEndsTheSessionAtEveryRequest) {
  const auto none = []() -> TSRSNextCardResult { throw ESRSNoCardsAvailable("none"); };
  Script->NextCards = {none, none};
  Adapter->StartNewSession();
  Drain();
  Adapter->ProceedToNextCard();
  Drain();
  EXPECT_EQ(Ended, (std::vector<TSessionEndReason>{serPlacementEmpty, serPlacementEmpty}));
  EXPECT_EQ(Adapter->GetGamePhase(), gpShowingFeedback);
}

TEST_F(FakeEngineTest, AnEngineErrorIsReportedAndBlocksRequestsUntilANewSession) {
  Script->NextCards = {[]() -> TSRSNextCardResult { throw EKovaException("disk read"); }};
  Adapter->StartNewSession();
  Drain();
  // The report carries the background task's name as well as the exception's class and text, so
  // renaming the task changes this message.
  EXPECT_EQ(Raised, std::vector<std::string>{"Exception: Unhandled exception in background task \"SRS.GetNextCard\"\r\n"
                                             "EKovaException: disk read"});
  Adapter->ProceedToNextCard();
  Drain();
  // Still the one failed request: after an error the adapter does not ask again by itself, and a
  // new session is what lifts the block.
  EXPECT_EQ(Script->Count("GetNextCard"), 1);
  StartAndShow();
  EXPECT_EQ(Script->Count("GetNextCard"), 2);
}

TEST_F(FakeEngineTest, RequestsAreDroppedWhileOneIsUnderWayOrAQuestionIsShown) {
  Script->Gate = std::make_shared<TManualEvent>();
  Adapter->StartNewSession();
  // Waits until the request is inside the engine. Without this the second request might be made
  // before the first had got there, and the test would not show the overlap it is for.
  ASSERT_TRUE(Script->Entered.WaitFor(5000));
  Adapter->ProceedToNextCard();
  Script->Gate->SetEvent();
  Drain();
  EXPECT_EQ(Script->Count("GetNextCard"), 1);
  EXPECT_EQ(Adapter->GetGamePhase(), gpShowingQuestion);
  // The first request is over by now, so it is the question on screen that stops this one.
  Adapter->ProceedToNextCard();
  Drain();
  EXPECT_EQ(Script->Count("GetNextCard"), 1);
}

TEST_F(FakeEngineTest, CardResultsSetPhaseCountsAndDisplayCounts) {
  Script->Placement = psInProgress;
  StartAndShow();
  EXPECT_EQ(Adapter->GetGamePhase(), gpCalibrating);
  const TQuilloCard card = Adapter->GetCurrentCard();
  EXPECT_EQ(card.WordId, "c1");
  EXPECT_EQ(card.Question, "q-c1");
  EXPECT_EQ(card.Rank, 7);
  EXPECT_EQ(card.CardType, qtNew);
  EXPECT_EQ(Adapter->GetMasteredCount(), 40);
  EXPECT_EQ(Adapter->GetCardsDueToday(), 12);
  Script->Placement = psComplete;
  for (int i = 0; i < 2; ++i) {
    Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 1);
    // Called straight after the answer, with no Drain between: the answer's work and the card
    // request are both pending, and the one Drain below must settle them in turn.
    Adapter->ProceedToNextCard();
    Drain();
  }
  EXPECT_EQ(Adapter->GetGamePhase(), gpShowingQuestion);
  // One showing from StartAndShow and two from the loop. The counts belong to the session, so the
  // new one below starts again at 1.
  EXPECT_EQ(Adapter->GetDisplayCount("c1"), 3);
  EXPECT_EQ(Adapter->GetDisplayCount("c2"), 0);
  StartAndShow();
  EXPECT_EQ(Adapter->GetDisplayCount("c1"), 1);
}

// Ids are counted from 1 and answer texts from 0, so the id at k belongs to the text at k - 1.
// Seeded generators make each round repeatable, and over 200 seeds the right answer must turn up
// in all four places.
TEST(BuildFlashcard, FourAnswersHaveFiveIdsAndTheRightOneTakesEveryPlace) {
  const std::vector<TSRSCardInfo> distractors{CardOf("d1"), CardOf("d2"), CardOf("d3")};
  std::set<int32_t> places;
  for (uint32_t seed = 0; seed < 200; ++seed) {
    std::mt19937 random(seed);
    const TBuiltFlashcard built = BuildFlashcard(CardOf("c1"), distractors, qtDue, random);
    // The size and range checks are ASSERTs because the lines after them index with these values;
    // going on after a failure would read outside the containers.
    ASSERT_EQ(built.AnswerIds.size(), 5u);
    EXPECT_EQ(built.AnswerIds[0], "");
    ASSERT_GE(built.Card.CorrectIndex, 1);
    ASSERT_LE(built.Card.CorrectIndex, 4);
    EXPECT_EQ(built.AnswerIds[built.Card.CorrectIndex], "c1");
    EXPECT_EQ(built.Card.Answers[built.Card.CorrectIndex - 1], "a-c1");
    // Compared as sets because the order is shuffled. A repeated id would make the set smaller and
    // fail too.
    EXPECT_EQ(std::set<std::string>(built.AnswerIds.begin() + 1, built.AnswerIds.end()),
              (std::set<std::string>{"c1", "d1", "d2", "d3"}));
    for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(built.Card.Answers[k - 1], "a-" + built.AnswerIds[k]);
    places.insert(built.Card.CorrectIndex);
  }
  EXPECT_EQ(places, (std::set<int32_t>{1, 2, 3, 4}));
}

// The distractor "C1" equals the card's "c1" when case is ignored, so two places match and the
// later one wins, even if the distractor stands there. For the order C1, d1, c1 the index is 3;
// for c1, C1, d1 it is 2.
TEST(BuildFlashcard, TheLastIdMatchingWithoutRegardToCaseIsTheRightOne) {
  for (uint32_t seed = 0; seed < 20; ++seed) {
    std::mt19937 random(seed);
    const TBuiltFlashcard built = BuildFlashcard(CardOf("c1"), {CardOf("C1"), CardOf("d1")}, qtDue, random);
    int32_t last = 0;
    for (int32_t k = 1; k <= 3; ++k)
      if (built.AnswerIds[k] != "d1") last = k;
    EXPECT_EQ(built.Card.CorrectIndex, last) << seed;
  }
}

class FailingActivityFileTest : public FakeEngineTest {
protected:
  // Gives the fixture file operations whose writes fail, while the rest of the set-up stays that
  // of FakeEngineTest.
  std::shared_ptr<IFileOperations> UsersFileOps() const override { return std::make_shared<TFailingWrites>(); }
};

TEST_F(FailingActivityFileTest, AFailedSaveLosesNeitherTheAnswerNorTheFlowAndIsReported) {
  StartAndShow();
  Script->TakeCalls();
  const int changesBefore = StateChanges;
  Counter.Advance(1000);
  Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 1);
  // Checked before Drain, so this is the answer's own change; the engine result's change has not
  // been applied yet. The failed save must not keep the feedback from showing.
  EXPECT_EQ(StateChanges - changesBefore, 1);
  EXPECT_EQ(Adapter->GetGamePhase(), gpShowingFeedback);
  Drain();
  EXPECT_EQ(Script->TakeCalls(), std::vector<std::string>{"RecordAnswer c1/c1/1000"});
  EXPECT_EQ(Raised, std::vector<std::string>{"EInOutError: " + UsersPath("quillo.daily-activity.u1.json") + ": disk gone"});
  // The points are kept in memory although the file could not take them.
  EXPECT_EQ(Adapter->GetTodayPoints(), 5);
  Adapter->ProceedToNextCard();
  Drain();
  EXPECT_EQ(Adapter->GetGamePhase(), gpShowingQuestion);

  // A wrong answer's failed save is reported the same way, once.
  Raised.clear();
  Counter.Advance(1000);
  Adapter->RecordWrongAnswer(WrongIndex());
  Drain();
  EXPECT_EQ(Script->TakeCalls().size(), 2u);  // the next card's request and the wrong answer
  EXPECT_EQ(Raised, std::vector<std::string>{"EInOutError: " + UsersPath("quillo.daily-activity.u1.json") + ": disk gone"});
}

// Free is called while the worker is held inside the engine. It must block until that call
// returns, because the engine may not be destroyed under a running call, and the card that comes
// back must change nothing.
TEST_F(FakeEngineTest, DestructionWaitsForTheEngineCallOnTheWorkerAndAppliesNothingAfter) {
  Script->Gate = std::make_shared<TManualEvent>();
  Adapter->StartNewSession();
  ASSERT_TRUE(Script->Entered.WaitFor(5000));
  // Opens the gate after the pool's own shutdown time-out has passed.
  std::thread opener([gate = Script->Gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    gate->SetEvent();
  });
  Adapter->Free();
  // Read before the join: if Free had returned early, the gate would still be closed and this
  // would be false. It is an EXPECT so that the join below is reached in any case, since
  // destroying a joinable std::thread ends the process.
  EXPECT_TRUE(Script->Returned) << "the engine went while its call still ran";
  opener.join();
  // Delivers whatever the worker may have posted, which gives a late result its chance to do harm
  // before the checks.
  App.ProcessMessages();
  EXPECT_EQ(StateChanges, 0);
  EXPECT_EQ(Raised, std::vector<std::string>{});
}

TEST_F(FakeEngineTest, AResultPostedBeforeDestructionIsDroppedWhenItArrivesAfter) {
  Adapter->StartNewSession();
  // The card's result is posted, not yet applied.
  std::atomic<bool> reached{false};
  // Serves as a marker queued behind the card request: once it has run, the request is finished.
  // No messages are processed in the meantime, so the card's result is still waiting when the
  // adapter is freed.
  Adapter->RunInBackground([&] { reached = true; }, "Test.Mark");
  while (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Adapter->Free();
  App.ProcessMessages();
  EXPECT_EQ(StateChanges, 0);
  // Shows that the request did reach the engine, so what was dropped is its result and not the
  // request.
  EXPECT_EQ(Script->Count("GetNextCard"), 1);
}

TEST_F(FakeEngineTest, AnAnswerQueuedJustBeforeTheApplicationShutsDownIsStillWritten) {
  StartAndShow();
  Script->TakeCalls();
  // Keeps the worker busy, so that the answer is still queued when the shutdown begins.
  Adapter->RunInBackground([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }, "Test.Busy");
  Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 1);
  // There is no Drain after this, so the shutdown itself must run the queued answer before it
  // returns. The response time is 0 because the test's counter never moved; the worker's real 200
  // ms sleep does not touch it.
  TGlobalShutdownManager::InitiateShutdown();
  EXPECT_EQ(Script->TakeCalls(), std::vector<std::string>{"RecordAnswer c1/c1/0"});
}

}  // namespace
}  // namespace Quillo::Testing
