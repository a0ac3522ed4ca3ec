#include "Kova.SRS.Storage.DistractorPolicy.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "Kova.Platform.Strings.h"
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
  if (AFilter.PreferConfusable) FPreferred = FConfusable;
  if (AFilter.PreferConfusedWith)
    for (const auto& [id, count] : FConfusions)
      if (count != 0) FPreferred.insert(UpperCase(id));
}

bool TSRSDistractorPolicy::Admits(const std::string& ACardId) const {
  KOVA_TRACK();
  return !ACardId.empty() && !FExcluded.contains(ACardId) && !FDeckExcluded.contains(ACardId);
}

int32_t TSRSDistractorPolicy::HeadRows(bool ANarrowedLater) const {
  KOVA_TRACK();
  const int64_t rows = int64_t{FMaxResults} +
                       static_cast<int64_t>(FExcluded.size() + FDeckExcluded.size() + FPreferred.size());
  return !ANarrowedLater && FMaxResults > 0 && rows <= INT32_MAX ? static_cast<int32_t>(rows) : 0;
}

TSRSDistractorPolicy::TNextRead TSRSDistractorPolicy::AfterHead(int32_t AHeadRows, size_t ARowsRead,
                                                                size_t APoolSize) const {
  KOVA_TRACK();
  if (AHeadRows <= 0 || ARowsRead != static_cast<size_t>(AHeadRows)) return dnrNone;
  if (APoolSize < static_cast<size_t>(FMaxResults) + FPreferred.size()) return dnrWholePool;
  return FPreferred.empty() ? dnrNone : dnrPreferred;
}

TSRSDistractorCandidates TSRSDistractorPolicy::Rank(const std::set<std::string>& APool) const {
  KOVA_TRACK();
  // Each id folded once: capitals compared by their bytes order as CompareText does.
  struct TKeyed {
    std::string Key;
    const std::string* CardId;
    int32_t ConfusionCount;
    bool Confusable;
  };
  std::vector<TKeyed> keyed;
  keyed.reserve(APool.size());
  for (const std::string& cardId : APool) {
    const auto count = FConfusions.find(cardId);
    std::string key = UpperCase(cardId);
    const bool confusable = FConfusable.contains(key);
    keyed.push_back({std::move(key), &cardId, count != FConfusions.end() ? count->second : 0, confusable});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [this](const TKeyed& A, const TKeyed& B) {
    if (FPreferConfusable && A.Confusable != B.Confusable) return A.Confusable;
    if (FPreferConfusedWith && A.ConfusionCount != B.ConfusionCount) return A.ConfusionCount > B.ConfusionCount;
    return A.Key < B.Key;
  });
  if (FMaxResults > 0 && static_cast<size_t>(FMaxResults) < keyed.size())
    keyed.resize(static_cast<size_t>(FMaxResults));
  TSRSDistractorCandidates ranked;
  ranked.reserve(keyed.size());
  for (const TKeyed& entry : keyed) ranked.push_back({*entry.CardId, std::string(), entry.ConfusionCount});
  return ranked;
}

}  // namespace Kova
