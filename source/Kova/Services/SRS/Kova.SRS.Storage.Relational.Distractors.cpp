// The wrong-answer candidates of a target card: the eligible cards of the
// deck, ordered by the learner's confusions and the target's relations, cut,
// then given their answer texts, without the ones the target accepts.
#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Storage.Rows.h"
#include "Kova.Storage.Data.Database.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using Rows = TSRSStorageRows;

const char* const CardStateTable = "srs_card_state";

// A candidate with its sort key, worked out once before sorting.
struct TKeyedDistractor {
  bool Confusable = false;
  TSRSDistractorCandidate Candidate;
};

}  // namespace

bool TSRSRelationalStorageAdapter::IsConfusableWith(const TSRSCard* ACard, const std::string& AOtherCardId) {
  KOVA_TRACK("TSRSRelationalStorageAdapter.IsConfusableWith");
  if (!ACard) return false;
  const auto listed = [&](const TStringArray& AIds) {
    return std::any_of(AIds.begin(), AIds.end(), [&](const std::string& AId) { return SameText(AId, AOtherCardId); });
  };
  return listed(ACard->FalseFriends) || listed(ACard->SoundsLike) || listed(ACard->SimilarTo);
}

TSRSDistractorCandidates TSRSRelationalStorageAdapter::ReadDistractorCandidates(const std::string& AUserId,
                                                                                const std::string& ADeckId,
                                                                                const TSRSDistractorFilter& AFilter) {
  KOVA_TRACK("TSRSRelationalStorageAdapter.ReadDistractorCandidates");
  std::set<std::string> excluded(AFilter.ExcludeCardIds.begin(), AFilter.ExcludeCardIds.end());
  if (!AFilter.TargetCardId.empty()) excluded.insert(AFilter.TargetCardId);

  std::set<std::string> deckExcluded;
  if (!AFilter.TargetCardId.empty()) {
    const TStringArray exclusions = DeckExclusions(AFilter.TargetCardId);
    deckExcluded.insert(exclusions.begin(), exclusions.end());
  }

  const std::map<std::string, int32_t> confusions =
      AFilter.TargetCardId.empty() ? std::map<std::string, int32_t>() : LoadCardConfusionMap(AUserId, AFilter.TargetCardId);
  TOwnedPtr<TSRSCard> target(AFilter.PreferConfusable ? ReadCard(ADeckId, AFilter.TargetCardId) : nullptr);
  // The ids the preferences may put before the card id order, in capitals:
  // confusable ones compare without regard to case.
  std::set<std::string> preferred;
  if (target)
    for (const TStringArray* ids : {&target->FalseFriends, &target->SoundsLike, &target->SimilarTo})
      for (const std::string& id : *ids) preferred.insert(UpperCase(id));
  if (AFilter.PreferConfusedWith)
    for (const auto& [id, count] : confusions)
      if (count != 0) preferred.insert(UpperCase(id));

  // The pool: with the deck attached, only active cards are asked for in one
  // join; otherwise the deck's cards alone, narrowed below.
  const bool activeJoin = FDeckAttached && AFilter.OnlyActiveCards;
  // Past the preferred cards the list is in card id order, so only its head
  // need be read, enough rows for the cut after every exclusion and every
  // preferred card, and the preferred cards themselves. Too few left means
  // the head held other rows, and the pool is read whole.
  const bool narrowedLater = AFilter.OnlyActiveCards && !activeJoin;
  const int64_t head = int64_t{AFilter.MaxResults} +
                       static_cast<int64_t>(excluded.size() + deckExcluded.size() + preferred.size());
  const int32_t headRows = !narrowedLater && AFilter.MaxResults > 0 && head <= INT32_MAX ? static_cast<int32_t>(head) : 0;
  std::set<std::string> pool;
  // Adds the pool's cards to the set: the first ARows in id order (0: all), or
  // only the preferred ones.
  const auto readPool = [&](int32_t ARows, bool APreferredOnly) {
    const auto admit = [&](std::string ACardId) {
      if (ACardId.empty() || excluded.count(ACardId) || deckExcluded.count(ACardId)) return;
      pool.insert(std::move(ACardId));
    };
    if (!activeJoin && !APreferredOnly && ARows > 0) {
      const std::vector<std::string> head = DeckPoolHead(ADeckId, AFilter, ARows);
      for (const std::string& cardId : head) admit(cardId);
      return head.size();
    }
    std::vector<std::string> active;
    const std::set<std::string>* preferredOnly = APreferredOnly ? &preferred : nullptr;
    if (activeJoin && ActivePoolCards(AUserId, ADeckId, AFilter, ARows, preferredOnly, active)) {
      for (std::string& cardId : active) admit(std::move(cardId));
      return active.size();
    }
    TRelationalQueryPtr query;
    std::string prefix;
    if (activeJoin) {
      query = UserTable(CardStateTable).Query();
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
    if (AFilter.RankMin > 0) query->Where(prefix + "rank", rwoGreaterOrEqual, AFilter.RankMin);
    if (AFilter.RankMax > 0) query->Where(prefix + "rank", rwoLessOrEqual, AFilter.RankMax);
    // upper() folds ASCII letters only, as the id comparison below does.
    if (APreferredOnly)
      query->Where("upper(" + prefix + "card_uuid)", rwoIn, TRelationalValueList(preferred.begin(), preferred.end()));
    else if (ARows > 0)
      InCardIdOrder(*query, prefix + "card_uuid").Limit(ARows);
    size_t rows = 0;
    for (const TRelationalRecord& row : query->All()) {
      ++rows;
      admit(Rows::GetStringValue(row, "card_uuid"));
    }
    return rows;
  };
  const size_t rowsRead = readPool(headRows, false);
  const bool headOnly = headRows > 0 && rowsRead == static_cast<size_t>(headRows);
  if (headOnly && pool.size() < static_cast<size_t>(AFilter.MaxResults) + preferred.size()) {
    pool.clear();
    readPool(0, false);
  } else if (headOnly && !preferred.empty()) {
    readPool(0, true);
  }
  if (pool.empty()) return {};

  // Without the attachment: the active cards, unless the learner has none in the pool.
  if (AFilter.OnlyActiveCards && !activeJoin) {
    TRelationalQueryPtr query = UserTable(CardStateTable).Query();
    query->Select({"card_uuid"})
        .Where("user_uuid", rwoEquals, AUserId)
        .Where("card_uuid", rwoIn, TRelationalValueList(pool.begin(), pool.end()))
        .Where("stage", rwoGreaterThan, int32_t{0});
    std::set<std::string> active = CardIdSet(*query);
    if (!active.empty()) std::erase_if(pool, [&](const std::string& AId) { return !active.count(AId); });
    if (pool.empty()) return {};
  }

  std::vector<TKeyedDistractor> keyed;
  keyed.reserve(pool.size());
  for (const std::string& cardId : pool) {
    TKeyedDistractor entry;
    entry.Confusable = IsConfusableWith(target.get(), cardId);
    entry.Candidate.CardId = cardId;
    const auto count = confusions.find(cardId);
    if (count != confusions.end()) entry.Candidate.ConfusionCount = count->second;
    keyed.push_back(std::move(entry));
  }
  const bool preferConfusable = AFilter.PreferConfusable;
  const bool preferConfused = AFilter.PreferConfusedWith;
  std::stable_sort(keyed.begin(), keyed.end(), [&](const TKeyedDistractor& A, const TKeyedDistractor& B) {
    if (preferConfusable && A.Confusable != B.Confusable) return A.Confusable;
    if (preferConfused && A.Candidate.ConfusionCount != B.Candidate.ConfusionCount)
      return A.Candidate.ConfusionCount > B.Candidate.ConfusionCount;
    return CompareText(A.Candidate.CardId, B.Candidate.CardId) < 0;
  });
  if (AFilter.MaxResults > 0 && static_cast<size_t>(AFilter.MaxResults) < keyed.size())
    keyed.resize(static_cast<size_t>(AFilter.MaxResults));

  TSRSDistractorCandidates result;
  result.reserve(keyed.size());
  for (TKeyedDistractor& entry : keyed) result.push_back(std::move(entry.Candidate));

  // Answer texts, only of the cards that remain and the target.
  TStringArray remainingIds;
  for (const TSRSDistractorCandidate& candidate : result) remainingIds.push_back(candidate.CardId);
  if (!AFilter.TargetCardId.empty()) remainingIds.push_back(AFilter.TargetCardId);
  const std::map<std::string, std::string> answerTexts = DeckAnswerTexts(remainingIds);
  for (TSRSDistractorCandidate& candidate : result) {
    const auto text = answerTexts.find(candidate.CardId);
    if (text != answerTexts.end()) candidate.AnswerText = text->second;
  }
  if (!AFilter.TargetCardId.empty()) DropAcceptedAnswers(AFilter.TargetCardId, answerTexts, result);
  return result;
}

bool TSRSRelationalStorageAdapter::ActivePoolCards(const std::string& AUserId, const std::string& ADeckId,
                                                   const TSRSDistractorFilter& AFilter, int32_t ARows,
                                                   const std::set<std::string>* APreferred,
                                                   std::vector<std::string>& AIds) {
  KOVA_TRACK("TSRSRelationalStorageAdapter.ActivePoolCards");
  std::vector<std::string> activeIds;
  for (const auto& [cardId, state] : KeptCardStates(AUserId).States)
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
    if (ACardId == AFilter.TargetCardId || (APreferred && !APreferred->count(UpperCase(ACardId)))) return;
    for (const TSRSDeckCardRow& row : ARows)
      if (listed(row)) AIds.push_back(ACardId);
  });
  std::sort(AIds.begin(), AIds.end(), InCardIdOrderLess);
  if (!APreferred && ARows > 0 && AIds.size() > static_cast<size_t>(ARows)) AIds.resize(static_cast<size_t>(ARows));
  return true;
}

