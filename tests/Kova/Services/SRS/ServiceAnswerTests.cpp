// Recording answers: the checks that come before any write, scored and
// repeated showings, confusions, encouragement cards, the placement band,
// the learner's baseline, the session's counters and a session idle past
// its time-out.
#include "RaisedMessage.h"
#include "ServiceTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

// The interval of 4 is a marker that an unscored showing must leave as it was. Both exposure
// counts start equal, so an answer that raises just one of them stands out.
TSRSCardCandidate Card(int32_t AStage, TDate ADue, TDate ALastShown, int32_t AExposures) {
  TSRSCardCandidate card = Candidate("c1", 50, AStage, ADue);
  card.IntervalDays = AStage == 0 ? 0 : 4;
  card.LastShownDate = ALastShown;
  card.TotalExposures = AExposures;
  card.TotalSRSExposures = AExposures;
  return card;
}

class SRSServiceAnswers : public TServiceTest {
protected:
  // A fresh service in a placed deck whose only candidate is ACard.
  TSRSNextCardResult Show(const TSRSCardCandidate& ACard) {
    // Reset comes first, so that each row of a table starts without the cards, events and session
    // of the row before. The card goes into the stored states, which an answer updates, and into
    // both card lists, so it can be found whether the service asks for due or for new cards.
    Reset();
    PlacedDeck();
    FRepo->CardStates[ACard.CardId] = ACard;
    FRepo->Cards[qtDue] = {ACard};
    FRepo->Cards[qtNew] = {ACard};
    FService->StartSession(kUser, kDeck);
    return Next();
  }
  // Answers c1 no matter what was shown, so a test has to make c1 the pending card first.
  TSRSAnswerResult Answer(const std::string& AChosen, int32_t AMs = 2000) {
    return FService->RecordAnswer(kUser, "c1", AChosen, AMs);
  }
  // Adds up the calls of six write operations; comparing two totals shows whether a step wrote
  // anything. A further write operation must be added to the list, or the comparison would not see
  // it.
  int Writes() const {
    int count = 0;
    for (const char* op : {"AppendEvent", "WriteAtomically", "UpdateCardState", "UpdateDeckState",
                           "UpdateSessionState", "UpdateConfusionEntry"})
      count += FRepo->Count(op);
    return count;
  }
};

TEST_F(SRSServiceAnswers, ChecksComeInOrderBeforeAnyWrite) {
  PlacedDeck();
  FRepo->Cards[qtDue] = {Card(2, kToday, kToday - 4, 3)};
  // The rows share one service and depend on their order: the session starts in the fourth and the
  // card is requested in the sixth. Each row uses the typed mode, which is refused last, so each
  // earlier message proves that its check comes first. USER-1 and C1 pass their checks, as ids
  // compare without regard to letter case.
  const struct {
    std::function<void()> before;
    std::string user, card;
    TSRSInputMode mode;
    std::string message;
  } cases[] = {
      {[] {}, "", "", imTyped, "RecordAnswer: UserId is empty ("},
      {[] {}, kUser, "", imTyped, "RecordAnswer: CardId is empty ("},
      {[] {}, "user-2", "x", imTyped, "No active SRS session"},
      {[&] { FService->StartSession(kUser, kDeck); }, "user-2", "x", imTyped, "RecordAnswer: UserId mismatch ("},
      {[] {}, "USER-1", "x", imTyped, "No pending card to answer"},
      {[&] { Next(); }, kUser, "x", imTyped, "CardId does not match pending card"},
      {[] {}, kUser, "C1", imTyped, "Only MC input mode is supported in V1"},
  };
  for (const auto& c : cases) {
    c.before();
    // Counted after the row's own step, so that writes made by starting a session or requesting a
    // card are not blamed on the refused answer.
    const int writes = Writes();
    EXPECT_TRUE(StartsWith(RaisedMessage([&] { FService->RecordAnswer(c.user, c.card, "c1", 900, c.mode); }),
                           c.message))
        << c.message;
    EXPECT_EQ(Writes(), writes) << c.message;
  }
  // In the allowed mode too, the mismatch is refused, with an exception type of its own, and the
  // pending card stays in place for the answer below.
  EXPECT_THROW(FService->RecordAnswer(kUser, "x", "c1", 900), ESRSCardMismatch);
  // The card is still pending, and only once.
  EXPECT_NO_THROW(Answer("c1"));
  EXPECT_EQ(FRepo->Count("AppendEvent"), 1);
  // An answer uses up the pending card, so the same answer sent twice is recorded once.
  EXPECT_THROW(Answer("c1"), ESRSNoPendingCard);
}

