/*
 * Reads and writes the learner's stored states, confusion counts and card flags through the
 * storage adapter. Most methods are a single adapter call and hold nothing afterwards.
 * UpdateConfusionEntry is the exception: it reads the card's entries, looks for a match, and
 * writes back one entry, either raised or new.
 */
#include "Kova.SRS.Repository.State.h"

#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

TSRSRepositoryState::TSRSRepositoryState(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter)
    : TKovaObject(AOwner), FAdapter(AAdapter) {
  KOVA_TRACK();
  KOVA_ASSERT(AAdapter, "TSRSRepositoryState.Create: Adapter is nil");
}

TSRSCardState TSRSRepositoryState::GetCardState(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  return FAdapter->ReadCardState(AUserId, ACardId);
}

// The whole state is handed over, so a caller that wants to change one field reads the state first
// and passes it back complete.
void TSRSRepositoryState::UpdateCardState(const std::string& AUserId, const std::string& ACardId,
                                          const TSRSCardState& AState) {
  KOVA_TRACK();
  FAdapter->WriteCardState(AUserId, ACardId, AState);
}

TSRSUserState TSRSRepositoryState::GetUserState(const std::string& AUserId) {
  KOVA_TRACK();
  return FAdapter->ReadUserState(AUserId);
}

void TSRSRepositoryState::UpdateUserState(const std::string& AUserId, const TSRSUserState& AState) {
  KOVA_TRACK();
  FAdapter->WriteUserState(AUserId, AState);
}

TSRSDeckState TSRSRepositoryState::GetDeckState(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  return FAdapter->ReadDeckState(AUserId, ADeckId);
}

void TSRSRepositoryState::UpdateDeckState(const std::string& AUserId, const std::string& ADeckId,
                                          const TSRSDeckState& AState) {
  KOVA_TRACK();
  FAdapter->WriteDeckState(AUserId, ADeckId, AState);
}

TSRSSessionState TSRSRepositoryState::GetSessionState(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  return FAdapter->ReadSessionState(AUserId, ADeckId);
}

void TSRSRepositoryState::UpdateSessionState(const std::string& AUserId, const std::string& ADeckId,
                                             const TSRSSessionState& AState) {
  KOVA_TRACK();
  FAdapter->WriteSessionState(AUserId, ADeckId, AState);
}

TSRSConfusionEntries TSRSRepositoryState::GetCardConfusions(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  return FAdapter->ReadCardConfusions(AUserId, ACardId);
}

void TSRSRepositoryState::UpdateConfusionEntry(const std::string& AUserId, const std::string& ACardId,
                                               const std::string& AConfusedWithId) {
  KOVA_TRACK();
  // An entry is found again by these three ids, so an empty one is stopped before anything is read
  // or written.
  KOVA_ASSERT(!AUserId.empty(), "UpdateConfusionEntry: UserId is empty");
  KOVA_ASSERT(!ACardId.empty(), "UpdateConfusionEntry: CardId is empty");
  KOVA_ASSERT(!AConfusedWithId.empty(), "UpdateConfusionEntry: ConfusedWithId is empty");
  // The loop works on the list the adapter returned, which lives until the loop ends. Raising a
  // count in it stores nothing until WriteConfusionEntry is called.
  for (TSRSConfusionEntry& entry : FAdapter->ReadCardConfusions(AUserId, ACardId)) {
    if (!SameText(entry.ConfusedWithId, AConfusedWithId)) continue;
    ++entry.Count;
    // The entry goes back with the spelling of the id it was read with, not that of
    // AConfusedWithId. A stored count of 2 becomes 3.
    FAdapter->WriteConfusionEntry(entry);
    // Stops at the first match, so one confusion raises one entry, and the new entry below is not
    // written as well.
    return;
  }
  FAdapter->WriteConfusionEntry({AUserId, ACardId, AConfusedWithId, 1});
}

// The three flags are written one at a time under their own values; setting one here makes no call
// to remove another.
void TSRSRepositoryState::FlagCardImportant(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  FAdapter->WriteCardFlag(AUserId, ACardId, cfImportant);
}

void TSRSRepositoryState::FlagCardTooEasy(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  FAdapter->WriteCardFlag(AUserId, ACardId, cfTooEasy);
}

void TSRSRepositoryState::IgnoreCard(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  FAdapter->WriteCardFlag(AUserId, ACardId, cfIgnored);
}

// Takes back what IgnoreCard set. It is the only removal here; the important and too easy flags
// have no counterpart.
void TSRSRepositoryState::UnignoreCard(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  FAdapter->RemoveCardFlag(AUserId, ACardId, cfIgnored);
}

}  // namespace Kova
