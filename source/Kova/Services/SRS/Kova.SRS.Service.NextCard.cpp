// TSRSService: choosing the next card and its wrong-answer options.
#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Math.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Engine.Placement.h"
#include "Kova.SRS.Engine.Selection.h"
#include "Kova.SRS.Service.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Wrong options per card; the right answer comes on top.
constexpr int32_t kDistractorCount = 2;
// Must cover the steps in ApplyDistractorStrategy: three may use the card's pool, and the last one
// lifts the limit to active cards.
constexpr int32_t kDistractorAttempts = 4;
// The next due date is sought among this many cards at most.
constexpr int32_t kNextDueMaxResults = 200;

// APercent is a fraction, not a number out of a hundred: 8 cards at 0.2 give 1.6, rounded to 2.
// Ties go to the even number, so 5 at 0.5 give 2.
int32_t RoundedTarget(int32_t ACount, double APercent) {
  return static_cast<int32_t>(RoundHalfEven(ACount * APercent));
}

// A session whose array is too short for the type counts as having served none.
int32_t ServedOfType(const TSRSSessionState& ASession, TSRSQueryType AType) {
  const size_t index = AType;
  return index < ASession.TotalByCardType.size() ? ASession.TotalByCardType[index] : 0;
}

}  // namespace

// Chooses and stores within one transaction, and hands the card to memory as pending only after
// that. RecordAnswer then accepts an answer to that card alone. An exception on the way, for
// instance from too few wrong options, leaves the previous pending card in place.
TSRSNextCardResult TSRSService::GetNextCard(const std::string& AUserId, const std::string& ADeckId,
                                            TSRSInputMode AInputMode) {
  KOVA_TRACK();
  KOVA_ASSERT(!AUserId.empty(), "GetNextCard: UserId is empty");
  KOVA_ASSERT(!ADeckId.empty(), "GetNextCard: DeckId is empty");
  if (AInputMode != imMC) throw ENotImplemented("Only MC input mode is supported in V1");
  EnsureActiveSession();

  // One transaction: the reads share one snapshot and one taking of the
  // locks. Its writes (an idle session's rotation, the placement's, the
  // session's) wait for no sync: the answer's commit takes them to the disk,
  // and a power cut before it only serves a card again. Memory takes the
  // served card only once they are stored. The rotation sets memory's session before the commit: a
  // failure puts the idle one back, so that the next request rotates again.
  std::optional<TSRSSessionState> idle;
  // A copy, because StartSession replaces FSessionState while the old session is still needed to
  // restore it.
  if (IsSessionTimedOut()) idle = FSessionState;
  TRequest request;
  TSRSCardCandidate card;
  TSRSNextCardResult result;
  TSRSSessionState served;
  // Runs on every way out until it is disarmed, so it also covers a commit that fails after the
  // callback has finished.
  TScopeGuard restoreIdleOnFailure([&] {
    if (idle) SetSessionState(*idle);
  });
  FRepository->WriteAtomically([&] {
    // StartSession ends the idle session at its last activity, not now.
    if (idle) StartSession(idle->UserId, idle->DeckId);
    // Checked after the rotation, so that the test applies to the session the card will be served
    // in.
    KOVA_ASSERT(SameText(FSessionState.UserId, AUserId), "GetNextCard: UserId mismatch");
    KOVA_ASSERT(SameText(FSessionState.DeckId, ADeckId), "GetNextCard: DeckId mismatch");
    // Without a card the session's activity is not moved on, but a change of the placement made on
    // the way is still stored.
    if (!ChooseCard(AUserId, ADeckId, request, card, result)) return;
    // Memory is not touched here; StorePendingCard receives this copy after the commit.
    served = FSessionState;
    served.LastActivityTimestamp = AdvanceActivity(served.LastActivityTimestamp);
    FRepository->UpdateSessionState(served.UserId, served.DeckId, served);
  }, sdWithNextWrite);
  restoreIdleOnFailure.Disarm();
  if (result.Status == ncsHasCard) StorePendingCard(request, card, result, AInputMode, served);
  return result;
}