TEST_F(SRSServiceAnswers, OnlyTheFirstScoredShowingOfTheDayMovesTheCard) {
  // Days overdue are today minus the due date: 3 for the first row, -2 for the card due in two
  // days, and 0 for a card without a due date. The third row was already shown today, so its
  // schedule stays, yet the wrong answer still adds to the run of misses. The times of new cards
  // and of repeat showings are kept out of the baseline.
  const struct {
    const char* name;
    TSRSCardCandidate card;
    std::string chosen;
    bool scored;
    int32_t daysOverdue;
    int32_t newCards, dueCards, misses;
    size_t responseTimes;  // that count for the baseline
  } cases[] = {
      {"overdue, right", Card(2, kToday - 3, kToday - 10, 3), "C1", true, 3, 0, 1, 0, 1},
      {"overdue, wrong", Card(2, kToday - 3, kToday - 10, 3), "d1", true, 3, 0, 1, 1, 1},
      {"shown earlier today", Card(2, kToday + 2, kToday, 3), "d1", false, -2, 0, 0, 1, 0},
      {"new card", Card(0, 0, 0, 0), "c1", true, 0, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Show(c.card).CardId, "c1");
    const TSRSAnswerResult result = Answer(c.chosen);
    // d1 is the only wrong choice in the table; C1 counts as right despite its letter case.
    const bool correct = c.chosen != "d1";
    const TSRSCardState& stored = FRepo->CardStates["c1"];
    EXPECT_EQ(stored.LastShownDate, kToday);
    EXPECT_EQ(stored.TotalExposures, c.card.TotalExposures + 1);
    // This count rises only on a scored showing, unlike the one above.
    EXPECT_EQ(stored.TotalSRSExposures, c.card.TotalSRSExposures + (c.scored ? 1 : 0));
    EXPECT_EQ(stored.LapseCount, c.scored && !correct ? 1 : 0);
    EXPECT_EQ(stored.Stage, result.NewStage);
    EXPECT_EQ(stored.IntervalDays, result.NewInterval);
    EXPECT_EQ(stored.DueDate, result.NewDueDate);
    if (c.scored) {
      EXPECT_NE(result.NewDueDate, c.card.DueDate);
    } else {
      // An unscored answer reports the normal class and hands back the interval of 4 and the due
      // date the card came with.
      EXPECT_EQ(result.RTClassification, "normal");
      EXPECT_EQ(stored.IntervalDays, 4);
      EXPECT_EQ(stored.DueDate, kToday + 2);
    }
    ASSERT_EQ(FRepo->Written.size(), 1u);
    EXPECT_EQ(FRepo->Written[0].Correct, correct);
    EXPECT_EQ(FRepo->Written[0].IsFirstShowingToday, c.scored);
    EXPECT_EQ(FRepo->Written[0].DaysOverdue, c.daysOverdue);
    EXPECT_EQ(FRepo->Written[0].TimeOfDayLocal, "morning");
    EXPECT_EQ(Session().CardsDone, 1);
    EXPECT_EQ(Session().NewCardsIntroduced, c.newCards);
    EXPECT_EQ(Session().DueCardsReviewed, c.dueCards);
    EXPECT_EQ(Session().ConsecutiveMisses, c.misses);
    EXPECT_EQ(FService->RecentResponseTimes().size(), c.responseTimes);
    // The stored copy must match the one in memory after each answer, or a reloaded session would
    // lose counts.
    EXPECT_EQ(StoredSession(), Session());
  }
}

