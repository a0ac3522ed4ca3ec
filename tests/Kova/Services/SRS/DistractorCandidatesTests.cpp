// Wrong-answer candidates with the deck attached to the learner database and
// without it: which cards come back, in what order, how many, and with which
// confusion counts and answer texts; never one whose answer the target accepts.
#include <gtest/gtest.h>

#include <functional>

#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.Database.h"
#include "StorageTestSupport.h"

namespace Kova {
namespace {

std::string Ids(const TSRSDistractorCandidates& ACandidates) {
  std::vector<std::string> ids;
  for (const TSRSDistractorCandidate& c : ACandidates) ids.push_back(c.CardId);
  return JoinText(ids, ",");
}

TSRSDistractorFilter Filter(const std::function<void(TSRSDistractorFilter&)>& ASet) {
  TSRSDistractorFilter filter;
  filter.TargetCardId = "t0";
  ASet(filter);
  return filter;
}

// Attached (true) or not.
class SRSDistractorCandidates : public Testing::TStorageTest, public ::testing::WithParamInterface<bool> {
protected:
  // Ranks follow the ids. x9 is no wrong answer for t0, b1 none for e4. t0's
  // false friend is f5 and its sound-alike "E4" (e4 in another case). d3 has
  // no answer text; C2 has a second answer text that must not win.
  std::string DeckSource() const override {
    return "deck|es-nl|Spanish|Words|es|nl|3|50\n"
           "card|t0|k0|forward|vocab|nouns|pool-a|1|p0|target\n"
           "card|b1|k1|forward|vocab|nouns|pool-a|2|p1|uno\n"
           "card|C2|k2|forward|vocab|nouns|pool-a|3|p2|dos\n"
           "card|d3|k3|forward|vocab|nouns|pool-a|4|p3|\n"
           "card|e4|k4|forward|vocab|nouns|pool-b|5|p4|cuatro\n"
           "card|f5|k5|forward|vocab|nouns|pool-a|6|p5|cinco\n"
           "card|x9|k9|forward|vocab|nouns|pool-a|7|p9|nueve\n"
           "media|C2|answer|text|zwei\n"
           "exclude|x9|t0\n"
           "exclude|b1|e4\n"
           "relation|t0|f5|false_friend\n"
           "relation|t0|E4|sounds_like\n";
  }

  void SetUp() override {
    TStorageTest::SetUp();
    GetParam() ? Open() : OpenDetached();
    ASSERT_EQ(Adapter->DeckAttached(), GetParam());
  }

