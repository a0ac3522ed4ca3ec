// The deck's definitions read from a deck file made by the deck builder, the
// counts over the learner's card states, and what is kept of the deck per card.
#include <gtest/gtest.h>

#include <algorithm>

#include "Kova.SRS.Storage.DeckCardValues.h"
#include "StorageTestSupport.h"

namespace Kova {
namespace {

// Fixture tests open the store, read through Adapter and compare with the pipe-separated rows of
// DeckSource, so editing a row there can change what several tests expect. The count tests first
// write learner states through the same Adapter. The TDeckCardValues tests need no database: a
// reader lambda records the ids it is asked for, so whether a value was kept shows in the recorded
// reads.
class SRSDeckReads : public Testing::TStorageTest {
protected:
  std::string DeckSource() const override {
    // Card-1 carries the odd rows: media with an empty role, the unknown type smell, a relation
    // name in mixed case and an antonym. Card-2 shares its concept, and card-3 has neither texts
    // nor media.
    return "deck|es-nl|Spanish|Words|es|nl|3|50\n"
           "card|card-1|concept-1|forward|vocab|nouns|pool-a|1|el perro|de hond|noun|animals|dog|El perro ladra.\n"
           "card|card-2|concept-1|reverse|listening|nouns|pool-a|2|la casa|het huis\n"
           "card|card-3|concept-3|forward|vocab|verbs|pool-b|3||\n"
           "media|card-1|Prompt|IMAGE|img/dog.png\n"
           "media|card-1||Audio|hond.mp3\n"
           "media|card-1|answer|animation3d|hond.glb\n"
           "media|card-1|prompt|smell|ignored\n"
           "variant|card-1|el can\n"
           "variant|card-1|perro\n"
           "tag|card-1|animals\n"
           "tag|card-1|basic\n"
           "prereq|card-1|card-2|2\n"
           "prereq|card-1|card-3|1\n"
           "relation|card-1|card-2|Sounds_Like\n"
           "relation|card-1|card-3|false_friend\n"
           "relation|card-1|card-3|similar_to\n"
           "relation|card-1|card-2|antonym\n"
           "exclude|card-1|card-2\n"
           "tag|card-2|home\n";
  }
};

TEST_F(SRSDeckReads, TheDeckComesFromItsInfoRow) {
  Open();
  // An unknown deck id gives null, not an empty deck.
  EXPECT_EQ(Adapter->ReadDeck("es-de"), nullptr);
  TSRSDeck* deck = Adapter->ReadDeck("es-nl");
  ASSERT_NE(deck, nullptr);
  EXPECT_EQ(deck->Owner(), Adapter);
  EXPECT_EQ(deck->Id, "es-nl");
  EXPECT_EQ(deck->Name, "Spanish");
  EXPECT_EQ(deck->Description, "Words");
  EXPECT_EQ(deck->TotalCards, 3);
  EXPECT_EQ(deck->BandSize, 50);
}

TEST_F(SRSDeckReads, ACardComesWithItsMediaListsAndRelations) {
  Open();
  TSRSCard* card = Adapter->ReadCard("es-nl", "card-1");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Owner(), Adapter);
  EXPECT_EQ(card->Id, "card-1");
  EXPECT_EQ(card->ConceptId, "concept-1");
  EXPECT_EQ(card->Direction, "forward");
  EXPECT_EQ(card->SkillType, "vocab");
  EXPECT_EQ(card->Category, "nouns");
  EXPECT_EQ(card->DistractorPool, "pool-a");
  EXPECT_EQ(card->Rank, 1);
  EXPECT_EQ(card->FacetType, "noun");
  EXPECT_EQ(card->FacetGroup, "animals");
  EXPECT_EQ(card->FacetSense, "dog");
  EXPECT_EQ(card->ContextSentence, "El perro ladra.");
  // Roles and media types in any letter case; any role but the prompt's fills
  // the answer; the first row of a side names it.
  TSRSCardMedia prompt{"card-1-prompt-1", {mtText, mtImage}, "el perro", "img/dog.png", "", "", ""};
  // The Audio row has no role and still lands here. The animation3d row adds mtVideo to the types,
  // but its path goes into the last field and not the one before it. The smell row leaves no trace
  // on the prompt.
  TSRSCardMedia answer{"card-1-answer-2", {mtText, mtAudio, mtVideo}, "de hond", "", "hond.mp3", "", "hond.glb"};
  EXPECT_EQ(card->Prompt, prompt);
  EXPECT_EQ(card->Answer, answer);
  EXPECT_EQ(card->AcceptableVariants, (TStringArray{"el can", "perro"}));
  EXPECT_EQ(card->Tags, (TStringArray{"animals", "basic"}));
  // The number is the last field of the prereq row and belongs to the card it names: card-2 with
  // 2, card-3 with 1.
  EXPECT_EQ(card->BlockedUntil, (std::vector<TSRSBlockedUntil>{{"card-2", 2}, {"card-3", 1}}));
  // Relation names match in any letter case, as Sounds_Like shows; the antonym row ends up in none
  // of the three lists.
  EXPECT_EQ(card->SoundsLike, TStringArray{"card-2"});
  EXPECT_EQ(card->FalseFriends, TStringArray{"card-3"});
  EXPECT_EQ(card->SimilarTo, TStringArray{"card-3"});
  // The list sits on the card that must not be offered and names the targets it is barred from:
  // card-1 is no wrong answer for card-2.
  EXPECT_EQ(card->ExcludeAsDistractorFor, TStringArray{"card-2"});