TEST_F(SRSServiceAnswers, WrongChoicesCountAsConfusions) {
  // A confusion is a pair of the shown card and the wrong card chosen. An empty choice names no
  // card and so leaves no pair.
  const struct {
    TDate lastShown;
    std::string chosen;
    std::vector<std::pair<std::string, std::string>> confusions;
  } cases[] = {
      {kToday - 4, "d1", {{"c1", "d1"}}},
      {kToday, "d2", {{"c1", "d2"}}},  // a repeat showing counts too
      {kToday - 4, "", {}},            // no choice: wrong, but nothing confused
      {kToday - 4, "C1", {}},          // right, whatever the letter case
  };
  for (const auto& c : cases) {
    Show(Card(2, kToday, c.lastShown, 3));
    Answer(c.chosen);
    EXPECT_EQ(FRepo->Confusions, c.confusions) << c.chosen;
    // The whole condition picks 0 or 1. It holds only for the right answer, which has no confusion
    // and a choice made; the empty choice has no confusion either but still counts as wrong.
    EXPECT_EQ(Session().WrongCount, c.confusions.empty() && !c.chosen.empty() ? 0 : 1) << c.chosen;
  }
}

TEST_F(SRSServiceAnswers, AnEncouragementCardEndsTheMissRunAndLeavesTheCard) {
  for (const std::string chosen : {"c1", "d1"}) {
    SCOPED_TRACE(chosen);
    Reset();
    PlacedDeck();
    const TSRSCardCandidate card = Card(3, kToday + 5, kToday - 2, 6);
    FRepo->CardStates["c1"] = card;
    FService->StartSession(kUser, kDeck);
    // Seven misses against a threshold of 3 make the next request an encouragement card. The test
    // files no card under a query type, so the card comes from the recently correct list.
    FService->Change([](TSRSSessionState& s) {
      s.ConsecutiveMisses = 7;
      s.DopamineThreshold = 3;
    });
    FService->AddRecentlyCorrect(card);
    ASSERT_TRUE(Next().IsDopamineCard);
    const TSRSAnswerResult result = Answer(chosen);
    EXPECT_EQ(result.NewStage, 3);
    EXPECT_EQ(result.RTClassification, "normal");
    // The run of misses ends even when the encouragement card itself is answered wrong; otherwise
    // the next request could bring another one at once.
    EXPECT_EQ(Session().ConsecutiveMisses, 0);
    // The threshold may change here, so the test asks only that it not lie below the configured
    // minimum.
    EXPECT_GE(Session().DopamineThreshold, FRepo->Snapshot.DopamineTriggerMinMisses);
    EXPECT_EQ(FRepo->CardStates["c1"].DueDate, kToday + 5);
    EXPECT_EQ(FRepo->CardStates["c1"].LapseCount, 0);
    EXPECT_EQ(FRepo->Confusions.size(), chosen == "d1" ? 1u : 0u);
  }
}

