/*
 * Checks the scheduling engine through its interface on hand-made input: the limits it puts into
 * card and distractor queries, the card and distractors it picks, and the card states it works out
 * from events. The fixture makes an engine and a default config per test and has small builders
 * for candidates and events. Random choices hang on seeds in the input, so a test either names the
 * exact result of a seed or gathers the picks of twenty seeds and compares the set.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "TestRoot.h"

#include "Kova.SRS.Config.h"
#include "Kova.SRS.Engine.h"

namespace Kova {
namespace {

using Testing::TTestRoot;

// A whole day number. Events add a fraction for the time of day, and the engine's dates are
// expected without it: an event at kDay + 2.25 counts for day kDay + 2.
constexpr TDate kDay = 46000;

class SRSEngine : public ::testing::Test {
protected:
  // Declared first because members are initialised in declaration order and the two below need the
  // root as owner.
  TOwnedPtr<TTestRoot> FRoot{New<TTestRoot>()};
  ISRSEngine& FEngine = *New<TSRSEngine>(FRoot.get());
  TSRSConfigSnapshot FDefaults = New<TSRSConfig>(FRoot.get())->ToSnapshot();

  TSRSCardCandidate Card(const std::string& id, TDate due, const std::string& category = "",
                         bool important = false) {
    TSRSCardCandidate card;
    card.CardId = id;
    card.DueDate = due;
    card.Category = category;
    card.IsImportant = important;
    return card;
  }

  // Every card id SelectCard gives for seeds 0 .. 19.
  std::set<std::string> PicksOverSeeds(TSRSEngineInput input) {
    // The input is a by-value copy, so the caller's seed stays as it was. Comparing the whole set
    // shows that no wrong card came up and that each expected one did at least once.
    std::set<std::string> ids;
    for (int64_t seed = 0; seed < 20; ++seed) {
      input.CardSelectionSeed = seed;
      ids.insert(FEngine.SelectCard(input).CardId);
    }
    return ids;
  }

  // StageBefore and the like stay at their defaults: the expected states come from replaying the
  // answers, not from what an event says about the stage before it.
  TSRSAnswerEvent* Answer(const std::string& id, const std::string& card, TDateTime timestamp, bool correct,
                          bool firstShowing) {
    TSRSAnswerEvent* event = New<TSRSAnswerEvent>(FRoot.get());
    event->EventId = id;
    event->CardId = card;
    event->TimestampUTC = timestamp;
    event->Correct = correct;
    event->IsFirstShowingToday = firstShowing;
    event->ResponseTimeMs = 2000;  // the default baseline: a "normal" answer
    return event;
  }

  TSRSOverrideEvent* Override(const std::string& id, const std::string& card, TDateTime timestamp, int32_t stage) {
    TSRSOverrideEvent* event = New<TSRSOverrideEvent>(FRoot.get());
    event->EventId = id;
    event->CardId = card;
    event->TimestampUTC = timestamp;
    event->OverrideType = otReset;  // not consulted: every override sets the stage
    event->NewStage = stage;
    return event;
  }
};

// The ranks follow from the frontier F and the band size B. New cards go up to F x B (3 x 100 =
// 300), the lower sample covers 1 to (F - 1) x B (200), and the higher sample F x B + 1 to (F + 1)
// x B (for 3 and 50: 151 to 200). At frontier 1 no band is left for the lower sample, so it asks
// for 0 results; new cards without a frontier or band size get RankMax 0 but keep their 60
// results.
TEST_F(SRSEngine, CardQueryPerQueryType) {
  TSRSConfigSnapshot config = FDefaults;
  config.IncludeTags = {"core"};
  config.ExcludeTags = {"rare"};
  const struct {
    TSRSQueryType type;
    int32_t frontier, bandSize;
    TDate maxDue;
    int32_t minStage, maxStage;
    bool excludeShownToday;
    int32_t rankMin, rankMax, maxResults;
  } cases[] = {
      {qtDue, 3, 100, kDay, 1, -1, true, 0, 0, 200},
      {qtNew, 3, 100, 0, 0, 0, true, 0, 300, 60},
      {qtNew, 0, 100, 0, 0, 0, true, 0, 0, 60},
      {qtNew, 3, 0, 0, 0, 0, true, 0, 0, 60},
      {qtLowerSample, 1, 100, 0, 0, -1, true, 0, 0, 0},
      {qtLowerSample, 3, 100, 0, 0, -1, true, 1, 200, 200},
      {qtHigherSample, 0, 100, 0, 0, -1, true, 1, 100, 200},
      {qtHigherSample, 3, 50, 0, 0, -1, true, 151, 200, 200},
      {qtDopamine, 3, 100, kDay, 5, -1, false, 0, 0, 200},
      {qtPlacement, 3, 100, 0, 0, -1, false, 0, 0, 200},
  };
  for (const auto& c : cases) {
    TSRSDeckState deck;
    deck.FrontierBand = c.frontier;
    TSRSSessionState session;
    session.LastCategory = "verbs";  // the session has no effect
    session.ConsecutiveSameCategory = 5;
    const TSRSCardQuery q =
        FEngine.GetCardQuery(c.type, config, TSRSUserState{}, deck, session, "user", "deck", kDay, c.bandSize);
    const std::string where = SRSQueryTypeToLabel(c.type) + " F" + std::to_string(c.frontier);
    EXPECT_EQ(q.QueryType, c.type) << where;
    EXPECT_EQ(q.UserId, "user") << where;
    EXPECT_EQ(q.DeckId, "deck") << where;
    EXPECT_EQ(q.QueryDate, kDay) << where;
    EXPECT_EQ(q.MaxDueDate, c.maxDue) << where;
    EXPECT_EQ(q.MinStage, c.minStage) << where;
    EXPECT_EQ(q.MaxStage, c.maxStage) << where;
    EXPECT_EQ(q.ExcludeShownToday, c.excludeShownToday) << where;
    EXPECT_EQ(q.RankMin, c.rankMin) << where;
    EXPECT_EQ(q.RankMax, c.rankMax) << where;
    EXPECT_EQ(q.MaxResults, c.maxResults) << where;
    EXPECT_TRUE(q.ExcludeIgnored && q.ExcludeUnsatisfiedPrerequisites) << where;
    EXPECT_EQ(q.IncludeTags, config.IncludeTags) << where;
    EXPECT_EQ(q.ExcludeTags, config.ExcludeTags) << where;
    // The run of five verbs puts no category into the query; interleaving is applied to the
    // candidates in SelectCard.
    EXPECT_TRUE(q.ExcludeCategories.empty()) << where;
  }
}

// Percentage takes its share of 200 results (0.3 gives 60), count takes the daily maximum, both
// takes the smaller of the two, and an unknown mode such as daily leaves the 200. A retention
// below 0.85 then scales the number down, except that 0 leaves it alone. The rows with 0 per day
// and with 0.2 of a card show the floor of 1.
TEST_F(SRSEngine, NewCardThrottle) {
  const struct {
    const char* mode;
    int32_t maxPerDay;
    double maxPercent, retention;
    int32_t expected;
  } cases[] = {
      {"percentage", 20, 0.3, 0, 60},   {"count", 25, 0.3, 0, 25},      {"count", 0, 0.3, 0, 1},
      {"COUNT", 25, 0.3, 0, 25},        {"both", 20, 0.3, 0, 20},       {"both", 100, 0.3, 0, 60},
      {"both", 0, 0.3, 0, 1},           {"percentage", 20, 0.001, 0, 1}, {"percentage", 20, 0.0125, 0, 2},  // 2.5 to even
      {"daily", 20, 0.3, 0, 200},
      {"percentage", 20, 0.3, 0.6, 42},  // 60 new cards at a retention of 0.6 below 0.85: round(60 x 0.6 / 0.85)
      {"percentage", 20, 0.3, 0.85, 60}, {"percentage", 20, 0.3, 0.95, 60}, {"count", 20, 0.3, 0.001, 1},
  };
  for (const auto& c : cases) {
    TSRSConfigSnapshot config = FDefaults;
    config.NewCardsThrottleMode = c.mode;
    config.NewCardsMaxPerDay = c.maxPerDay;
    config.NewCardsMaxPercent = c.maxPercent;
    TSRSUserState user;
    user.RetentionRate30d.Value = c.retention;
    const TSRSCardQuery q = FEngine.GetCardQuery(qtNew, config, user, TSRSDeckState{}, TSRSSessionState{}, "u",
                                                 "d", kDay, 100);
    EXPECT_EQ(q.MaxResults, c.expected) << c.mode << " " << c.maxPerDay << " " << c.maxPercent << " " << c.retention;
  }
}

// Stage 6 gives tier 2. The target is named in TargetCardId alone; the exclusion list does not
// repeat it.
TEST_F(SRSEngine, DistractorQueryFollowsTheTarget) {
  TSRSCardCandidate target = Card("target", kDay);
  target.DistractorPool = "animals";
  target.Stage = 6;
  const TSRSDistractorQuery q = FEngine.GetDistractorQuery(target, FDefaults, "user", "deck");
  EXPECT_EQ(q.UserId, "user");
  EXPECT_EQ(q.DeckId, "deck");
  EXPECT_EQ(q.TargetCardId, "target");
  EXPECT_EQ(q.DistractorPool, "animals");
  EXPECT_EQ(q.TargetStage, 6);
  EXPECT_EQ(q.DifficultyTier, 2);
  EXPECT_FALSE(q.PreferConfused || q.PreferConfusable || q.OnlyActiveCards);
  EXPECT_EQ(q.MaxResults, 50);
  EXPECT_TRUE(q.ExcludeCardIds.empty());
}

TEST_F(SRSEngine, SelectsAmongTheEarliestDuePreferringImportant) {
  TSRSEngineInput input;
  input.Config = FDefaults;
  EXPECT_EQ(FEngine.SelectCard(input).CardId, "");

  input.CandidateCards = {Card("late", 100), Card("a", 99), Card("b", 99)};
  EXPECT_EQ(PicksOverSeeds(input), (std::set<std::string>{"a", "b"}));

  // The due date goes before importance: late is important too, but due at 100 it is out before b
  // beats a.
  input.CandidateCards = {Card("late", 100, "", true), Card("a", 99), Card("b", 99, "", true)};
  EXPECT_EQ(PicksOverSeeds(input), (std::set<std::string>{"b"}));

  // Without a due date a card is the earliest of all.
  input.CandidateCards = {Card("a", 99), Card("unscheduled", 0)};
  EXPECT_EQ(PicksOverSeeds(input), (std::set<std::string>{"unscheduled"}));

  // The same seed gives the same card, and the input's seed is not advanced.
  input.CandidateCards = {Card("a", 99), Card("b", 99), Card("c", 99)};
  input.CardSelectionSeed = 2;  // the first pick among three from seed 2 is index 0
  EXPECT_EQ(FEngine.SelectCard(input).CardId, "a");
  EXPECT_EQ(FEngine.SelectCard(input).CardId, "a");
  EXPECT_EQ(input.CardSelectionSeed, 2);
}

// The rule acts once the run has reached the limit, here 2 of 2, and takes out the cards of the
// last category. It works ahead of the due date, so a noun due at 100 beats a verb due at 99.
// Where it would empty the list it does nothing, so there is still a card to show.
TEST_F(SRSEngine, InterleavingDropsTheSessionsLastCategory) {
  TSRSEngineInput base;
  base.Config = FDefaults;  // interleaving on, at most 2 in a row
  base.SessionState.LastCategory = "verbs";
  base.SessionState.ConsecutiveSameCategory = 2;
  const auto with = [&](auto change) {
    TSRSEngineInput input = base;
    change(input);
    return input;
  };
  using I = TSRSEngineInput;
  const std::vector<TSRSCardCandidate> mixed = {Card("verb", 99, "Verbs"), Card("noun", 99, "nouns")};
  const struct { const char* name; TSRSEngineInput input; std::set<std::string> picks; } cases[] = {
      {"other category taken, case ignored", with([&](I& i) { i.CandidateCards = mixed; }), {"noun"}},
      {"before the due date",
       with([&](I& i) { i.CandidateCards = {Card("verb", 99, "verbs"), Card("noun", 100, "nouns")}; }),
       {"noun"}},
      {"an empty category counts as different",
       with([&](I& i) { i.CandidateCards = {Card("verb", 99, "VERBS"), Card("plain", 99, "")}; }),
       {"plain"}},
      {"all of the category: list stays whole",
       with([&](I& i) { i.CandidateCards = {Card("v1", 99, "verbs"), Card("v2", 99, "Verbs")}; }),
       {"v1", "v2"}},
      {"run not yet long enough",
       with([&](I& i) { i.CandidateCards = mixed; i.SessionState.ConsecutiveSameCategory = 1; }),
       {"verb", "noun"}},
      {"interleaving off",
       with([&](I& i) { i.CandidateCards = mixed; i.Config.InterleaveCategories = false; }),
       {"verb", "noun"}},
      {"limit 0", with([&](I& i) { i.CandidateCards = mixed; i.Config.MaxConsecutiveSameCategory = 0; }),
       {"verb", "noun"}},
      {"no last category",
       with([&](I& i) { i.CandidateCards = mixed; i.SessionState.LastCategory.clear(); }),
       {"verb", "noun"}},
  };
  for (const auto& c : cases) EXPECT_EQ(PicksOverSeeds(c.input), c.picks) << c.name;
}

// The exact ids pin both the random sequence and the way the shuffle uses it. Asking for fewer
// gives the front of the same order: seed 7 gives a, d, c for three, and the same three followed
// by b and e for nine. A count above the candidates gives them all, 0 or less gives none.
TEST_F(SRSEngine, DistractorsAreASeededShuffle) {
  TSRSEngineInput input;
  for (const char* id : {"a", "b", "c", "d", "e"}) input.DistractorCandidates.push_back({id, id, 0});
  const TSRSCardCandidate target = Card("target", kDay);
  const struct { int64_t seed; int32_t count; size_t candidates; TStringArray ids; } cases[] = {
      {0, 3, 5, {"e", "a", "d"}}, {7, 3, 5, {"a", "d", "c"}}, {7, 3, 2, {"b", "a"}},
      {7, 9, 5, {"a", "d", "c", "b", "e"}}, {7, 0, 5, {}}, {7, -2, 5, {}},
  };
  for (const auto& c : cases) {
    TSRSEngineInput in = input;
    in.DistractorCandidates.resize(c.candidates);
    in.DistractorSeed = c.seed;
    EXPECT_EQ(FEngine.SelectDistractors(in, target, c.count), c.ids) << c.seed << " " << c.count;
    // The same input must give the same ids again, so a call may not depend on the calls before
    // it.
    EXPECT_EQ(FEngine.SelectDistractors(in, target, c.count), c.ids) << "repeated";
    EXPECT_EQ(in.DistractorSeed, c.seed);
  }
}

TEST_F(SRSEngine, NextCard) {
  TSRSEngineInput input;
  input.Config = FDefaults;
  input.QueryDate = kDay;
  TSRSNextCardResult r = FEngine.GetNextCard(input);
  EXPECT_EQ(r.Status, ncsNoCardsDue);
  EXPECT_EQ(r.NextDueDate, 0);

  TSRSCardCandidate card = Card("c", kDay - 1);
  card.Stage = 9;
  card.LastShownDate = kDay - 3;
  input.CandidateCards = {card};
  for (const char* id : {"a", "b", "c", "d", "e"}) input.DistractorCandidates.push_back({id, id, 0});
  r = FEngine.GetNextCard(input);
  EXPECT_EQ(r.Status, ncsHasCard);
  EXPECT_EQ(r.CardId, "c");
  EXPECT_EQ(r.CardType, qtDue);
  EXPECT_EQ(r.DistractorIds, (TStringArray{"e", "a", "d"}));  // seed 0
  EXPECT_EQ(r.DifficultyTier, 3);
  EXPECT_TRUE(r.IsFirstShowingToday);
  EXPECT_FALSE(r.IsDopamineCard);

  // The first showing is told by comparing LastShownDate with QueryDate: the same day means
  // already shown, while 0 counts as not shown yet.
  input.CandidateCards[0].LastShownDate = kDay;
  EXPECT_FALSE(FEngine.GetNextCard(input).IsFirstShowingToday);
  input.CandidateCards[0].LastShownDate = 0;
  EXPECT_TRUE(FEngine.GetNextCard(input).IsFirstShowingToday);

  // A chosen candidate without an id is no card: the earliest due date is reported.
  input.CandidateCards = {Card("", 105), Card("", 103)};
  r = FEngine.GetNextCard(input);
  EXPECT_EQ(r.Status, ncsNoCardsDue);
  EXPECT_EQ(r.NextDueDate, 103);
}

// Events of both kinds are merged by time. Card ids match ignoring case, so c1 and C1 end in one
// state, which carries the spelling of the override, its last event.
TEST_F(SRSEngine, ReplayMergesAnswersAndOverridesInOrder) {
  const TSRSAnswerEvents answers = {
      Answer("e1", "c1", kDay + 0.5, true, true),    // stage 0 -> 1, due a day later
      Answer("e2", "c1", kDay + 0.6, false, false),  // repeated showing: a lapse, the stage stays
      // Same time as the override "evt-a" of c2: ordered by id, ignoring case.
      Answer("EVT-B", "c2", kDay + 4.25, true, true),
  };
  const TSRSOverrideEvents overrides = {
      Override("o1", "C1", kDay + 2.25, 9),  // interval 32 from its day
      Override("evt-a", "c2", kDay + 4.25, 9),
  };
  std::vector<TSRSCardState> states = FEngine.ReplayAllEvents(FDefaults, answers, overrides);
  ASSERT_EQ(states.size(), 2u);
  // The test does not rely on the order in which the states are returned.
  if (states[0].CardId != "C1") std::swap(states[0], states[1]);

  // The override dates its 32 days from kDay + 2 but is no showing, so LastShownDate stays at
  // kDay. Both answers are exposures; only the first showing counts in TotalSRSExposures.
  TSRSCardState c1;
  c1.CardId = "C1";
  c1.Stage = 9;
  c1.IntervalDays = 32;
  c1.DueDate = kDay + 2 + 32;
  c1.LastShownDate = kDay;
  c1.LapseCount = 1;
  c1.TotalExposures = 2;
  c1.TotalSRSExposures = 1;
  EXPECT_EQ(states[0], c1);

  // The override came first, so the answer raised the card from stage 9 to 10.
  TSRSCardState c2;
  // Compared by bytes, EVT-B would come before evt-a, and the override, applied last, would leave
  // stage 9 with 32 days. Stage 10 with 64 days shows that case is ignored.
  c2.CardId = "c2";
  c2.Stage = 10;
  c2.IntervalDays = 64;
  c2.DueDate = kDay + 4 + 64;
  c2.LastShownDate = kDay + 4;
  c2.TotalExposures = 1;
  c2.TotalSRSExposures = 1;
  EXPECT_EQ(states[1], c2);

  EXPECT_TRUE(FEngine.ReplayAllEvents(FDefaults, {}, {}).empty());
}

// Stage 40 is kept as given, not clamped. With an interval of 0 the card is due on the day of the
// override itself, the half day dropped.
TEST_F(SRSEngine, ReplayOfAnOverrideBeyondTheStagesGivesNoInterval) {
  const std::vector<TSRSCardState> states =
      FEngine.ReplayAllEvents(FDefaults, {}, {Override("o", "c", kDay + 0.5, 40)});
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].Stage, 40);
  EXPECT_EQ(states[0].IntervalDays, 0);
  EXPECT_EQ(states[0].DueDate, kDay);
}

TEST_F(SRSEngine, DerivedStateCountsFirstShowingsOnly) {
  // A repeated showing alone leaves nothing to count, so the state is the default one, without
  // even the card id.
  EXPECT_EQ(FEngine.DeriveCardState(FDefaults, {Answer("x", "c", kDay + 0.5, false, false)}), TSRSCardState{});

  const TSRSAnswerEvents history = {
      Answer("e1", "c", kDay + 0.5, true, true),    // 0 -> 1
      Answer("e2", "c", kDay + 0.6, false, false),  // left out
      Answer("e3", "c", kDay + 1.5, true, true),    // 1 -> 2, interval 2
      Answer("e4", "c", kDay + 3.5, false, true),   // lapse: back to stage 0
  };
  // The stage goes 0, 1, 2 and back to 0 with e4, which makes the card due that same day. The
  // lapse of e2 is left out, hence one lapse and three exposures.
  TSRSCardState expected;
  expected.CardId = "c";
  expected.Stage = 0;
  expected.IntervalDays = 0;
  expected.DueDate = kDay + 3;
  expected.LastShownDate = kDay + 3;
  expected.LapseCount = 1;
  expected.TotalExposures = 3;
  expected.TotalSRSExposures = 3;
  EXPECT_EQ(FEngine.DeriveCardState(FDefaults, history), expected);

  // Replay also counts the repeated showing.
  const std::vector<TSRSCardState> replayed = FEngine.ReplayAllEvents(FDefaults, history, {});
  ASSERT_EQ(replayed.size(), 1u);
  // Replay adds the lapse and the exposure of e2, but no SRS exposure, and e2 moves neither the
  // stage nor the due date.
  expected.LapseCount = 2;
  expected.TotalExposures = 4;
  EXPECT_EQ(replayed[0], expected);
}

TEST_F(SRSEngine, RollingMedian) {
  const struct { std::vector<int32_t> times; int32_t median; } cases[] = {
      {{1000, 3000, 2000}, 2000}, {{1000, 1001}, 1000}, {{1001, 1002}, 1002}, {{}, 0},
      {{700}, 700},               {{4, 1, 3, 2}, 2},    {{INT32_MAX, INT32_MAX}, INT32_MAX},
      {{9, 2, 7, 4, 5, 1}, 4},    {{8, 6, 2, 9, 3, 7, 1}, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(FEngine.CalculateRollingMedianRT(c.times), c.median) << c.times.size();
}

}  // namespace
}  // namespace Kova
