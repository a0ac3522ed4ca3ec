// The candidate cards of a study request: the deck's cards joined with the
// learner's state, filtered, sorted and cut in memory.
#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.CandidatePolicy.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Storage.Rows.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using Rows = TSRSStorageRows;

const char* const CardStateTable = "srs_card_state";

// Columns of the table under the alias ATable, each under its own name.
std::vector<std::string> Qualified(const std::string& ATable, const std::vector<std::string>& AColumns) {
  // A column card_uuid under the alias cards goes out as "cards.card_uuid as card_uuid", so a join
  // of two tables that share column names still yields plain names.
  std::vector<std::string> fields;
  for (const std::string& column : AColumns) fields.push_back(ATable + "." + column + " as " + column);
  return fields;
}

// The candidate's deck columns, then its state columns, in the order the row builders read them.
const std::vector<std::string>& DeckFields() {
  // Built on the first call and shared afterwards. The length of this list is also the place where
  // the state columns start in a joined row, which ListCandidates relies on.
  static const std::vector<std::string> fields = Qualified("cards", TSRSStorageRows::CandidateDeckColumns());
  return fields;
}
const std::vector<std::string>& StateFields() {
  static const std::vector<std::string> fields = Qualified("card_state", TSRSStorageRows::CardStateColumns());
  return fields;
}

TRelationalValueList ValueList(const TStringArray& ATexts) {
  return TRelationalValueList(ATexts.begin(), ATexts.end());
}

// Keeps the order of the candidates, and an id listed twice stays in twice.
TStringArray CandidateIds(const TSRSCardCandidates& ACandidates) {
  TStringArray ids;
  for (const TSRSCardCandidate& candidate : ACandidates) ids.push_back(candidate.CardId);
  return ids;
}

// The rows kept in memory are not tested for tags, so both kept pools decline a filter for which
// this is true and the request goes to a statement, where ApplyDeckFilters tests them.
bool HasTagFilter(const TSRSStorageFilter& AFilter) {
  return !AFilter.IncludeTags.empty() || !AFilter.ExcludeTags.empty();
}

// The conditions ApplyStateFilters and ApplyDeckFilters (tags aside) put on a statement, on one row.
bool PassesStateFilters(const TSRSCardState& AState, const TSRSStorageFilter& AFilter) {
  // A MinStage of 0 or less sets no lower bound, while only -1 lifts the upper one: a MaxStage of
  // 0 is a real limit that lets no stage above 0 through.
  if (AFilter.MinStage > 0 && AState.Stage < AFilter.MinStage) return false;
  if (AFilter.MaxStage != -1 && AState.Stage > AFilter.MaxStage) return false;
  // A state read without a date holds 0, which always passes.
  if (AFilter.MaxDueDate > 0 && AState.DueDate > AFilter.MaxDueDate && AState.DueDate != 0) return false;
  // The day itself counts as shown. With ExcludeShownSinceDate 100, a card last shown on 100 is
  // out, one shown on 99 stays, and so does one never shown (0).
  if (AFilter.ExcludeShownSinceDate > 0 && AState.LastShownDate >= AFilter.ExcludeShownSinceDate &&
      AState.LastShownDate != 0)
    return false;
  return !AFilter.OnlyLeeches || AState.IsLeech;
}

bool PassesDeckFilters(const TSRSDeckCardRow& ARow, const std::string& ADeckId, const TSRSStorageFilter& AFilter) {
  // The deck is tested on each row because VisitDeckCardRows looks rows up by card id alone and
  // may bring rows of other decks.
  if (ARow.DeckId != ADeckId || !RankWithin(ARow, AFilter.RankMin, AFilter.RankMax)) return false;
  // NOT IN: a category that is no text passes no list.
  if (AFilter.ExcludeCategories.empty()) return true;
  return ARow.Category && std::find(AFilter.ExcludeCategories.begin(), AFilter.ExcludeCategories.end(),
                                    *ARow.Category) == AFilter.ExcludeCategories.end();
}

}  // namespace