TEST_F(SRSServiceAnswers, PlacementBandsEndEarlyAndTheTestCompletes) {
  // Ten samples a band, eight needed, two failed bands in a row confirm.
  const struct {
    const char* answers;  // r: right, w: wrong
    TIntegerArray known;
    int32_t currentBand, samplesDone, failedInRow;
    TSRSPlacementStatus status;
  } cases[] = {
      {"rrrrrrr", {}, 1, 7, 0, psInProgress},
      {"rrrrrrrr", {1}, 2, 0, 0, psInProgress},              // passed early
      {"ww", {}, 1, 2, 0, psInProgress},
      {"www", {}, 2, 0, 1, psInProgress},                    // failed early, moves up
      {"wwwwww", {}, 2, 0, 2, psComplete},                   // confirmed at band 2
      {"rrrrrrrrwwwrrrrrrrr", {1, 3}, 3, 0, 0, psComplete},  // past the last band
  };
  // A band closes as soon as its verdict is certain: eight right answers pass it, and three wrong
  // ones fail it, since at most seven of ten could then be right. The last row passes band 1,
  // fails band 2 and passes band 3, which clears the run of failures; 300 cards in bands of 100
  // leave no fourth band. When the test completes, the current band stays on the last one judged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    Reset();
    FRepo->AddDeck(kDeck, 300, 100);
    FRepo->Distractors = {{"d1", "", 0}, {"d2", "", 0}};
    // One new card for each rank gives each band 100 cards, so no band runs out before its
    // verdict.
    for (int32_t rank = 1; rank <= 300; ++rank) FRepo->Cards[qtNew].push_back(Candidate("r" + std::to_string(rank), rank));
    FService->StartSession(kUser, kDeck);
    for (const char* a = c.answers; *a; ++a) {
      const TSRSNextCardResult r = Next();
      ASSERT_EQ(r.CardType, qtPlacement);
      FService->RecordAnswer(kUser, r.CardId, *a == 'r' ? r.CardId : r.DistractorIds[0], 1500);
    }
    const TSRSDeckState& state = StoredDeckState();
    EXPECT_EQ(state.KnownBands, c.known);
    EXPECT_EQ(state.CurrentBand, c.currentBand);
    EXPECT_EQ(state.FrontierBand, c.currentBand);
    EXPECT_EQ(state.BandSamplesDone, c.samplesDone);
    EXPECT_EQ(state.FailedBandsInRow, c.failedInRow);
    EXPECT_EQ(state.PlacementStatus, c.status);
  }
}

