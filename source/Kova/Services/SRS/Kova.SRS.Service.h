#pragma once
// TSRSService: the study-session service. It keeps one study session of one
// learner in one deck and hands out one card at a time with two wrong-answer
// options: placement cards while the learner's placement test in the deck is
// open, an encouragement card after a run of misses, otherwise due, new and
// band-sample cards by the session's quotas, with fallbacks. It reaches
// storage only through the repository and holds no lock of its own: every
// call runs on one worker thread, one at a time, except GetSessionStats,
// which reads a copy the worker publishes and may run on any thread.
// Every random choice is drawn from a seed hashed from its purpose, the
// learner, the session and the count of cards handed out, so a session
// replayed over the same data gives the same cards in the same order.
// A session idle for more than the configured minutes ends at its last
// activity on the next request, and a new one starts for the same learner and deck.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "Kova.SRS.Config.h"
#include "Kova.SRS.Interfaces.h"
#include "Kova.SRS.PaceWindow.h"

namespace Kova {

class TSRSService : public TKovaObject {
public:
  // Neither the engine nor the repository is owned. The service's own default
  // configuration is handed to the repository at once.
  TSRSService(TKovaObject* AOwner, ISRSEngine* AEngine, ISRSRepository* ARepository);

  // Ends the open session in memory at its last activity and a session of
  // this learner and deck still open in storage on its own row, then starts
  // and stores a new one. Nothing of the new session is in force before it is stored.
  void StartSession(const std::string& AUserId, const std::string& ADeckId);
  // Texts written into later answer events.
  void SetDeviceInfo(const std::string& ADeviceType, const std::string& ADeviceOS);
  // Copies AConfig; the caller keeps it.
  void SetConfig(const TSRSConfig* AConfig);

  // The next card with its two distractors, or why there is none. The card
  // stays pending until answered or replaced; a no-card result leaves an
  // earlier pending card as it was. An idle session is rotated in the card's
  // transaction: when that fails the idle session stays, in the store and in
  // memory. Raises ESRSNoActiveSession without an open session,
  // ESRSInsufficientCards when the card has fewer than two wrong options.
  TSRSNextCardResult GetNextCard(const std::string& AUserId, const std::string& ADeckId,
                                 TSRSInputMode AInputMode = imMC);
  // Records the answer to the pending card: the event, card state, confusion
  // count, placement band, session counters, the learner's baseline and the
  // deck and session states, in one transaction. When a write fails nothing
  // of the answer is stored and the card stays pending. Raises
  // ESRSNoActiveSession, ESRSNoPendingCard, ESRSCardMismatch or, for any input
  // mode but imMC, ENotImplemented before anything is written.
  TSRSAnswerResult RecordAnswer(const std::string& AUserId, const std::string& ACardId,
                                const std::string& AChosenAnswerId, int32_t AResponseTimeMs,
                                TSRSInputMode AInputMode = imMC, const std::string& AUserInput = "");
  // What the answer path keeps in memory between the answers brought back
  // from the event log: the session they belong to and its response times.
  struct TReplay {
    std::string SessionId;
    std::deque<int32_t> RTHistory;
    // What seeds each new session's response times, kept as the replay goes.
    TSRSPaceWindow Paces;
  };
  // Applies again, in the caller's transaction, what a logged event whose row
  // was just brought back changes beside it: for an answer its card's state,
  // confusion count, placement band and the deck's baseline as RecordAnswer
  // derives them, on the day the answer was given, with the card's important
  // flag as it is stored; for an override the
  // card's stage and schedule. The session's own counters are not rebuilt.
  // The response times are read again from the stored answers whenever the
  // answer's session differs from the last one's, as a session start reads them.
  void ReapplyLoggedEvent(const std::string& AUserId, const std::string& ADeckId, const TSRSLoggedEvent& AEvent,
                          TReplay& AReplay);
  // Statistics of the current (or last) session at the current UTC time.
  TSRSSessionStats GetSessionStats() const;

