/*
 * Checks the card types and their small helper functions: stage and rank arithmetic, labels,
 * cloning, answer matching and the freeing of event arrays. Objects are created under a test root
 * that owns them, and the root's count of owned objects shows whether a free really took place.
 * FullCard supplies the filled card for the clone test, while the matching test sets only the
 * answer text and variants it needs.
 */
#include <gtest/gtest.h>

#include "TestRoot.h"

#include "Kova.SRS.Types.h"

namespace Kova {
namespace {

using Testing::TTestRoot;

TEST(SRSTypes, MaxStageIsTheLastIntervalIndex) {
  // The highest stage is the number of intervals less one, so 10 intervals give 9. An empty list
  // gives 0 rather than -1.
  const struct { size_t intervals; int32_t maxStage; } cases[] = {{0, 0}, {1, 0}, {10, 9}, {15, 14}};
  for (const auto& c : cases) {
    TSRSConfigSnapshot snapshot;
    snapshot.StageIntervals.assign(c.intervals, 1);
    EXPECT_EQ(snapshot.MaxStage(), c.maxStage) << c.intervals;
  }
}

TEST(SRSTypes, BandsSpanConsecutiveRanks) {
  // Band b of size s runs from (b - 1) * s + 1 to b * s: band 3 of 50 starts at 2 * 50 + 1 = 101
  // and ends at 150. A band of zero or below has no ranks, and both ends are 0.
  const struct { int32_t band, size, first, last; } cases[] = {
      {1, 50, 1, 50}, {3, 50, 101, 150}, {2, 100, 101, 200}, {0, 50, 0, 0}, {-2, 50, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(BandToRankMin(c.band, c.size), c.first) << c.band;
    EXPECT_EQ(BandToRankMax(c.band, c.size), c.last) << c.band;
  }
}

TEST(SRSTypes, QueryTypeLabels) {
  const struct { TSRSQueryType type; const char* label; } cases[] = {
      {qtDue, "due"},           {qtNew, "new"},           {qtLowerSample, "lower"},
      {qtHigherSample, "higher"}, {qtDopamine, "dopamine"}, {qtPlacement, "placement"}};
  for (const auto& c : cases) EXPECT_EQ(SRSQueryTypeToLabel(c.type), c.label);
}

// Returns a card owned by the given owner. Prompt and Answer leave different members empty, so
// that between them each member holds a value somewhere and a copy that drops one shows up in the
// comparison.
TSRSCard* FullCard(TKovaObject* owner) {
  TSRSCard* card = New<TSRSCard>(owner);
  card->Id = "c1";
  card->ConceptId = "concept";
  card->Direction = "es-nl";
  card->SkillType = "vocab";
  card->Prompt = {"p", TSRSMediaTypes{mtText, mtAudio}, "perro", "", "perro.wav", "", ""};
  card->Answer = {"a", TSRSMediaTypes{mtText, mtImage}, "hond", "hond.png", "", "v.mp4", "anim"};
  card->AcceptableVariants = {"hond", "de hond"};
  card->BlockedUntil = {{"c0", 3}};
  card->DistractorPool = "animals";
  card->Category = "noun";
  card->Tags = {"a1", "pets"};
  card->Rank = 17;
  card->FacetType = "ft";
  card->FacetSense = "fs";
  card->FacetGroup = "fg";
  card->ExcludeAsDistractorFor = {"c9"};
  card->ContextSentence = "El perro ladra.";
  card->FalseFriends = {"pero"};
  card->SoundsLike = {"berro"};
  card->SimilarTo = {"gato"};
  return card;
}

TEST(SRSTypes, CloneCopiesEveryFieldAndSharesNothing) {
  TOwnedPtr<TTestRoot> root(New<TTestRoot>());
  TOwnedPtr<TTestRoot> otherRoot(New<TTestRoot>());
  TSRSCard* source = FullCard(root.get());
  // The clone goes to a different root than the source, so that its owner is seen to come from the
  // argument and not from the copied card.
  TSRSCard* clone = TSRSCard::Clone(otherRoot.get(), *source);

  EXPECT_EQ(clone->Owner(), otherRoot.get());
  EXPECT_EQ(clone->Id, "c1");
  EXPECT_EQ(clone->ConceptId, "concept");
  EXPECT_EQ(clone->Direction, "es-nl");
  EXPECT_EQ(clone->SkillType, "vocab");
  EXPECT_EQ(clone->Prompt, source->Prompt);
  EXPECT_EQ(clone->Answer, source->Answer);
  EXPECT_EQ(clone->AcceptableVariants, source->AcceptableVariants);
  EXPECT_EQ(clone->BlockedUntil, source->BlockedUntil);
  EXPECT_EQ(clone->DistractorPool, "animals");
  EXPECT_EQ(clone->Category, "noun");
  EXPECT_EQ(clone->Tags, source->Tags);
  EXPECT_EQ(clone->Rank, 17);
  EXPECT_EQ(clone->FacetType, "ft");
  EXPECT_EQ(clone->FacetSense, "fs");
  EXPECT_EQ(clone->FacetGroup, "fg");
  EXPECT_EQ(clone->ExcludeAsDistractorFor, source->ExcludeAsDistractorFor);
  EXPECT_EQ(clone->ContextSentence, "El perro ladra.");
  EXPECT_EQ(clone->FalseFriends, source->FalseFriends);
  EXPECT_EQ(clone->SoundsLike, source->SoundsLike);
  EXPECT_EQ(clone->SimilarTo, source->SimilarTo);

  // One change each to an array, to a member of a nested record and to an element inside an array:
  // a clone that shared storage at any of these depths would alter the source too.
  clone->Tags.push_back("changed");
  clone->Prompt.Text = "gato";
  clone->BlockedUntil[0].MinStage = 9;
  EXPECT_EQ(source->Tags, (TStringArray{"a1", "pets"}));
  EXPECT_EQ(source->Prompt.Text, "perro");
  EXPECT_EQ(source->BlockedUntil[0].MinStage, 3);

  // Each lives in its own owner's tree: freeing the source leaves the clone.
  source->Free();
  EXPECT_EQ(root->OwnedObjectCount(), 0);
  EXPECT_EQ(clone->Id, "c1");
}

TEST(SRSTypes, ACardAcceptsItsAnswerAndVariantsWithoutCaseArticleOrNote) {
  TOwnedPtr<TTestRoot> root(New<TTestRoot>());
  TSRSCard* estar = New<TSRSCard>(root.get());
  estar->Answer.Text = "zijn (toestand, plaats)";
  estar->AcceptableVariants = {"zich bevinden", "het verblijf"};
  TSRSCard* hombre = New<TSRSCard>(root.get());
  hombre->Answer.Text = "de man";
  // Both sides are compared after dropping the case, outer spaces, a closing note in brackets and
  // a leading article. "  zijn (werkwoord) " becomes "zijn", which is also what is left of "zijn
  // (toestand, plaats)". The article need not be the right one ("het man"), but it must be a
  // separate word ("deman" fails) with something after it ("de" fails).
  const struct {
    TSRSCard* card;
    const char* text;
    bool accepted;
  } cases[] = {
      {estar, "zijn", true},
      {estar, "Zijn", true},
      {estar, "  zijn (werkwoord) ", true},
      {estar, "zijn (toestand, plaats)", true},
      {estar, "ZICH bevinden", true},
      {estar, "verblijf", true},        // a variant's article
      {estar, "een verblijf", true},
      {estar, "zijn toestand", false},  // the note only at the end, in brackets
      {estar, "(zijn)", false},
      {estar, "zij", false},
      {estar, "bevinden", false},
      {estar, "", false},
      {hombre, "man", true},
      {hombre, "De man", true},
      {hombre, "het man", true},
      {hombre, "de  man", true},
      {hombre, "de", false},
      {hombre, "de mannen", false},
      {hombre, "deman", false},
      {hombre, "man (echtgenoot)", true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.card->Accepts(c.text), c.accepted) << c.text;
  // A card without an answer text accepts nothing, not even an empty option.
  TSRSCard* empty = New<TSRSCard>(root.get());
  EXPECT_FALSE(empty->Accepts(""));
  // Stripping the note leaves nothing here, and nothing must not match the card's equally empty
  // answer.
  EXPECT_FALSE(empty->Accepts("()"));
}

TEST(SRSTypes, FreeingEventArraysFreesEveryEventAndEmptiesTheArray) {
  TOwnedPtr<TTestRoot> root(New<TTestRoot>());
  // The root owns the events and the arrays merely point to them, so the count falls by the number
  // of events freed: 3, then 1 after the two answers, then 0. The arrays must end empty because
  // their pointers would otherwise refer to freed objects.
  TSRSAnswerEvents answers{New<TSRSAnswerEvent>(root.get()), New<TSRSAnswerEvent>(root.get())};
  TSRSOverrideEvents overrides{New<TSRSOverrideEvent>(root.get())};
  ASSERT_EQ(root->OwnedObjectCount(), 3);
  FreeAnswerEvents(answers);
  EXPECT_EQ(root->OwnedObjectCount(), 1);
  EXPECT_TRUE(answers.empty());
  FreeOverrideEvents(overrides);
  EXPECT_EQ(root->OwnedObjectCount(), 0);
  EXPECT_TRUE(overrides.empty());
}

}  // namespace
}  // namespace Kova