TEST_F(SRSServiceAnswers, TheBaselineMovesAtMostATenthAfterTheWarmUp) {
  // Builds a history from runs of {count, milliseconds}, oldest first; the service adds a new time
  // at the end.
  const auto times = [](std::initializer_list<std::pair<int, int32_t>> ARuns) {
    std::deque<int32_t> values;
    for (const auto& [count, ms] : ARuns) values.insert(values.end(), count, ms);
    return values;
  };
  // There must be more times than warm-up cards, this answer included: 4 + 1 with a warm-up of 5
  // gives nothing, 5 + 1 gives a median of 3000. From a previous 2000 the median may rise by a
  // tenth, so to 2200 and not 3000; likewise the ceiling goes from 100000 to 110000. A previous
  // value of 0 sets no such limit. An answer of 0 ms leaves both values at 0 even with ten times
  // in the history.
  const struct {
    const char* name;
    int32_t warmup;
    std::deque<int32_t> history;
    int32_t previous, ceiling, responseMs, median, newCeiling;
  } cases[] = {
      {"still warming up", 5, times({{4, 3000}}), 0, 0, 3000, 0, 0},
      {"first after warm-up", 5, times({{5, 3000}}), 0, 0, 3000, 3000, 60000},
      {"a tenth at most", 0, times({{10, 3000}}), 2000, 0, 3000, 2200, 60000},
      {"last hundred only", 5, times({{50, 9000}, {99, 1000}}), 0, 0, 1000, 1000, 60000},
      {"ceiling moves a tenth", 0, times({{10, 50000}}), 0, 100000, 50000, 50000, 110000},
      {"too fast to tell", 0, times({{2, 100}}), 0, 0, 250, 0, 0},
      {"no time", 0, times({{10, 3000}}), 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Show(Card(2, kToday, kToday - 4, 3));
    // These values are set after Show, which begins with a fresh service and deck, and before the
    // answer, which computes the new baseline from them.
    Configure([&](TSRSConfig& config) { config.SetBaselineWarmupCards(c.warmup); });
    StoredDeckState().RollingMedianResponseTimeMs = c.previous;
    StoredDeckState().RTCeilingMs = c.ceiling;
    FService->RecentResponseTimes() = c.history;
    Answer("c1", c.responseMs);
    EXPECT_EQ(StoredDeckState().RollingMedianResponseTimeMs, c.median);
    EXPECT_EQ(StoredDeckState().RTCeilingMs, c.newCeiling);
  }
}

TEST_F(SRSServiceAnswers, CountersAndStatisticsAcrossAnswers) {
  PlacedDeck();
  // The three cards' categories differ only in letter case and must count as one, so the
  // same-category run reaches 3.
  TSRSCardCandidate a = Card(2, kToday, kToday - 4, 3), b = a, c = a;
  a.CardId = "a";
  a.Category = "food";
  b.CardId = "b";
  b.Category = "FOOD";
  c.CardId = "c";
  c.Category = "Food";
  FRepo->Cards[qtDue] = {a, b, c};
  FService->StartSession(kUser, kDeck);
  const struct {
    std::string chosen;
    int32_t ms;
    int32_t sameCategory;
  } answers[] = {{"", 1000, 1}, {"*", 2000, 2}, {"*", 2001, 3}};  // "*": the card itself
  for (const auto& answer : answers) {
    // The test does not assume which of the three cards comes first, so the answers refer to the
    // shown card by a star instead of an id.
    const TSRSNextCardResult r = Next();
    FService->RecordAnswer(kUser, r.CardId, answer.chosen == "*" ? r.CardId : answer.chosen, answer.ms);
    EXPECT_EQ(Session().ConsecutiveSameCategory, answer.sameCategory) << r.CardId;
  }
  const TSRSSessionStats stats = FService->GetSessionStats();
  EXPECT_EQ(stats.CardsDone, 3);
  EXPECT_EQ(stats.CorrectCount, 2);
  EXPECT_EQ(stats.WrongCount, 1);
  EXPECT_EQ(stats.DueCardsReviewed, 3);
  // (1000 + 2000 + 2001) / 3 = 1667; the wrong answer's time is included.
  EXPECT_EQ(stats.AverageResponseTimeMs, 1667);
  int32_t served = 0;
  for (const int32_t count : Session().TotalByCardType) served += count;
  EXPECT_EQ(served, 3);
  EXPECT_EQ(Session().CorrectByCardType[qtDue], 2);
  EXPECT_EQ(Session().RTSumByCardType[qtDue], 5001);
  EXPECT_EQ(FService->RecentResponseTimes(), (std::deque<int32_t>{1000, 2000, 2001}));
}

TEST_F(SRSServiceAnswers, ASessionIdlePastItsTimeOutKeepsItsLastActivity) {
  for (const int idleMinutes : {2, 10}) {
    SCOPED_TRACE(idleMinutes);
    Show(Card(2, kToday, kToday - 4, 3));
    // A TDateTime counts days, so minutes are divided by 1440. Ten minutes lie past the time-out
    // and two do not.
    const TDateTime last = NowUTC() - idleMinutes / 1440.0;
    FService->Change([&](TSRSSessionState& s) { s.LastActivityTimestamp = last; });
    const std::string sessionId = Session().SessionId;
    Answer("c1");
    EXPECT_EQ(StoredSession().CardsDone, 1);
    const bool idle = idleMinutes > 5;
    // The late answer is counted, but it must not refresh the activity time: otherwise the session
    // would look active again and the next request would carry on with it instead of starting a
    // new one.
    EXPECT_EQ(StoredSession().LastActivityTimestamp == last, idle);
    FRepo->Cards[qtDue] = {Candidate("c2", 51, 2, kToday)};
    Next();
    EXPECT_EQ(Session().SessionId != sessionId, idle);
  }
}

}  // namespace
}  // namespace Kova
