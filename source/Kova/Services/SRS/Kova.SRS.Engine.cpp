/*
 * Builds the queries that fetch cards and wrong answers, picks the next card from what comes back,
 * and rebuilds card states from stored events. Live answers, metrics and placement are handed
 * straight to the scoring, metrics and placement classes; the logic kept here is query limits,
 * choice and replay. A choice passes from SelectCard to SelectFromCandidates, and GetNextCard adds
 * distractors and display facts to it. Replay folds events one at a time into a state, so their
 * order decides the outcome. Nothing is remembered between calls: seeds are copied before they are
 * advanced, and results go back to the caller.
 */
#include "Kova.SRS.Engine.h"

#include <algorithm>
#include <unordered_map>

#include "Kova.Platform.Math.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Engine.Metrics.h"
#include "Kova.SRS.Engine.Placement.h"
#include "Kova.SRS.Engine.Scoring.h"
#include "Kova.SRS.Engine.Selection.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Serves both as the cap of an ordinary query and as the base that NewCardsMaxPercent is
// multiplied with, so changing it also moves the percentage throttle.
constexpr int32_t kDefaultMaxResults = 200;
constexpr int32_t kDistractorMaxResults = 50;
constexpr int32_t kNextCardDistractors = 3;

// Rounded half to even, at least 1 and within 32 bits.
int32_t RoundLimit(double value) {
  // Clamped while still 64 bits wide, so the narrowing cast cannot overflow. A value of 2.5 gives
  // 2, 3.5 gives 4, and 0.3 is lifted from 0 to 1.
  return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfEven(value), 1, INT32_MAX));
}

// The new-card limit: by the throttle mode, then scaled down while the
// learner's 30-day retention is below the threshold.
int32_t NewCardLimit(const TSRSConfigSnapshot& config, const TSRSUserState& user) {
  const std::string& mode = config.NewCardsThrottleMode;
  // A mode that matches none of the three names keeps this full limit. In percentage mode the
  // setting acts as a fraction: 0.25 gives 200 * 0.25 = 50. With "both", the smaller of the two
  // limits wins.
  int32_t limit = kDefaultMaxResults;
  if (SameText(mode, "percentage"))
    limit = RoundLimit(kDefaultMaxResults * config.NewCardsMaxPercent);
  else if (SameText(mode, "count"))
    limit = std::max(config.NewCardsMaxPerDay, 1);
  else if (SameText(mode, "both"))
    limit = std::max(std::min(config.NewCardsMaxPerDay, RoundLimit(kDefaultMaxResults * config.NewCardsMaxPercent)),
                     1);
  const double retention = user.RetentionRate30d.Value;
  // A rate of 0 does not throttle. Since the rate is above 0 and below the threshold, the divisor
  // is positive too. With a limit of 200, a retention of 0.6 and a threshold of 0.8, the limit
  // becomes 150.
  if (retention > 0 && retention < config.NewCardsRetentionThreshold)
    limit = RoundLimit(limit * retention / config.NewCardsRetentionThreshold);
  return limit;
}

// One answer applied to a card's state. A counted answer (the card's first
// showing of the day) is scored from the state and reschedules the card from
// the day of its time stamp; every answer counts as shown.
void ApplyAnswer(const TSRSConfigSnapshot& config, const TSRSAnswerEvent& event, TSRSCardState& state) {
  if (event.IsFirstShowingToday) {
    TSRSCardCandidate card;
    // Copies only the state part of the candidate; the fields a candidate adds keep their
    // defaults. The leech flag is cleared next, so an earlier leech verdict does not enter the
    // scoring, whose own verdict replaces it below.
    static_cast<TSRSCardState&>(card) = state;
    card.IsLeech = false;
    const TSRSAnswerResult r = TSRSScoring::ProcessAnswer(config, card, event.Correct, event.ResponseTimeMs,
                                                          config.PlacementDefaultBaselineMs, event.CardType);
    state.Stage = r.NewStage;
    state.IntervalDays = r.NewInterval;
    state.DueDate = DateOf(event.TimestampUTC) + r.NewInterval;
    state.IsLeech = r.IsLeech;
    state.TotalSRSExposures += 1;
  }
  // These updates come after the scoring, which must see the card as it was before this answer: a
  // wrong answer's own lapse is not yet in the LapseCount that ProcessAnswer receives.
  state.CardId = event.CardId;
  state.LastShownDate = DateOf(event.TimestampUTC);
  if (!event.Correct) state.LapseCount += 1;
  state.TotalExposures += 1;
}

}  // namespace

