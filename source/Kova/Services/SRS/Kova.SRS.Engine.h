#pragma once
// TSRSEngine: the engine behind ISRSEngine. It has no fields; every operation
// depends only on its arguments (scoring also on today's date). Scoring,
// metrics, band evaluation and the placement pick are those of TSRSScoring,
// TSRSMetrics and TSRSPlacement. Card choices are drawn from copies of the
// input's seeds, so the same input always gives the same card.
// Rebuilt card states schedule from the day of each event's UTC time stamp
// with the default placement baseline and no importance factor, which the
// live answer path does not share.
#include <cstdint>
#include <vector>

#include "Kova.SRS.Interfaces.h"

namespace Kova {

// One entry of the merged stream that ReplayAllEvents sorts. The event it
// stands for is borrowed from the caller's arrays.
struct TSRSReplayEvent {
  bool IsOverride = false;
  TDateTime TimestampUTC = 0;
  std::string EventId;
  const TSRSAnswerEvent* AnswerEvent = nullptr;      // set when not an override
  const TSRSOverrideEvent* OverrideEvent = nullptr;  // set for an override
};

class TSRSEngine : public TKovaObject, public ISRSEngine {
public:
  explicit TSRSEngine(TKovaObject* AOwner);

  // Candidate cards of one query type. The new-card query is throttled by the
  // snapshot's mode and, below the retention threshold, by the learner's
  // 30-day retention. The session state has no effect.
  TSRSCardQuery GetCardQuery(TSRSQueryType AQueryType, const TSRSConfigSnapshot& AConfig,
                             const TSRSUserState& AUserState, const TSRSDeckState& ADeckState,
                             const TSRSSessionState& ASessionState, const std::string& AUserId,
                             const std::string& ADeckId, TDate ADate, int32_t ABandSize) override;
  TSRSDistractorQuery GetDistractorQuery(const TSRSCardCandidate& ATargetCard, const TSRSConfigSnapshot& AConfig,
                                         const std::string& AUserId, const std::string& ADeckId) override;
  // Among the candidates due first (important ones preferred), after dropping
  // the session's last category once it has run too long, unless that would
  // drop every candidate. An empty CardId: no candidates.
  TSRSCardCandidate SelectCard(const TSRSEngineInput& AInput) override;
  // Up to ACount ids of the input's distractor candidates, in seeded shuffled order.
  TStringArray SelectDistractors(const TSRSEngineInput& AInput, const TSRSCardCandidate& ATargetCard,
                                 int32_t ACount) override;
  TSRSNextCardResult GetNextCard(const TSRSEngineInput& AInput) override;
  TSRSAnswerResult ProcessAnswer(const TSRSConfigSnapshot& AConfig, const TSRSCardCandidate& ACardState,
                                 bool ACorrect, int32_t AResponseTimeMs, int32_t ABaselineMs,
                                 TSRSQueryType AQueryType) override;
  TSRSAnswerResult ProcessTooEasyFlag(const TSRSConfigSnapshot& AConfig, const TSRSCardCandidate& ACardState,
                                      TDate AToday) override;
  TSRSKeepGoingResult GetKeepGoingScore(const TSRSConfigSnapshot& AConfig,
                                        const TSRSKeepGoingFactors& AFactors) override;
  TSRSRateMetric CalculateRetentionRate(const TSRSAnswerEvents& AEvents, int32_t ADays) override;
  TSRSRateMetric CalculateRetentionRate(const TSRSEventOutlineRefs& AEvents, int32_t ADays) override;
  std::vector<int32_t> CalculateStageDistribution(const TSRSConfigSnapshot& AConfig,
                                                  const std::vector<TSRSCardCandidate>& ACardStates) override;
  std::vector<double> CalculateStageVelocity(const TSRSConfigSnapshot& AConfig,
                                             const TSRSAnswerEvents& AEvents) override;
  std::vector<double> CalculateLapseRateByStage(const TSRSConfigSnapshot& AConfig,
                                                const TSRSAnswerEvents& AEvents) override;
  TSRSRateMetric CalculateLeechRate(const std::vector<TSRSCardCandidate>& ACardStates) override;
  TSRSRateMetric CalculateWilsonCI(int32_t ASuccesses, int32_t ATrials) override;
  // One card's state from its events in the given order; only first showings
  // of a day count, the others are left out.
  TSRSCardState DeriveCardState(const TSRSConfigSnapshot& AConfig, const TSRSAnswerEvents& AEvents) override;
  // Every card's state from all answer and override events, merged by UTC time
  // stamp and then event id. Repeated showings of a day add exposures and
  // lapses but do not change the schedule; an override sets the stage.
  std::vector<TSRSCardState> ReplayAllEvents(const TSRSConfigSnapshot& AConfig, const TSRSAnswerEvents& AEvents,
                                             const TSRSOverrideEvents& AOverrides) override;
  // An override sets the card's stage and that stage's interval from the day
  // of its time stamp; the rest of the state stays.
  static void ApplyOverride(const TSRSConfigSnapshot& AConfig, const TSRSOverrideEvent& AEvent, TSRSCardState& AState);
  // 0 for no times; for an even count the mean of the middle two, rounded half to even.
  int32_t CalculateRollingMedianRT(const std::vector<int32_t>& ARecentRTs) override;
  bool EvaluateBand(const TSRSConfigSnapshot& AConfig, int32_t ACorrectCount, int32_t ATotalCount) override;
  TSRSNextCardResult GetNextPlacementCard(const TSRSEngineInput& AInput) override;

private:
  static TSRSCardCandidate SelectFromCandidates(const std::vector<TSRSCardCandidate>& ACandidates, int64_t ASeed);
  // The running earliest due date of the cards, which a card without a due
  // date (0) restarts; 0 for no cards.
  static TDate DetermineNextDueDate(const std::vector<TSRSCardCandidate>& ACards);
};

}  // namespace Kova