  std::string Read(const TSRSDistractorFilter& AFilter) {
    return Ids(Adapter->ReadDistractorCandidates("user-1", "es-nl", AFilter));
  }
};

std::string PathName(const ::testing::TestParamInfo<bool>& AInfo) {
  return AInfo.param ? "DeckAttached" : "DeckAlone";
}

TEST_P(SRSDistractorCandidates, FiltersOrderAndCut) {
  // t0 was confused with f5 three times, with C2 once; user-2's counts are not user-1's.
  Adapter->WriteConfusionEntry({"user-1", "t0", "f5", 3});
  Adapter->WriteConfusionEntry({"user-1", "t0", "C2", 1});
  Adapter->WriteConfusionEntry({"user-2", "t0", "b1", 9});
  const struct { const char* name; TSRSDistractorFilter filter; const char* ids; } cases[] = {
      // Ids ignore ASCII case: C2 sorts between b1 and d3.
      {"plain", Filter([](auto&) {}), "b1,C2,d3,e4,f5"},
      {"excluded ids", Filter([](auto& f) { f.ExcludeCardIds = {"d3", "b1", "t0"}; }), "C2,e4,f5"},
      {"excluded ids compare exactly", Filter([](auto& f) { f.ExcludeCardIds = {"c2"}; }), "b1,C2,d3,e4,f5"},
      {"one pool", Filter([](auto& f) { f.DistractorPool = "pool-b"; }), "e4"},
      {"ranks", Filter([](auto& f) { f.RankMin = 3; f.RankMax = 5; }), "C2,d3,e4"},
      {"ranks below 1 are unset", Filter([](auto& f) { f.RankMin = -4; f.RankMax = 0; }), "b1,C2,d3,e4,f5"},
      {"confused more often first", Filter([](auto& f) { f.PreferConfusedWith = true; }), "f5,C2,b1,d3,e4"},
      {"confusable first", Filter([](auto& f) { f.PreferConfusable = true; }), "e4,f5,b1,C2,d3"},
      {"confusable, then confused",
       Filter([](auto& f) { f.PreferConfusable = true; f.PreferConfusedWith = true; }), "f5,e4,C2,b1,d3"},
      {"cut", Filter([](auto& f) { f.MaxResults = 2; }), "b1,C2"},
      {"cut after ordering", Filter([](auto& f) { f.PreferConfusedWith = true; f.MaxResults = 1; }), "f5"},
      {"no cut at 0", Filter([](auto& f) { f.MaxResults = 0; }), "b1,C2,d3,e4,f5"},
      {"cut above the count", Filter([](auto& f) { f.MaxResults = 50; }), "b1,C2,d3,e4,f5"},
      // A target the deck lacks: nothing is confusable and no exclusion applies.
      {"unknown target",
       Filter([](auto& f) { f.TargetCardId = "zz"; f.PreferConfusable = true; }), "b1,C2,d3,e4,f5,t0,x9"},
      {"no target", Filter([](auto& f) { f.TargetCardId = ""; }), "b1,C2,d3,e4,f5,t0,x9"},
      // The exclusion runs one way: x9 is no wrong answer for t0 only, b1 none for e4 only.
      {"another target keeps x9", Filter([](auto& f) { f.TargetCardId = "b1"; }), "C2,d3,e4,f5,t0,x9"},
      {"target e4 drops b1", Filter([](auto& f) { f.TargetCardId = "e4"; }), "C2,d3,f5,t0,x9"},
      {"nothing left", Filter([](auto& f) { f.DistractorPool = "pool-b"; f.ExcludeCardIds = {"e4"}; }), ""},
      {"unknown pool", Filter([](auto& f) { f.DistractorPool = "pool-z"; }), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.filter), c.ids) << c.name;
}

TEST_P(SRSDistractorCandidates, ACutIsTheHeadOfTheWholeOrder) {
  // "_u" sorts after every letter when letters count as capitals, before them as
  // small ones; rows without an id come first in any order of ids.
  ChangeDeck(
      "INSERT INTO cards (card_uuid, deck_uuid, distractor_pool, rank) VALUES "
      "('_u', 'es-nl', 'pool-a', 8), ('', 'es-nl', 'pool-a', 9), ('', 'es-nl', 'pool-a', 9), "
      "('', 'es-nl', 'pool-a', 9)");
  // No target, no exclusions: the head is exactly as long as the cut.
  const auto noTarget = [](int32_t AMaxResults) {
    return Filter([&](auto& f) {
      f.TargetCardId = "";
      f.RankMax = 8;
      f.MaxResults = AMaxResults;
    });
  };
  EXPECT_EQ(Read(noTarget(3)), "b1,C2,d3");
  EXPECT_EQ(Read(noTarget(8)), "b1,C2,d3,e4,f5,t0,x9,_u");
  // The rows without an id fill the head: the cut still comes from the cards after them.
  EXPECT_EQ(Read(Filter([](auto& f) { f.MaxResults = 2; f.RankMin = 2; f.ExcludeCardIds = {"C2"}; })), "b1,d3");
}

// The deck's heads and answer texts are kept between reads: a read after
// shorter ones, or with its target inside a kept head, gives what it gives alone.
TEST_P(SRSDistractorCandidates, KeptDeckReadsGiveWhatAReadAloneGives) {
  const auto cut = [](const char* ATarget, int32_t AMaxResults, TStringArray AExcluded = {}) {
    return Filter([&](auto& f) {
      f.TargetCardId = ATarget;
      f.MaxResults = AMaxResults;
      f.ExcludeCardIds = AExcluded;
    });
  };
  const struct { const char* name; TSRSDistractorFilter filter; const char* ids; } steps[] = {
      {"a short head", cut("", 1), "b1"},
      {"a longer one", cut("", 3), "b1,C2,d3"},
      {"the target inside the kept head", cut("b1", 1), "C2"},
      {"exclusions past it", cut("t0", 3, {"b1"}), "C2,d3,e4"},
      {"the whole pool", cut("t0", 0), "b1,C2,d3,e4,f5"},
      {"a head again", cut("C2", 2), "b1,d3"},
  };
  for (const auto& step : steps) EXPECT_EQ(Read(step.filter), step.ids) << step.name;
  const TSRSDistractorCandidates texts = Adapter->ReadDistractorCandidates("user-1", "es-nl", cut("t0", 3));
  const TSRSDistractorCandidates expected = {{"b1", "uno", 0}, {"C2", "dos", 0}, {"d3", "", 0}};
  EXPECT_EQ(texts, expected);
}

// More answer texts than are kept: a read that drops the kept ones still
// gives every card of it its text.
TEST_P(SRSDistractorCandidates, AnswerTextsPastWhatIsKeptStayRight) {
  ChangeDeck(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8200) "
      "INSERT INTO cards (card_uuid, deck_uuid, distractor_pool, rank) "
      "SELECT printf('n%05d', i), 'es-nl', 'pool-n', 100 + i FROM n;"
      "INSERT INTO card_media (media_uuid, card_uuid, role, media_type, value) "
      "SELECT card_uuid || '-answer', card_uuid, 'answer', 'text', 'text ' || card_uuid FROM cards "
      "WHERE distractor_pool = 'pool-n'");
  const auto pool = [](int32_t ARankMax) {
    return Filter([&](auto& f) {
      f.DistractorPool = "pool-n";
      f.RankMax = ARankMax;
    });
  };
  // First nearly as many texts as are kept, then a few more with them.
  EXPECT_EQ(Adapter->ReadDistractorCandidates("user-1", "es-nl", pool(100 + 8190)).size(), 8190u);
  const TSRSDistractorCandidates all = Adapter->ReadDistractorCandidates("user-1", "es-nl", pool(0));
  ASSERT_EQ(all.size(), 8200u);
  size_t wrong = 0;
  for (const TSRSDistractorCandidate& c : all) wrong += c.AnswerText != "text " + c.CardId ? 1 : 0;
  EXPECT_EQ(wrong, 0u);
}

TEST_P(SRSDistractorCandidates, PreferredCardsPastTheHeadStillComeFirst) {
  // Six cards that sort before every card t0 prefers.
  ChangeDeck(
      "INSERT INTO cards (card_uuid, deck_uuid, distractor_pool, rank) VALUES ('a1', 'es-nl', 'pool-a', 2), "
      "('a2', 'es-nl', 'pool-a', 2), ('a3', 'es-nl', 'pool-a', 2), ('a4', 'es-nl', 'pool-a', 2), "
      "('a5', 'es-nl', 'pool-a', 2), ('a6', 'es-nl', 'pool-a', 2)");
  Adapter->WriteConfusionEntry({"user-1", "t0", "d3", 2});
  const struct { const char* name; TSRSDistractorFilter filter; const char* ids; } cases[] = {
      {"confusable, in another case", Filter([](auto& f) { f.PreferConfusable = true; f.MaxResults = 2; }), "e4,f5"},
      {"confused", Filter([](auto& f) { f.PreferConfusedWith = true; f.MaxResults = 2; }), "d3,a1"},
      {"neither", Filter([](auto& f) { f.MaxResults = 2; }), "a1,a2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.filter), c.ids) << c.name;
}

TEST_P(SRSDistractorCandidates, CandidatesCarryCountsAndAnswerTexts) {
  Adapter->WriteConfusionEntry({"user-1", "t0", "f5", 3});
  Adapter->WriteConfusionEntry({"user-1", "b1", "C2", 5});  // another target's count
  const TSRSDistractorCandidates candidates =
      Adapter->ReadDistractorCandidates("user-1", "es-nl", Filter([](auto& f) { f.ExcludeCardIds = {"e4"}; }));
  const TSRSDistractorCandidates expected = {{"b1", "uno", 0}, {"C2", "dos", 0}, {"d3", "", 0}, {"f5", "cinco", 3}};
  EXPECT_EQ(candidates, expected);
}

TEST_P(SRSDistractorCandidates, AnswersTheTargetAcceptsAreLeftOut) {
  // g6 answers as t0 does, once case and note are set aside; t0 accepts C2's "dos".
  ChangeDeck(
      "INSERT INTO cards (card_uuid, deck_uuid, distractor_pool, rank) VALUES ('g6', 'es-nl', 'pool-a', 8);"
      "INSERT INTO card_media (media_uuid, card_uuid, role, media_type, value) VALUES "
      "('g6-answer-1', 'g6', 'answer', 'text', 'Target (woord)');"
      "INSERT INTO card_variants (card_uuid, variant_text) VALUES ('t0', 'het dos')");
  EXPECT_EQ(Read(Filter([](auto&) {})), "b1,d3,e4,f5");
  // Only the target's answers count: b1 accepts neither.
  EXPECT_EQ(Read(Filter([](auto& f) { f.TargetCardId = "b1"; })), "C2,d3,e4,f5,g6,t0,x9");
  // Left out after the cut, which they may shorten.
  EXPECT_EQ(Read(Filter([](auto& f) { f.MaxResults = 2; })), "b1");
}

// Small tables of variants and exclusions are kept whole (the cases above),
// large ones card by card: t0's exclusion and variant apply, and e4's.
TEST_P(SRSDistractorCandidates, ExclusionsAndVariantsOfLargeTablesStillApply) {
  // More rows than a table kept whole holds, of cards in no pool asked here.
  ChangeDeck(
      "INSERT INTO card_variants (card_uuid, variant_text) VALUES ('t0', 'het dos');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
      "INSERT INTO card_variants (card_uuid, variant_text) SELECT printf('v%05d', i), 'woord' FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
      "INSERT INTO card_exclude_distractor (card_uuid, excluded_for_card_uuid) SELECT 'b1', printf('v%05d', i) FROM n");
  EXPECT_EQ(Read(Filter([](auto&) {})), "b1,d3,e4,f5");
  EXPECT_EQ(Read(Filter([](auto& f) { f.TargetCardId = "e4"; })), "C2,d3,f5,t0,x9");
  EXPECT_EQ(Read(Filter([](auto& f) { f.TargetCardId = "f5"; })), "b1,C2,d3,e4,t0,x9");
}

TEST_P(SRSDistractorCandidates, OnlyActiveCards) {
  const TSRSDistractorFilter active = Filter([](auto& f) { f.OnlyActiveCards = true; });
  // Nothing learned: the join finds no card; alone, the deck's cards stay.
  EXPECT_EQ(Read(active), GetParam() ? "" : "b1,C2,d3,e4,f5");
  // Stage 1 or more counts; stage 0, another learner's state and the target do not.
  Adapter->WriteCardState("user-1", "b1", {"b1", 2});
  Adapter->WriteCardState("user-1", "d3", {"d3", 1});
  Adapter->WriteCardState("user-1", "C2", {"C2", 0});
  Adapter->WriteCardState("user-1", "t0", {"t0", 4});
  Adapter->WriteCardState("user-2", "f5", {"f5", 5});
  EXPECT_EQ(Read(active), "b1,d3");
  EXPECT_EQ(Read(Filter([](auto& f) { f.OnlyActiveCards = true; f.ExcludeCardIds = {"b1", "d3"}; })),
            GetParam() ? "" : "C2,e4,f5");
  EXPECT_EQ(Read(Filter([](auto& f) { f.OnlyActiveCards = true; f.RankMin = 3; })), "d3");
}

TEST_P(SRSDistractorCandidates, OnlyActiveCardsCutAndPreferredFirst) {
  for (const char* cardId : {"b1", "C2", "d3", "f5"}) Adapter->WriteCardState("user-1", cardId, {cardId, 1});
  const struct { const char* name; TSRSDistractorFilter filter; const char* ids; } cases[] = {
      {"cut", Filter([](auto& f) { f.OnlyActiveCards = true; f.MaxResults = 2; }), "b1,C2"},
      {"confusable first",
       Filter([](auto& f) { f.OnlyActiveCards = true; f.PreferConfusable = true; f.MaxResults = 2; }), "f5,b1"},
      {"ranks", Filter([](auto& f) { f.OnlyActiveCards = true; f.RankMin = 2; f.RankMax = 4; }), "b1,C2,d3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.filter), c.ids) << c.name;
}

// Whoever changes a learner's states, the next read sees them as they are.
TEST_P(SRSDistractorCandidates, ActiveCardsFollowEveryWriter) {
  const TSRSDistractorFilter active = Filter([](auto& f) { f.OnlyActiveCards = true; });
  TSRSRelationalStorageAdapter* other =
      New<TSRSRelationalStorageAdapter>(Root.get(), OpenDeckStore(), OpenUserStore(), OpenLog());
  Adapter->WriteCardState("user-1", "b1", {"b1", 2});
  Adapter->WriteCardState("user-1", "d3", {"d3", 1});
  EXPECT_EQ(Read(active), "b1,d3");
  other->WriteCardState("user-1", "e4", {"e4", 3});
  EXPECT_EQ(Read(active), "b1,d3,e4");
  Adapter->WriteCardState("user-1", "d3", {"d3", 0});
  EXPECT_EQ(Read(active), "b1,e4");
  EXPECT_THROW(Adapter->WriteAtomically([&] {
    Adapter->WriteCardState("user-1", "f5", {"f5", 2});
    EXPECT_EQ(Read(active), "b1,e4,f5");
    throw EInOutError("later write failed");
  }),
               EInOutError);
  EXPECT_EQ(Read(active), "b1,e4");
  other->WriteCardState("user-1", "b1", {"b1", 0});
  EXPECT_EQ(Read(active), "e4");
}

TEST_P(SRSDistractorCandidates, DataLayerErrorsPassOn) {
  UserConnection().Execute("DROP TABLE srs_confusion_matrix");
  EXPECT_THROW(Read(Filter([](auto&) {})), EDatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Paths, SRSDistractorCandidates, ::testing::Bool(), PathName);

}  // namespace
}  // namespace Kova