// Tries a placement card, then an encouragement card, then the ordinary mix. ARequest is filled
// once here and shared by all the steps, so they work from one day and one deck state.
// FOriginalQueryType is set on each path because UpdateSessionCounters later counts the answer
// under it.
bool TSRSService::ChooseCard(const std::string& AUserId, const std::string& ADeckId, TRequest& ARequest,
                             TSRSCardCandidate& ACard, TSRSNextCardResult& AResult) {
  KOVA_TRACK();
  ARequest.UserId = AUserId;
  ARequest.DeckId = ADeckId;
  ARequest.Today = Today();
  ARequest.UserState = FRepository->GetUserState(AUserId);
  ARequest.DeckState = FRepository->GetDeckState(AUserId, ADeckId);
  ARequest.Deck = FRepository->LoadDeck(ADeckId);
  // Zero stands for a missing deck or one without bands; the steps that limit ranks by band then
  // leave the limits alone.
  ARequest.BandSize = ARequest.Deck != nullptr && ARequest.Deck->BandSize > 0 ? ARequest.Deck->BandSize : 0;
  EnsureSessionArrays(FSessionState);

  if (TryPlacementCard(ARequest, ACard, AResult)) {
    FOriginalQueryType = qtPlacement;
    return true;
  }
  // Holds for the encouragement card; SelectCardWithFallbacks overwrites it with the type that
  // delivered the card.
  TSRSQueryType queryType = qtDopamine;
  const bool dopamine = TryDopamineCard(ARequest, ACard);
  if (dopamine)
    FOriginalQueryType = qtDopamine;
  else if (!SelectCardWithFallbacks(ARequest, ACard, queryType)) {
    AResult = BuildNoCardResult(ARequest);
    return false;
  }

  AResult = TSRSNextCardResult{};
  AResult.Status = ncsHasCard;
  AResult.CardId = ACard.CardId;
  DescribeServedCard(ARequest, ACard, queryType, dopamine, AResult);
  return true;
}

// Shared by placement and ordinary cards. It needs the card's stage and last shown date, and it
// throws when BuildDistractors cannot find enough wrong options, which fails the whole request.
void TSRSService::DescribeServedCard(const TRequest& ARequest, const TSRSCardCandidate& ACard, TSRSQueryType AType,
                                     bool ADopamine, TSRSNextCardResult& AResult) {
  KOVA_TRACK();
  AResult.CardType = AType;
  AResult.IsDopamineCard = ADopamine;
  AResult.IsFirstShowingToday = IsFirstShowingOn(ACard, ARequest.Today);
  AResult.DifficultyTier = TSRSPlacement::GetDifficultyTier(ACard.Stage);
  AResult.DistractorIds = BuildDistractors(ARequest, ACard, kDistractorCount);
}

// Returns false when placement is complete or the current band has no card left. ChooseCard then
// goes on with ordinary selection in the same request, and the next request tries placement again
// if it is still open.
bool TSRSService::TryPlacementCard(TRequest& ARequest, TSRSCardCandidate& ACard, TSRSNextCardResult& AResult) {
  KOVA_TRACK();
  TSRSDeckState& state = ARequest.DeckState;
  if (state.PlacementStatus == psComplete) return false;
  if (state.PlacementStatus == psNotStarted) state.PlacementStatus = psInProgress;
  // Bands count from 1, so a zero in the stored state means that none has been set.
  if (state.CurrentBand <= 0) state.CurrentBand = 1;
  if (state.FrontierBand <= 0) state.FrontierBand = state.CurrentBand;
  FRepository->UpdateDeckState(ARequest.UserId, ARequest.DeckId, state);

  const TSRSCardCandidates candidates = FRepository->QueryCards(BuildPlacementQuery(ARequest));
  const TSRSNextCardResult placement =
      FEngine->GetNextPlacementCard(CreateEngineInput(ARequest, candidates, qtNew));
  if (placement.Status != ncsHasCard) {
    CloseExhaustedBand(ARequest);
    return false;
  }
  // The engine's result has no stage or dates, so the full candidate is looked up by id. If it is
  // not in the list, a bare candidate with only the id is served.
  const auto found = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const TSRSCardCandidate& c) { return SameText(c.CardId, placement.CardId); });
  if (found != candidates.end()) {
    ACard = *found;
  } else {
    ACard = TSRSCardCandidate{};
    ACard.CardId = placement.CardId;
  }
  AResult = placement;
  DescribeServedCard(ARequest, ACard, qtPlacement, false, AResult);
  return true;
}

