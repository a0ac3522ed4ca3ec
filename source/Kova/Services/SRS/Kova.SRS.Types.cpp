/*
 * Implements the behaviour behind the shared records: comparing answers, copying cards, band
 * arithmetic and freeing events. Answers are compared by key: AnswerKey reduces a text to the part
 * that counts, TSRSAnswerKeys stores such keys, and TSRSCard::Accepts builds a set of them for one
 * test. The routines keep no state between calls, apart from the keys a TSRSAnswerKeys object
 * gathers.
 */
#include "Kova.SRS.Types.h"

#include <algorithm>
#include <string_view>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// The articles of the decks' answer language, Dutch.
constexpr std::string_view kArticles[] = {"de ", "het ", "een "};

// The part of an answer that answers compare, without a trailing note in
// brackets, then without a leading article (in any case); compared without
// ASCII case. A view of AText: testing many texts makes no copies.
std::string_view AnswerKey(std::string_view AText) {
  std::string_view text = Trim(AText);
  // Only the last note goes, and only at the very end: "man (echtgenoot)" becomes "man", while
  // "bank (geld) (zit)" becomes "bank (geld)". This comes before the article step, so "De man
  // (echtgenoot)" ends as "man". A text that is all note leaves an empty key.
  if (text.ends_with(')')) {
    const size_t open = text.rfind('(');
    if (open != std::string_view::npos) text = Trim(text.substr(0, open));
  }
  for (const std::string_view article : kArticles) {
    // Each article includes its space, so "deur" is not cut to "ur", and a bare "de" stays as it
    // is. The first match returns, so at most one article is removed.
    if (text.size() > article.size() && SameText(text.substr(0, article.size()), article))
      return Trim(text.substr(article.size()));
  }
  return text;
}

}  // namespace

int32_t TSRSConfigSnapshot::MaxStage() const {
  KOVA_TRACK();
  // The empty case is handled apart because size() is unsigned and 0 - 1 would wrap. Eight
  // intervals give stages 0 to 7.
  return StageIntervals.empty() ? 0 : static_cast<int32_t>(StageIntervals.size() - 1);
}

TSRSCard::TSRSCard(TKovaObject* AOwner) : TKovaObject(AOwner) { KOVA_TRACK(); }

// Copies field by field, so a field added to TSRSCard must be added here too, or clones silently
// keep its default.
TSRSCard* TSRSCard::Clone(TKovaObject* AOwner, const TSRSCard& ASource) {
  KOVA_TRACK();
  TSRSCard* card = New<TSRSCard>(AOwner);
  card->Id = ASource.Id;
  card->ConceptId = ASource.ConceptId;
  card->Direction = ASource.Direction;
  card->SkillType = ASource.SkillType;
  card->Prompt = ASource.Prompt;
  card->Answer = ASource.Answer;
  card->AcceptableVariants = ASource.AcceptableVariants;
  card->BlockedUntil = ASource.BlockedUntil;
  card->DistractorPool = ASource.DistractorPool;
  card->Category = ASource.Category;
  card->Tags = ASource.Tags;
  card->Rank = ASource.Rank;
  card->FacetType = ASource.FacetType;
  card->FacetSense = ASource.FacetSense;
  card->FacetGroup = ASource.FacetGroup;
  card->ExcludeAsDistractorFor = ASource.ExcludeAsDistractorFor;
  card->ContextSentence = ASource.ContextSentence;
  card->FalseFriends = ASource.FalseFriends;
  card->SoundsLike = ASource.SoundsLike;
  card->SimilarTo = ASource.SimilarTo;
  return card;
}

bool TSRSCard::Accepts(const std::string& AText) const {
  KOVA_TRACK();
  // Builds the whole key set for a single test; to check many texts against one card, keep a
  // TSRSAnswerKeys instead.
  return TSRSAnswerKeys(Answer.Text, AcceptableVariants).Accepts(AText);
}

TSRSAnswerKeys::TSRSAnswerKeys(std::string_view AAnswer, const TStringArray& AVariants) {
  KOVA_TRACK();
  FKeys.reserve(AVariants.size() + 1);
  // The key is a view into the caller's text, so it is copied into a string that can outlive that
  // text.
  FKeys.emplace_back(AnswerKey(AAnswer));
  for (const std::string& variant : AVariants) FKeys.emplace_back(AnswerKey(variant));
}

