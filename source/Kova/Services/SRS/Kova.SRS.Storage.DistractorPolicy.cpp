/*
 * Chooses wrong answers for a target card from a pool of card ids that the caller reads. HeadRows
 * says how many rows to read first, KeepAdmitted strips the refused ids, and AfterHead tells from
 * the counts whether a further read is needed. OrderPool then restores order and uniqueness after
 * reads were joined, and Rank applies the preferences and the cut. The sets built in the
 * constructor stay unchanged afterwards, so these steps agree on what is excluded and preferred.
 */
#include "Kova.SRS.Storage.DistractorPolicy.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.DeckCardRow.h"
#include "zorit.tracking.h"

namespace Kova {

TSRSDistractorPolicy::TSRSDistractorPolicy(const TSRSDistractorFilter& AFilter, const TStringArray& ADeckExclusions,
                                           const TStringArray& AConfusableIds,
                                           std::map<std::string, int32_t> AConfusions)
    : FMaxResults(AFilter.MaxResults),
      FPreferConfusable(AFilter.PreferConfusable),
      FPreferConfusedWith(AFilter.PreferConfusedWith),
      FExcluded(AFilter.ExcludeCardIds.begin(), AFilter.ExcludeCardIds.end()),
      FDeckExcluded(ADeckExclusions.begin(), ADeckExclusions.end()),
      FConfusions(std::move(AConfusions)) {
  KOVA_TRACK();
  if (!AFilter.TargetCardId.empty()) FExcluded.insert(AFilter.TargetCardId);
  for (const std::string& id : AConfusableIds) FConfusable.insert(UpperCase(id));
  // Both sources are folded to capitals, so an id that is confusable and also confused counts once
  // in the size HeadRows adds.
  if (AFilter.PreferConfusable) FPreferred.insert(FConfusable.begin(), FConfusable.end());
  if (AFilter.PreferConfusedWith)
    for (const auto& [id, count] : FConfusions)
      if (count != 0) FPreferred.insert(UpperCase(id));
}

// A caller that appends a second read can pass the old size as AFrom, so ids already admitted are
// not tested again.
void TSRSDistractorPolicy::KeepAdmitted(std::vector<std::string>& APool, size_t AFrom) const {
  KOVA_TRACK();
  if (AFrom >= APool.size()) return;
  const auto refused = [&](const std::string& ACardId) {
    return ACardId.empty() || FExcluded.contains(ACardId) || FDeckExcluded.contains(ACardId);
  };
  APool.erase(std::remove_if(APool.begin() + static_cast<std::ptrdiff_t>(AFrom), APool.end(), refused), APool.end());
}

int32_t TSRSDistractorPolicy::HeadRows(bool ANarrowedLater) const {
  KOVA_TRACK();
  // Summed in 64 bits so that a large MaxResults cannot overflow. For 10 results, 3 filter
  // exclusions, 2 deck exclusions and 4 preferred ids the head is 19 rows. An id in both exclusion
  // sets only makes it longer.
  const int64_t rows = int64_t{FMaxResults} +
                       static_cast<int64_t>(FExcluded.size() + FDeckExcluded.size() + FPreferred.size());
  return !ANarrowedLater && FMaxResults > 0 && rows <= INT32_MAX ? static_cast<int32_t>(rows) : 0;
}

TSRSDistractorPolicy::TNextRead TSRSDistractorPolicy::AfterHead(int32_t AHeadRows, size_t ARowsRead,
                                                                size_t APoolSize) const {
  KOVA_TRACK();
  // Fewer rows than asked for means the pool ended inside the head, so nothing is left to read.
  if (AHeadRows <= 0 || ARowsRead != static_cast<size_t>(AHeadRows)) return dnrNone;
  // In the 19-row example, 5 excluded rows leave 14, which is 10 + 4 and enough; one more refused
  // row, such as an empty id, leaves 13 and calls for the whole pool.
  if (APoolSize < static_cast<size_t>(FMaxResults) + FPreferred.size()) return dnrWholePool;
  return FPreferred.empty() ? dnrNone : dnrPreferred;
}

void TSRSDistractorPolicy::OrderPool(std::vector<std::string>& APool) {
  KOVA_TRACK();
  // True for equal neighbours as well, so a repeated id also leads to the sort and the removal
  // below.
  const auto notBefore = [](const std::string& A, const std::string& B) { return !InCardIdOrderLess(A, B); };
  if (std::adjacent_find(APool.begin(), APool.end(), notBefore) == APool.end()) return;
  std::sort(APool.begin(), APool.end(), InCardIdOrderLess);
  APool.erase(std::unique(APool.begin(), APool.end()), APool.end());
}

TSRSDistractorCandidates TSRSDistractorPolicy::Rank(const std::vector<std::string>& APool) const {
  KOVA_TRACK();
  struct TRanked {
    // Points into APool, which has to stay unchanged until the ids are copied out at the end.
    const std::string* CardId;
    int32_t ConfusionCount;
    bool Confusable;
  };
  std::vector<TRanked> ranked;
  ranked.reserve(APool.size());
  for (const std::string& cardId : APool) {
    const auto count = FConfusions.find(cardId);
    // The count is looked up by the exact id, while the confusable test ignores case.
    ranked.push_back({&cardId, count != FConfusions.end() ? count->second : 0, FConfusable.contains(cardId)});
  }
  // Stable: past the preferences the pool's own card id order holds.
  if (FPreferConfusable || FPreferConfusedWith)
    std::stable_sort(ranked.begin(), ranked.end(), [this](const TRanked& A, const TRanked& B) {
      // With both preferences, a confusable card with count 0 goes before another card with count
      // 5; with PreferConfusedWith alone, the latter goes first.
      if (FPreferConfusable && A.Confusable != B.Confusable) return A.Confusable;
      return FPreferConfusedWith && A.ConfusionCount > B.ConfusionCount;
    });
  if (FMaxResults > 0 && static_cast<size_t>(FMaxResults) < ranked.size())
    ranked.resize(static_cast<size_t>(FMaxResults));
  TSRSDistractorCandidates candidates;
  candidates.reserve(ranked.size());
  // The count is reported even when it played no part in the order.
  for (const TRanked& entry : ranked) candidates.push_back({*entry.CardId, std::string(), entry.ConfusionCount});
  return candidates;
}

}  // namespace Kova