// Expects the state table under the alias card_state. PassesStateFilters decides the same on a
// state in memory, and ListCandidates may take either way for the same request, so a change to one
// must be made to the other.
void TSRSRelationalStorageAdapter::ApplyStateFilters(IRelationalQuery& AQuery, const TSRSStorageFilter& AFilter) {
  KOVA_TRACK();
  if (AFilter.MinStage > 0) AQuery.Where("card_state.stage", rwoGreaterOrEqual, AFilter.MinStage);
  if (AFilter.MaxStage != -1) AQuery.Where("card_state.stage", rwoLessOrEqual, AFilter.MaxStage);
  // A state without a due or shown date (0 or NULL) always passes.
  const auto dateOrUnset = [&](const char* AField, TRelationalWhereOperator AOperator, TDate ADate) {
    // The three conditions are joined by OR. The NULL test has to be spelled out, because in SQL a
    // comparison with NULL is not true and the row would drop out.
    AQuery.WhereAny({TRelationalWhereCondition::Create(AField, AOperator, static_cast<double>(ADate)),
                     TRelationalWhereCondition::Create(AField, rwoEquals, int32_t{0}),
                     TRelationalWhereCondition::Create(AField, rwoIsNull, TRelationalValue())});
  };
  if (AFilter.MaxDueDate > 0) dateOrUnset("card_state.due_date", rwoLessOrEqual, AFilter.MaxDueDate);
  if (AFilter.ExcludeShownSinceDate > 0)
    dateOrUnset("card_state.last_shown_date", rwoLessThan, AFilter.ExcludeShownSinceDate);
  if (AFilter.OnlyLeeches) AQuery.Where("card_state.is_leech", rwoEquals, true);
}

// Expects the deck's cards under the alias cards. ATagTable is the tag table as the statement's
// own connection sees it: a DeckRef name when the statement runs on the learner's database, the
// plain name on the deck's. A rank bound of 0 means no bound.
void TSRSRelationalStorageAdapter::ApplyDeckFilters(IRelationalTable& AGateway, IRelationalQuery& AQuery,
                                                    const TSRSStorageFilter& AFilter, const std::string& ATagTable) {
  KOVA_TRACK();
  if (AFilter.RankMin != 0) AQuery.Where("cards.rank", rwoGreaterOrEqual, AFilter.RankMin);
  if (AFilter.RankMax != 0) AQuery.Where("cards.rank", rwoLessOrEqual, AFilter.RankMax);
  if (!AFilter.ExcludeCategories.empty())
    AQuery.Where("cards.category", rwoNotIn, ValueList(AFilter.ExcludeCategories));
  // One matching tag is enough, for including and for excluding. With the tags a and b, a card
  // tagged only b passes as included and drops out as excluded. Because this is an EXISTS test and
  // no join, a card with both tags still gives one row.
  const auto tagQuery = [&](const TStringArray& ATags) {
    TRelationalQueryPtr query = AGateway.Query();
    query->Select({"1"})
        .From(ATagTable, "card_tags")
        .WhereFieldCompare("card_tags.card_uuid", rwoEquals, "cards.card_uuid")
        .Where("card_tags.tag", rwoIn, ValueList(ATags));
    return query;
  };
  if (!AFilter.IncludeTags.empty()) AQuery.WhereExists(tagQuery(AFilter.IncludeTags).get());
  if (!AFilter.ExcludeTags.empty()) AQuery.WhereNotExists(tagQuery(AFilter.ExcludeTags).get());
}

// The inner join lets through only cards the learner has a state for; BuildCrossDbPlacementQuery
// gives the rest of the deck. It runs on the learner's connection and reaches the deck's tables
// through DeckRef, so the deck must be attached.
TRelationalQueryPtr TSRSRelationalStorageAdapter::BuildCrossDbReviewQuery(const std::string& AUserId,
                                                                          const std::string& ADeckId,
                                                                          const TSRSStorageFilter& AFilter) {
  KOVA_TRACK();
  IRelationalTable& gateway = UserTable(CardStateTable);
  TRelationalQueryPtr query = gateway.Query();
  std::vector<std::string> fields = DeckFields();
  // The state columns must follow the deck columns: ListCandidates reads the rows by place and
  // looks for the state right after the last deck field.
  fields.insert(fields.end(), StateFields().begin(), StateFields().end());
  query->Select(fields)
      .From(CardStateTable, "card_state")
      .Join(DeckRef("cards"), "cards", rjtInner,
            {TRelationalJoinCondition::Create("card_state.card_uuid", "cards.card_uuid", rwoEquals)})
      .Where("card_state.user_uuid", rwoEquals, AUserId)
      .Where("cards.deck_uuid", rwoEquals, ADeckId);
  ApplyStateFilters(*query, AFilter);
  ApplyDeckFilters(gateway, *query, AFilter, DeckRef("card_tags"));
  return query;
}

