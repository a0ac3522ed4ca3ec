// Choosing the next card: the request's checks, the query-type quotas and
// their fallbacks, the candidate cache, the placement test (also when a band
// runs out of cards), encouragement cards, wrong-answer options (no two that
// read alike), the no-card results and the same choices for the same session
// and data.
#include <set>

#include "Kova.SRS.Engine.Selection.h"
#include "RaisedMessage.h"
#include "ServiceTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

class SRSServiceNextCard : public TServiceTest {
protected:
  // Lists the query types in the order in which they reached the repository. A list served from
  // the service's cache leaves no entry, so the tests can tell a cached read from a new one.
  std::vector<TSRSQueryType> QueriedTypes() const {
    std::vector<TSRSQueryType> types;
    for (const TSRSCardQuery& q : FRepo->CardQueries) types.push_back(q.QueryType);
    return types;
  }
};

TEST_F(SRSServiceNextCard, RequestChecks) {
  PlacedDeck();
  FService->StartSession(kUser, kDeck);
  // The last two rows pass the checks for empty ids and fail against the running session. Messages
  // are compared by their start only, up to the opening bracket.
  const struct {
    std::string user, deck, message;
  } cases[] = {
      {"", kDeck, "GetNextCard: UserId is empty ("},
      {kUser, "", "GetNextCard: DeckId is empty ("},
      {"user-2", kDeck, "GetNextCard: UserId mismatch ("},
      {kUser, "de-nl", "GetNextCard: DeckId mismatch ("},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(StartsWith(RaisedMessage([&] { FService->GetNextCard(c.user, c.deck); }), c.message)) << c.message;
  // The input mode is refused with an exception type of its own, even though user and deck match
  // the session here.
  EXPECT_EQ(RaisedMessage<ENotImplemented>([&] { FService->GetNextCard(kUser, kDeck, imTyped); }),
            "Only MC input mode is supported in V1");
  FRepo->Cards[qtDue] = {Candidate("c1", 5, 2, kToday)};
  // Ids compare without regard to letter case.
  EXPECT_EQ(FService->GetNextCard("USER-1", "ES-NL").CardId, "c1");
}

TEST_F(SRSServiceNextCard, QueryTypeFollowsTheSessionsQuotas) {
  // The target for a type is its share of the cards done plus the one being chosen, rounded half
  // to even: 0.2 x 3 = 0.6 gives 1, 0.1 x 5 = 0.5 gives 0 and 0.1 x 15 = 1.5 gives 2. A type
  // qualifies while fewer cards were served than its target; if none does, a due card is chosen.
  // An empty list of served cards counts as zeros.
  const struct {
    double newPercent, lowerPercent, higherPercent;
    int32_t cardsDone;
    TIntegerArray served;  // by query type
    TSRSQueryType expected;
  } cases[] = {
      {0.2, 0, 0, 0, {0, 0, 0, 0, 0, 0}, qtDue},  // 0.2 rounds to 0
      {0.2, 0, 0, 2, {2, 0, 0, 0, 0, 0}, qtNew},  // 0.6 rounds to 1
      {0.2, 0, 0, 4, {3, 1, 0, 0, 0, 0}, qtDue},  // 1.0, one new served
      {0.5, 0.5, 0, 1, {}, qtNew},                // equal deficits: new first
      {0.5, 0.5, 0.5, 1, {0, 1, 0, 0, 0, 0}, qtLowerSample},
      {0, 0.5, 0.5, 1, {}, qtLowerSample},        // equal: lower before higher
      {0, 0, 0.5, 1, {}, qtHigherSample},
      {0, 0.1, 0, 4, {}, qtDue},                  // 0.5 rounds to even 0
      {0, 0.1, 0, 14, {}, qtLowerSample},         // 1.5 rounds to even 2
      {1, 0, 0, 3, {0, 4, 0, 0, 0, 0}, qtDue},    // served beyond the target
  };
  for (const auto& c : cases) {
    TSRSConfigSnapshot config;
    config.NewCardsMaxPercent = c.newPercent;
    config.LowerBandSamplePercent = c.lowerPercent;
    config.HigherBandSamplePercent = c.higherPercent;
    TSRSSessionState session;
    session.CardsDone = c.cardsDone;
    session.TotalByCardType = c.served;
    EXPECT_EQ(TSRSService::SelectQueryType(config, session), c.expected)
        << c.newPercent << " " << c.lowerPercent << " " << c.higherPercent << " after " << c.cardsDone;
  }
}

TEST_F(SRSServiceNextCard, FallbacksWhenTheChosenTypeHasNoCard) {
  // The order is the chosen type, then due cards, then new cards. A lower-band share of 1 makes
  // that type the first choice from the first card on. With 100 ranks a band, a fallback limit of
  // 200 belongs to frontier 2 and 300 to frontier 3.
  const struct {
    const char* name;
    double lowerPercent;
    int32_t cardsDone;  // 2 makes new cards the first choice
    int32_t frontier;
    std::vector<TSRSQueryType> filled;
    std::vector<TSRSQueryType> queried;
    TSRSNextCardStatus status;
    TSRSQueryType cardType;
    int32_t fallbackRankMax;  // of the last fallback to new cards; 0: none
  } cases[] = {
      {"due", 0, 0, 2, {qtDue}, {qtDue}, ncsHasCard, qtDue, 0},
      {"due, then new", 0, 0, 2, {qtNew}, {qtDue, qtNew}, ncsHasCard, qtNew, 200},
      {"new, then due", 0, 2, 2, {qtDue}, {qtNew, qtDue}, ncsHasCard, qtDue, 0},
      // New again comes from the cache; the last query looks for the next due date.
      {"new, due, new", 0, 2, 2, {}, {qtNew, qtDue, qtDue}, ncsNoCardsDue, qtDue, 0},
      {"lower, due, new", 1, 0, 3, {qtNew}, {qtLowerSample, qtDue, qtNew}, ncsHasCard, qtNew, 300},
      // Below band 2 there is no lower band to sample: nothing is read for it.
      {"lower without a lower band", 1, 0, 1, {qtDue}, {qtDue}, ncsHasCard, qtDue, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    PlacedDeck(c.frontier);
    Configure([&](TSRSConfig& config) { config.SetLowerBandSamplePercent(c.lowerPercent); });
    for (TSRSQueryType type : c.filled) FRepo->Cards[type] = {Candidate("card", 150, 1, kToday)};
    FService->StartSession(kUser, kDeck);
    // The quotas depend on the number of cards done, so setting it steers the first choice without
    // answering any cards.
    FService->Change([&](TSRSSessionState& s) { s.CardsDone = c.cardsDone; });
    const TSRSNextCardResult result = Next();
    EXPECT_EQ(QueriedTypes(), c.queried);
    EXPECT_EQ(result.Status, c.status);
    if (c.status == ncsHasCard) {
      EXPECT_EQ(result.CardType, c.cardType);
    }
    // The last fallback to new cards keeps to the bands up to the frontier.
    if (c.fallbackRankMax > 0) {
      EXPECT_EQ(FRepo->QueriesOf(qtNew).back().RankMin, 1);
      EXPECT_EQ(FRepo->QueriesOf(qtNew).back().RankMax, c.fallbackRankMax);
    }
  }
}

TEST_F(SRSServiceNextCard, CandidatesAreReadOncePerTypeAndHandedOutOnce) {
  PlacedDeck();
  FRepo->Cards[qtDue] = {Candidate("c1", 5, 2, kToday), Candidate("c2", 6, 2, kToday)};
  FService->StartSession(kUser, kDeck);
  // Neither card is answered in between: being handed out is enough to take a card off the cached
  // list.
  const std::string first = Next().CardId;
  const std::string second = Next().CardId;
  EXPECT_NE(first, second);
  EXPECT_EQ(FRepo->QueriesOf(qtDue).size(), 1u);
  // Both handed out: the cached list is empty and is not read again.
  const TSRSNextCardResult none = Next();
  EXPECT_EQ(none.Status, ncsNoCardsDue);
  ASSERT_EQ(FRepo->QueriesOf(qtDue).size(), 2u);  // the second one looks for the next due date
  // A limit of 0 means none here, since this query has to reach cards that are due after today.
  EXPECT_EQ(FRepo->QueriesOf(qtDue)[1].MaxDueDate, 0);
}

TEST_F(SRSServiceNextCard, PlacementStartsInTheFirstBandAndStoresItsStateEachTime) {
  // The band is raised to at least 1 and the frontier to at least the band: -1 becomes 1, while a
  // frontier of 3 stays. Band n covers ranks (n - 1) x 100 + 1 to n x 100, so band 3 asks up to
  // 300 although the deck has 250 cards. The query's result limit is 60 for 10 samples a band and
  // 90 for 30.
  const struct {
    TSRSPlacementStatus status;
    int32_t current, frontier;
    int32_t samplesPerBand;
    TSRSPlacementStatus storedStatus;
    int32_t storedCurrent, storedFrontier;
    int32_t rankMin, rankMax, maxResults;
  } cases[] = {
      {psNotStarted, 0, 0, 10, psInProgress, 1, 1, 1, 100, 60},
      {psInProgress, 2, 0, 10, psInProgress, 2, 2, 101, 200, 60},
      {psInProgress, -1, 3, 30, psInProgress, 1, 3, 1, 100, 90},
      {psNotStarted, 3, 3, 10, psInProgress, 3, 3, 201, 300, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "band " << c.current);
    Reset();
    FRepo->AddDeck(kDeck, 250, 100);
    Configure([&](TSRSConfig& config) { config.SetPlacementSamplePerBand(c.samplesPerBand); });
    FRepo->Distractors = {{"d1", "", 0}, {"d2", "", 0}};
    // The ranks sit on both sides of the band edges, so a range that is off by one could let in a
    // card of the neighbouring band.
    for (int32_t rank : {1, 99, 100, 101, 200, 201, 250})
      FRepo->Cards[qtNew].push_back(Candidate("r" + std::to_string(rank), rank));
    FService->StartSession(kUser, kDeck);
    // A reference to the stored state: the settings below reach the service through it, and after
    // the request it shows what was written.
    TSRSDeckState& state = StoredDeckState();
    state.PlacementStatus = c.status;
    state.CurrentBand = c.current;
    state.FrontierBand = c.frontier;

    const TSRSNextCardResult result = Next();
    EXPECT_EQ(state.PlacementStatus, c.storedStatus);
    EXPECT_EQ(state.CurrentBand, c.storedCurrent);
    EXPECT_EQ(state.FrontierBand, c.storedFrontier);
    // A single query means that the placement test found its card without a look at due or
    // lower-band cards.
    ASSERT_EQ(FRepo->CardQueries.size(), 1u);
    const TSRSCardQuery& query = FRepo->CardQueries[0];
    EXPECT_EQ(query.RankMin, c.rankMin);
    EXPECT_EQ(query.RankMax, c.rankMax);
    EXPECT_EQ(query.MaxResults, c.maxResults);
    EXPECT_EQ(query.MaxStage, 0);  // never learned
    EXPECT_EQ(result.Status, ncsHasCard);
    EXPECT_EQ(result.CardType, qtPlacement);
    EXPECT_FALSE(result.IsDopamineCard);
    EXPECT_TRUE(result.IsFirstShowingToday);
    EXPECT_EQ(result.DifficultyTier, 1);
    // The id is the letter r followed by the rank, so the rank can be read back from the card.
    const int32_t rank = std::stoi(result.CardId.substr(1));
    EXPECT_GE(rank, c.rankMin);
    EXPECT_LE(rank, c.rankMax);
    EXPECT_EQ(result.DistractorIds.size(), 2u);
    // Every placement request stores the deck state, answered or not.
    const int writes = FRepo->Count("UpdateDeckState");
    Next();
    EXPECT_EQ(FRepo->Count("UpdateDeckState"), writes + 1);
  }
}

// A band that runs out of unseen cards before it can be judged no longer
// locks the learner out: it is judged on its answers so far, or the test
// ends, and the request goes on with the regular cards.
TEST_F(SRSServiceNextCard, PlacementBandWithoutCardsIsClosedInsteadOfFailingEveryRequest) {
  // The band is judged on the share right so far: 4 of 4 and 3 of 3 pass, while 1 of 4, 1 of 3 and
  // 0 of 2 fail. A second failure in a row ends the test, and so does the last band, whatever its
  // verdict. With no samples there is nothing to judge, so the test ends without a known band or a
  // further failure.
  const struct {
    const char* name;
    int32_t current, samples, correct, failedInRow;
    TSRSPlacementStatus status;
    int32_t storedCurrent, storedFrontier, storedFailedInRow;
    TIntegerArray known;
  } cases[] = {
      {"last band, all correct", 3, 4, 4, 0, psComplete, 3, 3, 0, {3}},
      {"last band, failed", 3, 4, 1, 0, psComplete, 3, 3, 1, {}},
      {"passed early band", 1, 3, 3, 0, psInProgress, 2, 2, 0, {1}},
      {"failed band moves up", 1, 3, 1, 0, psInProgress, 2, 2, 1, {}},
      {"second failed band ends the test", 2, 2, 0, 1, psComplete, 2, 2, 2, {}},
      {"nothing sampled", 2, 0, 0, 0, psComplete, 2, 2, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    PlacedDeck();
    FRepo->Decks[kDeck]->TotalCards = 250;  // bands 1 to 3
    // The test files no new cards, so the search for placement cards comes back empty, while this
    // due card is there for the request to go on with.
    FRepo->Cards[qtDue] = {Candidate("due-1", 40, 3, kToday)};
    FService->StartSession(kUser, kDeck);
    TSRSDeckState& state = StoredDeckState();
    state.PlacementStatus = psInProgress;
    state.CurrentBand = c.current;
    state.FrontierBand = c.current;
    state.BandSamplesDone = c.samples;
    state.BandCorrectCount = c.correct;
    state.FailedBandsInRow = c.failedInRow;

    TSRSNextCardResult result;
    ASSERT_NO_THROW(result = Next());
    EXPECT_EQ(result.Status, ncsHasCard);
    EXPECT_EQ(result.CardId, "due-1");
    EXPECT_EQ(result.CardType, qtDue);
    // The regular card is served even where the test stays in progress. Band 2 is just as empty in
    // those rows, so one request closes one band and does not go on to the next.
    EXPECT_EQ(state.PlacementStatus, c.status);
    EXPECT_EQ(state.CurrentBand, c.storedCurrent);
    EXPECT_EQ(state.FrontierBand, c.storedFrontier);
    EXPECT_EQ(state.FailedBandsInRow, c.storedFailedInRow);
    EXPECT_EQ(state.KnownBands, c.known);
    // Both counters start over when a band closes; left as they were, they would count toward the
    // next band's verdict.
    EXPECT_EQ(state.BandSamplesDone, 0);
    EXPECT_EQ(state.BandCorrectCount, 0);
  }
}

TEST_F(SRSServiceNextCard, ALearnerWhoAnsweredEveryPlacementCardStudiesOn) {
  // A deck of three cards in one band of 100.
  FRepo->AddDeck(kDeck, 3, 100);
  FRepo->Distractors = {{"d1", "", 0}, {"d2", "", 0}};
  FRepo->Cards[qtNew] = {Candidate("p1", 1), Candidate("p2", 2), Candidate("p3", 3)};
  FService->StartSession(kUser, kDeck);
  EXPECT_EQ(Next().CardType, qtPlacement);
  // All three answered correctly: none is new any more, and due tomorrow.
  FRepo->Cards[qtNew].clear();
  FRepo->Cards[qtDue] = {Candidate("p1", 1, 1, kToday + 1), Candidate("p2", 2, 1, kToday + 1)};
  // The answers are entered as counters instead of being recorded one by one: 3 right of 3, which
  // is all the deck has.
  StoredDeckState().BandSamplesDone = 3;
  StoredDeckState().BandCorrectCount = 3;

  // The first request closes the band and ends the test; the second runs with the test complete.
  // Both must report the next due date rather than fail.
  for (int request = 0; request < 2; ++request) {
    const TSRSNextCardResult result = Next();
    EXPECT_EQ(result.Status, ncsNoCardsDue);
    EXPECT_EQ(result.NextDueDate, kToday + 1);
  }
  EXPECT_EQ(StoredDeckState().PlacementStatus, psComplete);
  EXPECT_EQ(StoredDeckState().KnownBands, TIntegerArray{1});
}

TEST_F(SRSServiceNextCard, EncouragementCardsAfterARunOfMisses) {
  const TSRSCardCandidate lower = Candidate("lower", 50, 6, kToday - 3);
  const TSRSCardCandidate due = Candidate("well-known", 150, 7, kToday);
  // Recently correct cards need no query at all. Otherwise both pools are read, even if the first
  // has a card, and the seed decides which one to start with; if that pool is empty, the other
  // serves. At frontier 1 there is no lower band, so only the due pool is read. One miss short of
  // the threshold, or with both pools empty, the request goes on to the regular choice.
  const struct {
    const char* name;
    int32_t frontier;
    int32_t missesOverThreshold;  // -1: one miss short
    bool recentlyCorrect, lowerPool, duePool;
    std::string card;  // "" for the pool the seed starts with
    std::vector<TSRSQueryType> queried;
  } cases[] = {
      {"recently correct cards first", 3, 0, true, true, true, "recent", {}},
      {"either pool, by the seed", 3, 0, false, true, true, "", {qtLowerSample, qtDopamine}},
      {"lower pool empty", 3, 1, false, false, true, "well-known", {qtLowerSample, qtDopamine}},
      {"due pool empty", 3, 0, false, true, false, "lower", {qtLowerSample, qtDopamine}},
      {"no lower band", 1, 0, false, true, true, "well-known", {qtDopamine}},
      {"both empty: a regular card", 3, 0, false, false, false, "regular", {qtLowerSample, qtDopamine, qtDue}},
      {"too few misses", 3, -1, true, true, true, "regular", {qtDue}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    PlacedDeck(c.frontier);
    if (c.lowerPool) FRepo->Cards[qtLowerSample] = {lower};
    if (c.duePool) FRepo->Cards[qtDopamine] = {due};
    FRepo->Cards[qtDue] = {Candidate("regular", 120, 2, kToday)};
    FService->StartSession(kUser, kDeck);
    if (c.recentlyCorrect) FService->AddRecentlyCorrect(Candidate("recent", 10, 4));
    // Set relative to the session's own threshold, so the test does not depend on which number the
    // session holds.
    FService->Change([&](TSRSSessionState& s) { s.ConsecutiveMisses = s.DopamineThreshold + c.missesOverThreshold; });

    const TSRSNextCardResult result = Next();
    std::string expected = c.card;
    // Repeats the service's draw: the same seed parts with the current session id, and 0 or 1 for
    // the lower or the due pool. The expected card thus depends on the session id, and a change to
    // the seed's parts in the service has to be made here too.
    if (expected.empty())
      expected = TSRSService::PickRandomInRange(
                     TSRSService::BuildSeed("dopamine_pool", kUser, Session().SessionId, "pool", 0), 0, 1) == 0
                     ? "lower"
                     : "well-known";
    EXPECT_EQ(result.CardId, expected);
    const bool dopamine = expected != "regular";
    EXPECT_EQ(result.IsDopamineCard, dopamine);
    // The type tells why the card was shown, not where it came from: a card of the lower pool is
    // reported as encouragement too.
    EXPECT_EQ(result.CardType, dopamine ? qtDopamine : qtDue);
    EXPECT_EQ(QueriedTypes(), c.queried);
  }
}

TEST_F(SRSServiceNextCard, DistractorSearchWidensWithTheCardsStage) {
  // One step of the search. The steps by confusion also keep to the card's own pool; the widest
  // step drops both the preference and the pool.
  struct TAttempt {
    bool confused, confusable, pool;
  };
  const TAttempt confused{true, false, true}, confusable{false, true, true}, pool{false, false, true},
      any{false, false, false};
  // There are four attempts at each stage listed, and a lower stage starts further along the same
  // list: 9 and 10 with confused cards, 5 and 8 with confusable ones, 3 and 4 with the pool alone,
  // 0 and 2 with no preference. Once the widest step is reached, it is repeated to fill the four.
  const struct {
    int32_t stage;
    std::vector<TAttempt> attempts;
  } cases[] = {
      {10, {confused, confusable, pool, any}}, {9, {confused, confusable, pool, any}},
      {8, {confusable, pool, any, any}},       {5, {confusable, pool, any, any}},
      {4, {pool, any, any, any}},              {3, {pool, any, any, any}},
      {2, {any, any, any, any}},               {0, {any, any, any, any}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << c.stage);
    Reset();
    PlacedDeck();
    FRepo->Distractors = {{"d1", "", 0}};  // one: every attempt runs
    TSRSCardCandidate target = Candidate("target", 20, c.stage, kToday);
    target.DistractorPool = "pool-a";
    FRepo->Cards[qtDue] = {target};
    FService->StartSession(kUser, kDeck);
    // One option is found and two are needed, so the request fails after the last attempt instead
    // of showing a card with a single wrong option.
    EXPECT_EQ(RaisedMessage<ESRSInsufficientCards>([&] { Next(); }), "Not enough distractors available");
    ASSERT_EQ(FRepo->DistractorQueries.size(), c.attempts.size());
    for (size_t i = 0; i < c.attempts.size(); ++i) {
      const TSRSDistractorQuery& q = FRepo->DistractorQueries[i];
      EXPECT_EQ(q.PreferConfused, c.attempts[i].confused) << "attempt " << i;
      EXPECT_EQ(q.PreferConfusable, c.attempts[i].confusable) << "attempt " << i;
      EXPECT_EQ(q.DistractorPool, c.attempts[i].pool ? "pool-a" : "") << "attempt " << i;
      EXPECT_EQ(q.TargetCardId, "target");
      EXPECT_EQ(q.RankMin, 1);
      EXPECT_EQ(q.RankMax, 200);  // up to the frontier band
      // The last attempt also takes cards the learner has not started.
      EXPECT_EQ(q.OnlyActiveCards, c.stage >= 3 && i + 1 < c.attempts.size()) << "attempt " << i;
      // An option once found is kept, so later attempts exclude it and look only for what is still
      // needed.
      EXPECT_EQ(q.ExcludeCardIds, i == 0 ? TStringArray{} : TStringArray{"d1"}) << "attempt " << i;
    }
  }
}

TEST_F(SRSServiceNextCard, DistractorsAreShuffledBySeedAndCutToTwo) {
  PlacedDeck();
  FRepo->Distractors = {{"d1", "", 0}, {"d2", "", 0}, {"d3", "", 0}, {"d4", "", 0}};
  FRepo->Cards[qtDue] = {Candidate("target", 20, 4, kToday)};
  FService->StartSession(kUser, kDeck);
  const TSRSNextCardResult result = Next();
  EXPECT_EQ(FRepo->DistractorQueries.size(), 1u);
  // The expected list follows the service's steps: a seed from the session and the target card, a
  // shuffle of all four, then the cut. Cutting before the shuffle would leave just d1 and d2 to
  // choose from, whatever the seed.
  TStringArray expected = {"d1", "d2", "d3", "d4"};
  int64_t seed = TSRSService::BuildSeed("select_distractor", kUser, Session().SessionId, "target", 0);
  TSRSSelection::ShuffleStrings(expected, seed);
  expected.resize(2);
  EXPECT_EQ(result.DistractorIds, expected);
}

TEST_F(SRSServiceNextCard, NoTwoWrongOptionsReadAlikeOnceANoteOrArticleIsSetAside) {
  // Before texts are compared, a note in brackets and a leading article are set aside and letter
  // case is ignored: "Het meer" and "meer" read alike. The whole remaining text must match, so a
  // shared word is not enough, and empty texts do not match each other. Of options that read
  // alike, the first one found stays, which is why d1 is expected and d2 is not.
  const struct {
    const char* name;
    std::vector<TSRSDistractorCandidate> found;
    std::set<std::string> shown;  // empty: too few options that read apart
  } cases[] = {
      {"a note", {{"d1", "zijn", 0}, {"d2", "zijn (toestand, plaats)", 0}, {"d3", "hebben", 0}}, {"d1", "d3"}},
      {"an article and case", {{"d1", "Het meer", 0}, {"d2", "meer", 0}, {"d3", "de kip", 0}}, {"d1", "d3"}},
      {"three alike", {{"d1", "vis", 0}, {"d2", "De vis", 0}, {"d3", "de VIS (dier)", 0}, {"d4", "kip", 0}}, {"d1", "d4"}},
      {"a shared word is no match", {{"d1", "in de richting van", 0}, {"d2", "naar", 0}}, {"d1", "d2"}},
      {"empty texts are no match", {{"d1", "", 0}, {"d2", "", 0}}, {"d1", "d2"}},
      // The one left out comes back on each later attempt and stays out.
      {"only one reading", {{"d1", "zijn", 0}, {"d2", "Zijn (toestand)", 0}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    PlacedDeck();
    FRepo->Distractors = c.found;
    FRepo->Cards[qtDue] = {Candidate("target", 20, 4, kToday)};
    FService->StartSession(kUser, kDeck);
    if (c.shown.empty()) {
      EXPECT_EQ(RaisedMessage<ESRSInsufficientCards>([&] { Next(); }), "Not enough distractors available");
      // Four queries show that the search went on to its last attempt before the request failed.
      EXPECT_EQ(FRepo->DistractorQueries.size(), 4u);
      continue;
    }
    const TStringArray ids = Next().DistractorIds;
    // Compared as a set, because the shuffle decides the order of the two options.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), c.shown);
  }
}

TEST_F(SRSServiceNextCard, ResultsWithoutACard) {
  // An empty deck has to be told apart before mastery is judged, or 0 mastered of 0 would read as
  // all mastered. One card short, 299 of 300, is not enough for that status. The earliest due date
  // is then reported, kToday + 2, although the list holds the later card first.
  const struct {
    const char* name;
    int32_t totalCards;  // -1: no such deck
    TSRSPlacementStatus placement;
    int32_t mastered;
    TSRSNextCardStatus status;
    TDate nextDue;
    TSRSPlacementStatus storedPlacement;
  } cases[] = {
      {"no such deck", -1, psComplete, 0, ncsDeckEmpty, 0, psComplete},
      // A deck that is missing is not marked as placed.
      {"no such deck, new learner", -1, psNotStarted, 0, ncsDeckEmpty, 0, psInProgress},
      {"deck without cards", 0, psComplete, 0, ncsDeckEmpty, 0, psComplete},
      {"all mastered", 300, psComplete, 300, ncsAllMastered, 0, psComplete},
      {"nothing due yet", 300, psComplete, 299, ncsNoCardsDue, kToday + 2, psComplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // A row with -1 adds no deck, while the learner's deck state is still set below, so a state
    // without its deck is covered as well.
    if (c.totalCards >= 0) FRepo->AddDeck(kDeck, c.totalCards, 100);
    FRepo->MasteredCount = c.mastered;
    // Due only on later days.
    FRepo->Cards[qtDue] = {Candidate("later", 5, 3, kToday + 5), Candidate("soon", 6, 3, kToday + 2)};
    StoredDeckState().PlacementStatus = c.placement;
    FService->StartSession(kUser, kDeck);
    const size_t sessionWrites = FRepo->SessionWrites.size();

    const TSRSNextCardResult result = Next();
    EXPECT_EQ(result.Status, c.status);
    EXPECT_EQ(result.NextDueDate, c.nextDue);
    EXPECT_EQ(result.CardId, "");
    EXPECT_TRUE(result.DistractorIds.empty());
    // No card was handed out, so the session has nothing new to store.
    EXPECT_EQ(FRepo->SessionWrites.size(), sessionWrites);
    EXPECT_EQ(StoredDeckState().PlacementStatus, c.storedPlacement);
    if (c.status == ncsAllMastered) {
      EXPECT_EQ(FRepo->Count("GetMasteredCount"), 1);
    }
  }
}

TEST_F(SRSServiceNextCard, SameSessionAndDataGiveTheSameCardsAndOptions) {
  // Runs the same five requests from scratch and returns, for each, the card id followed by its
  // wrong options.
  auto run = [&](const std::string& ASessionId) {
    Reset();
    PlacedDeck();
    FRepo->Distractors.clear();
    for (int i = 0; i < 8; ++i) FRepo->Distractors.push_back({"d" + std::to_string(i), "", 0});
    for (int i = 0; i < 12; ++i) FRepo->Cards[qtDue].push_back(Candidate("c" + std::to_string(i), i + 1, 2, kToday));
    FService->StartSession(kUser, kDeck);
    // Replaces the id that StartSession gave. The id goes into the seeds, so it has to be set
    // before the first request.
    FService->Change([&](TSRSSessionState& s) { s.SessionId = ASessionId; });
    std::vector<TStringArray> shown;
    for (int i = 0; i < 5; ++i) {
      TSRSNextCardResult r = Next();
      r.DistractorIds.insert(r.DistractorIds.begin(), r.CardId);
      shown.push_back(r.DistractorIds);
    }
    return shown;
  };
  const auto first = run("session-a");
  EXPECT_EQ(run("session-a"), first);
  // Another id on the same data must change at least one card or option; otherwise the choices
  // would not depend on the session.
  EXPECT_NE(run("session-b"), first);
}

TEST_F(SRSServiceNextCard, ARefusedDeckStateWriteKeepsTheStoredState) {
  FRepo->AddDeck(kDeck, 250, 100);
  FRepo->Cards[qtNew] = {Candidate("p1", 1)};
  FService->StartSession(kUser, kDeck);
  // A copy and not a reference, so that it keeps the values from before the request.
  const TSRSDeckState before = StoredDeckState();
  // The deck is not placed yet, so the request goes to the placement test and has to store the
  // deck state. When that write is refused, the error reaches the caller and no session write
  // follows.
  FRepo->Refuse = {"UpdateDeckState"};
  EXPECT_THROW(Next(), ERefusedWrite);
  EXPECT_EQ(StoredDeckState(), before);
  EXPECT_EQ(FRepo->SessionWrites.size(), 1u);  // the session's start only
}

}  // namespace
}  // namespace Kova