TSRSEngine::TSRSEngine(TKovaObject* AOwner) : TKovaObject(AOwner) { KOVA_TRACK(); }

// Fills in the filters common to all query types first, then lets the switch narrow or lift them,
// so a new type starts from the common filters unless it gets its own case.
TSRSCardQuery TSRSEngine::GetCardQuery(TSRSQueryType AQueryType, const TSRSConfigSnapshot& AConfig,
                                       const TSRSUserState& AUserState, const TSRSDeckState& ADeckState,
                                       const TSRSSessionState& /*ASessionState*/, const std::string& AUserId,
                                       const std::string& ADeckId, TDate ADate, int32_t ABandSize) {
  KOVA_TRACK();
  TSRSCardQuery q;
  q.UserId = AUserId;
  q.DeckId = ADeckId;
  q.QueryType = AQueryType;
  q.QueryDate = ADate;
  q.ExcludeIgnored = true;
  q.ExcludeUnsatisfiedPrerequisites = true;
  q.IncludeTags = AConfig.IncludeTags;
  q.ExcludeTags = AConfig.ExcludeTags;
  // Starts at -1 because 0 is a real bound: the new-card case uses it to ask for stage 0 alone.
  q.MaxStage = -1;
  q.MaxResults = kDefaultMaxResults;
  q.ExcludeShownToday = true;
  const int32_t frontier = ADeckState.FrontierBand;
  switch (AQueryType) {
    case qtDue:
      q.MaxDueDate = ADate;
      // Stage 0 belongs to the new-card query, so starting at 1 keeps the two queries from
      // returning the same card.
      q.MinStage = 1;
      break;
    case qtNew:
      q.MaxStage = 0;
      // Without a frontier band or a band size no upper rank can be worked out, and new cards are
      // then not bounded by rank here.
      if (frontier > 0 && ABandSize > 0) q.RankMax = BandToRankMax(frontier, ABandSize);
      q.MaxResults = NewCardLimit(AConfig, AUserState);
      break;
    case qtLowerSample:
      // Covers every band below the frontier: a frontier of 3 spans bands 1 to 2. At 1 or less
      // there is no lower band, so the query asks for zero results.
      if (frontier > 1) {
        q.RankMin = BandToRankMin(1, ABandSize);
        q.RankMax = BandToRankMax(frontier - 1, ABandSize);
      } else {
        q.MaxResults = 0;
      }
      break;
    case qtHigherSample:
      // Just the one band above the frontier: a frontier of 3 samples band 4 and nothing beyond
      // it.
      q.RankMin = BandToRankMin(frontier + 1, ABandSize);
      q.RankMax = BandToRankMax(frontier + 1, ABandSize);
      break;
    case qtDopamine:
      // Takes well-advanced cards that are due, and unlike the due query also those already shown
      // today.
      q.MaxDueDate = ADate;
      q.MinStage = 5;
      q.ExcludeShownToday = false;
      break;
    case qtPlacement:
      q.ExcludeShownToday = false;
      break;
  }
  return q;
}

TSRSDistractorQuery TSRSEngine::GetDistractorQuery(const TSRSCardCandidate& ATargetCard,
                                                   const TSRSConfigSnapshot& /*AConfig*/, const std::string& AUserId,
                                                   const std::string& ADeckId) {
  KOVA_TRACK();
  TSRSDistractorQuery q;
  q.UserId = AUserId;
  q.DeckId = ADeckId;
  q.TargetCardId = ATargetCard.CardId;
  q.DistractorPool = ATargetCard.DistractorPool;
  q.TargetStage = ATargetCard.Stage;
  // The tier follows from the target's stage alone, by the same function GetNextCard reports it
  // with, so query and result agree for the same stage.
  q.DifficultyTier = TSRSPlacement::GetDifficultyTier(ATargetCard.Stage);
  q.MaxResults = kDistractorMaxResults;
  return q;
}

