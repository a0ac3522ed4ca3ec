// The deck's definitions, read from the deck store, and the counts over the
// learner's card states.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Storage.Rows.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using Rows = TSRSStorageRows;

const char* const CardsTable = "cards";
const char* const CardStateTable = "srs_card_state";

// The texts of AValueColumn by their AKeyColumn, in the order of the rows;
// rows with an empty key or text left out.
std::map<std::string, TStringArray> GroupTexts(const std::vector<TRelationalRecord>& ARows, const char* AKeyColumn,
                                               const char* AValueColumn) {
  // The rows (c1, x), (c2, y), (c1, z) give c1 the texts x and z, and c2 the text y. A text that
  // occurs twice for a key stays in twice.
  std::map<std::string, TStringArray> read;
  for (const TRelationalRecord& row : ARows) {
    const std::string key = Rows::GetStringValue(row, AKeyColumn);
    std::string text = Rows::GetStringValue(row, AValueColumn);
    if (!key.empty() && !text.empty()) read[key].push_back(std::move(text));
  }
  return read;
}

}  // namespace

// Returns null when the store has no such deck. The new deck stays owned here until every field is
// filled, and only release() hands it over, so an exception on the way leaves nothing behind.
TSRSDeck* TSRSRelationalStorageAdapter::ReadDeck(const std::string& ADeckId) {
  KOVA_TRACK();
  TRelationalQueryPtr query = DeckTable("deck_info").Query();
  const TRelationalRecord row = query->Where("deck_uuid", rwoEquals, ADeckId).First();
  if (Rows::RecordIsEmpty(row)) return nullptr;
  // Freed again when a column is missing.
  TOwnedPtr<TSRSDeck> deck(New<TSRSDeck>(this));
  deck->Id = Rows::GetStringValue(row, "deck_uuid");
  deck->Name = Rows::GetStringValue(row, "name");
  deck->Description = Rows::GetStringValue(row, "description");
  deck->TotalCards = Rows::GetIntegerValue(row, "total_cards");
  deck->BandSize = Rows::GetIntegerValue(row, "band_size");
  return deck.release();
}

// The deck is checked on the card's own row only; when that is not found the result is null and
// the other tables are not read. Each of those then takes a statement of its own, so this suits
// single cards rather than long lists.
TSRSCard* TSRSRelationalStorageAdapter::ReadCard(const std::string& ADeckId, const std::string& ACardId) {
  KOVA_TRACK();
  TRelationalQueryPtr query = DeckTable(CardsTable).Query();
  const TRelationalRecord row =
      query->Where("deck_uuid", rwoEquals, ADeckId).Where("card_uuid", rwoEquals, ACardId).First();
  if (Rows::RecordIsEmpty(row)) return nullptr;
  // Freed again when a read fails.
  TOwnedPtr<TSRSCard> card(Rows::BuildCardFromRecord(this, row));
  // The card's other tables, by card id only.
  const auto rowsOf = [&](const char* ATable) {
    TRelationalQueryPtr rows = DeckTable(ATable).Query();
    return rows->Where("card_uuid", rwoEquals, ACardId).All();
  };
  Rows::ApplyMediaToCard(*card, rowsOf("card_media"));
  Rows::ApplyVariantsToCard(*card, rowsOf("card_variants"));
  Rows::ApplyTagsToCard(*card, rowsOf("card_tags"));
  Rows::ApplyPrereqsToCard(*card, rowsOf("card_prerequisites"));
  Rows::ApplyRelationsToCard(*card, rowsOf("card_relations"));
  Rows::ApplyExclusionsToCard(*card, rowsOf("card_exclude_distractor"));
  return card.release();
}

// An id that the deck does not hold is missing from the map, not mapped to an empty text. With no
// ids asked for, no statement is run.
TSRSCardSkillTypes TSRSRelationalStorageAdapter::ReadCardSkillTypes(const std::string& ADeckId,
                                                                    const TStringArray& ACardIds) {
  KOVA_TRACK();
  TSRSCardSkillTypes skillTypes;
  if (ACardIds.empty()) return skillTypes;
  TRelationalQueryPtr query = DeckTable(CardsTable).Query();
  query->Select({"card_uuid", "skill_type"})
      .Where("deck_uuid", rwoEquals, ADeckId)
      .Where("card_uuid", rwoIn, TRelationalValueList(ACardIds.begin(), ACardIds.end()));
  for (const TRelationalRecord& row : query->All()) {
    const std::string cardId = Rows::GetStringValue(row, "card_uuid");
    if (!cardId.empty()) skillTypes[cardId] = Rows::GetStringValue(row, "skill_type");
  }
  return skillTypes;
}