// Asks for new cards whose ranks lie in the band under test. Without a band size the ranks stay as
// the engine set them.
TSRSCardQuery TSRSService::BuildPlacementQuery(const TRequest& ARequest) {
  KOVA_TRACK();
  TSRSCardQuery query = CardQuery(ARequest, qtNew);
  const int32_t band = ARequest.DeckState.CurrentBand;
  if (ARequest.BandSize > 0 && band > 0) {
    query.RankMin = BandToRankMin(band, ARequest.BandSize);
    query.RankMax = BandToRankMax(band, ARequest.BandSize);
  }
  // At least three candidates for each sample: 10 samples per band ask for 30 or more. This also
  // raises a zero, which elsewhere means that the type is not queried.
  query.MaxResults = std::max(query.MaxResults, 3 * FConfigSnapshot.PlacementSamplePerBand);
  return query;
}

// Ends a band that ran out of cards before its samples were complete. With some samples it is
// judged on those; with none, or in the last band, placement ends here. In band 3 of 5, four
// samples lead to a verdict and perhaps to band 4, while no samples complete placement at band 3.
void TSRSService::CloseExhaustedBand(TRequest& ARequest) {
  KOVA_TRACK();
  // Without cards there is nothing to place; the request reports the empty deck.
  const TSRSDeck* deck = ARequest.Deck;
  if (deck == nullptr || deck->TotalCards <= 0) return;
  // Raising here would fail every later request of the learner in this deck.
  TSRSDeckState& state = ARequest.DeckState;
  const int32_t totalBands = deck->TotalBands();
  // Worked out before JudgeBand, which may move CurrentBand.
  const bool lastBand = totalBands <= 0 || state.CurrentBand >= totalBands;
  const bool sampled = state.BandSamplesDone > 0;
  if (sampled) JudgeBand(state, FEngine->EvaluateBand(FConfigSnapshot, state.BandCorrectCount, state.BandSamplesDone),
                         totalBands);
  // JudgeBand may have completed placement already, and its frontier must then be kept.
  if (state.PlacementStatus != psComplete && (lastBand || !sampled)) {
    state.PlacementStatus = psComplete;
    state.FrontierBand = state.CurrentBand;
  }
  FRepository->UpdateDeckState(ARequest.UserId, ARequest.DeckId, state);
}

// Applies a verdict to the band and moves on; the caller stores the state. With two failures
// needed to confirm, failing band 4 moves the test to band 5, and failing that one too ends
// placement with the frontier at 5. A pass in between starts the count of failures again.
void TSRSService::JudgeBand(TSRSDeckState& AState, bool APassed, int32_t ATotalBands) const {
  KOVA_TRACK();
  if (APassed) {
    AddKnownBand(AState, AState.CurrentBand);
    AState.FailedBandsInRow = 0;
  } else {
    AState.FailedBandsInRow += 1;
  }
  // Cleared for either verdict, so that the next band starts from nothing.
  AState.BandSamplesDone = 0;
  AState.BandCorrectCount = 0;
  if (!APassed && AState.FailedBandsInRow >= FConfigSnapshot.PlacementFailBandsToConfirm) {
    AState.PlacementStatus = psComplete;
    AState.FrontierBand = AState.CurrentBand;
    return;
  }
  // A failed band that does not yet confirm the placement still moves the test up.
  AState.CurrentBand += 1;
  AState.FrontierBand = AState.CurrentBand;
  // Moving past the last band ends placement: after band 5 of 5 the band becomes 6 and is set back
  // to 5. A deck without a band count has no such end.
  if (ATotalBands > 0 && AState.CurrentBand > ATotalBands) {
    AState.PlacementStatus = psComplete;
    AState.CurrentBand = ATotalBands;
    AState.FrontierBand = ATotalBands;
  }
}

// Keeps the list free of duplicates and of band numbers below 1.
void TSRSService::AddKnownBand(TSRSDeckState& AState, int32_t ABand) {
  KOVA_TRACK();
  if (ABand <= 0) return;
  if (std::find(AState.KnownBands.begin(), AState.KnownBands.end(), ABand) == AState.KnownBands.end())
    AState.KnownBands.push_back(ABand);
}

