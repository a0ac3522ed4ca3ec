#pragma once
// TSRSRepository: ISRSRepository over an engine and a storage adapter, neither
// of which it owns. Three owned parts wrap the adapter for events, state and
// queries; the repository itself counts nothing but band progress, caches
// deck metadata (by exact id, never refreshed; a missing deck is not
// remembered) and rebuilds a learner's state from the event history. The
// rebuild is one atomic write: when any of its writes fails, the learner's
// earlier state stays as it was. No lock: one thread at a time.
#include <map>
#include <string>

#include "Kova.Core.KovaObject.h"
#include "Kova.SRS.Interfaces.h"
#include "Kova.SRS.Storage.Intf.h"

namespace Kova {

class TSRSRepositoryEvents;
class TSRSRepositoryState;
class TSRSRepositoryQueries;

class TSRSRepository : public TKovaObject, public ISRSRepository {
public:
  // Engine and adapter are required (assertions). Starts with the default configuration.
  TSRSRepository(TKovaObject* AOwner, ISRSEngine* AEngine, ISRSStorageAdapter* AAdapter);

  void SetConfigSnapshot(const TSRSConfigSnapshot& AConfig) override;
  TSRSCardCandidates QueryCards(const TSRSCardQuery& AQuery) override;
  std::vector<TSRSDistractorCandidate> QueryDistractors(const TSRSDistractorQuery& AQuery) override;
  void AppendEvent(const TSRSAnswerEvent* AEvent) override;
  TSRSAnswerEvents GetEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) override;
  TSRSEventOutlineSpan GetEventOutlines(const std::string& AUserId, TDate AFromDate, TDate AToDate) override;
  TSRSAnswerEvents GetEventsByCard(const std::string& AUserId, const std::string& ACardId) override;
  void AppendOverrideEvent(const TSRSOverrideEvent* AEvent) override;
  TSRSOverrideEvents GetAllOverrideEvents(const std::string& AUserId) override;
  TSRSCardState GetCardState(const std::string& AUserId, const std::string& ACardId) override;
  TSRSCardStates GetCardStates(const std::string& AUserId, const TStringArray& ACardIds) override;
  void UpdateCardState(const std::string& AUserId, const std::string& ACardId, const TSRSCardState& AState) override;
  TSRSUserState GetUserState(const std::string& AUserId) override;
  void UpdateUserState(const std::string& AUserId, const TSRSUserState& AState) override;
  TSRSDeckState GetDeckState(const std::string& AUserId, const std::string& ADeckId) override;
  void UpdateDeckState(const std::string& AUserId, const std::string& ADeckId, const TSRSDeckState& AState) override;
  TSRSSessionState GetSessionState(const std::string& AUserId, const std::string& ADeckId) override;
  void UpdateSessionState(const std::string& AUserId, const std::string& ADeckId,
                          const TSRSSessionState& AState) override;
  void RecalculateAllState(const std::string& AUserId) override;
  TSRSConfusionEntries GetCardConfusions(const std::string& AUserId, const std::string& ACardId) override;
  void UpdateConfusionEntry(const std::string& AUserId, const std::string& ACardId,
                            const std::string& AConfusedWithId) override;
  void FlagCardImportant(const std::string& AUserId, const std::string& ACardId) override;
  bool IsCardImportant(const std::string& AUserId, const std::string& ACardId) override;
  void FlagCardTooEasy(const std::string& AUserId, const std::string& ACardId) override;
  void IgnoreCard(const std::string& AUserId, const std::string& ACardId) override;
  void UnignoreCard(const std::string& AUserId, const std::string& ACardId) override;
  TStringArray GetLeeches(const std::string& AUserId, const std::string& ADeckId) override;
  int32_t GetMasteredCount(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage) override;
  TSRSBandProgress GetBandProgress(const std::string& AUserId, const std::string& ADeckId) override;
  TStringArray GetCardIdsByConceptId(const std::string& ADeckId, const std::string& AConceptId) override;
  TSRSCardSkillTypes GetCardSkillTypes(const std::string& ADeckId, const TStringArray& ACardIds) override;
  int32_t GetCardsDueToday(const std::string& AUserId, const std::string& ADeckId, TDate AToday) override;
  TSRSDeck* LoadDeck(const std::string& ADeckId) override;
  TSRSCard* ReadCard(const std::string& ADeckId, const std::string& ACardId) override;
  void WriteAtomically(const std::function<void()>& AWrites, TSRSDurability ADurability = sdAtCommit) override;

private:
  // Each deck's rolling median response time from its events' times above 0.
  void UpdateDeckBaselineFromEvents(const std::string& AUserId, const TSRSAnswerEvents& AEvents);

  ISRSEngine* FEngine;
  ISRSStorageAdapter* FAdapter;
  TSRSRepositoryEvents* FEvents;
  TSRSRepositoryState* FState;
  TSRSRepositoryQueries* FQueries;
  // Decks owned by the repository, by exact id.
  std::map<std::string, TSRSDeck*> FDeckCache;
  TSRSConfigSnapshot FConfigSnapshot;
};

}  // namespace Kova
