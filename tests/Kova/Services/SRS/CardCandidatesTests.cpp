// Candidate cards read with the deck attached to the learner database and
// without it: one table of filters, run on both paths, must give the same
// cards in the same order with the same fields; kept states follow every
// writer; a deck of 1,200 cards goes through the id lists in batches, and one
// past what is kept through the pools' statements.
#include <gtest/gtest.h>

#include <functional>

#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.Database.h"
#include "StorageTestSupport.h"

namespace Kova {
namespace {

// Every field of a candidate in one line.
std::string Describe(const TSRSCardCandidate& ACandidate) {
  return Format("%s s%d i%d due%g shown%g lapses%d leech%d exp%d/%d imp%d %s %s r%d %s/%s [%s]", ACandidate.CardId,
                ACandidate.Stage, ACandidate.IntervalDays, ACandidate.DueDate, ACandidate.LastShownDate,
                ACandidate.LapseCount, ACandidate.IsLeech ? 1 : 0, ACandidate.TotalExposures,
                ACandidate.TotalSRSExposures, ACandidate.IsImportant ? 1 : 0, ACandidate.Category,
                ACandidate.DistractorPool, ACandidate.Rank, ACandidate.FacetType, ACandidate.FacetGroup,
                JoinText(ACandidate.Tags, ","));
}

std::string Ids(const TSRSCardCandidates& ACandidates) {
  std::vector<std::string> ids;
  for (const TSRSCardCandidate& c : ACandidates) ids.push_back(c.CardId);
  return JoinText(ids, ",");
}

// Attached (true) or not.
class SRSCardCandidates : public Testing::TStorageTest, public ::testing::WithParamInterface<bool> {
protected:
  TSRSRelationalStorageAdapter* OpenOnPath() {
    TSRSRelationalStorageAdapter* adapter = GetParam() ? Open() : OpenDetached();
    EXPECT_EQ(adapter->DeckAttached(), GetParam());
    return adapter;
  }
};

std::string PathName(const ::testing::TestParamInfo<bool>& AInfo) {
  return AInfo.param ? "DeckAttached" : "DeckAlone";
}

class SRSCardCandidateFilters : public SRSCardCandidates {
protected:
  // Ranks follow the ids; f6, g7 and h8 are new to user-1.
  std::string DeckSource() const override {
    return "deck|es-nl|Spanish|Words|es|nl|3|50\n"
           "card|a1|k-a1|forward|vocab|nouns|pool-a|1|||noun|animals\n"
           "card|B2|k-b2|forward|vocab|nouns|pool-a|2||\n"
           "card|c3|k-c3|forward|vocab|verbs|pool-b|3||\n"
           "card|d4|k-d4|forward|vocab|verbs|pool-b|4||\n"
           "card|e5|k-e5|forward|vocab|nouns|pool-a|5||\n"
           "card|f6|k-f6|forward|vocab|adj|pool-c|6||\n"
           "card|g7|k-g7|forward|vocab|adj|pool-c|7||\n"
           "card|h8|k-h8|forward|vocab|adj|pool-c|8||\n"
           "tag|B2|home\n"
           "tag|c3|home\n"
           "tag|c3|verb\n"
           "tag|f6|food\n"
           "tag|g7|food\n"
           "prereq|g7|a1|2\n"
           "prereq|g7|c3|4\n"
           "prereq|h8|f6|1\n"
           "prereq|e5|a1|1\n";
  }