// Due once the misses in a row reach the session's threshold; a maximum of zero or less in the
// configuration turns it off. ACard is overwritten even when none is found, so the caller must
// choose again.
bool TSRSService::TryDopamineCard(const TRequest& ARequest, TSRSCardCandidate& ACard) {
  KOVA_TRACK();
  if (FSessionState.ConsecutiveMisses < FSessionState.DopamineThreshold ||
      FConfigSnapshot.DopamineTriggerMaxMisses <= 0)
    return false;
  ACard = SelectDopamineCard(ARequest);
  return !ACard.CardId.empty();
}

// Prefers a card answered correctly in this session. Failing that, it takes one of two pools,
// starting at a random one so that neither is always favoured.
TSRSCardCandidate TSRSService::SelectDopamineCard(const TRequest& ARequest) {
  KOVA_TRACK();
  if (!FSessionRecentlyCorrect.empty()) {
    const TSRSCardCandidates recent(FSessionRecentlyCorrect.begin(), FSessionRecentlyCorrect.end());
    TSRSCardCandidate card = FEngine->SelectCard(CreateEngineInput(ARequest, recent, qtDopamine));
    if (!card.CardId.empty()) return card;
  }
  // Pool 0: cards of the bands already passed; pool 1: well-known cards that are due.
  TSRSCardCandidates pools[2];
  const TSRSQueryType poolTypes[2] = {qtLowerSample, qtDopamine};
  for (int i = 0; i < 2; ++i) {
    const TSRSCardQuery query = CardQuery(ARequest, poolTypes[i]);
    // A maximum of zero means the type is not wanted, so its pool stays empty without a read.
    if (query.MaxResults != 0) pools[i] = FRepository->QueryCards(query);
  }
  const int32_t start = PickRandomInRange(
      static_cast<uint64_t>(BuildSeed("dopamine_pool", ARequest.UserId, FSessionState.SessionId, "pool",
                                      FRequestIndex)),
      0, 1);
  for (int i = 0; i < 2; ++i) {
    // Start 1 gives the order 1, 0. The other pool is used only if the first is empty.
    const TSRSCardCandidates& pool = pools[(start + i) % 2];
    if (!pool.empty()) return FEngine->SelectCard(CreateEngineInput(ARequest, pool, qtDopamine));
  }
  return TSRSCardCandidate{};
}

// Compares how many cards of each type the session should have had, the coming one included, with
// how many it was asked for, and picks the largest shortfall. For the tenth card at 0.3 new and
// 0.1 higher, with one new and no higher card so far, the shortfalls are 2 and 1, so a new card is
// next. Ties favour new cards, then lower ones; with no shortfall a due card is taken.
TSRSQueryType TSRSService::SelectQueryType(const TSRSConfigSnapshot& AConfig, const TSRSSessionState& ASession) {
  KOVA_TRACK();
  const int32_t n = ASession.CardsDone + 1;
  const int32_t newDeficit = RoundedTarget(n, AConfig.NewCardsMaxPercent) - ServedOfType(ASession, qtNew);
  const int32_t lowerDeficit =
      RoundedTarget(n, AConfig.LowerBandSamplePercent) - ServedOfType(ASession, qtLowerSample);
  const int32_t higherDeficit =
      RoundedTarget(n, AConfig.HigherBandSamplePercent) - ServedOfType(ASession, qtHigherSample);
  if (newDeficit > 0 && newDeficit >= lowerDeficit && newDeficit >= higherDeficit) return qtNew;
  if (lowerDeficit > 0 && lowerDeficit >= higherDeficit) return qtLowerSample;
  if (higherDeficit > 0) return qtHigherSample;
  return qtDue;
}

// Falls back from the wanted type to due cards and then to new ones. AQueryType ends as the type
// that delivered the card, while FOriginalQueryType keeps the wanted one for the session's shares.
bool TSRSService::SelectCardWithFallbacks(const TRequest& ARequest, TSRSCardCandidate& ACard,
                                          TSRSQueryType& AQueryType) {
  KOVA_TRACK();
  const TSRSQueryType first = SelectQueryType(FConfigSnapshot, FSessionState);
  AQueryType = first;
  ACard = SelectCardFromQuery(ARequest, AQueryType, CardQuery(ARequest, AQueryType));
  if (ACard.CardId.empty() && AQueryType != qtDue) {
    AQueryType = qtDue;
    ACard = SelectCardFromQuery(ARequest, AQueryType, CardQuery(ARequest, AQueryType));
  }
  if (ACard.CardId.empty() && AQueryType != qtNew) {
    AQueryType = qtNew;
    TSRSCardQuery query = CardQuery(ARequest, AQueryType);
    const int32_t frontier = ARequest.DeckState.FrontierBand;
    // As a last resort, new cards may come from any band up to the frontier.
    if (frontier > 0 && ARequest.BandSize > 0) {
      query.RankMin = BandToRankMin(1, ARequest.BandSize);
      query.RankMax = BandToRankMax(frontier, ARequest.BandSize);
    }
    ACard = SelectCardFromQuery(ARequest, AQueryType, query);
  }
  FOriginalQueryType = first;
  return !ACard.CardId.empty();
}

