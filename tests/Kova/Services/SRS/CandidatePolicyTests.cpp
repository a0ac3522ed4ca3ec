// The candidate policy on its own: which listed cards are candidates, in what
// order, and when a pool read only to its head was not enough.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.CandidatePolicy.h"

namespace Kova {
namespace {

using TPrerequisites = std::map<std::string, std::vector<TSRSBlockedUntil>>;

TSRSCardCandidate Card(const std::string& AId, TDate ADue = 0, int32_t AStage = 0) {
  TSRSCardCandidate card;
  card.CardId = AId;
  card.DueDate = ADue;
  card.Stage = AStage;
  return card;
}

std::string Ids(const TSRSCardCandidates& ACandidates) {
  std::vector<std::string> ids;
  for (const TSRSCardCandidate& c : ACandidates) ids.push_back(c.CardId);
  return JoinText(ids, ",");
}

TEST(SRSCandidatePolicy, PoolsFollowTheStageFilterAndTheAttachment) {
  const struct {
    int32_t MinStage;
    bool OnlyLeeches;
    bool Attached;
    bool NewCards, StatePool, NewCardPool, DeckOnly;
  } cases[] = {
      {0, false, true, true, true, true, false},
      {2, false, true, false, true, false, false},
      {0, true, true, false, true, false, false},
      // A negative stage asks for new cards only.
      {-1, false, true, true, false, true, false},
      {-1, true, true, false, false, false, true},
      {0, false, false, true, false, false, true},
  };
  for (const auto& c : cases) {
    TSRSStorageFilter filter;
    filter.MinStage = c.MinStage;
    filter.OnlyLeeches = c.OnlyLeeches;
    const TSRSCandidatePolicy::TPools pools = TSRSCandidatePolicy::Pools(filter, c.Attached);
    const std::vector<bool> got{pools.NewCardsAllowed, pools.StatePool, pools.NewCardPool, pools.DeckOnly};
    EXPECT_EQ(got, (std::vector<bool>{c.NewCards, c.StatePool, c.NewCardPool, c.DeckOnly}))
        << c.MinStage << c.OnlyLeeches << c.Attached;
  }
}

TEST(SRSCandidatePolicy, ListsEachCardOnceFirstPoolWinning) {
  TSRSCandidatePolicy::TListed listed;
  listed.Add(Card("a", 5, 2), true);
  listed.Add(Card("a", 9, 0), false);
  listed.Add(Card("", 1, 1), true);
  listed.Add(Card("b", 3, 0), false);
  EXPECT_EQ(Ids(listed.Cards), "a,b");
  EXPECT_EQ(listed.FromStatePool, (std::vector<bool>{true, false}));
  ASSERT_EQ(listed.States.size(), 1u);
  EXPECT_EQ(listed.States.at("a").DueDate, 5);
}

// Listed: s1..s4 from the state pool with their states, n1..n3 new; "p" is a
// prerequisite outside the list at stage 2.
struct TChooseCase {
  const char* Name;
  bool NewCardsAllowed = true;
  bool Prerequisites = false;
  bool DeckOnlyPassing = false;
  int32_t MaxResults = 0;
  bool StateHeadFull = false;
  bool NewHeadFull = false;
  bool Enough = true;
  std::string Chosen;
};

TEST(SRSCandidatePolicy, ChoosesSortsAndCuts) {
  const TChooseCase cases[] = {
      // Due date first (new cards count 0), then the id in any case: "N2" before "n3", "s1" before "S2".
      {.Name = "all", .Chosen = "N2,n3,s1,S2,s4"},
      {.Name = "no new cards", .NewCardsAllowed = false, .Chosen = "s1,S2,s4"},
      // s4 waits on p (stage 2, reached); s1 on S2 at stage 5 (not reached); N2 on a card with no state.
      {.Name = "prerequisites", .Prerequisites = true, .Chosen = "n3,S2,s4"},
      {.Name = "deck-only states", .DeckOnlyPassing = true, .Chosen = "N2,n3,S2"},
      {.Name = "cut", .MaxResults = 2, .Chosen = "N2,n3"},
      // s3 is ignored: the state pool's full head kept 3 of a cut of 4.
      {.Name = "state head short", .MaxResults = 4, .StateHeadFull = true, .Enough = false, .Chosen = ""},
      {.Name = "state head enough", .MaxResults = 3, .StateHeadFull = true, .Chosen = "N2,n3,s1"},
      {.Name = "new head short", .MaxResults = 3, .NewHeadFull = true, .Enough = false, .Chosen = ""},
  };
  for (const TChooseCase& c : cases) {
    TSRSCandidatePolicy::TListed listed;
    listed.Add(Card("s4", 300, 1), true);
    listed.Add(Card("S2", 200, 3), true);
    listed.Add(Card("s1", 200, 1), true);
    listed.Add(Card("s3", 100, 1), true);
    listed.Add(Card("n3"), false);
    listed.Add(Card("N2"), false);
    listed.States["p"] = Card("p", 0, 2);
    TSRSStorageFilter filter;
    filter.MaxResults = c.MaxResults;
    filter.ExcludeUnsatisfiedPrerequisites = c.Prerequisites;
    TSRSCandidatePolicy::TPools pools;
    pools.NewCardsAllowed = c.NewCardsAllowed;
    const std::set<std::string> ignored{"s3"};
    const TPrerequisites prerequisites{
        {"s4", {{"p", 2}}}, {"s1", {{"S2", 5}}}, {"N2", {{"x9", 0}}}, {"n3", {{"p", 1}}}};
    const std::set<std::string> passing{"S2", "s3"};
    const TSRSCandidatePolicy::TFacts facts{ignored, prerequisites, c.DeckOnlyPassing ? &passing : nullptr,
                                            c.StateHeadFull, c.NewHeadFull};
    TSRSCardCandidates chosen;
    EXPECT_EQ(TSRSCandidatePolicy::Choose(listed, filter, pools, facts, chosen), c.Enough) << c.Name;
    if (c.Enough) {
      EXPECT_EQ(Ids(chosen), c.Chosen) << c.Name;
    }
  }
}

TEST(SRSCandidatePolicy, FindsThePrerequisitesOutsideTheList) {
  const TPrerequisites prerequisites{{"a", {{"b", 1}, {"z", 2}}}, {"b", {{"y", 0}}}};
  EXPECT_EQ(TSRSCandidatePolicy::OutsidePrerequisites(prerequisites, {"a", "b"}), (TStringArray{"z", "y"}));
  const TSRSCardStates states{{"b", Card("b", 0, 1)}, {"z", Card("z", 0, 1)}};
  EXPECT_FALSE(TSRSCandidatePolicy::PrerequisitesMet(prerequisites.at("a"), states)) << "z below its stage";
  EXPECT_FALSE(TSRSCandidatePolicy::PrerequisitesMet(prerequisites.at("b"), states)) << "y has no state";
  EXPECT_TRUE(TSRSCandidatePolicy::PrerequisitesMet({{"b", 1}, {"z", 0}}, states));
}

}  // namespace
}  // namespace Kova
