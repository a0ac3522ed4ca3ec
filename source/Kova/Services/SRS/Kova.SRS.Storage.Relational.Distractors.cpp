// The wrong-answer candidates of a target card: the eligible cards of the
// deck, ordered by the learner's confusions and the target's relations, cut,
// then given their answer texts, without the ones the target accepts.
#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.DistractorPolicy.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Storage.Rows.h"
#include "Kova.Storage.Data.Database.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using Rows = TSRSStorageRows;

const char* const CardStateTable = "srs_card_state";

}  // namespace

// Works in two stages: a short head of the pool is read and put in order, then the policy decides
// whether that head will do, the preferred cards must be added or everything must be read. Ranking
// comes after the narrowing to active cards, and answer texts come last, so the costlier lookups
// touch few cards.
TSRSDistractorCandidates TSRSRelationalStorageAdapter::ReadDistractorCandidates(const std::string& AUserId,
                                                                                const std::string& ADeckId,
                                                                                const TSRSDistractorFilter& AFilter) {
  KOVA_TRACK();
  const std::string& targetId = AFilter.TargetCardId;
  // Without a target there are no exclusions and no confusions to look up, so both are handed over
  // empty.
  const TSRSDistractorPolicy policy(
      AFilter, targetId.empty() ? TStringArray() : DeckExclusions(targetId), ConfusableIds(ADeckId, AFilter),
      targetId.empty() ? std::map<std::string, int32_t>() : LoadCardConfusionMap(AUserId, targetId));
  // With the deck attached only active cards are read, in one join; without
  // it the deck's cards are read alone and narrowed to the active ones after.
  const bool narrowedLater = AFilter.OnlyActiveCards && !FDeckAttached;
  // Past the preferred cards the list is in card id order, so only its head
  // need be read, and the preferred cards themselves.
  const int32_t headRows = policy.HeadRows(narrowedLater);
  // The pool is a member reused from call to call, so it must be emptied first; a reference to it
  // holds one call's ids only until the next call.
  std::vector<std::string>& pool = FDistractorPool;
  pool.clear();
  // rowsRead counts the rows before the policy dropped any, while pool.size() counts what is left;
  // AfterHead needs both numbers.
  const size_t rowsRead = ReadDistractorPool(AUserId, ADeckId, AFilter, policy, headRows, false, pool);
  TSRSDistractorPolicy::OrderPool(pool);
  switch (policy.AfterHead(headRows, rowsRead, pool.size())) {
    case TSRSDistractorPolicy::dnrWholePool:
      // The full read meets the head's cards again, so they are cleared first. A row count of 0
      // means no limit.
      pool.clear();
      ReadDistractorPool(AUserId, ADeckId, AFilter, policy, 0, false, pool);
      TSRSDistractorPolicy::OrderPool(pool);
      break;
    case TSRSDistractorPolicy::dnrPreferred:
      // Here the head stays and the preferred cards are appended behind it, which is why the pool
      // has to be ordered again.
      ReadDistractorPool(AUserId, ADeckId, AFilter, policy, 0, true, pool);
      TSRSDistractorPolicy::OrderPool(pool);
      break;
    case TSRSDistractorPolicy::dnrNone:
      break;
  }
  // An empty pool is not asked about, so the IN list of KeepActiveCards holds at least one id.
  if (!pool.empty() && narrowedLater) KeepActiveCards(AUserId, pool);
  if (pool.empty()) return {};
  TSRSDistractorCandidates result = policy.Rank(pool);
  // This may shorten the ranked list, and nothing is read to fill the gap: callers can get fewer
  // candidates than Rank returned.
  GiveAnswerTexts(targetId, result);
  return result;
}

// Joins the target's three relation lists in a fixed order: false friends, sound-alikes, similar
// cards. A card named in two lists appears twice. The result is empty when the filter does not ask
// for confusable cards or the target cannot be read.
TStringArray TSRSRelationalStorageAdapter::ConfusableIds(const std::string& ADeckId,
                                                         const TSRSDistractorFilter& AFilter) {
  KOVA_TRACK();
  if (!AFilter.PreferConfusable) return {};
  TOwnedPtr<TSRSCard> target(ReadCard(ADeckId, AFilter.TargetCardId));
  if (!target) return {};
  TStringArray ids = target->FalseFriends;
  ids.insert(ids.end(), target->SoundsLike.begin(), target->SoundsLike.end());
  ids.insert(ids.end(), target->SimilarTo.begin(), target->SimilarTo.end());
  return ids;
}