std::vector<std::string> TSRSRelationalStorageAdapter::DeckPoolHead(const std::string& ADeckId,
                                                                     const TSRSDistractorFilter& AFilter,
                                                                     int32_t ARows) {
  KOVA_TRACK("TSRSRelationalStorageAdapter.DeckPoolHead");
  const TDeckPoolKey key{ADeckId, AFilter.DistractorPool, std::max(AFilter.RankMin, 0), std::max(AFilter.RankMax, 0)};
  if (FDeckPoolHeads.size() >= kDeckCacheEntries && !FDeckPoolHeads.count(key)) FDeckPoolHeads.clear();
  TDeckPoolHead& head = FDeckPoolHeads[key];
  // One more than asked for: the target may be among them.
  const size_t wanted = static_cast<size_t>(ARows) + 1;
  if (!head.Whole && head.Ids.size() < wanted) {
    const int64_t rows = std::min<int64_t>(std::max(wanted, 2 * head.Ids.size()), INT32_MAX);
    TRelationalQueryPtr query = DeckTable("cards").Query();
    query->Select({"card_uuid"}).Where("deck_uuid", rwoEquals, ADeckId);
    if (!AFilter.DistractorPool.empty()) query->Where("distractor_pool", rwoEquals, AFilter.DistractorPool);
    if (key.RankMin > 0) query->Where("rank", rwoGreaterOrEqual, key.RankMin);
    if (key.RankMax > 0) query->Where("rank", rwoLessOrEqual, key.RankMax);
    InCardIdOrder(*query, "card_uuid").Limit(static_cast<int32_t>(rows));
    head = TDeckPoolHead{};
    int64_t read = 0;
    for (const TRelationalRecord& row : query->All()) {
      ++read;
      std::string cardId = Rows::GetStringValue(row, "card_uuid");
      if (!cardId.empty()) head.Ids.push_back(std::move(cardId));
    }
    head.Whole = read < rows;
  }
  std::vector<std::string> ids;
  for (const std::string& cardId : head.Ids) {
    if (ids.size() == static_cast<size_t>(ARows)) break;
    if (cardId != AFilter.TargetCardId) ids.push_back(cardId);
  }
  return ids;
}

std::map<std::string, std::string> TSRSRelationalStorageAdapter::DeckAnswerTexts(const TStringArray& ACardIds) {
  KOVA_TRACK("TSRSRelationalStorageAdapter.DeckAnswerTexts");
  return FDeckAnswerTexts.Get(ACardIds, [&](const std::set<std::string>& AMissing) {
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
  });
}

void TSRSRelationalStorageAdapter::DropAcceptedAnswers(const std::string& ATargetCardId,
                                                       const std::map<std::string, std::string>& AAnswerTexts,
                                                       TSRSDistractorCandidates& ACandidates) {
  KOVA_TRACK("TSRSRelationalStorageAdapter.DropAcceptedAnswers");
  // The target's answers only: its other tables say nothing about them.
  TOwnedPtr<TSRSCard> target(New<TSRSCard>(this));
  const auto text = AAnswerTexts.find(ATargetCardId);
  if (text != AAnswerTexts.end()) target->Answer.Text = text->second;
  target->AcceptableVariants = DeckVariants(ATargetCardId);
  std::erase_if(ACandidates, [&](const TSRSDistractorCandidate& ACandidate) {
    return target->Accepts(ACandidate.AnswerText);
  });
}

}  // namespace Kova
