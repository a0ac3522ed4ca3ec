/*
 * Checks the seeded choices behind card selection and the parts of the placement test that need no
 * service. TSRSSelection takes the seed by reference and moves it on at each draw, so the tests
 * compare both the choice and the seed left behind. TSRSPlacement judges a band, maps a stage to a
 * difficulty tier and picks a card, but leaves the seed in its input as it was. The expected
 * sequences are literal values, so a change to the generator or to the order of draws shows up
 * here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Kova.SRS.Engine.Placement.h"
#include "Kova.SRS.Engine.Selection.h"

namespace Kova {
namespace {

TEST(SRSSelection, GeneratorSequenceWrapsAroundSixtyFourBits) {
  int64_t seed = 0;
  // Each value is the seed for the next. The first two steps fit a multiplication by
  // 6364136223846793005 plus 1; the third value is negative because the product wraps past 64
  // bits.
  const int64_t expected[] = {1, 6364136223846793006, -4561710125552423657, -3767834731638794740};
  for (const int64_t value : expected) {
    EXPECT_EQ(TSRSSelection::NextSeed(seed), value);
    EXPECT_EQ(seed, value);
  }
}

TEST(SRSSelection, PicksFromKnownSeeds) {
  // A pick is the size of the new seed modulo the count: from seed 0 the values end in 1, 6, 7 and
  // 0, which are the picks among ten. The most negative value ends in 8 and gives 8 in the same
  // way.
  const struct { int64_t seed; int32_t count; std::vector<int32_t> picks; } cases[] = {
      {0, 10, {1, 6, 7, 0}},
      {42, 3, {2, 2, 1}},
      // The next value is the most negative one, which stays negative when negated.
      {-4654452103859546277, 10, {8}},
  };
  for (const auto& c : cases) {
    int64_t seed = c.seed;
    std::vector<int32_t> picks;
    for (size_t i = 0; i < c.picks.size(); ++i) picks.push_back(TSRSSelection::PickIndex(seed, c.count));
    EXPECT_EQ(picks, c.picks) << c.seed;
  }
}

TEST(SRSSelection, PickFromOneAdvancesButFromNoneDoesNot) {
  int64_t seed = 42;
  // A count of one still uses up a draw. A count of zero or less returns 0 without one, so a
  // caller cannot tell from the result that there was nothing to pick.
  EXPECT_EQ(TSRSSelection::PickIndex(seed, 1), 0);
  int64_t after = 42;
  TSRSSelection::NextSeed(after);
  EXPECT_EQ(seed, after);
  for (const int32_t count : {0, -5}) {
    EXPECT_EQ(TSRSSelection::PickIndex(seed, count), 0);
    EXPECT_EQ(seed, after);
  }
}

TEST(SRSSelection, ShufflesFromAKnownSeed) {
  int64_t seed = 0;
  // Four entries take three draws. The order fits swaps from the last place down: 1 mod 4 swaps d
  // with b, the next value mod 3 is 1 and swaps c with d, and the last draw leaves c where it is.
  TStringArray strings{"a", "b", "c", "d"};
  TSRSSelection::ShuffleStrings(strings, seed);
  EXPECT_EQ(strings, (TStringArray{"a", "c", "d", "b"}));
  EXPECT_EQ(seed, -4561710125552423657);

  seed = 0;
  // The same seed and length mean the same three draws, so the order must match that of the
  // strings.
  std::vector<TSRSDistractorCandidate> distractors{{"a", "A", 0}, {"b", "B", 1}, {"c", "C", 2}, {"d", "D", 3}};
  TSRSSelection::ShuffleDistractors(distractors, seed);
  const std::vector<TSRSDistractorCandidate> expected{{"a", "A", 0}, {"c", "C", 2}, {"d", "D", 3}, {"b", "B", 1}};
  EXPECT_EQ(distractors, expected);
  EXPECT_EQ(seed, -4561710125552423657);
}

TEST(SRSSelection, ShortArraysLeaveTheSeedAlone) {
  // Taken by value because the elements of an initializer list are const and the shuffle changes
  // its argument.
  for (TStringArray strings : {TStringArray{}, TStringArray{"only"}}) {
    int64_t seed = 7;
    const TStringArray before = strings;
    TSRSSelection::ShuffleStrings(strings, seed);
    EXPECT_EQ(strings, before);
    EXPECT_EQ(seed, 7);
  }
  std::vector<TSRSDistractorCandidate> none;
  int64_t seed = 7;
  TSRSSelection::ShuffleDistractors(none, seed);
  EXPECT_EQ(seed, 7);
}

TEST(SRSPlacement, BandsPassAtTheThreshold) {
  TSRSConfigSnapshot s;
  s.PlacementAccuracyThreshold = 0.8;
  // Reaching the threshold is enough: 8/10 passes at 0.8 and 7/10 does not. A band with no
  // samples, or with a negative total, fails.
  const struct { int32_t correct, total; bool passed; } cases[] = {
      {8, 10, true}, {7, 10, false}, {10, 10, true}, {0, 0, false}, {4, 5, true}, {3, -1, false}};
  for (const auto& c : cases) EXPECT_EQ(TSRSPlacement::EvaluateBand(s, c.correct, c.total), c.passed) << c.correct << "/" << c.total;
}

TEST(SRSPlacement, DifficultyTiersByStage) {
  const struct { int32_t stage, tier; } cases[] = {{-3, 1}, {0, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {14, 3}};
  for (const auto& c : cases) EXPECT_EQ(TSRSPlacement::GetDifficultyTier(c.stage), c.tier) << c.stage;
}

TEST(SRSPlacement, PicksACandidateWithACopyOfTheSeed) {
  TSRSEngineInput input;
  input.QueryDate = 46010;
  EXPECT_EQ(TSRSPlacement::GetNextPlacementCard(input).Status, ncsDeckEmpty);

  for (int i = 0; i < 10; ++i) {
    TSRSCardCandidate card;
    card.CardId = "card" + std::to_string(i);
    card.Stage = i;
    card.LastShownDate = i == 6 ? 46010 : 46000;  // card 6 was shown on the query date
    input.CandidateCards.push_back(card);
  }
  // From seed 0 the first pick among ten is index 1.
  input.CardSelectionSeed = 0;
  TSRSNextCardResult r = TSRSPlacement::GetNextPlacementCard(input);
  EXPECT_EQ(r.Status, ncsHasCard);
  EXPECT_EQ(r.CardId, "card1");
  EXPECT_EQ(r.CardType, qtNew);
  EXPECT_FALSE(r.IsDopamineCard);
  EXPECT_EQ(r.DifficultyTier, 1);
  EXPECT_TRUE(r.IsFirstShowingToday);
  EXPECT_TRUE(r.DistractorIds.empty());
  EXPECT_EQ(r.NextDueDate, 0);
  // An unchanged seed means that a second call with the same input returns the same card; the
  // caller has to change the seed or the candidates to get another.
  EXPECT_EQ(input.CardSelectionSeed, 0);
  EXPECT_EQ(TSRSPlacement::GetNextPlacementCard(input).CardId, "card1");

  // From seed 1 the pick is index 6: a card at stage 6 already shown on the query date.
  input.CardSelectionSeed = 1;
  r = TSRSPlacement::GetNextPlacementCard(input);
  EXPECT_EQ(r.CardId, "card6");
  EXPECT_EQ(r.DifficultyTier, 2);
  EXPECT_FALSE(r.IsFirstShowingToday);

  // One candidate, never shown: always that one.
  input.CandidateCards.resize(1);
  input.CandidateCards[0].LastShownDate = 0;
  for (const int64_t seed : {int64_t{0}, int64_t{42}, int64_t{-1}}) {
    input.CardSelectionSeed = seed;
    r = TSRSPlacement::GetNextPlacementCard(input);
    EXPECT_EQ(r.CardId, "card0") << seed;
    EXPECT_TRUE(r.IsFirstShowingToday) << seed;
  }
}

}  // namespace
}  // namespace Kova