// The statement sets no order, so the ids come as the store gives them.
TStringArray TSRSRelationalStorageAdapter::ReadCardIdsByConceptId(const std::string& ADeckId,
                                                                  const std::string& AConceptId) {
  KOVA_TRACK();
  TRelationalQueryPtr query = DeckTable(CardsTable).Query();
  query->Where("deck_uuid", rwoEquals, ADeckId).Where("concept_uuid", rwoEquals, AConceptId);
  TStringArray cardIds;
  for (const TRelationalRecord& row : query->All()) {
    std::string cardId = Rows::GetStringValue(row, "card_uuid");
    if (!cardId.empty()) cardIds.push_back(std::move(cardId));
  }
  return cardIds;
}

// Counts the learner's state rows at AMinStage or above whose card is in the deck. Cards without a
// state row are not counted, even for an AMinStage of 0.
int32_t TSRSRelationalStorageAdapter::CountCardsByMinStage(const std::string& AUserId, const std::string& ADeckId,
                                                           int32_t AMinStage) {
  KOVA_TRACK();
  IRelationalTable& states = UserTable(CardStateTable);
  TRelationalQueryPtr query = states.Query();
  query->Where("user_uuid", rwoEquals, AUserId).Where("stage", rwoGreaterOrEqual, AMinStage);
  // The deck's cards: a sub-query on the attached deck, else the deck's ids,
  // which a long list counts in batches.
  if (FDeckAttached) {
    // Made from the learner's gateway although it reads the deck's table, because it becomes part
    // of a statement that runs on the learner's connection; DeckRef names the attached table
    // there.
    TRelationalQueryPtr deckCards = states.Query();
    deckCards->Select({"card_uuid"}).From(DeckRef(CardsTable), "").Where("deck_uuid", rwoEquals, ADeckId);
    query->WhereIn("card_uuid", deckCards.get());
  } else {
    TRelationalQueryPtr deckCards = DeckTable(CardsTable).Query();
    TRelationalValueList cardIds;
    deckCards->Select({"card_uuid"}).Where("deck_uuid", rwoEquals, ADeckId).Each([&](const TRelationalValueList& ARow) {
      cardIds.push_back(ARow[0]);
    });
    query->Where("card_uuid", rwoIn, cardIds);
  }
  return query->Count();
}

// Counts over all of the learner's cards, whatever their deck. A state whose due date is NULL is
// not counted, as a comparison with NULL is not true, unlike in ApplyStateFilters, which lets it
// pass; a due date of 0 is counted for any AMaxDueDate from 0 up.
int32_t TSRSRelationalStorageAdapter::CountCardsDue(const std::string& AUserId, TDate AMaxDueDate,
                                                    int32_t AMinStage) {
  KOVA_TRACK();
  // The ignored cards as a sub-query: one statement, and no id list however many there are.
  TRelationalQueryPtr query = UserTable(CardStateTable).Query();
  query->Where("user_uuid", rwoEquals, AUserId)
      .Where("stage", rwoGreaterOrEqual, AMinStage)
      .Where("due_date", rwoLessOrEqual, AMaxDueDate)
      .WhereNotIn("card_uuid", FlagQuery(AUserId, cfIgnored).get());
  return query->Count();
}

// Tries once to keep the whole table, so later cards need no statement of their own; when
// ReadAllDeckTexts finds the table too large, the texts are read by card id. A card without
// variants gets an empty list, as [] adds the missing entry.
TStringArray TSRSRelationalStorageAdapter::DeckVariants(const std::string& ACardId) {
  KOVA_TRACK();
  FDeckVariants.KeepWholeOnce([&] { return ReadAllDeckTexts("card_variants", "card_uuid", "variant_text"); });
  return FDeckVariants.Get({ACardId}, [&](const std::set<std::string>& AMissing) {
    return ReadDeckTexts("card_variants", "card_uuid", "variant_text", AMissing);
  })[ACardId];
}

// The key is the card being asked, the value the card to keep out of its answers. A row with
// card_uuid B and excluded_for_card_uuid A puts B in the list for A, but not A in the list for B.
TStringArray TSRSRelationalStorageAdapter::DeckExclusions(const std::string& ACardId) {
  KOVA_TRACK();
  // A row reads: "card_uuid" is no wrong answer for "excluded_for_card_uuid".
  FDeckExclusions.KeepWholeOnce(
      [&] { return ReadAllDeckTexts("card_exclude_distractor", "excluded_for_card_uuid", "card_uuid"); });
  return FDeckExclusions.Get({ACardId}, [&](const std::set<std::string>& AMissing) {
    return ReadDeckTexts("card_exclude_distractor", "excluded_for_card_uuid", "card_uuid", AMissing);
  })[ACardId];
}