bool TSRSAnswerKeys::Accepts(std::string_view AText) const {
  KOVA_TRACK();
  const std::string_view key = AnswerKey(AText);
  // The empty test matters because a blank variant is stored as an empty key, which a blank answer
  // would otherwise match.
  return !key.empty() &&
         std::any_of(FKeys.begin(), FKeys.end(), [&](const std::string& AKey) { return SameText(key, AKey); });
}

bool TSRSAnswerKeys::Add(std::string_view AText) {
  KOVA_TRACK();
  // After "De man", adding "man (echtgenoot)" returns false. A text with an empty key is never
  // accepted, so it is added and returns true each time.
  if (Accepts(AText)) return false;
  FKeys.emplace_back(AnswerKey(AText));
  return true;
}

TSRSDeck::TSRSDeck(TKovaObject* AOwner) : TKovaObject(AOwner) { KOVA_TRACK(); }

int32_t TSRSDeck::TotalBands() const {
  KOVA_TRACK();
  if (BandSize <= 0) return 0;
  // Rounds up: 95 cards in bands of 20 give (95 + 19) / 20 = 5, and 100 cards also give 5. The sum
  // is made in 64 bits so that adding the band size cannot overflow.
  return static_cast<int32_t>((int64_t{TotalCards} + BandSize - 1) / BandSize);
}

TSRSAnswerEvent::TSRSAnswerEvent(TKovaObject* AOwner) : TKovaObject(AOwner) { KOVA_TRACK(); }

TSRSOverrideEvent::TSRSOverrideEvent(TKovaObject* AOwner) : TKovaObject(AOwner) {
  KOVA_TRACK();
}

std::string SRSQueryTypeToLabel(TSRSQueryType AQueryType) {
  KOVA_TRACK();
  // The labels stand in the order of TSRSQueryType, whose value is the index; a value past the end
  // yields an empty string.
  static const char* const kLabels[kSRSQueryTypeCount] = {"due", "new", "lower", "higher", "dopamine", "placement"};
  return AQueryType < kSRSQueryTypeCount ? kLabels[AQueryType] : "";
}

// Computed in 64 bits: a 32-bit product of large arguments would overflow.
int32_t BandToRankMin(int32_t ABand, int32_t ABandSize) {
  KOVA_TRACK();
  if (ABand <= 0) return 0;
  // Band 3 of size 20 starts at 20 * 2 + 1 = 41, right after band 2 ends at 40.
  return static_cast<int32_t>(int64_t{ABandSize} * (ABand - 1) + 1);
}

int32_t BandToRankMax(int32_t ABand, int32_t ABandSize) {
  KOVA_TRACK();
  if (ABand <= 0) return 0;
  // Takes no account of the deck's size: with 95 cards in bands of 20, band 5 still ends at 100.
  return static_cast<int32_t>(int64_t{ABand} * ABandSize);
}

bool IsFirstShowingOn(const TSRSCardState& ACard, TDate ADate) {
  KOVA_TRACK();
  // A date equal to or before the last showing gives false, so a clock set back does not make a
  // card count as first shown again.
  return ACard.LastShownDate == 0 || ADate > ACard.LastShownDate;
}

namespace {
template <class TEvent>
void FreeEvents(std::vector<TEvent*>& AEvents) {
  // Newest first, as their owner's list holds them.
  for (auto event = AEvents.rbegin(); event != AEvents.rend(); ++event) FreeObject(*event);
  // The pointers are dangling once their objects are freed, so the array is emptied before anyone
  // can read them.
  AEvents.clear();
}
}  // namespace

void FreeAnswerEvents(TSRSAnswerEvents& AEvents) {
  KOVA_TRACK();
  FreeEvents(AEvents);
}

void FreeOverrideEvents(TSRSOverrideEvents& AEvents) {
  KOVA_TRACK();
  FreeEvents(AEvents);
}

TSRSEventOutline AnswerEventOutline(const TSRSAnswerEvent& AEvent) {
  KOVA_TRACK();
  // Filled by position, so the order must match the fields of TSRSEventOutline. Neighbours share
  // types, three strings and three flags, so two swapped values would still compile.
  return {AEvent.UserId,         AEvent.DeckId,  AEvent.SessionId,           AEvent.TimestampUTC,
          AEvent.ResponseTimeMs, AEvent.Correct, AEvent.IsFirstShowingToday, AEvent.IsDopamineCard,
          AEvent.TotalExposuresBefore};
}

}  // namespace Kova