// Gives the deck's cards without a state row for this learner. The state conditions of the filter
// are not applied here, as there is no state to hold them against; only the deck conditions are.
TRelationalQueryPtr TSRSRelationalStorageAdapter::BuildCrossDbPlacementQuery(const std::string& AUserId,
                                                                             const std::string& ADeckId,
                                                                             const TSRSStorageFilter& AFilter) {
  KOVA_TRACK();
  IRelationalTable& gateway = UserTable(CardStateTable);
  TRelationalQueryPtr withState = gateway.Query();
  withState->Select({"1"})
      .From(CardStateTable, "card_state")
      .WhereFieldCompare("card_state.card_uuid", rwoEquals, "cards.card_uuid")
      .Where("card_state.user_uuid", rwoEquals, AUserId);
  TRelationalQueryPtr query = gateway.Query();
  query->Select(DeckFields())
      .From(DeckRef("cards"), "cards")
      .Where("cards.deck_uuid", rwoEquals, ADeckId)
      .WhereNotExists(withState.get());
  ApplyDeckFilters(gateway, *query, AFilter, DeckRef("card_tags"));
  return query;
}

// Runs on the deck store itself, hence the plain table names. It knows nothing of the learner, so
// SelectCandidates reads the states and tests their conditions in statements of their own
// afterwards.
TRelationalQueryPtr TSRSRelationalStorageAdapter::BuildDeckOnlyQuery(const std::string& ADeckId,
                                                                     const TSRSStorageFilter& AFilter) {
  KOVA_TRACK();
  IRelationalTable& gateway = DeckTable("cards");
  TRelationalQueryPtr query = gateway.Query();
  query->Select(DeckFields()).From("cards", "cards").Where("cards.deck_uuid", rwoEquals, ADeckId);
  ApplyDeckFilters(gateway, *query, AFilter, "card_tags");
  return query;
}

// Ids that differ only in case, such as ab1 and AB1, tie on the first key, and the plain column
// then decides. A fixed order matters because a limit is put on it, and InCardIdOrderLess has to
// agree with it for the pools sorted in memory.
IRelationalQuery& TSRSRelationalStorageAdapter::InCardIdOrder(IRelationalQuery& AQuery, const std::string& AColumn) {
  KOVA_TRACK();
  // upper() folds ASCII letters only, as CompareText does.
  return AQuery.OrderBy("upper(" + AColumn + ")", rodAscending).OrderBy(AColumn, rodAscending);
}

// Does in memory what BuildCrossDbReviewQuery does in a statement. False means it cannot answer,
// with ARows left as it was, and the caller then runs the statement; true with no rows is a full
// answer.
bool TSRSRelationalStorageAdapter::KeptStatePool(const std::string& AUserId, const std::string& ADeckId,
                                                 const TSRSStorageFilter& AFilter, int32_t AHeadRows,
                                                 TSRSCardCandidates& ARows) {
  KOVA_TRACK();
  if (HasTagFilter(AFilter)) return false;
  const TKeptCardStates& kept = KeptCardStates(AUserId);
  if (kept.ByCard.size() > kDeckCacheCards) return false;
  std::vector<std::string> passing;
  for (const auto& [cardId, state] : kept.ByCard)
    if (PassesStateFilters(state, AFilter)) passing.push_back(cardId);
  // One row for each of the card's rows in the deck, as the join gives them;
  // sorted by place, then only the head copied.
  struct TJoined {
    // Both pointers lead into kept data, not copies, and are used after the visit has returned.
    // Nothing that could change the kept states or deck rows may run before the copying loop at
    // the end.
    const TSRSCardState* State;
    const TSRSDeckCardRow* Row;
  };
  std::vector<TJoined> joined;
  VisitDeckCardRows(passing, [&](const std::string& ACardId, const std::vector<TSRSDeckCardRow>& ADeckRows) {
    for (const TSRSDeckCardRow& row : ADeckRows)
      if (PassesDeckFilters(row, ADeckId, AFilter)) joined.push_back({&kept.ByCard.at(ACardId), &row});
  });
  // Must give the same order as inFinalOrder in ListCandidates, otherwise the head cut from memory
  // would hold other cards than the head a statement reads. A due date of 0 sorts first.
  std::sort(joined.begin(), joined.end(), [](const TJoined& A, const TJoined& B) {
    if (A.State->DueDate != B.State->DueDate) return A.State->DueDate < B.State->DueDate;
    return InCardIdOrderLess(A.Row->Card.CardId, B.Row->Card.CardId);
  });
  // With 5 joined rows and a head of 3, the 3 earliest due remain. A head of 0 keeps them all.
  if (AHeadRows > 0 && joined.size() > static_cast<size_t>(AHeadRows)) joined.resize(static_cast<size_t>(AHeadRows));
  ARows.clear();
  ARows.reserve(joined.size());
  for (const TJoined& entry : joined) {
    ARows.push_back(entry.Row->Card);
    // Writes only the state part of the candidate and leaves the deck fields copied just before.
    // The card has to be copied first, or it would overwrite the state.
    static_cast<TSRSCardState&>(ARows.back()) = *entry.State;
  }
  return true;
}