// Keys without rows have no entry in the result, so a caller that needs one for each key must add
// the empty ones itself.
std::map<std::string, TStringArray> TSRSRelationalStorageAdapter::ReadDeckTexts(const char* ATable,
                                                                               const char* AKeyColumn,
                                                                               const char* AValueColumn,
                                                                               const std::set<std::string>& AKeys) {
  KOVA_TRACK();
  TRelationalQueryPtr query = DeckTable(ATable).Query();
  query->Select({AKeyColumn, AValueColumn}).Where(AKeyColumn, rwoIn, TRelationalValueList(AKeys.begin(), AKeys.end()));
  return GroupTexts(query->All(), AKeyColumn, AValueColumn);
}

std::optional<std::map<std::string, TStringArray>> TSRSRelationalStorageAdapter::ReadAllDeckTexts(
    const char* ATable, const char* AKeyColumn, const char* AValueColumn) {
  KOVA_TRACK();
  // A row past those kept whole says the table is too large, without reading the rows before it.
  TRelationalQueryPtr past = DeckTable(ATable).Query();
  // Skipping kDeckWholeRows rows finds something only if there is at least one more, so a table of
  // exactly that many is still read whole. No value means too large; an empty map means that the
  // table was read and held no texts.
  if (!past->Select({AKeyColumn}).Limit(1).Offset(kDeckWholeRows).First().empty()) return std::nullopt;
  TRelationalQueryPtr query = DeckTable(ATable).Query();
  query->Select({AKeyColumn, AValueColumn});
  return GroupTexts(query->All(), AKeyColumn, AValueColumn);
}

// Hands AVisit the rows of a card from every deck in the store, so the visitor must test the deck
// itself, as KeptStatePool does.
void TSRSRelationalStorageAdapter::VisitDeckCardRows(
    const std::vector<std::string>& ACardIds,
    const std::function<void(const std::string&, const std::vector<TSRSDeckCardRow>&)>& AVisit) {
  KOVA_TRACK();
  const auto readRows = [&](const std::set<std::string>& AMissing) {
    TRelationalQueryPtr query = DeckTable(CardsTable).Query();
    query->Select(TSRSDeckCardRow::Columns())
        .Where("card_uuid", rwoIn, TRelationalValueList(AMissing.begin(), AMissing.end()));
    std::map<std::string, std::vector<TSRSDeckCardRow>> read;
    query->Each([&](const TRelationalValueList& AValues) {
      // The first value is the key, so TSRSDeckCardRow::Columns() must begin with the card id. A
      // row whose id is no text is skipped.
      if (AValues[0].Kind() == rvkText) read[AValues[0].AsText()].push_back(TSRSDeckCardRow::Read(AValues));
    });
    return read;
  };
  FDeckCardRows.Visit(ACardIds, readRows, AVisit);
}

// Gives the deck's rows within the rank bounds in card id order, or null when there are too many
// to keep. Only deck and rank make the key, so requests that differ in other conditions share a
// range and must test those themselves. The pointer leads into the cache and holds only until a
// later call clears it.
const std::vector<TSRSDeckCardRow>* TSRSRelationalStorageAdapter::DeckRange(const std::string& ADeckId,
                                                                            const TSRSStorageFilter& AFilter) {
  KOVA_TRACK();
  const TDeckPoolKey key{ADeckId, "", AFilter.RankMin, AFilter.RankMax};
  auto kept = FDeckRanges.find(key);
  if (kept == FDeckRanges.end()) {
    // One row past the most that may be kept tells a range too long to keep.
    TRelationalQueryPtr query = DeckTable(CardsTable).Query();
    query->Select(TSRSDeckCardRow::Columns()).Where("deck_uuid", rwoEquals, ADeckId);
    if (key.RankMin != 0) query->Where("rank", rwoGreaterOrEqual, key.RankMin);
    if (key.RankMax != 0) query->Where("rank", rwoLessOrEqual, key.RankMax);
    InCardIdOrder(*query, "card_uuid").Limit(static_cast<int32_t>(kDeckCacheCards + 1));
    TDeckRange range;
    query->Each([&](const TRelationalValueList& AValues) { range.Rows.push_back(TSRSDeckCardRow::Read(AValues)); });
    range.Whole = range.Rows.size() <= kDeckCacheCards;
    // The rows go but the entry stays, so the next call for the same range returns null at once
    // instead of reading it again.
    if (!range.Whole) range.Rows = {};
    // When the new range would pass either limit, all kept ranges go, not just the oldest, and the
    // row count starts again from 0. This must happen before the new range is added, or it would
    // be dropped too.
    if (FDeckRanges.size() >= kDeckCacheEntries || FDeckRangeRows + range.Rows.size() > kDeckCacheCards) {
      FDeckRanges.clear();
      FDeckRangeRows = 0;
    }
    // Counted before the move below, which takes the rows out of range.
    FDeckRangeRows += range.Rows.size();
    kept = FDeckRanges.emplace(key, std::move(range)).first;
  }
  return kept->second.Whole ? &kept->second.Rows : nullptr;
}

}  // namespace Kova