TSRSCardCandidate TSRSEngine::SelectCard(const TSRSEngineInput& AInput) {
  KOVA_TRACK();
  const TSRSConfigSnapshot& config = AInput.Config;
  const TSRSSessionState& session = AInput.SessionState;
  // Only a run that is too long is filtered; otherwise the input's list is
  // chosen from as it is, without copying every candidate.
  std::vector<TSRSCardCandidate> others;
  // A limit of 0 or less turns the rule off. With a limit of 3, the filter starts once the session
  // has shown 3 in a row, so a fourth comes from the same category only if there is no other.
  if (config.InterleaveCategories && config.MaxConsecutiveSameCategory > 0 &&
      session.ConsecutiveSameCategory >= config.MaxConsecutiveSameCategory && !session.LastCategory.empty()) {
    for (const TSRSCardCandidate& card : AInput.CandidateCards)
      if (!SameText(card.Category, session.LastCategory)) others.push_back(card);
  }
  // The list is empty either when no filtering was due or when every candidate shares the last
  // category; both cases fall back to the full input.
  return SelectFromCandidates(others.empty() ? AInput.CandidateCards : others, AInput.CardSelectionSeed);
}

TStringArray TSRSEngine::SelectDistractors(const TSRSEngineInput& AInput, const TSRSCardCandidate& /*ATargetCard*/,
                                           int32_t ACount) {
  KOVA_TRACK();
  // The shuffle reorders its list and advances its seed, so both are copies and repeating the call
  // gives the same ids. The whole list is shuffled whatever ACount is, so a smaller count returns
  // the first ids of a larger one.
  std::vector<TSRSDistractorCandidate> list = AInput.DistractorCandidates;
  int64_t seed = AInput.DistractorSeed;
  TSRSSelection::ShuffleDistractors(list, seed);
  // Negative counts are raised to 0 before the cast, which would otherwise turn them into a huge
  // unsigned number and return the whole list.
  const size_t count = std::min(static_cast<size_t>(std::max(ACount, 0)), list.size());
  TStringArray ids;
  for (size_t i = 0; i < count; ++i) ids.push_back(list[i].CardId);
  return ids;
}

TSRSNextCardResult TSRSEngine::GetNextCard(const TSRSEngineInput& AInput) {
  KOVA_TRACK();
  TSRSNextCardResult result;
  if (AInput.CandidateCards.empty()) {
    result.Status = ncsNoCardsDue;
    return result;
  }
  const TSRSCardCandidate card = SelectCard(AInput);
  // The list is not empty here, so an empty id comes from the chosen candidate itself. Unlike the
  // empty-list exit above, this one can report a next due date.
  if (card.CardId.empty()) {
    result.Status = ncsNoCardsDue;
    result.NextDueDate = DetermineNextDueDate(AInput.CandidateCards);
    return result;
  }
  result.Status = ncsHasCard;
  result.CardId = card.CardId;
  // Set to due whatever query supplied the candidates; a caller that needs the real origin has to
  // keep it itself.
  result.CardType = qtDue;
  result.DistractorIds = SelectDistractors(AInput, card, kNextCardDistractors);
  result.DifficultyTier = TSRSPlacement::GetDifficultyTier(card.Stage);
  // Judged against the input's query date, not the clock, so the result depends on the input
  // alone.
  result.IsFirstShowingToday = IsFirstShowingOn(card, AInput.QueryDate);
  result.IsDopamineCard = false;
  return result;
}

// The card passed in is not changed; the new stage and interval exist only in the result until a
// caller applies them, as ApplyAnswer does during replay.
TSRSAnswerResult TSRSEngine::ProcessAnswer(const TSRSConfigSnapshot& AConfig, const TSRSCardCandidate& ACardState,
                                           bool ACorrect, int32_t AResponseTimeMs, int32_t ABaselineMs,
                                           TSRSQueryType AQueryType) {
  KOVA_TRACK();
  return TSRSScoring::ProcessAnswer(AConfig, ACardState, ACorrect, AResponseTimeMs, ABaselineMs, AQueryType);
}

TSRSAnswerResult TSRSEngine::ProcessTooEasyFlag(const TSRSConfigSnapshot& AConfig,
                                                const TSRSCardCandidate& ACardState, TDate AToday) {
  KOVA_TRACK();
  return TSRSScoring::ProcessTooEasyFlag(AConfig, ACardState, AToday);
}

TSRSKeepGoingResult TSRSEngine::GetKeepGoingScore(const TSRSConfigSnapshot& AConfig,
                                                  const TSRSKeepGoingFactors& AFactors) {
  KOVA_TRACK();
  return TSRSMetrics::GetKeepGoingScore(AConfig, AFactors);
}