// Returns the rows read, not the ids kept. With 5 ids in APool, 10 rows read and 3 of them
// refused, the pool ends at 12 and the result is 10.
size_t TSRSRelationalStorageAdapter::ReadDistractorPool(const std::string& AUserId, const std::string& ADeckId,
                                                        const TSRSDistractorFilter& AFilter,
                                                        const TSRSDistractorPolicy& APolicy, int32_t ARows,
                                                        bool APreferredOnly, std::vector<std::string>& APool) {
  KOVA_TRACK();
  // The rows read are appended, then the policy keeps those it admits.
  const size_t from = APool.size();
  const size_t rows = AppendDistractorPool(AUserId, ADeckId, AFilter, ARows, APreferredOnly ? &APolicy.Preferred() : nullptr, APool);
  APolicy.KeepAdmitted(APool, from);
  return rows;
}

// Takes the ids from the first source that fits: the kept deck head, the kept card states, or a
// query. A set in APreferredOnly overrides ARows, so preferred cards are not cut. Its ids must be
// in upper case, because both paths that use it compare them with upper-cased card ids.
size_t TSRSRelationalStorageAdapter::AppendDistractorPool(const std::string& AUserId, const std::string& ADeckId,
                                                          const TSRSDistractorFilter& AFilter, int32_t ARows,
                                                          const std::set<std::string>* APreferredOnly,
                                                          std::vector<std::string>& APool) {
  KOVA_TRACK();
  // When active cards are wanted but the deck is not attached, this is false and inactive cards
  // come back too; ReadDistractorCandidates narrows them afterwards.
  const bool activeJoin = FDeckAttached && AFilter.OnlyActiveCards;
  if (!activeJoin && !APreferredOnly && ARows > 0) {
    // The first ARows of the kept head besides the target, read in place.
    size_t rows = 0;
    // The kept head may be longer than asked for, so the loop stops by its own count. With ARows
    // 3, head a, b, c, d and target b, it appends a, c, d and returns 3.
    for (const std::string& cardId : DeckPoolHead(ADeckId, AFilter, ARows)) {
      if (rows == static_cast<size_t>(ARows)) break;
      if (cardId == AFilter.TargetCardId) continue;
      ++rows;
      APool.push_back(cardId);
    }
    return rows;
  }
  std::vector<std::string> active;
  // A true result is final even with no ids, and 0 is returned; only false, for too many active
  // cards, leads on to the query.
  if (activeJoin && ActivePoolCards(AUserId, ADeckId, AFilter, ARows, APreferredOnly, active)) {
    APool.insert(APool.end(), std::make_move_iterator(active.begin()), std::make_move_iterator(active.end()));
    // Moving the strings out leaves the vector's length as it was, so the count is still right
    // here.
    return active.size();
  }
  TRelationalQueryPtr query = DistractorPoolQuery(AUserId, ADeckId, AFilter, activeJoin);
  const std::string prefix = activeJoin ? "cards." : "";
  // upper() folds ASCII letters only, as the id comparison does.
  if (APreferredOnly)
    query->Where("upper(" + prefix + "card_uuid)", rwoIn, TRelationalValueList(APreferredOnly->begin(), APreferredOnly->end()));
  else if (ARows > 0)
    InCardIdOrder(*query, prefix + "card_uuid").Limit(ARows);
  size_t rows = 0;
  for (const TRelationalRecord& row : query->All()) {
    ++rows;
    APool.push_back(Rows::GetStringValue(row, "card_uuid"));
  }
  return rows;
}

// Builds the conditions only; order, limit and the preferred set are added by
// AppendDistractorPool. ActivePoolCards repeats the joined form's conditions in memory, so a
// change to one must be made in the other.
TRelationalQueryPtr TSRSRelationalStorageAdapter::DistractorPoolQuery(const std::string& AUserId,
                                                                      const std::string& ADeckId,
                                                                      const TSRSDistractorFilter& AFilter,
                                                                      bool AActiveJoin) {
  KOVA_TRACK();
  TRelationalQueryPtr query;
  std::string prefix;
  if (AActiveJoin) {
    query = UserTable(CardStateTable).Query();
    // The alias gives the joined result the same column name as the plain one, so one loop reads
    // both.
    query->Select({"cards.card_uuid as card_uuid"})
        .From(CardStateTable, "card_state")
        .Join(DeckRef("cards"), "cards", rjtInner,
              {TRelationalJoinCondition::Create("card_state.card_uuid", "cards.card_uuid", rwoEquals)})
        .Where("card_state.user_uuid", rwoEquals, AUserId)
        .Where("cards.deck_uuid", rwoEquals, ADeckId)
        .Where("card_state.stage", rwoGreaterThan, int32_t{0});
    prefix = "cards.";
  } else {
    query = DeckTable("cards").Query();
    query->Select({"card_uuid"}).Where("deck_uuid", rwoEquals, ADeckId);
  }
  if (!AFilter.DistractorPool.empty()) query->Where(prefix + "distractor_pool", rwoEquals, AFilter.DistractorPool);
  if (!AFilter.TargetCardId.empty()) query->Where(prefix + "card_uuid", rwoNotEquals, AFilter.TargetCardId);
  // A bound of 0 or less sets no condition: RankMin 0 with RankMax 500 asks only for ranks up to
  // 500.
  if (AFilter.RankMin > 0) query->Where(prefix + "rank", rwoGreaterOrEqual, AFilter.RankMin);
  if (AFilter.RankMax > 0) query->Where(prefix + "rank", rwoLessOrEqual, AFilter.RankMax);
  return query;
}