  // Reads that need no session.
  int32_t GetMasteredCount(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage);
  TSRSBandProgress GetBandProgress(const std::string& AUserId, const std::string& ADeckId);
  int32_t GetCardsDueToday(const std::string& AUserId, const std::string& ADeckId);
  // All empty when the deck has no such card.
  TSRSCardInfo GetCardDefinition(const std::string& ADeckId, const std::string& ACardId);

  bool HasActiveSession() const;
  // Active, and idle for more whole minutes than the configured time-out.
  bool IsSessionTimedOut() const;

  // The first 8 bytes of the SHA-256 digest of the text, big-endian, top bit cleared.
  static int64_t HashToSeed(const std::string& AText);
  // HashToSeed of "purpose|learner|session|context|index".
  static int64_t BuildSeed(const std::string& APurpose, const std::string& AUserId, const std::string& ASessionId,
                           const std::string& AContext, int32_t ARequestIndex);
  // AMin + ASeed mod the range size; AMin when AMax is below it.
  static int32_t PickRandomInRange(uint64_t ASeed, int32_t AMin, int32_t AMax);
  // The query type the session's quotas ask for next: the largest positive
  // deficit of new, lower-band and higher-band cards (ties in that order), else due.
  static TSRSQueryType SelectQueryType(const TSRSConfigSnapshot& AConfig, const TSRSSessionState& ASession);
  static TSRSSessionStats BuildSessionStats(const TSRSSessionState& ASession, TDateTime ANowUTC);
  // "morning" (0 to 11 h), "afternoon" (12 to 16 h), "evening" (17 to 20 h) or "night".
  static std::string GetTimeOfDayLocal(TDateTime ALocalTime);

protected:
  // For recording answers: the session as the worker sees it, and the cards
  // answered correctly in it (at most 30, the pool of encouragement cards).
  // SetSessionState also publishes the copy that GetSessionStats reads.
  const TSRSSessionState& SessionState() const { return FSessionState; }
  void SetSessionState(const TSRSSessionState& AState);
  std::deque<TSRSCardCandidate>& RecentlyCorrect() { return FSessionRecentlyCorrect; }
  // Response times that count for the learner's baseline, oldest first; at
  // start the last 100 telling ones of the past 90 days in the deck.
  std::deque<int32_t>& RecentResponseTimes() { return FSessionRTHistory; }

private:
  // Response times outside these bounds say nothing about the learner's pace.
  static constexpr int32_t kMinBaselineResponseMs = 300;
  static constexpr int32_t kDefaultResponseCeilingMs = 60000;

  // What one request reads at its start.
  struct TRequest {
    std::string UserId;
    std::string DeckId;
    TDate Today = 0;
    TSRSUserState UserState;
    TSRSDeckState DeckState;  // changed and stored by the placement path
    TSRSDeck* Deck = nullptr;  // the repository's
    int32_t BandSize = 0;
  };

  void ConfigChanged();
  void ApplyConfigSnapshot(const TSRSConfigSnapshot& ASnapshot);

  // Six entries in each per-query-type array, none negative; arrays of the
  // right length are left alone.
  static void EnsureSessionArrays(TSRSSessionState& AState);
  void EnsureActiveSession() const;
  // The learner's events of the days a session change looks at, read once.
  class TEventHistory;
  // Stores ASession closed at AEndTime, then the learner's retention and
  // recent session count.
  void EndSession(const std::string& AUserId, const std::string& ADeckId, TSRSSessionState ASession,
                  TDateTime AEndTime, TEventHistory& AHistory);
  int32_t PickDopamineThreshold(const std::string& ASessionId) const;
  // The last 100 response times of the 90 days to AToday in the deck that
  // tell the learner's pace, oldest first.
  std::deque<int32_t> SeededResponseTimes(const std::string& AUserId, const std::string& ADeckId,
                                          TEventHistory& AHistory, TDate AToday);
  // The same from the pace window of a replay.
  std::deque<int32_t> SeededResponseTimes(const std::string& AUserId, const std::string& ADeckId,
                                          TSRSPaceWindow& APaces, TDate AToday);
  // The ceiling of the deck's telling response times.
  int32_t ResponseCeilingMs(const std::string& AUserId, const std::string& ADeckId);
  // The current UTC time, or 1 ms after APrevious when that is not earlier.
  static TDateTime AdvanceActivity(TDateTime APrevious);