// Walks the deck's kept rows and leaves out the cards the learner has a state for. It returns
// false when tags are asked for or when DeckRange finds the range too long to keep; the caller
// then runs the placement statement.
bool TSRSRelationalStorageAdapter::KeptNewCardPool(const std::string& AUserId, const std::string& ADeckId,
                                                   const TSRSStorageFilter& AFilter, int32_t AHeadRows,
                                                   TSRSCardCandidates& ARows) {
  KOVA_TRACK();
  if (HasTagFilter(AFilter)) return false;
  const std::vector<TSRSDeckCardRow>* range = DeckRange(ADeckId, AFilter);
  if (!range) return false;
  const TKeptCardStates& kept = KeptCardStates(AUserId);
  ARows.clear();
  for (const TSRSDeckCardRow& row : *range) {
    // DeckRange gives its rows in card id order, which is the final order for cards without a due
    // date, so the first AHeadRows rows that pass are the head and the walk can stop there.
    if (AHeadRows > 0 && ARows.size() == static_cast<size_t>(AHeadRows)) break;
    // The range is picked by deck and rank alone, so the excluded categories still have to be
    // tested on each row.
    if (PassesDeckFilters(row, ADeckId, AFilter) && !kept.ByCard.contains(row.Card.CardId)) ARows.push_back(row.Card);
  }
  return true;
}

// Lists the pools, adds the prerequisites and states the choice needs, and leaves the choice to
// TSRSCandidatePolicy::Choose. False tells ReadCardCandidates that the heads were not enough and
// that it must ask again with AHeadRows 0.
bool TSRSRelationalStorageAdapter::SelectCandidates(const std::string& AUserId, const std::string& ADeckId,
                                                    const TSRSStorageFilter& AFilter,
                                                    const std::set<std::string>& AIgnored, int32_t AHeadRows,
                                                    TSRSCardCandidates& AResult) {
  KOVA_TRACK();
  AResult.clear();
  const TSRSCandidatePolicy::TPools pools = TSRSCandidatePolicy::Pools(AFilter, FDeckAttached);
  TSRSCandidatePolicy::TListed listed;
  bool stateHeadFull = false;
  bool newHeadFull = false;
  ListCandidates(AUserId, ADeckId, AFilter, pools, AHeadRows, listed, stateHeadFull, newHeadFull);
  if (listed.Cards.empty()) return true;
  const TStringArray listedIds = CandidateIds(listed.Cards);
  const std::map<std::string, std::vector<TSRSBlockedUntil>> prereqs = DeckPrerequisites(listedIds);

  // The learner's states of the listed cards and of the prerequisites outside the list.
  if (pools.DeckOnly) listed.States = ReadCardStates(AUserId, TStringArray(listed.Ids.begin(), listed.Ids.end()));
  // A prerequisite need not be among the listed cards, for instance when the filter left it out,
  // yet its state is needed to tell whether it has reached the stage asked for.
  const TStringArray outsidePrereqs = TSRSCandidatePolicy::OutsidePrerequisites(prereqs, listed.Ids);
  if (!outsidePrereqs.empty()) listed.States.merge(ReadCardStates(AUserId, outsidePrereqs));

  // On the deck-only path, the listed cards whose state passes the state
  // conditions (the state pool's statement applied them itself).
  std::set<std::string> passing;
  // A card without a state row is missing from this set just like one whose state fails the
  // conditions. The states read above are what tells the two apart.
  if (pools.DeckOnly) {
    TRelationalQueryPtr query = UserTable(CardStateTable).Query();
    query->Select({"card_state.card_uuid as card_uuid"})
        .From(CardStateTable, "card_state")
        .Where("card_state.user_uuid", rwoEquals, AUserId)
        .Where("card_state.card_uuid", rwoIn, ValueList(listedIds));
    ApplyStateFilters(*query, AFilter);
    passing = CardIdSet(*query);
  }
  // The set of passing cards is handed over only on the deck-only path. A null pointer says that
  // no separate test was made, which an empty set would not: that one means no card passed.
  const TSRSCandidatePolicy::TFacts facts{AIgnored, prereqs, pools.DeckOnly ? &passing : nullptr, stateHeadFull,
                                          newHeadFull};
  return TSRSCandidatePolicy::Choose(listed, AFilter, pools, facts, AResult);
}