TSRSCardQuery TSRSService::CardQuery(const TRequest& ARequest, TSRSQueryType AQueryType) {
  KOVA_TRACK();
  return FEngine->GetCardQuery(AQueryType, FConfigSnapshot, ARequest.UserState, ARequest.DeckState, FSessionState,
                               ARequest.UserId, ARequest.DeckId, ARequest.Today, ARequest.BandSize);
}

// Returns a candidate with an empty id when there is nothing to take, which is what the fallbacks
// test for. A type with a maximum of zero is turned away before the cache, so no list is stored
// for it.
TSRSCardCandidate TSRSService::SelectCardFromQuery(const TRequest& ARequest, TSRSQueryType AQueryType,
                                                   const TSRSCardQuery& AQuery) {
  KOVA_TRACK();
  if (AQuery.MaxResults == 0) return TSRSCardCandidate{};
  // Keyed by the query type alone: a later query of the type, whatever its
  // bounds, takes from the first list read in the session.
  auto cached = FCandidateCache.find(AQueryType);
  if (cached == FCandidateCache.end())
    cached = FCandidateCache.emplace(AQueryType, FRepository->QueryCards(AQuery)).first;
  // Empty lists are cached as well, so a type that found nothing is not read again while its entry
  // lasts.
  if (cached->second.empty()) return TSRSCardCandidate{};
  return FEngine->SelectCard(CreateEngineInput(ARequest, cached->second, AQueryType));
}

// Copies the whole state into the input. The seed is built from the user, session, query type and
// request index, so the fallbacks within one request each have their own.
TSRSEngineInput TSRSService::CreateEngineInput(const TRequest& ARequest, const TSRSCardCandidates& ACandidates,
                                               TSRSQueryType AQueryType) const {
  KOVA_TRACK();
  TSRSEngineInput input;
  input.Config = FConfigSnapshot;
  input.UserState = ARequest.UserState;
  input.DeckState = ARequest.DeckState;
  input.SessionState = FSessionState;
  input.QueryDate = ARequest.Today;
  input.CandidateCards = ACandidates;
  input.CardSelectionSeed = BuildSeed("select_card", ARequest.UserId, FSessionState.SessionId,
                                      std::to_string(static_cast<int>(AQueryType)), FRequestIndex);
  return input;
}

// Sets the query for one attempt. At stage 9 the attempts are confused cards, confusable cards,
// the pool alone, then any card. At stage 5 they are confusable cards, the pool, then any card
// twice; at stage 3 the pool, then any card. Below stage 3 the pool is never used.
void TSRSService::ApplyDistractorStrategy(TSRSDistractorQuery& AQuery, int32_t ATargetStage, int32_t AAttempt) {
  KOVA_TRACK();
  // The better the card is known, the closer its wrong options: confused
  // cards first, then confusable ones, then its own pool, then any card.
  int32_t poolAttempts = 0;
  bool confusedFirst = false;
  if (ATargetStage >= 9) {
    poolAttempts = 3;
    confusedFirst = true;
  } else if (ATargetStage >= 5) {
    poolAttempts = 2;
  } else if (ATargetStage >= 3) {
    poolAttempts = 1;
  }
  // The attempt that asks for confusable cards: the second if confused ones went first, otherwise
  // the first.
  const int32_t confusable = confusedFirst ? 1 : 0;
  AQuery.PreferConfused = confusedFirst && AAttempt == 0;
  AQuery.PreferConfusable = ATargetStage >= 5 && AAttempt == confusable;
  if (AAttempt >= poolAttempts) AQuery.DistractorPool.clear();
  // A learner with too few active cards would otherwise never get past the card.
  if (AAttempt == kDistractorAttempts - 1) AQuery.OnlyActiveCards = false;
}