  void SetUp() override {
    SRSCardCandidates::SetUp();
    OpenOnPath();
    // Card, stage, interval, due, last shown, lapses, leech, exposures, SRS exposures.
    Adapter->WriteCardState("user-1", "a1", {"a1", 2, 3, 46000, 45995, 1, false, 7, 5});
    Adapter->WriteCardState("user-1", "B2", {"B2", 1, 1, 46000, 46000, 0, false, 2, 1});
    Adapter->WriteCardState("user-1", "c3", {"c3", 3, 8, 46001, 45999, 0, false, 9, 6});
    Adapter->WriteCardState("user-1", "d4", {"d4", 0, 0, 0, 45990, 0, false, 1, 0});
    Adapter->WriteCardState("user-1", "e5", {"e5", 6, 30, 45000, 45980, 4, true, 20, 15});
    UserConnection().Execute("UPDATE srs_card_state SET due_date = NULL WHERE card_uuid = 'e5'");
    Adapter->WriteCardState("user-2", "f6", {"f6", 4, 9, 45000});
    Adapter->WriteCardFlag("user-1", "d4", cfIgnored);
    Adapter->WriteCardFlag("user-1", "h8", cfIgnored);
    Adapter->RemoveCardFlag("user-1", "h8", cfIgnored);
    Adapter->WriteCardFlag("user-1", "f6", cfImportant);
    Adapter->WriteCardFlag("user-1", "a1", cfImportant);
    Adapter->RemoveCardFlag("user-1", "a1", cfImportant);
    Adapter->WriteCardFlag("user-2", "a1", cfIgnored);
  }
};

TEST_P(SRSCardCandidateFilters, EachFilterGivesTheSameCardsOnEitherPath) {
  const auto filter = [](const std::function<void(TSRSStorageFilter&)>& ASet) {
    TSRSStorageFilter f;
    ASet(f);
    return f;
  };
  const struct { const char* name; TSRSStorageFilter filter; const char* ids; } cases[] = {
      // Without a due date first (a NULL due date reads as 0), then by due date, equal ones by id in any case.
      {"all", {}, "d4,e5,f6,g7,h8,a1,B2,c3"},
      {"learned", filter([](auto& f) { f.MinStage = 1; }), "e5,a1,B2,c3"},
      {"stage range", filter([](auto& f) { f.MinStage = 1; f.MaxStage = 2; }), "a1,B2"},
      {"stage 0 and new", filter([](auto& f) { f.MaxStage = 0; }), "d4,f6,g7,h8"},
      {"nothing that high", filter([](auto& f) { f.MinStage = 7; }), ""},
      {"due today", filter([](auto& f) { f.MinStage = 1; f.MaxDueDate = 46000; }), "e5,a1,B2"},
      {"not shown today", filter([](auto& f) { f.ExcludeShownSinceDate = 46000; }), "d4,e5,f6,g7,h8,a1,c3"},
      // g7 needs c3 at stage 4, h8 needs f6, a new card.
      {"prerequisites", filter([](auto& f) { f.ExcludeUnsatisfiedPrerequisites = true; }), "d4,e5,f6,a1,B2,c3"},
      // e5 needs a1, which the stage bound leaves out of the list.
      {"prerequisite outside the list",
       filter([](auto& f) { f.MinStage = 3; f.ExcludeUnsatisfiedPrerequisites = true; }), "e5,c3"},
      {"any of the tags", filter([](auto& f) { f.IncludeTags = {"home", "food"}; }), "f6,g7,B2,c3"},
      {"a tag but not another", filter([](auto& f) { f.IncludeTags = {"home"}; f.ExcludeTags = {"verb"}; }), "B2"},
      {"categories", filter([](auto& f) { f.ExcludeCategories = {"verbs"}; }), "e5,f6,g7,h8,a1,B2"},
      // h8's flag was removed; user-2's flags are not user-1's.
      {"ignored", filter([](auto& f) { f.ExcludeIgnored = true; }), "e5,f6,g7,h8,a1,B2,c3"},
      {"leeches", filter([](auto& f) { f.OnlyLeeches = true; }), "e5"},
      {"ranks", filter([](auto& f) { f.RankMin = 2; f.RankMax = 4; }), "d4,B2,c3"},
      {"cut", filter([](auto& f) { f.MaxResults = 3; }), "d4,e5,f6"},
      {"cut after filtering", filter([](auto& f) { f.MinStage = 1; f.MaxResults = 2; }), "e5,a1"},
      {"due reviews",
       filter([](auto& f) {
         f.MinStage = 1;
         f.MaxDueDate = 46000;
         f.ExcludeShownSinceDate = 46000;
         f.ExcludeIgnored = true;
       }),
       "e5,a1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ids(Adapter->ReadCardCandidates("user-1", "es-nl", c.filter)), c.ids) << c.name;
  EXPECT_TRUE(Adapter->ReadCardCandidates("user-1", "es-de", {}).empty());
}

TEST_P(SRSCardCandidateFilters, ACandidateCarriesItsDeckFieldsStateTagsAndImportance) {
  std::vector<std::string> described;
  for (const TSRSCardCandidate& c : Adapter->ReadCardCandidates("user-1", "es-nl", {}))
    described.push_back(Describe(c));
  EXPECT_EQ(JoinText(described, "\n"),
            "d4 s0 i0 due0 shown45990 lapses0 leech0 exp1/0 imp0 verbs pool-b r4 / []\n"
            "e5 s6 i30 due0 shown45980 lapses4 leech1 exp20/15 imp0 nouns pool-a r5 / []\n"
            "f6 s0 i0 due0 shown0 lapses0 leech0 exp0/0 imp1 adj pool-c r6 / [food]\n"
            "g7 s0 i0 due0 shown0 lapses0 leech0 exp0/0 imp0 adj pool-c r7 / [food]\n"
            "h8 s0 i0 due0 shown0 lapses0 leech0 exp0/0 imp0 adj pool-c r8 / []\n"
            "a1 s2 i3 due46000 shown45995 lapses1 leech0 exp7/5 imp0 nouns pool-a r1 noun/animals []\n"
            "B2 s1 i1 due46000 shown46000 lapses0 leech0 exp2/1 imp0 nouns pool-a r2 / [home]\n"
            "c3 s3 i8 due46001 shown45999 lapses0 leech0 exp9/6 imp0 verbs pool-b r3 / [home,verb]");
}

TEST_P(SRSCardCandidateFilters, ACutIsTheHeadOfTheWholeOrder) {
  // "_z" sorts after every letter when letters count as capitals, before them as small ones.
  ChangeDeck(
      "INSERT INTO cards (card_uuid, deck_uuid, category, distractor_pool, rank) VALUES "
      "('_z', 'es-nl', 'adj', 'pool-c', 9)");
  // Only new cards are left: d4, the one card at stage 0, is a verb.
  TSRSStorageFilter newCards;
  newCards.MaxStage = 0;
  newCards.ExcludeCategories = {"verbs"};
  newCards.MaxResults = 2;
  EXPECT_EQ(Ids(Adapter->ReadCardCandidates("user-1", "es-nl", newCards)), "f6,g7");
  newCards.MaxResults = 4;
  EXPECT_EQ(Ids(Adapter->ReadCardCandidates("user-1", "es-nl", newCards)), "f6,g7,h8,_z");
  // e5, the first learned card by due date, now waits for a1.
  Adapter->WriteCardState("user-1", "a1", {"a1", 0});
  TSRSStorageFilter unblocked;
  unblocked.MinStage = 1;
  unblocked.ExcludeUnsatisfiedPrerequisites = true;
  unblocked.MaxResults = 2;
  EXPECT_EQ(Ids(Adapter->ReadCardCandidates("user-1", "es-nl", unblocked)), "B2,c3");
}

// Whoever changes a learner's states, the next read sees them as they are.
TEST_P(SRSCardCandidateFilters, CandidatesFollowEveryWriterOfTheStates) {
  TSRSStorageFilter learned;
  learned.MinStage = 1;
  TSRSStorageFilter notLearned;
  notLearned.MaxStage = 0;
  const auto read = [&](const TSRSStorageFilter& AFilter) {
    return Ids(Adapter->ReadCardCandidates("user-1", "es-nl", AFilter));
  };
  EXPECT_EQ(read(learned), "e5,a1,B2,c3");
  TSRSRelationalStorageAdapter* other =
      New<TSRSRelationalStorageAdapter>(Root.get(), OpenDeckStore(), OpenUserStore(), OpenLog());
  other->WriteCardState("user-1", "f6", {"f6", 2, 1, 45500});
  EXPECT_EQ(read(learned), "e5,f6,a1,B2,c3");
  EXPECT_EQ(read(notLearned), "d4,g7,h8");
  Adapter->WriteCardState("user-1", "B2", {"B2", 0});
  EXPECT_EQ(read(learned), "e5,f6,a1,c3");
  EXPECT_EQ(read(notLearned), "B2,d4,g7,h8");
  EXPECT_THROW(Adapter->WriteAtomically([&] {
    Adapter->WriteCardState("user-1", "g7", {"g7", 3, 2, 45000});
    EXPECT_EQ(read(learned), "e5,g7,f6,a1,c3");
    throw EInOutError("later write failed");
  }),
               EInOutError);
  EXPECT_EQ(read(learned), "e5,f6,a1,c3");
  EXPECT_EQ(read(notLearned), "B2,d4,g7,h8");
  other->WriteCardState("user-1", "a1", {"a1", 0});
  EXPECT_EQ(read(learned), "e5,f6,c3");
}

INSTANTIATE_TEST_SUITE_P(Paths, SRSCardCandidateFilters, ::testing::Values(true, false),
                         PathName);

// More learner states, and rank ranges of more cards, than the kept deck rows
// may hold: those pools are read by their statements and give what the
// pools joined in memory give.
class SRSCandidatesPastWhatIsKept : public SRSCardCandidates {
protected:
  std::string DeckSource() const override { return "deck|big|Big|Many cards|es|nl|1|100\n"; }
};

TEST_P(SRSCandidatesPastWhatIsKept, PoolsReadByTheirStatementsGiveTheSameCards) {
  // n00000 .. n08299, ranked in that order; user-1 has learned all but the last 50.
  ChangeDeck(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 8299) "
      "INSERT INTO cards (card_uuid, deck_uuid, category, distractor_pool, rank) "
      "SELECT printf('n%05d', i), 'big', 'nouns', 'pool', i + 1 FROM n");
  OpenOnPath();
  UserConnection().Execute(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 8249) "
      "INSERT INTO srs_card_state (uuid, user_uuid, card_uuid, stage, due_date) "
      "SELECT 's' || i, 'user-1', printf('n%05d', i), 1, 45000 + i FROM n");
  const auto filter = [](const std::function<void(TSRSStorageFilter&)>& ASet) {
    TSRSStorageFilter f;
    ASet(f);
    return f;
  };
  const struct { const char* name; TSRSStorageFilter filter; const char* ids; } cases[] = {
      {"new cards first", filter([](auto& f) { f.MaxResults = 3; }), "n08250,n08251,n08252"},
      {"learned", filter([](auto& f) { f.MinStage = 1; f.MaxResults = 2; }), "n00000,n00001"},
      {"due", filter([](auto& f) { f.MinStage = 1; f.MaxDueDate = 45001; }), "n00000,n00001"},
      // Ranks 8249 .. 8253: a range short enough to keep, beside the states' statement.
      {"a short range", filter([](auto& f) { f.MaxStage = 0; f.RankMin = 8249; f.RankMax = 8253; }),
       "n08250,n08251,n08252"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ids(Adapter->ReadCardCandidates("user-1", "big", c.filter)), c.ids) << c.name;
  EXPECT_EQ(Adapter->ReadCardCandidates("user-1", "big", {}).size(), 8300u);
}

INSTANTIATE_TEST_SUITE_P(Paths, SRSCandidatesPastWhatIsKept, ::testing::Values(true, false), PathName);

class SRSLargeDeckCandidates : public SRSCardCandidates {
protected:
  static std::string CardId(int32_t AIndex) { return Format("n%04d", AIndex); }

  // 1,200 cards; n1199 is tagged, n0700 waits for n1190.
  std::string DeckSource() const override {
    std::string source = "deck|big|Big|Many cards|es|nl|1|100\n";
    for (int32_t i = 0; i < 1200; ++i) source += Format("card|%s|k|forward|vocab|nouns|pool|%d||\n", CardId(i), i + 1);
    return source + "tag|n1199|late\nprereq|n0700|n1190|1\n";
  }
};

TEST_P(SRSLargeDeckCandidates, EveryIdListCrossesTheBatches) {
  OpenOnPath();
  // States for n0000 .. n0799, each due a day later than the one before.
  UserConnection().Execute(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 799) "
      "INSERT INTO srs_card_state (uuid, user_uuid, card_uuid, stage, due_date) "
      "SELECT 's' || i, 'user-1', printf('n%04d', i), 1, 45000 + i FROM n");
  Adapter->WriteCardFlag("user-1", "n1100", cfIgnored);
  Adapter->WriteCardFlag("user-1", "n0100", cfImportant);
  Adapter->WriteCardFlag("user-1", "n1150", cfImportant);

  TSRSStorageFilter filter;
  filter.ExcludeIgnored = true;
  filter.ExcludeUnsatisfiedPrerequisites = true;
  const TSRSCardCandidates all = Adapter->ReadCardCandidates("user-1", "big", filter);
  // New cards first, then the learned ones by due date; n1100 ignored, n0700 blocked.
  TStringArray expected;
  for (int32_t i = 800; i < 1200; ++i)
    if (i != 1100) expected.push_back(CardId(i));
  for (int32_t i = 0; i < 800; ++i)
    if (i != 700) expected.push_back(CardId(i));
  EXPECT_EQ(Ids(all), JoinText(expected, ","));
  std::vector<std::string> flagged;
  for (const TSRSCardCandidate& c : all) {
    if (c.IsImportant) flagged.push_back(c.CardId);
    if (!c.Tags.empty()) flagged.push_back(c.CardId + ":" + JoinText(c.Tags, ","));
  }
  EXPECT_EQ(JoinText(flagged, " "), "n1150 n1199:late n0100");

  filter.MinStage = 1;
  EXPECT_EQ(Adapter->ReadCardCandidates("user-1", "big", filter).size(), 799u);

  TStringArray ids;
  for (int32_t i = 0; i < 1200; ++i) ids.push_back(CardId(i));
  EXPECT_EQ(Adapter->ReadCardSkillTypes("big", ids).size(), 1200u);
}

INSTANTIATE_TEST_SUITE_P(Paths, SRSLargeDeckCandidates, ::testing::Values(true, false),
                         PathName);

}  // namespace
}  // namespace Kova