// Active means a stage above 0 for this learner. From a, b, c with only b active, b stays; with
// none active, all three stay.
void TSRSRelationalStorageAdapter::KeepActiveCards(const std::string& AUserId, std::vector<std::string>& APool) {
  KOVA_TRACK();
  TRelationalQueryPtr query = UserTable(CardStateTable).Query();
  query->Select({"card_uuid"})
      .Where("user_uuid", rwoEquals, AUserId)
      .Where("card_uuid", rwoIn, TRelationalValueList(APool.begin(), APool.end()))
      .Where("stage", rwoGreaterThan, int32_t{0});
  // A learner with no active card in the pool keeps the pool whole.
  const std::set<std::string> active = CardIdSet(*query);
  if (!active.empty()) std::erase_if(APool, [&](const std::string& AId) { return !active.count(AId); });
}

void TSRSRelationalStorageAdapter::GiveAnswerTexts(const std::string& ATargetCardId,
                                                   TSRSDistractorCandidates& ACandidates) {
  KOVA_TRACK();
  // Only of the cards that remain and the target, last.
  FAnswerTextIds.clear();
  for (const TSRSDistractorCandidate& candidate : ACandidates) FAnswerTextIds.push_back(candidate.CardId);
  if (!ATargetCardId.empty()) FAnswerTextIds.push_back(ATargetCardId);
  size_t next = 0;
  std::string targetText;
  // Texts are matched by position, not by id: each id must be visited once and in list order, even
  // one without a text. With three candidates and a target, the first three visits fill the
  // candidates and the fourth the target's text. A skipped visit would shift every later text to
  // the wrong card.
  VisitDeckAnswerTexts(FAnswerTextIds, [&](const std::string&, const std::string& AText) {
    if (next < ACandidates.size())
      ACandidates[next++].AnswerText = AText;
    else
      targetText = AText;
  });
  if (!ATargetCardId.empty()) DropAcceptedAnswers(ATargetCardId, targetText, ACandidates);
}

// Gives the ids the join would, from the learner's kept states and the deck's card rows. On false
// AIds is untouched and the caller must query instead.
bool TSRSRelationalStorageAdapter::ActivePoolCards(const std::string& AUserId, const std::string& ADeckId,
                                                   const TSRSDistractorFilter& AFilter, int32_t ARows,
                                                   const std::set<std::string>* APreferred,
                                                   std::vector<std::string>& AIds) {
  KOVA_TRACK();
  std::vector<std::string> activeIds;
  for (const auto& [cardId, state] : KeptCardStates(AUserId).ByCard)
    if (state.Stage > 0) activeIds.push_back(cardId);
  if (activeIds.size() > kDeckCacheCards) return false;
  // The conditions of the engine's join; a bound below 1 is none.
  const auto listed = [&](const TSRSDeckCardRow& ARow) {
    if (ARow.DeckId != ADeckId) return false;
    if (!AFilter.DistractorPool.empty() && ARow.Pool != AFilter.DistractorPool) return false;
    return RankWithin(ARow, std::max(AFilter.RankMin, 0), std::max(AFilter.RankMax, 0));
  };
  AIds.clear();
  VisitDeckCardRows(activeIds, [&](const std::string& ACardId, const std::vector<TSRSDeckCardRow>& ARows) {
    // The preferred ids are in upper case, so the card's id is folded before the lookup.
    if (ACardId == AFilter.TargetCardId || (APreferred && !APreferred->count(UpperCase(ACardId)))) return;
    // Each matching row adds the id once more, as a join returns one row per match.
    for (const TSRSDeckCardRow& row : ARows)
      if (listed(row)) AIds.push_back(ACardId);
  });
  // The sort must come before the cut, or the cut would keep whichever cards were visited first
  // instead of the lowest ids.
  SortInCardIdOrder(AIds);
  if (!APreferred && ARows > 0 && AIds.size() > static_cast<size_t>(ARows)) AIds.resize(static_cast<size_t>(ARows));
  return true;
}