// Fills AListed from the pools the policy picked, each from memory where the kept data can answer
// and by a statement otherwise. A flag is written only for a pool that is read, so the caller sets
// both to false first.
void TSRSRelationalStorageAdapter::ListCandidates(const std::string& AUserId, const std::string& ADeckId,
                                                  const TSRSStorageFilter& AFilter,
                                                  const TSRSCandidatePolicy::TPools& APools, int32_t AHeadRows,
                                                  TSRSCandidatePolicy::TListed& AListed, bool& AStateHeadFull,
                                                  bool& ANewHeadFull) {
  KOVA_TRACK();
  // A pool that gave exactly the head may hold more rows. With a head of 25, 25 rows count as full
  // even if there were no others, while 24 show that the pool was read to its end.
  const auto headFull = [&](size_t ARows) { return AHeadRows > 0 && ARows == static_cast<size_t>(AHeadRows); };
  // The pools' rows by place, not by name: they are the most rows a request reads.
  const auto readPool = [&](IRelationalQuery& AQuery, bool AHasState) {
    size_t rows = 0;
    AQuery.Each([&](const TRelationalValueList& AValues) {
      ++rows;
      TSRSCardCandidate candidate = Rows::BuildDeckCandidate(AValues);
      if (AHasState)
        static_cast<TSRSCardState&>(candidate) = Rows::BuildCardState(candidate.CardId, AValues, DeckFields().size());
      AListed.Add(std::move(candidate), AHasState);
    });
    return headFull(rows);
  };
  // Moves the candidates out but leaves ARows its length, so the count below still holds. The same
  // list serves both pools, and KeptNewCardPool clears it before filling it.
  const auto listKept = [&](TSRSCardCandidates& ARows, bool AHasState) {
    AListed.Cards.reserve(AListed.Cards.size() + ARows.size());
    AListed.FromStatePool.reserve(AListed.Cards.size() + ARows.size());
    for (TSRSCardCandidate& candidate : ARows) AListed.Add(std::move(candidate), AHasState);
    return headFull(ARows.size());
  };
  // The order of the final sort: due date (none counts as 0), then the id.
  const auto inFinalOrder = [&](IRelationalQuery& AQuery, bool AHasState) -> IRelationalQuery& {
    // Without a head every row is read, so the statement needs no order.
    if (AHeadRows <= 0) return AQuery;
    // Makes NULL sort as 0, the value a state in memory holds when it has no due date.
    if (AHasState) AQuery.OrderBy("coalesce(card_state.due_date, 0)", rodAscending);
    return InCardIdOrder(AQuery, "cards.card_uuid").Limit(AHeadRows);
  };
  TSRSCardCandidates kept;
  // The built query is a temporary that lives to the end of this statement, and inFinalOrder only
  // passes a reference to it on. Splitting the expression would leave readPool with a query that
  // is gone.
  if (APools.StatePool)
    AStateHeadFull = KeptStatePool(AUserId, ADeckId, AFilter, AHeadRows, kept)
                         ? listKept(kept, true)
                         : readPool(inFinalOrder(*BuildCrossDbReviewQuery(AUserId, ADeckId, AFilter), true), true);
  if (APools.NewCardPool)
    ANewHeadFull = KeptNewCardPool(AUserId, ADeckId, AFilter, AHeadRows, kept)
                       ? listKept(kept, false)
                       : readPool(inFinalOrder(*BuildCrossDbPlacementQuery(AUserId, ADeckId, AFilter), false), false);
  // Read without order or limit: ReadCardCandidates asks for a head only when the deck is
  // attached.
  if (APools.DeckOnly) readPool(*BuildDeckOnlyQuery(ADeckId, AFilter), false);
}