  TSRSCard* bare = Adapter->ReadCard("es-nl", "card-3");
  ASSERT_NE(bare, nullptr);
  // Empty text fields make no text media: each side equals a default one, without even an id.
  EXPECT_EQ(bare->Prompt, TSRSCardMedia());
  EXPECT_EQ(bare->Answer, TSRSCardMedia());
  EXPECT_TRUE(bare->AcceptableVariants.empty() && bare->Tags.empty() && bare->BlockedUntil.empty() &&
              bare->FalseFriends.empty() && bare->SoundsLike.empty() && bare->SimilarTo.empty() &&
              bare->ExcludeAsDistractorFor.empty());
}

TEST_F(SRSDeckReads, ACardOutsideTheDeckIsNotFound) {
  Open();
  // Card-1 exists, so the null comes from the deck id alone; the next check has the right deck and
  // a wrong card.
  EXPECT_EQ(Adapter->ReadCard("es-de", "card-1"), nullptr);
  EXPECT_EQ(Adapter->ReadCard("es-nl", "card-9"), nullptr);
  EXPECT_TRUE(Adapter->ReadCardSkillTypes("es-de", {"card-1"}).empty());
  EXPECT_TRUE(Adapter->ReadCardIdsByConceptId("es-de", "concept-1").empty());
}

TEST_F(SRSDeckReads, SkillTypesAndConceptCardsAreLookedUpByIds) {
  Open();
  // No ids asked means no cards, not the whole deck.
  EXPECT_TRUE(Adapter->ReadCardSkillTypes("es-nl", {}).empty());
  // Card-9 is left out of the result rather than listed with an empty skill type.
  EXPECT_EQ(Adapter->ReadCardSkillTypes("es-nl", {"card-2", "card-9", "card-1"}),
            (TSRSCardSkillTypes{{"card-1", "vocab"}, {"card-2", "listening"}}));
  TStringArray conceptCards = Adapter->ReadCardIdsByConceptId("es-nl", "concept-1");
  // Sorted first, so the test does not depend on the order in which the read returns a concept's
  // cards.
  std::sort(conceptCards.begin(), conceptCards.end());
  EXPECT_EQ(conceptCards, (TStringArray{"card-1", "card-2"}));
  EXPECT_TRUE(Adapter->ReadCardIdsByConceptId("es-nl", "concept-9").empty());
}

TEST_F(SRSDeckReads, DueCountsCoverTheLearnersStatesInEveryDeckAndSkipIgnoredCards) {
  Open();
  const TDate today = 46000;
  // None of these ids is a card of the deck, so the count must not look them up there.
  const struct { const char* card; int32_t stage; TDate due; } states[] = {
      {"yesterday", 1, today - 1}, {"today", 3, today},     {"tomorrow", 2, today + 1}, {"stage-0", 0, today},
      {"ignored", 2, today - 10},  {"no-date", 2, today},   {"zero-date", 4, 0},
  };
  for (const auto& s : states) Adapter->WriteCardState("user-1", s.card, TSRSCardState{s.card, s.stage, 1, s.due});
  Adapter->WriteCardState("user-2", "other", TSRSCardState{"other", 5, 1, today - 1});
  // A missing date is not the same as a zero one: no-date is never due, while zero-date lies
  // before any today and counts.
  UserConnection().Execute("UPDATE srs_card_state SET due_date = NULL WHERE card_uuid = 'no-date'");
  Adapter->WriteCardFlag("user-1", "ignored", cfIgnored);
  Adapter->WriteCardFlag("user-1", "today", cfImportant);
  // Another learner's flag must not hide yesterday from user-1, nor does the important flag hide
  // today.
  Adapter->WriteCardFlag("user-2", "yesterday", cfIgnored);

  EXPECT_EQ(Adapter->CountCardsDue("user-1", today, 1), 3);  // yesterday, today, zero-date
  EXPECT_EQ(Adapter->CountCardsDue("user-1", today, 0), 4);  // and stage-0
  // A day later tomorrow joins the three; stage-0 still falls below the minimum stage of 1.
  EXPECT_EQ(Adapter->CountCardsDue("user-1", today + 1, 1), 4);
  EXPECT_EQ(Adapter->CountCardsDue("nobody", today, 1), 0);
}

// Only the states of the deck's own cards count, the deck attached or not.
TEST_F(SRSDeckReads, TheMasteredCountCoversTheDeckAskedFor) {
  for (const bool attached : {true, false}) {
    attached ? Open() : OpenDetached();
    // Without this check both passes could run the same path unnoticed.
    ASSERT_EQ(Adapter->DeckAttached(), attached);
    Adapter->WriteCardState("user-1", "card-1", TSRSCardState{"card-1", 4});
    Adapter->WriteCardState("user-1", "card-2", TSRSCardState{"card-2", 2});
    // Stage 5 would pass every minimum below, so only its absence from the deck keeps this state
    // out.
    Adapter->WriteCardState("user-1", "elsewhere", TSRSCardState{"elsewhere", 5});
    Adapter->WriteCardState("user-2", "card-3", TSRSCardState{"card-3", 5});
    EXPECT_EQ(Adapter->CountCardsByMinStage("user-1", "es-nl", 0), 2) << attached;
    // The minimum is 3: card-1 at stage 4 passes, card-2 at 2 does not. The user-2 check shows
    // that a stage equal to the minimum counts.
    EXPECT_EQ(Adapter->CountCardsByMinStage("user-1", "es-nl", 3), 1) << attached;
    EXPECT_EQ(Adapter->CountCardsByMinStage("user-1", "es-de", 0), 0) << attached;
    EXPECT_EQ(Adapter->CountCardsByMinStage("user-2", "es-nl", 5), 1) << attached;
  }
}

// Only cards not kept are read; a card the reader gives nothing for is kept
// empty; a lookup that would pass the limit starts from nothing, and still
// answers for every card asked.
TEST(SRSDeckCardValues, ReadOnlyWhatIsNotKept) {
  TDeckCardValues<std::string> kept(3);
  std::vector<std::set<std::string>> reads;
  const auto reader = [&](const std::set<std::string>& AMissing) {
    reads.push_back(AMissing);
    std::map<std::string, std::string> values;
    for (const std::string& id : AMissing)
      if (id != "none") values[id] = "v-" + id;
    return values;
  };
  using TValues = std::map<std::string, std::string>;
  EXPECT_EQ(kept.Get({"a", "none"}, reader), (TValues{{"a", "v-a"}, {"none", ""}}));
  // Only b is missing, as none was kept empty. That makes three values, which the limit of 3 still
  // allows.
  EXPECT_EQ(kept.Get({"none", "b", "a"}, reader), (TValues{{"a", "v-a"}, {"b", "v-b"}, {"none", ""}}));
  EXPECT_EQ(kept.Get({"a", "b"}, reader), (TValues{{"a", "v-a"}, {"b", "v-b"}}));
  // Two more would make five, so a, b and none are dropped before c and d are kept.
  EXPECT_EQ(kept.Get({"c", "d"}, reader), (TValues{{"c", "v-c"}, {"d", "v-d"}}));
  // D is still kept, but a went with the drop and is read again.
  EXPECT_EQ(kept.Get({"d", "a"}, reader), (TValues{{"a", "v-a"}, {"d", "v-d"}}));
  // Five lookups make four reads, because the third found both its cards kept.
  const std::vector<std::set<std::string>> expected = {{"a", "none"}, {"b"}, {"c", "d"}, {"a"}};
  EXPECT_EQ(reads, expected);
}

// A table kept whole answers every card, those it lacks with nothing, and
// reads no card again; one too large to keep whole leaves the reads by card.
TEST(SRSDeckCardValues, ATableKeptWholeReadsNoCard) {
  std::vector<std::set<std::string>> reads;
  const auto reader = [&](const std::set<std::string>& AMissing) {
    reads.push_back(AMissing);
    // This reader finds nothing, so a value such as v-a can only come from the table kept whole.
    return std::map<std::string, std::string>{};
  };
  using TValues = std::map<std::string, std::string>;
  TDeckCardValues<std::string> whole(3);
  int wholeReads = 0;
  const auto all = [&]() -> std::optional<TValues> {
    ++wholeReads;
    return TValues{{"a", "v-a"}, {"b", "v-b"}};
  };
  whole.KeepWholeOnce(all);
  whole.KeepWholeOnce(all);
  EXPECT_EQ(wholeReads, 1);
  // Five ids exceed the limit of 3, yet this neither drops the table nor calls the reader for x, y
  // and z.
  EXPECT_EQ(whole.Get({"a", "x", "y", "z", "b"}, reader),
            (TValues{{"a", "v-a"}, {"b", "v-b"}, {"x", ""}, {"y", ""}, {"z", ""}}));
  EXPECT_TRUE(reads.empty());

  TDeckCardValues<std::string> byCard(3);
  // An empty optional says the table was too large, so the next lookup goes to the reader.
  byCard.KeepWholeOnce([] { return std::optional<TValues>(); });
  EXPECT_EQ(byCard.Get({"a"}, reader), (TValues{{"a", ""}}));
  EXPECT_EQ(reads, (std::vector<std::set<std::string>>{{"a"}}));
}

}  // namespace
}  // namespace Kova