TSRSRateMetric TSRSEngine::CalculateRetentionRate(const TSRSAnswerEvents& AEvents, int32_t ADays) {
  KOVA_TRACK();
  return TSRSMetrics::CalculateRetentionRate(AEvents, ADays);
}

TSRSRateMetric TSRSEngine::CalculateRetentionRate(const TSRSEventOutlineRefs& AEvents, int32_t ADays) {
  KOVA_TRACK();
  return TSRSMetrics::CalculateRetentionRate(AEvents, ADays);
}

std::vector<int32_t> TSRSEngine::CalculateStageDistribution(const TSRSConfigSnapshot& AConfig,
                                                            const std::vector<TSRSCardCandidate>& ACardStates) {
  KOVA_TRACK();
  return TSRSMetrics::CalculateStageDistribution(AConfig, ACardStates);
}

std::vector<double> TSRSEngine::CalculateStageVelocity(const TSRSConfigSnapshot& AConfig,
                                                       const TSRSAnswerEvents& AEvents) {
  KOVA_TRACK();
  return TSRSMetrics::CalculateStageVelocity(AConfig, AEvents);
}

std::vector<double> TSRSEngine::CalculateLapseRateByStage(const TSRSConfigSnapshot& AConfig,
                                                          const TSRSAnswerEvents& AEvents) {
  KOVA_TRACK();
  return TSRSMetrics::CalculateLapseRateByStage(AConfig, AEvents);
}

TSRSRateMetric TSRSEngine::CalculateLeechRate(const std::vector<TSRSCardCandidate>& ACardStates) {
  KOVA_TRACK();
  return TSRSMetrics::CalculateLeechRate(ACardStates);
}

TSRSRateMetric TSRSEngine::CalculateWilsonCI(int32_t ASuccesses, int32_t ATrials) {
  KOVA_TRACK();
  return TSRSMetrics::CalculateWilsonCI(ASuccesses, ATrials);
}

TSRSCardState TSRSEngine::DeriveCardState(const TSRSConfigSnapshot& AConfig, const TSRSAnswerEvents& AEvents) {
  KOVA_TRACK();
  TSRSCardState state;
  // The events are neither sorted nor checked for belonging to one card, so the caller must supply
  // both. Skipped repeats leave no trace: their lapses and dates are missing from this state,
  // while ReplayAllEvents includes them.
  for (const TSRSAnswerEvent* event : AEvents)
    if (event->IsFirstShowingToday) ApplyAnswer(AConfig, *event, state);
  return state;
}

std::vector<TSRSCardState> TSRSEngine::ReplayAllEvents(const TSRSConfigSnapshot& AConfig,
                                                       const TSRSAnswerEvents& AEvents,
                                                       const TSRSOverrideEvents& AOverrides) {
  KOVA_TRACK();
  std::vector<TSRSReplayEvent> stream;
  stream.reserve(AEvents.size() + AOverrides.size());
  for (const TSRSAnswerEvent* event : AEvents) stream.push_back({false, event->TimestampUTC, event->EventId, event});
  for (const TSRSOverrideEvent* event : AOverrides)
    stream.push_back({true, event->TimestampUTC, event->EventId, nullptr, event});
  // Equal time stamps fall back to the event id, making the order independent of how the arrays
  // were filled. If the ids compare equal too, the stable sort keeps insertion order, so an answer
  // precedes an override.
  std::stable_sort(stream.begin(), stream.end(), [](const TSRSReplayEvent& a, const TSRSReplayEvent& b) {
    if (a.TimestampUTC != b.TimestampUTC) return a.TimestampUTC < b.TimestampUTC;
    return CompareText(a.EventId, b.EventId) < 0;
  });

  // Keyed by the lowered card id, since ids compare without regard to case;
  // the order of first appearance keeps the result reproducible.
  std::unordered_map<std::string, size_t> indexOf;
  std::vector<TSRSCardState> states;
  for (const TSRSReplayEvent& entry : stream) {
    const std::string& cardId = entry.IsOverride ? entry.OverrideEvent->CardId : entry.AnswerEvent->CardId;
    // The size before insertion is the index the new state will get: the first card maps to 0, the
    // second to 1. Indices are stored rather than pointers because growing the vector moves its
    // elements.
    const auto [it, added] = indexOf.try_emplace(LowerCase(cardId), states.size());
    if (added) states.emplace_back();
    // Taken after any growth, and used only until the end of this pass, since a later emplace_back
    // may invalidate it.
    TSRSCardState& state = states[it->second];
    if (entry.IsOverride)
      ApplyOverride(AConfig, *entry.OverrideEvent, state);
    else
      ApplyAnswer(AConfig, *entry.AnswerEvent, state);
  }
  return states;
}

