#pragma once
// The interfaces of the spaced-repetition engine. ISRSEngine is the stateless
// core: queries for candidate and wrong-answer cards, the choice among
// candidates, scoring, metrics, card state rebuilt from events and the median
// response time. It never touches storage; callers pass records in and get
// records back. The interface does not keep its object alive.
#include <cstdint>
#include <vector>

#include "Kova.SRS.Types.h"

namespace Kova {

class ISRSEngine {
public:
  virtual TSRSCardQuery GetCardQuery(TSRSQueryType AQueryType, const TSRSConfigSnapshot& AConfig,
                                     const TSRSUserState& AUserState, const TSRSDeckState& ADeckState,
                                     const TSRSSessionState& ASessionState, const std::string& AUserId,
                                     const std::string& ADeckId, TDate ADate, int32_t ABandSize) = 0;
  virtual TSRSDistractorQuery GetDistractorQuery(const TSRSCardCandidate& ATargetCard,
                                                 const TSRSConfigSnapshot& AConfig, const std::string& AUserId,
                                                 const std::string& ADeckId) = 0;
  virtual TSRSCardCandidate SelectCard(const TSRSEngineInput& AInput) = 0;
  virtual TStringArray SelectDistractors(const TSRSEngineInput& AInput, const TSRSCardCandidate& ATargetCard,
                                         int32_t ACount) = 0;
  virtual TSRSNextCardResult GetNextCard(const TSRSEngineInput& AInput) = 0;
  virtual TSRSAnswerResult ProcessAnswer(const TSRSConfigSnapshot& AConfig, const TSRSCardCandidate& ACardState,
                                         bool ACorrect, int32_t AResponseTimeMs, int32_t ABaselineMs,
                                         TSRSQueryType AQueryType) = 0;
  virtual TSRSAnswerResult ProcessTooEasyFlag(const TSRSConfigSnapshot& AConfig, const TSRSCardCandidate& ACardState,
                                              TDate AToday) = 0;
  virtual TSRSKeepGoingResult GetKeepGoingScore(const TSRSConfigSnapshot& AConfig,
                                                const TSRSKeepGoingFactors& AFactors) = 0;
  virtual TSRSRateMetric CalculateRetentionRate(const TSRSAnswerEvents& AEvents, int32_t ADays) = 0;
  virtual std::vector<int32_t> CalculateStageDistribution(const TSRSConfigSnapshot& AConfig,
                                                          const std::vector<TSRSCardCandidate>& ACardStates) = 0;
  virtual std::vector<double> CalculateStageVelocity(const TSRSConfigSnapshot& AConfig,
                                                     const TSRSAnswerEvents& AEvents) = 0;
  virtual std::vector<double> CalculateLapseRateByStage(const TSRSConfigSnapshot& AConfig,
                                                        const TSRSAnswerEvents& AEvents) = 0;
  virtual TSRSRateMetric CalculateLeechRate(const std::vector<TSRSCardCandidate>& ACardStates) = 0;
  virtual TSRSRateMetric CalculateWilsonCI(int32_t ASuccesses, int32_t ATrials) = 0;
  virtual TSRSCardState DeriveCardState(const TSRSConfigSnapshot& AConfig, const TSRSAnswerEvents& AEvents) = 0;
  virtual std::vector<TSRSCardState> ReplayAllEvents(const TSRSConfigSnapshot& AConfig,
                                                     const TSRSAnswerEvents& AEvents,
                                                     const TSRSOverrideEvents& AOverrides) = 0;
  virtual int32_t CalculateRollingMedianRT(const std::vector<int32_t>& ARecentRTs) = 0;
  virtual bool EvaluateBand(const TSRSConfigSnapshot& AConfig, int32_t ACorrectCount, int32_t ATotalCount) = 0;
  virtual TSRSNextCardResult GetNextPlacementCard(const TSRSEngineInput& AInput) = 0;

protected:
  ~ISRSEngine() = default;
};

}  // namespace Kova
