#pragma once
// TSRSRepositoryState: the repository's road to the learner's card, learner,
// deck and session states, confusion counts and card flags. Everything but
// the confusion count passes to the storage adapter unchanged.
#include <string>

#include "Kova.Core.KovaObject.h"
#include "Kova.SRS.Storage.Intf.h"

namespace Kova {

class TSRSRepositoryState : public TKovaObject {
public:
  // The adapter is required (assertion); it is not owned.
  TSRSRepositoryState(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter);

  TSRSCardState GetCardState(const std::string& AUserId, const std::string& ACardId);
  void UpdateCardState(const std::string& AUserId, const std::string& ACardId, const TSRSCardState& AState);
  TSRSUserState GetUserState(const std::string& AUserId);
  void UpdateUserState(const std::string& AUserId, const TSRSUserState& AState);
  TSRSDeckState GetDeckState(const std::string& AUserId, const std::string& ADeckId);
  void UpdateDeckState(const std::string& AUserId, const std::string& ADeckId, const TSRSDeckState& AState);
  TSRSSessionState GetSessionState(const std::string& AUserId, const std::string& ADeckId);
  void UpdateSessionState(const std::string& AUserId, const std::string& ADeckId, const TSRSSessionState& AState);
  TSRSConfusionEntries GetCardConfusions(const std::string& AUserId, const std::string& ACardId);
  // Adds one to the card's first entry whose confused-with id matches,
  // ignoring ASCII case, or stores a new entry with count 1. Every id is
  // required (assertions).
  void UpdateConfusionEntry(const std::string& AUserId, const std::string& ACardId,
                            const std::string& AConfusedWithId);
  void FlagCardImportant(const std::string& AUserId, const std::string& ACardId);
  void FlagCardTooEasy(const std::string& AUserId, const std::string& ACardId);
  void IgnoreCard(const std::string& AUserId, const std::string& ACardId);
  void UnignoreCard(const std::string& AUserId, const std::string& ACardId);

private:
  ISRSStorageAdapter* FAdapter;
};

}  // namespace Kova