void TSRSEngine::ApplyOverride(const TSRSConfigSnapshot& AConfig, const TSRSOverrideEvent& AEvent,
                               TSRSCardState& AState) {
  KOVA_TRACK();
  const TIntegerArray& intervals = AConfig.StageIntervals;
  AState.CardId = AEvent.CardId;
  AState.Stage = AEvent.NewStage;
  // The sign is tested before the cast to an unsigned index. With intervals 0, 1, 3, 7, stage 2
  // gives 3 days; a stage outside the table is still stored, but with interval 0, so the card is
  // due on the day of the override.
  AState.IntervalDays = AEvent.NewStage >= 0 && static_cast<size_t>(AEvent.NewStage) < intervals.size()
                            ? intervals[static_cast<size_t>(AEvent.NewStage)]
                            : 0;
  AState.DueDate = DateOf(AEvent.TimestampUTC) + AState.IntervalDays;
}

int32_t TSRSEngine::CalculateRollingMedianRT(const std::vector<int32_t>& ARecentRTs) {
  KOVA_TRACK();
  if (ARecentRTs.empty()) return 0;
  // Only the middle needs its place, not the whole order: every answer asks.
  std::vector<int32_t> values = ARecentRTs;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  // Afterwards nothing left of the middle is larger than it, so for an even count the other middle
  // value is the maximum of that left part. For 900, 400, 700, 500 the middle is 700 and the left
  // maximum 500, giving 600.
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 == 1) return *middle;
  // Summed in 64 bits: two large times would overflow an Integer.
  const int64_t sum = int64_t{*std::max_element(values.begin(), middle)} + *middle;
  return static_cast<int32_t>(RoundHalfEven(static_cast<double>(sum) / 2));
}

bool TSRSEngine::EvaluateBand(const TSRSConfigSnapshot& AConfig, int32_t ACorrectCount, int32_t ATotalCount) {
  KOVA_TRACK();
  return TSRSPlacement::EvaluateBand(AConfig, ACorrectCount, ATotalCount);
}

TSRSNextCardResult TSRSEngine::GetNextPlacementCard(const TSRSEngineInput& AInput) {
  KOVA_TRACK();
  return TSRSPlacement::GetNextPlacementCard(AInput);
}

TSRSCardCandidate TSRSEngine::SelectFromCandidates(const std::vector<TSRSCardCandidate>& ACandidates, int64_t ASeed) {
  KOVA_TRACK();
  if (ACandidates.empty()) return {};
  TDate earliest = ACandidates.front().DueDate;
  for (const TSRSCardCandidate& card : ACandidates) earliest = std::min(earliest, card.DueDate);
  // Pointers into the caller's list avoid copying candidates; they stay valid because the list is
  // not touched before the chosen card is copied out.
  std::vector<const TSRSCardCandidate*> kept;
  for (const TSRSCardCandidate& card : ACandidates)
    if (card.DueDate == earliest) kept.push_back(&card);
  // Filtering only when an important card exists keeps the list from becoming empty, which the
  // indexing below relies on. With due days 10, 10 and 12 and only the second card important, that
  // card is left alone and any seed picks it.
  if (std::any_of(kept.begin(), kept.end(), [](const TSRSCardCandidate* card) { return card->IsImportant; }))
    std::erase_if(kept, [](const TSRSCardCandidate* card) { return !card->IsImportant; });
  int64_t seed = ASeed;
  return *kept[static_cast<size_t>(TSRSSelection::PickIndex(seed, static_cast<int32_t>(kept.size())))];
}

TDate TSRSEngine::DetermineNextDueDate(const std::vector<TSRSCardCandidate>& ACards) {
  KOVA_TRACK();
  TDate next = 0;
  for (const TSRSCardCandidate& card : ACards)
    if (next == 0 || next > card.DueDate) next = card.DueDate;
  return next;
}

}  // namespace Kova
