/*
 * Decides which listed cards become study candidates, working only on data handed in. Pools tells
 * the caller where to read, Add gathers what was read into one list without repeats, and
 * OutsidePrerequisites names the cards whose states are still to be fetched. Choose then filters
 * the list, moves the passing cards out and has SortAndCut order them. When Choose returns false,
 * a pool's head was too short to decide from.
 */
#include "Kova.SRS.Storage.CandidatePolicy.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

void TSRSCandidatePolicy::TListed::Add(TSRSCardCandidate ACandidate, bool AHasState) {
  KOVA_TRACK();
  // The insert both tests and records the id, so a later listing of the same card changes neither
  // Cards nor States.
  if (ACandidate.CardId.empty() || !Ids.insert(ACandidate.CardId).second) return;
  // Copied before the move below empties ACandidate. Cards and FromStatePool grow together, so one
  // index serves both.
  if (AHasState) States[ACandidate.CardId] = ACandidate;
  Cards.push_back(std::move(ACandidate));
  FromStatePool.push_back(AHasState);
}

TSRSCandidatePolicy::TPools TSRSCandidatePolicy::Pools(const TSRSStorageFilter& AFilter, bool ADeckAttached) {
  KOVA_TRACK();
  TPools pools;
  // With the deck attached and OnlyLeeches off, MinStage 0 reads both pools, 2 reads only cards
  // with a state, and -1 only new cards. MinStage -1 with OnlyLeeches leaves neither pool, so
  // DeckOnly is set.
  pools.NewCardsAllowed = AFilter.MinStage <= 0 && !AFilter.OnlyLeeches;
  pools.StatePool = ADeckAttached && AFilter.MinStage >= 0;
  pools.NewCardPool = ADeckAttached && pools.NewCardsAllowed;
  pools.DeckOnly = !pools.StatePool && !pools.NewCardPool;
  return pools;
}

TStringArray TSRSCandidatePolicy::OutsidePrerequisites(
    const std::map<std::string, std::vector<TSRSBlockedUntil>>& APrerequisites, const std::set<std::string>& AListed) {
  KOVA_TRACK();
  TStringArray outside;
  // A prerequisite shared by two cards is given twice; the result is not made unique.
  for (const auto& [cardId, prerequisites] : APrerequisites)
    for (const TSRSBlockedUntil& prerequisite : prerequisites)
      if (!AListed.count(prerequisite.CardId)) outside.push_back(prerequisite.CardId);
  return outside;
}

bool TSRSCandidatePolicy::PrerequisitesMet(const std::vector<TSRSBlockedUntil>& APrerequisites,
                                           const TSRSCardStates& AStates) {
  KOVA_TRACK();
  for (const TSRSBlockedUntil& prerequisite : APrerequisites) {
    const auto state = AStates.find(prerequisite.CardId);
    // A card without a state fails even a MinStage of 0.
    if (state == AStates.end() || state->second.Stage < prerequisite.MinStage) return false;
  }
  return true;
}

bool TSRSCandidatePolicy::Choose(TListed& AListed, const TSRSStorageFilter& AFilter, const TPools& APools,
                                 const TFacts& AFacts, TSRSCardCandidates& AResult) {
  KOVA_TRACK();
  AResult.clear();
  // A pool read only to its head is enough when at least as many of its
  // cards pass as the cut keeps: any card after the head would come later.
  size_t statePassed = 0;
  size_t newPassed = 0;
  for (size_t i = 0; i < AListed.Cards.size(); ++i) {
    TSRSCardCandidate& candidate = AListed.Cards[i];
    if (AFacts.Ignored.count(candidate.CardId)) continue;
    const auto state = AListed.States.find(candidate.CardId);
    if (state != AListed.States.end()) {
      if (AFacts.PassingStates && !AFacts.PassingStates->count(candidate.CardId)) continue;
      // Replaces only the state part of the candidate; the deck's columns stay as they were
      // listed.
      static_cast<TSRSCardState&>(candidate) = state->second;
    } else if (!APools.NewCardsAllowed) {
      continue;
    }
    if (AFilter.ExcludeUnsatisfiedPrerequisites) {
      const auto prerequisites = AFacts.Prerequisites.find(candidate.CardId);
      // Only AListed.States is searched, so states of prerequisites outside the list must be in it
      // before this call, or they count as unmet.
      if (prerequisites != AFacts.Prerequisites.end() && !PrerequisitesMet(prerequisites->second, AListed.States))
        continue;
    }
    ++(AListed.FromStatePool[i] ? statePassed : newPassed);
    AResult.push_back(std::move(candidate));
  }
  // A MaxResults of 0 or less gives a cut of 0: no count is below it, so the next test never
  // refuses, and SortAndCut keeps all.
  const size_t cut = static_cast<size_t>(std::max(AFilter.MaxResults, 0));
  // Each pool is tested alone. With a cut of 20, a full state head of which 15 passed returns
  // false even if 30 new cards passed, since an unread state card could be due earlier than those.
  if ((AFacts.StateHeadFull && statePassed < cut) || (AFacts.NewHeadFull && newPassed < cut)) return false;
  SortAndCut(AResult, cut);
  return true;
}

void TSRSCandidatePolicy::SortAndCut(TSRSCardCandidates& ACandidates, size_t ACut) {
  KOVA_TRACK();
  // Sorts places, not candidates, which are large: each kept one moves once.
  std::vector<size_t> order(ACandidates.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t A, size_t B) {
    const TSRSCardCandidate& a = ACandidates[A];
    const TSRSCardCandidate& b = ACandidates[B];
    if (a.DueDate != b.DueDate) return a.DueDate < b.DueDate;
    return CompareText(a.CardId, b.CardId) < 0;
  });
  if (ACut > 0 && ACut < order.size()) order.resize(ACut);
  TSRSCardCandidates sorted;
  sorted.reserve(order.size());
  // Each place occurs once in order, so no candidate is moved from twice.
  for (size_t place : order) sorted.push_back(std::move(ACandidates[place]));
  ACandidates.swap(sorted);
}

}  // namespace Kova