  void ClearPendingCard();
  // Memory's part of serving a card whose session row AStored is committed.
  void StorePendingCard(const TRequest& ARequest, const TSRSCardCandidate& ACard, const TSRSNextCardResult& AResult,
                        TSRSInputMode AInputMode, const TSRSSessionState& AStored);
  void RemoveCardFromCaches(const std::string& ACardId);

  // Reads the request and picks its card; false with the no-card result.
  bool ChooseCard(const std::string& AUserId, const std::string& ADeckId, TRequest& ARequest, TSRSCardCandidate& ACard,
                  TSRSNextCardResult& AResult);
  // What every served card's result says of it: type, first showing, tier and wrong options.
  void DescribeServedCard(const TRequest& ARequest, const TSRSCardCandidate& ACard, TSRSQueryType AType,
                          bool ADopamine, TSRSNextCardResult& AResult);
  bool TryPlacementCard(TRequest& ARequest, TSRSCardCandidate& ACard, TSRSNextCardResult& AResult);
  TSRSCardQuery BuildPlacementQuery(const TRequest& ARequest);
  // A band without a card left to sample is judged on the answers so far, or
  // ends the test when it is the last band or none could be sampled.
  void CloseExhaustedBand(TRequest& ARequest);
  // Closes the current band as passed or failed: the test ends after enough
  // failed bands in a row or past the last band, else moves up one band.
  void JudgeBand(TSRSDeckState& AState, bool APassed, int32_t ATotalBands) const;
  static void AddKnownBand(TSRSDeckState& AState, int32_t ABand);
  bool TryDopamineCard(const TRequest& ARequest, TSRSCardCandidate& ACard);
  TSRSCardCandidate SelectDopamineCard(const TRequest& ARequest);
  bool SelectCardWithFallbacks(const TRequest& ARequest, TSRSCardCandidate& ACard, TSRSQueryType& AQueryType);
  TSRSCardQuery CardQuery(const TRequest& ARequest, TSRSQueryType AQueryType);
  // From the query type's cached candidates, read once per session.
  TSRSCardCandidate SelectCardFromQuery(const TRequest& ARequest, TSRSQueryType AQueryType,
                                        const TSRSCardQuery& AQuery);
  TSRSEngineInput CreateEngineInput(const TRequest& ARequest, const TSRSCardCandidates& ACandidates,
                                    TSRSQueryType AQueryType) const;
  // Preferences and pool of the distractor query's attempt AAttempt (0 to 3):
  // the higher the target's stage, the longer the search keeps to confused,
  // confusable and same-pool cards before it takes any card of the deck. The
  // last attempt also takes cards the learner has not reached yet.
  static void ApplyDistractorStrategy(TSRSDistractorQuery& AQuery, int32_t ATargetStage, int32_t AAttempt);
  TStringArray BuildDistractors(const TRequest& ARequest, const TSRSCardCandidate& ATarget, int32_t ACount);
  TSRSNextCardResult BuildNoCardResult(const TRequest& ARequest);
  TDate QueryNextDueDate(const TRequest& ARequest);

  // What one answer changes in memory; taken over only once its writes are
  // stored. The recently right cards only grow then: they need no copy.
  struct TAnswerUpdate {
    TSRSSessionState Session;
    TSRSDeckState DeckState;
    std::deque<bool> CorrectHistory;
    std::deque<int32_t> RTHistory;
  };