// The reference points into the cache, and a later call may clear or refill that entry, so callers
// should copy what they need at once. The target and the active-cards wish are not part of the
// key: one head serves every target, and callers leave out the target themselves.
const std::vector<std::string>& TSRSRelationalStorageAdapter::DeckPoolHead(const std::string& ADeckId,
                                                                            const TSRSDistractorFilter& AFilter,
                                                                            int32_t ARows) {
  KOVA_TRACK();
  // Bounds below 0 are raised to 0, so that filters meaning "no bound" share one entry.
  const TDeckPoolKey key{ADeckId, AFilter.DistractorPool, std::max(AFilter.RankMin, 0), std::max(AFilter.RankMax, 0)};
  // A full cache is emptied whole, but only for a new key; a key already held keeps its head.
  if (FDeckPoolHeads.size() >= kDeckCacheEntries && !FDeckPoolHeads.count(key)) FDeckPoolHeads.clear();
  TDeckPoolHead& head = FDeckPoolHeads[key];
  // One more than asked for: the target may be among them.
  const size_t wanted = static_cast<size_t>(ARows) + 1;
  if (!head.Whole && head.Ids.size() < wanted) {
    // A head that is too short is read again from the start at twice its length or more, so slowly
    // growing requests do not each cost a query. With 21 ids held and 31 wanted, 42 rows are asked
    // for.
    const int64_t rows = std::min<int64_t>(std::max(wanted, 2 * head.Ids.size()), INT32_MAX);
    TRelationalQueryPtr query = DeckTable("cards").Query();
    query->Select({"card_uuid"}).Where("deck_uuid", rwoEquals, ADeckId);
    if (!AFilter.DistractorPool.empty()) query->Where("distractor_pool", rwoEquals, AFilter.DistractorPool);
    if (key.RankMin > 0) query->Where("rank", rwoGreaterOrEqual, key.RankMin);
    if (key.RankMax > 0) query->Where("rank", rwoLessOrEqual, key.RankMax);
    InCardIdOrder(*query, "card_uuid").Limit(static_cast<int32_t>(rows));
    // Reset before the query runs: if the read throws, the entry is left empty and not whole, and
    // the next call reads again.
    head = TDeckPoolHead{};
    int64_t read = 0;
    for (const TRelationalRecord& row : query->All()) {
      ++read;
      std::string cardId = Rows::GetStringValue(row, "card_uuid");
      if (!cardId.empty()) head.Ids.push_back(std::move(cardId));
    }
    // Judged by rows, since rows with an empty id are counted but not kept. 30 rows for a limit of
    // 42 mean the deck has no more; exactly 42 leave it open.
    head.Whole = read < rows;
  }
  return head.Ids;
}

void TSRSRelationalStorageAdapter::VisitDeckAnswerTexts(
    const TStringArray& ACardIds, const std::function<void(const std::string&, const std::string&)>& AVisit) {
  KOVA_TRACK();
  // Runs for the ids the cache lacks; a card without a text answer gets no entry in the map.
  const auto readTexts = [&](const std::set<std::string>& AMissing) {
    TRelationalQueryPtr media = DeckTable("card_media").Query();
    media->Select({"card_uuid", "value"})
        .Where("card_uuid", rwoIn, TRelationalValueList(AMissing.begin(), AMissing.end()))
        .Where("role", rwoEquals, "answer")
        .Where("media_type", rwoEquals, "text");
    std::map<std::string, std::string> read;
    // A card's first row wins.
    for (const TRelationalRecord& row : media->All()) {
      std::string cardId = Rows::GetStringValue(row, "card_uuid");
      if (!cardId.empty()) read.try_emplace(std::move(cardId), Rows::GetStringValue(row, "value"));
    }
    return read;
  };
  FDeckAnswerTexts.Visit(ACardIds, readTexts, AVisit);
}

// Compares answer texts, so it must run after they are filled in. A candidate whose text the
// target also accepts would be a right answer offered as a wrong one.
void TSRSRelationalStorageAdapter::DropAcceptedAnswers(const std::string& ATargetCardId, const std::string& ATargetText,
                                                       TSRSDistractorCandidates& ACandidates) {
  KOVA_TRACK();
  // The target's answers only: its other tables say nothing about them.
  const TSRSAnswerKeys accepted(ATargetText, DeckVariants(ATargetCardId));
  // The candidates that stay keep their ranked order.
  std::erase_if(ACandidates,
                [&](const TSRSDistractorCandidate& ACandidate) { return accepted.Accepts(ACandidate.AnswerText); });
}

}  // namespace Kova