// Collects wrong options over several attempts, each looser than the last, and stops once there
// are enough. It throws if all attempts together yield too few, so a card is never served with
// fewer options than asked for.
TStringArray TSRSService::BuildDistractors(const TRequest& ARequest, const TSRSCardCandidate& ATarget,
                                           int32_t ACount) {
  KOVA_TRACK();
  TSRSDistractorQuery base = FEngine->GetDistractorQuery(ATarget, FConfigSnapshot, ARequest.UserId, ARequest.DeckId);
  const int32_t frontier = ARequest.DeckState.FrontierBand;
  if (frontier > 0 && ARequest.BandSize > 0) {
    base.RankMin = 1;
    base.RankMax = BandToRankMax(frontier, ARequest.BandSize);
    // From stage 3 on, the options must be cards already active for the learner, until the last
    // attempt lifts this.
    base.OnlyActiveCards = ATarget.Stage >= 3;
  }
  TStringArray chosen;
  // Ids in capitals: one card whatever the case of its id, each folded once.
  std::unordered_set<std::string> known;
  // Any two of the chosen may be shown together: none may read as another
  // ("zijn" and "zijn (toestand, plaats)" would show one answer twice).
  TSRSAnswerKeys shown;
  for (int32_t attempt = 0; attempt < kDistractorAttempts && chosen.size() < static_cast<size_t>(ACount); ++attempt) {
    // A fresh copy for each attempt, because ApplyDistractorStrategy clears the pool and the
    // flags.
    TSRSDistractorQuery query = base;
    query.ExcludeCardIds = chosen;
    ApplyDistractorStrategy(query, ATarget.Stage, attempt);
    for (TSRSDistractorCandidate& candidate : FRepository->QueryDistractors(query)) {
      // The id is tested first, so a repeated card does not reach the text check. A card refused
      // for its text stays in known and is not tried again.
      if (!known.insert(UpperCase(candidate.CardId)).second || !shown.Add(candidate.AnswerText)) continue;
      chosen.push_back(std::move(candidate.CardId));
    }
  }
  if (chosen.size() < static_cast<size_t>(ACount)) throw ESRSInsufficientCards("Not enough distractors available");
  int64_t seed = BuildSeed("select_distractor", ARequest.UserId, FSessionState.SessionId, ATarget.CardId,
                           FRequestIndex);
  // One attempt can add more than ACount cards. Shuffling before the cut gives all of them a
  // chance, not just the first in the query's order.
  TSRSSelection::ShuffleStrings(chosen, seed);
  chosen.resize(static_cast<size_t>(ACount));
  return chosen;
}

// Tests for an empty deck first; otherwise zero mastered out of zero cards would be reported as
// all mastered. Only the last case looks up a next due date.
TSRSNextCardResult TSRSService::BuildNoCardResult(const TRequest& ARequest) {
  KOVA_TRACK();
  TSRSNextCardResult result;
  const TSRSDeck* deck = ARequest.Deck;
  if (deck == nullptr || deck->TotalCards <= 0) {
    result.Status = ncsDeckEmpty;
  } else if (FRepository->GetMasteredCount(ARequest.UserId, ARequest.DeckId, FConfigSnapshot.MaxStage()) >=
             deck->TotalCards) {
    result.Status = ncsAllMastered;
  } else {
    result.Status = ncsNoCardsDue;
    result.NextDueDate = QueryNextDueDate(ARequest);
  }
  return result;
}

TDate TSRSService::QueryNextDueDate(const TRequest& ARequest) {
  KOVA_TRACK();
  TSRSCardQuery query;
  query.UserId = ARequest.UserId;
  query.DeckId = ARequest.DeckId;
  query.QueryType = qtDue;
  query.QueryDate = ARequest.Today;
  // Leaves out cards at stage 0, which are new and have not been scheduled by an answer yet.
  query.MinStage = 1;
  query.MaxStage = -1;
  query.ExcludeIgnored = true;
  query.MaxResults = kNextDueMaxResults;
  // Zero means that no later date was found.
  TDate next = 0;
  // Takes the earliest date after today. With today at 100, due dates of 0, 98, 103 and 101 give
  // 101.
  for (const TSRSCardCandidate& card : FRepository->QueryCards(query))
    if (card.DueDate > 0 && card.DueDate > ARequest.Today && (next == 0 || card.DueDate < next)) next = card.DueDate;
  return next;
}

}  // namespace Kova