// The statement must give its id under the name card_uuid. Rows with an empty id are left out, and
// repeated ids fall together.
std::set<std::string> TSRSRelationalStorageAdapter::CardIdSet(IRelationalQuery& AQuery) {
  KOVA_TRACK();
  std::set<std::string> ids;
  for (const TRelationalRecord& row : AQuery.All()) {
    std::string cardId = Rows::GetStringValue(row, "card_uuid");
    if (!cardId.empty()) ids.insert(std::move(cardId));
  }
  return ids;
}

TSRSCardCandidates TSRSRelationalStorageAdapter::ReadCardCandidates(const std::string& AUserId,
                                                                    const std::string& ADeckId,
                                                                    const TSRSStorageFilter& AFilter) {
  KOVA_TRACK();
  // The learner's flags are few: all of them in one statement, not the listed
  // cards' by an id list as long as the list.
  std::set<std::string> ignored;
  if (AFilter.ExcludeIgnored) ignored = CardIdSet(*FlagQuery(AUserId, cfIgnored));

  // With a cut and the deck attached, each pool is read only as far as its
  // head in the final order, long enough for the cut after the ignored cards.
  const int64_t head = int64_t{AFilter.MaxResults} + static_cast<int64_t>(ignored.size());
  // With MaxResults 20 and 5 ignored cards the head is 25, so 20 remain even if all 5 come first.
  // The sum is made in 64 bits so it cannot overflow; one too large for int32_t, like a request
  // without a cut, gives 0, which reads the pools whole.
  const int32_t headRows = FDeckAttached && AFilter.MaxResults > 0 && head <= INT32_MAX ? static_cast<int32_t>(head) : 0;
  TSRSCardCandidates result;
  // The second run reads the pools whole. It starts from an empty result, as SelectCandidates
  // clears it first.
  if (!SelectCandidates(AUserId, ADeckId, AFilter, ignored, headRows, result))
    SelectCandidates(AUserId, ADeckId, AFilter, ignored, 0, result);
  if (result.empty()) return result;

  // Tags and the important flag of the cards that remain.
  std::map<std::string, TSRSCardCandidate*> remaining;
  // The pointers lead into result, which must not grow or be sorted again from here on.
  for (TSRSCardCandidate& candidate : result) remaining[candidate.CardId] = &candidate;
  for (auto& [cardId, tags] : DeckTags(CandidateIds(result))) remaining.at(cardId)->Tags = std::move(tags);
  for (const std::string& cardId : CardIdSet(*FlagQuery(AUserId, cfImportant))) {
    // The flags cover all of the learner's cards, so many may not be in the result; hence find
    // here, where the tags above use at.
    const auto candidate = remaining.find(cardId);
    if (candidate != remaining.end()) candidate->second->IsImportant = true;
  }
  return result;
}

// The lambda reads only the ids the cache hands it as missing. A card without prerequisites has no
// entry in what it returns.
std::map<std::string, std::vector<TSRSBlockedUntil>> TSRSRelationalStorageAdapter::DeckPrerequisites(
    const TStringArray& ACardIds) {
  KOVA_TRACK();
  return FDeckPrerequisites.GetNonEmpty(ACardIds, [&](const std::set<std::string>& AMissing) {
    TRelationalQueryPtr query = DeckTable("card_prerequisites").Query();
    query->Select({"card_uuid", "prereq_card_uuid", "min_stage"})
        .Where("card_uuid", rwoIn, TRelationalValueList(AMissing.begin(), AMissing.end()));
    std::map<std::string, std::vector<TSRSBlockedUntil>> read;
    for (const TRelationalRecord& row : query->All()) {
      const std::string cardId = Rows::GetStringValue(row, "card_uuid");
      const std::string prereqId = Rows::GetStringValue(row, "prereq_card_uuid");
      if (!cardId.empty() && !prereqId.empty())
        read[cardId].push_back({prereqId, Rows::GetIntegerValue(row, "min_stage")});
    }
    return read;
  });
}

// Reads card_tags by card id alone, without a deck condition.
std::map<std::string, TStringArray> TSRSRelationalStorageAdapter::DeckTags(const TStringArray& ACardIds) {
  KOVA_TRACK();
  return FDeckTags.GetNonEmpty(ACardIds, [&](const std::set<std::string>& AMissing) {
    return ReadDeckTexts("card_tags", "card_uuid", "tag", AMissing);
  });
}

}  // namespace Kova