  // What an answer says beside its card.
  struct TAnswerFacts {
    std::string CardId;  // as the answer names it
    std::string ChosenAnswerId;
    int32_t ResponseTimeMs = 0;
    bool Correct = false;
    bool Scored = false;  // the card's first showing of the day, not an encouragement card
    TDate Today = 0;
    TSRSQueryType QueryType = qtDue;
  };
  // The card's and the deck's part of an answer to ACard: scores it, stores
  // the card's state and confusion count, moves the placement band, keeps the
  // response time in ARTHistory and moves the baseline in ADeckState, which
  // the caller stores.
  TSRSAnswerResult ApplyAnswer(const std::string& AUserId, const std::string& ADeckId, const TSRSCardCandidate& ACard,
                               const TAnswerFacts& AFacts, std::deque<int32_t>& ARTHistory,
                               TSRSDeckState& ADeckState);
  int32_t GetBaselineMs(const TSRSDeckState& ADeckState, const std::deque<int32_t>& ARTHistory) const;
  // The engine's verdict on a scored answer; an unscored one leaves the card as it was.
  TSRSAnswerResult ScoreAnswer(const TSRSCardCandidate& ACard, const TAnswerFacts& AFacts, int32_t ABaselineMs) const;
  TOwnedPtr<TSRSAnswerEvent> BuildAnswerEvent(const std::string& AUserId, const std::string& ACardId,
                                              const std::string& AChosenAnswerId, int32_t AResponseTimeMs,
                                              bool ACorrect, bool AFirstToday, bool AEncouragement,
                                              const TSRSCardCandidate& ACard, TDate AToday,
                                              TSRSInputMode AInputMode, const std::string& AUserInput);
  void UpdateCardStateAfterAnswer(const std::string& AUserId, const std::string& ACardId,
                                  const TSRSAnswerResult& AResult, bool ACorrect, bool AScored,
                                  const std::string& AChosenAnswerId, TDate AToday);
  void AdvancePlacementIfNeeded(const std::string& AUserId, const std::string& ADeckId, TSRSDeckState& AState,
                                bool ACorrect, bool AScored);
  void UpdateSessionCounters(TAnswerUpdate& AUpdate, bool ACorrect, int32_t AResponseTimeMs, bool AFirstToday,
                             bool AEncouragement) const;
  // Moves the deck's median response time and ceiling towards the session's
  // recent times, by at most a tenth per answer.
  void UpdateDeckBaseline(const std::deque<int32_t>& ARTHistory, int32_t AResponseTimeMs,
                          TSRSDeckState& AState) const;

  ISRSEngine* FEngine;
  ISRSRepository* FRepository;
  TSRSConfig* FConfig = nullptr;  // owned
  TSRSConfigSnapshot FConfigSnapshot;
  TSRSSessionState FSessionState;
  TSRSCardCandidate FPendingCard;
  TSRSNextCardResult FPendingResult;
  std::string FPendingUserId;
  std::string FPendingDeckId;
  TSRSQueryType FPendingQueryType = qtDue;
  TSRSQueryType FOriginalQueryType = qtDue;  // before any fallback
  TSRSInputMode FPendingInputMode = imMC;
  int32_t FRequestIndex = 0;  // cards handed out in the session; part of every seed
  std::string FDeviceType;
  std::string FDeviceOS;
  std::deque<bool> FSessionCorrectHistory;  // at most 100
  std::deque<int32_t> FSessionRTHistory;  // at most 200
  std::deque<TSRSCardCandidate> FSessionRecentlyCorrect;
  std::map<TSRSQueryType, TSRSCardCandidates> FCandidateCache;
  // The session as last published for GetSessionStats. A plain read of
  // FSessionState from another thread while the worker writes it would be a
  // data race, so readers get a copy made under this lock.
  mutable std::mutex FPublishedLock;
  TSRSSessionState FPublishedSession;
};

}  // namespace Kova
