/*
 * Answers card questions by copying each query into a fresh storage filter and letting the adapter
 * do the selecting. The counts and the concept lookup go to the adapter directly, without a
 * filter. Nothing is cached between calls, so each result reflects what the adapter gives at that
 * moment.
 */
#include "Kova.SRS.Repository.Queries.h"

#include "Kova.Platform.Assert.h"
#include "zorit.tracking.h"

namespace Kova {

TSRSRepositoryQueries::TSRSRepositoryQueries(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter)
    : TKovaObject(AOwner), FAdapter(AAdapter) {
  KOVA_TRACK();
  KOVA_ASSERT(AAdapter, "TSRSRepositoryQueries.Create: Adapter is nil");
}

TSRSCardCandidates TSRSRepositoryQueries::QueryCards(const std::string& AUserId, const std::string& ADeckId,
                                                     const TSRSCardQuery& AQuery) {
  KOVA_TRACK();
  // Fields not set below keep the filter's own defaults. A new field in the query has no effect
  // until it is copied here too.
  TSRSStorageFilter filter;
  filter.MaxDueDate = AQuery.MaxDueDate;
  filter.MinStage = AQuery.MinStage;
  filter.MaxStage = AQuery.MaxStage;
  filter.RankMin = AQuery.RankMin;
  filter.RankMax = AQuery.RankMax;
  // The yes-or-no of the query becomes a date: with a query date of day 200 the filter gets 200
  // when today's cards are to be left out, otherwise 0, which switches the exclusion off.
  filter.ExcludeShownSinceDate = AQuery.ExcludeShownToday ? AQuery.QueryDate : 0;
  filter.ExcludeIgnored = AQuery.ExcludeIgnored;
  filter.ExcludeUnsatisfiedPrerequisites = AQuery.ExcludeUnsatisfiedPrerequisites;
  filter.IncludeTags = AQuery.IncludeTags;
  filter.ExcludeTags = AQuery.ExcludeTags;
  filter.ExcludeCategories = AQuery.ExcludeCategories;
  filter.MaxResults = AQuery.MaxResults;
  return FAdapter->ReadCardCandidates(AUserId, ADeckId, filter);
}

TSRSDistractorCandidates TSRSRepositoryQueries::QueryDistractors(const std::string& AUserId,
                                                                 const std::string& ADeckId,
                                                                 const TSRSDistractorQuery& AQuery) {
  KOVA_TRACK();
  TSRSDistractorFilter filter;
  filter.TargetCardId = AQuery.TargetCardId;
  filter.DistractorPool = AQuery.DistractorPool;
  filter.ExcludeCardIds = AQuery.ExcludeCardIds;
  // The query and the filter name this wish differently; PreferConfusable is a separate one and is
  // copied on its own.
  filter.PreferConfusedWith = AQuery.PreferConfused;
  filter.PreferConfusable = AQuery.PreferConfusable;
  filter.OnlyActiveCards = AQuery.OnlyActiveCards;
  filter.RankMin = AQuery.RankMin;
  filter.RankMax = AQuery.RankMax;
  filter.MaxResults = AQuery.MaxResults;
  return FAdapter->ReadDistractorCandidates(AUserId, ADeckId, filter);
}

TStringArray TSRSRepositoryQueries::GetLeeches(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  TSRSStorageFilter filter;
  // The one condition set, so stage, rank and result limits stay at the filter's defaults.
  // Changing those defaults would change which leeches are found.
  filter.OnlyLeeches = true;
  TStringArray ids;
  for (const TSRSCardCandidate& candidate : FAdapter->ReadCardCandidates(AUserId, ADeckId, filter))
    ids.push_back(candidate.CardId);
  return ids;
}

int32_t TSRSRepositoryQueries::GetMasteredCount(const std::string& AUserId, const std::string& ADeckId,
                                                int32_t AMinStage) {
  KOVA_TRACK();
  return FAdapter->CountCardsByMinStage(AUserId, ADeckId, AMinStage);
}

int32_t TSRSRepositoryQueries::GetCardsDueToday(const std::string& AUserId, const std::string&, TDate AToday) {
  KOVA_TRACK();
  // The deck id has no name in the signature because the count is not limited to a deck. The 1 is
  // the lowest stage counted, so cards at stage 0 are left out.
  return FAdapter->CountCardsDue(AUserId, AToday, 1);
}

TStringArray TSRSRepositoryQueries::GetCardIdsByConceptId(const std::string& ADeckId, const std::string& AConceptId) {
  KOVA_TRACK();
  return FAdapter->ReadCardIdsByConceptId(ADeckId, AConceptId);
}

}  // namespace Kova
