#pragma once
// The interfaces of the spaced-repetition engine. ISRSEngine is the stateless
// core: queries for candidate and wrong-answer cards, the choice among
// candidates, scoring, metrics, card state rebuilt from events and the median
// response time. It never touches storage; callers pass records in and get
// records back. ISRSRepository is the study-session service's only road to
// stored data, over the storage adapter. Neither interface keeps its object
// alive.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Kova.SRS.Storage.Intf.h"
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
  virtual TSRSRateMetric CalculateRetentionRate(const TSRSEventOutlineRefs& AEvents, int32_t ADays) = 0;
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

// Reads go to storage every time, except deck metadata, which is cached.
// Event arrays belong to the caller, who may free the events with
// FreeAnswerEvents / FreeOverrideEvents. Storage errors pass through.
class ISRSRepository {
public:
  // The configuration RecalculateAllState replays with.
  virtual void SetConfigSnapshot(const TSRSConfigSnapshot& AConfig) = 0;
  virtual TSRSCardCandidates QueryCards(const TSRSCardQuery& AQuery) = 0;
  virtual std::vector<TSRSDistractorCandidate> QueryDistractors(const TSRSDistractorQuery& AQuery) = 0;
  // The caller keeps the event.
  virtual void AppendEvent(const TSRSAnswerEvent* AEvent) = 0;
  virtual TSRSAnswerEvents GetEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) = 0;
  // The outlines of the same events.
  virtual TSRSEventOutlineSpan GetEventOutlines(const std::string& AUserId, TDate AFromDate, TDate AToDate) = 0;
  virtual TSRSAnswerEvents GetEventsByCard(const std::string& AUserId, const std::string& ACardId) = 0;
  virtual void AppendOverrideEvent(const TSRSOverrideEvent* AEvent) = 0;
  virtual TSRSOverrideEvents GetAllOverrideEvents(const std::string& AUserId) = 0;
  virtual TSRSCardState GetCardState(const std::string& AUserId, const std::string& ACardId) = 0;
  virtual TSRSCardStates GetCardStates(const std::string& AUserId, const TStringArray& ACardIds) = 0;
  virtual void UpdateCardState(const std::string& AUserId, const std::string& ACardId,
                               const TSRSCardState& AState) = 0;
  virtual TSRSUserState GetUserState(const std::string& AUserId) = 0;
  virtual void UpdateUserState(const std::string& AUserId, const TSRSUserState& AState) = 0;
  virtual TSRSDeckState GetDeckState(const std::string& AUserId, const std::string& ADeckId) = 0;
  virtual void UpdateDeckState(const std::string& AUserId, const std::string& ADeckId,
                               const TSRSDeckState& AState) = 0;
  virtual TSRSSessionState GetSessionState(const std::string& AUserId, const std::string& ADeckId) = 0;
  virtual void UpdateSessionState(const std::string& AUserId, const std::string& ADeckId,
                                  const TSRSSessionState& AState) = 0;
  // Card states, confusion counts, learner state and deck baselines rebuilt
  // from the learner's whole event history.
  virtual void RecalculateAllState(const std::string& AUserId) = 0;
  virtual TSRSConfusionEntries GetCardConfusions(const std::string& AUserId, const std::string& ACardId) = 0;
  // Counts one confusion of ACardId with AConfusedWithId.
  virtual void UpdateConfusionEntry(const std::string& AUserId, const std::string& ACardId,
                                    const std::string& AConfusedWithId) = 0;
  virtual void FlagCardImportant(const std::string& AUserId, const std::string& ACardId) = 0;
  virtual bool IsCardImportant(const std::string& AUserId, const std::string& ACardId) = 0;
  // Sets the flag only: no stage change, no override event.
  virtual void FlagCardTooEasy(const std::string& AUserId, const std::string& ACardId) = 0;
  virtual void IgnoreCard(const std::string& AUserId, const std::string& ACardId) = 0;
  virtual void UnignoreCard(const std::string& AUserId, const std::string& ACardId) = 0;
  virtual TStringArray GetLeeches(const std::string& AUserId, const std::string& ADeckId) = 0;
  // Cards at AMinStage or above in every deck of the learner.
  virtual int32_t GetMasteredCount(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage) = 0;
  // Raises ESRSConfigError when storage has no such deck.
  virtual TSRSBandProgress GetBandProgress(const std::string& AUserId, const std::string& ADeckId) = 0;
  virtual TStringArray GetCardIdsByConceptId(const std::string& ADeckId, const std::string& AConceptId) = 0;
  virtual TSRSCardSkillTypes GetCardSkillTypes(const std::string& ADeckId, const TStringArray& ACardIds) = 0;
  // Learned cards (stage 1 or above) due by AToday, in every deck of the learner.
  virtual int32_t GetCardsDueToday(const std::string& AUserId, const std::string& ADeckId, TDate AToday) = 0;
  // Nil when storage has no such deck. The deck belongs to the repository's
  // cache: never free it.
  virtual TSRSDeck* LoadDeck(const std::string& ADeckId) = 0;
  // Nil when the deck has no such card. The card is a copy owned by the
  // repository; the caller may free it earlier.
  virtual TSRSCard* ReadCard(const std::string& ADeckId, const std::string& ACardId) = 0;
  // Runs AWrites so that the learner data they write is stored whole or,
  // when they raise, not at all; the exception passes on.
  virtual void WriteAtomically(const std::function<void()>& AWrites, TSRSDurability ADurability = sdAtCommit) = 0;

protected:
  ~ISRSRepository() = default;
};

}  // namespace Kova
