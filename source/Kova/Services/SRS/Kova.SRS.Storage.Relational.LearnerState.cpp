// The learner's own records: learner, deck and session states, confusion
// counts and card flags.
#include <algorithm>
#include <utility>

#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Storage.Rows.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using Rows = TSRSStorageRows;

// Serves a learner's own rows from memory while the change mark from ReadNow still holds, and
// writes changes through to the tables. User, deck and session states have one kept slot each,
// filled by KeptOrRead and WriteAndKeep; confusions are kept for one learner at a time, with all
// their cards. The mark is taken before the read or write it stands for, so a foreign commit in
// between makes the kept copy stale instead of hiding. Card flags are not kept: their calls go to
// the table, where a removal marks the row and a later write revives it.
const char* const UserStateTable = "srs_user_state";
const char* const DeckStateTable = "srs_deck_state";
const char* const SessionStateTable = "srs_session_state";
const char* const ConfusionTable = "srs_confusion_matrix";
const char* const CardFlagsTable = "srs_card_flags";

// The kept state while it stands at ANow and is of the same ids (matched byte
// for byte, as the row's key is), else ARead's, kept from ANow on.
template <class TKept, class TReadAt, class TRead>
auto KeptOrRead(TKept& AKept, const TReadAt& ANow, bool ASameIds, const TRead& ARead) {
  // ASameIds was worked out by the caller from the slot's old content, so it must not be computed
  // again after the reset below.
  if (AKept.At.Holds(ANow) && ASameIds) return AKept.State;
  // Emptied first, so that a read that throws leaves no old state behind.
  AKept = {};
  auto state = ARead();
  // The caller took ANow before ARead ran: a foreign commit during the read moves the mark, and
  // the next call reads again.
  AKept = {ANow, state};
  return state;
}

// Writes, then keeps what was written under the mark from before the write:
// another connection's commit after that, before the write or after, moves
// the mark past it.
template <class TKept, class TReadAt, class TState, class TWrite>
void WriteAndKeep(TKept& AKept, const TReadAt& ABefore, TState AWritten, const TWrite& AWrite) {
  // If AWrite throws, the slot stays empty and the next read asks the table, whatever the failed
  // write left there.
  AKept = {};
  AWrite();
  // Reached only once the write has returned. Should an enclosing WriteAtomically fail later and
  // undo the row, it clears this slot as well.
  AKept = {ABefore, std::move(AWritten)};
}

// The deck state a learner without its row reads as.
TSRSDeckState MissingDeckState(const std::string& AUserId, const std::string& ADeckId) {
  // Both ids are filled in so that the state can be kept as the answer for this learner and deck:
  // ReadDeckState then matches it and does not look for the missing row again while the mark
  // holds.
  TSRSDeckState state;
  state.UserId = AUserId;
  state.DeckId = ADeckId;
  return state;
}

}  // namespace

TSRSUserState TSRSRelationalStorageAdapter::ReadUserState(const std::string& AUserId) {
  KOVA_TRACK();
  return KeptOrRead(FUserState, ReadNow(), FUserState.State.UserId == AUserId, [&] {
    const TRelationalRecord row = FindRow(UserStateTable, {{"user_uuid", AUserId}});
    // A learner without a row gets a default state, not one that carries AUserId.
    return Rows::RecordIsEmpty(row) ? TSRSUserState() : Rows::BuildUserState(row);
  });
}

void TSRSRelationalStorageAdapter::WriteUserState(const std::string& AUserId, const TSRSUserState& AState) {
  KOVA_TRACK();
  KOVA_ASSERT(!AUserId.empty(), "WriteUserState: UserId is empty");
  KOVA_ASSERT(!AState.UserId.empty(), "WriteUserState: State.UserId is empty");
  KOVA_ASSERT(SameText(AState.UserId, AUserId), "WriteUserState: UserId mismatch");
  // The key is left out: WriteRow names it in the update's condition and adds it to the record
  // only when it has to insert. A field added to the state must be added here and to
  // BuildUserState too, or the kept copy would differ from what a later read of the row gives.
  TRelationalRecord record{{"retention_rate_30d_value", AState.RetentionRate30d.Value},
                           {"retention_rate_30d_ci_low", AState.RetentionRate30d.CILow},
                           {"retention_rate_30d_ci_high", AState.RetentionRate30d.CIHigh},
                           {"retention_rate_30d_sample_size", AState.RetentionRate30d.SampleSize},
                           {"sessions_last_7d", AState.SessionsLast7d}};
  TSRSUserState written = AState;
  // Whatever spelling SameText lets through, the kept copy takes that of the row's key, since
  // ReadUserState compares the ids exactly.
  written.UserId = AUserId;
  WriteAndKeep(FUserState, ReadNow(), std::move(written),
               [&] { WriteRow(UserStateTable, {{"user_uuid", AUserId}}, record); });
}

TSRSDeckState TSRSRelationalStorageAdapter::ReadDeckState(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  // There is one slot for all decks, so both ids must match. Reading deck A, then B, then A again
  // costs three row reads, while A, A, B costs two.
  const bool sameIds = FDeckState.State.UserId == AUserId && FDeckState.State.DeckId == ADeckId;
  return KeptOrRead(FDeckState, ReadNow(), sameIds, [&] {
    const TRelationalRecord row = FindRow(DeckStateTable, {{"user_uuid", AUserId}, {"deck_uuid", ADeckId}});
    return Rows::RecordIsEmpty(row) ? MissingDeckState(AUserId, ADeckId) : Rows::BuildDeckState(row);
  });
}

void TSRSRelationalStorageAdapter::WriteDeckState(const std::string& AUserId, const std::string& ADeckId,
                                                  const TSRSDeckState& AState) {
  KOVA_TRACK();
  KOVA_ASSERT(!AUserId.empty(), "WriteDeckState: UserId is empty");
  KOVA_ASSERT(!ADeckId.empty(), "WriteDeckState: DeckId is empty");
  KOVA_ASSERT(!AState.DeckId.empty(), "WriteDeckState: State.DeckId is empty");
  KOVA_ASSERT(SameText(AState.DeckId, ADeckId), "WriteDeckState: DeckId mismatch");
  // The placement status is stored as its number, so changing the enum's values would change the
  // meaning of rows already written. The known bands go into one column as a JSON array.
  TRelationalRecord record{{"placement_status", static_cast<int32_t>(AState.PlacementStatus)},
                           {"current_band", AState.CurrentBand},
                           {"frontier_band", AState.FrontierBand},
                           {"known_bands", Rows::IntegersToJsonArray(AState.KnownBands)},
                           {"band_samples_done", AState.BandSamplesDone},
                           {"band_correct_count", AState.BandCorrectCount},
                           {"failed_bands_in_row", AState.FailedBandsInRow},
                           {"rolling_median_rt_ms", AState.RollingMedianResponseTimeMs},
                           {"rt_ceiling_ms", AState.RTCeilingMs}};
  // The comparison below covers the ids too, so they are set from the arguments first; otherwise a
  // different spelling in AState would count as a change.
  TSRSDeckState written = AState;
  written.UserId = AUserId;
  written.DeckId = ADeckId;
  // One mark serves both the comparison and the keeping. If it no longer holds for the slot,
  // another connection may have changed the row, and the state is written even when it equals the
  // kept one.
  const TReadAt now = ReadNow();
  // Most answers leave the deck's state as it was: its row then stays, saving
  // the answer's commit a page. Only a stored row is kept with other values
  // than a missing one reads as.
  if (FDeckState.At.Holds(now) && FDeckState.State == written && written != MissingDeckState(AUserId, ADeckId))
    return;
  // A state equal to the missing one comes here each time: the slot cannot tell whether such a row
  // exists. Writing the defaults twice thus reaches the table twice, while writing band 3 twice in
  // a row, with nothing else changed, reaches it once if the mark holds.
  WriteAndKeep(FDeckState, now, std::move(written),
               [&] { WriteRow(DeckStateTable, {{"user_uuid", AUserId}, {"deck_uuid", ADeckId}}, record); });
}

TSRSSessionState TSRSRelationalStorageAdapter::ReadSessionState(const std::string& AUserId,
                                                                const std::string& ADeckId) {
  KOVA_TRACK();
  const bool sameIds = FSessionState.State.UserId == AUserId && FSessionState.State.DeckId == ADeckId;
  return KeptOrRead(FSessionState, ReadNow(), sameIds, [&] {
    const TRelationalRecord row = FindRow(SessionStateTable, {{"user_uuid", AUserId}, {"deck_uuid", ADeckId}});
    // Unlike a missing deck state, the default returned here does not carry the ids asked for.
    return Rows::RecordIsEmpty(row) ? TSRSSessionState() : Rows::BuildSessionState(row);
  });
}

void TSRSRelationalStorageAdapter::WriteSessionState(const std::string& AUserId, const std::string& ADeckId,
                                                     const TSRSSessionState& AState) {
  KOVA_TRACK();
  KOVA_ASSERT(!AUserId.empty(), "WriteSessionState: UserId is empty");
  KOVA_ASSERT(!ADeckId.empty(), "WriteSessionState: DeckId is empty");
  KOVA_ASSERT(!AState.UserId.empty(), "WriteSessionState: State.UserId is empty");
  KOVA_ASSERT(!AState.DeckId.empty(), "WriteSessionState: State.DeckId is empty");
  KOVA_ASSERT(SameText(AState.UserId, AUserId), "WriteSessionState: UserId mismatch");
  KOVA_ASSERT(SameText(AState.DeckId, ADeckId), "WriteSessionState: DeckId mismatch");
  // The session's id is an ordinary column and the key is learner and deck, so a new session on
  // the same deck overwrites the row of the one before it.
  TRelationalRecord record{{"session_uuid", AState.SessionId},
                           {"started_at", AState.StartedAt},
                           {"end_timestamp", AState.EndTimestamp},
                           {"last_activity_timestamp", AState.LastActivityTimestamp},
                           {"cards_done", AState.CardsDone},
                           {"correct_count", AState.CorrectCount},
                           {"wrong_count", AState.WrongCount},
                           {"new_cards_introduced", AState.NewCardsIntroduced},
                           {"due_cards_reviewed", AState.DueCardsReviewed},
                           {"total_response_time_ms", AState.TotalResponseTimeMs},
                           {"consecutive_misses", AState.ConsecutiveMisses},
                           {"dopamine_threshold", AState.DopamineThreshold},
                           {"last_category", AState.LastCategory},
                           {"consecutive_same_category", AState.ConsecutiveSameCategory},
                           {"correct_by_card_type", Rows::IntegersToJsonArray(AState.CorrectByCardType)},
                           {"total_by_card_type", Rows::IntegersToJsonArray(AState.TotalByCardType)},
                           {"rt_sum_by_card_type", Rows::Int64sToJsonArray(AState.RTSumByCardType)}};
  TSRSSessionState written = AState;
  written.UserId = AUserId;
  written.DeckId = ADeckId;
  // Written without comparing first, unlike the deck state.
  WriteAndKeep(FSessionState, ReadNow(), std::move(written),
               [&] { WriteRow(SessionStateTable, {{"user_uuid", AUserId}, {"deck_uuid", ADeckId}}, record); });
}

TSRSConfusionEntries TSRSRelationalStorageAdapter::ReadCardConfusions(const std::string& AUserId,
                                                                      const std::string& ACardId) {
  KOVA_TRACK();
  // Keyed as the rows are: only the very same ids find them.
  const TKeptConfusions& kept = KeptConfusions(AUserId);
  // A card without confusions gives an empty list, with no query of its own. The result is a copy,
  // so it outlives the next refresh of the kept map.
  const auto found = kept.ByCard.find(ACardId);
  return found != kept.ByCard.end() ? found->second : TSRSConfusionEntries();
}

const TSRSRelationalStorageAdapter::TKeptConfusions& TSRSRelationalStorageAdapter::KeptConfusions(
    const std::string& AUserId) {
  KOVA_TRACK();
  // KeepCurrent runs the reader only when the learner or the mark has changed, and fills a
  // separate map that replaces the kept one after the whole read has succeeded. The returned
  // reference shows later changes to FConfusions, so it is for use at once.
  return KeepCurrent<TSRSConfusionEntries>(
      FConfusions, AUserId, [&](std::unordered_map<std::string, TSRSConfusionEntries>& AByCard) {
        TRelationalQueryPtr query = UserTable(ConfusionTable).Query();
        query->Where("user_uuid", rwoEquals, AUserId);
        for (const TRelationalRecord& row : query->All()) {
          TSRSConfusionEntry entry = Rows::BuildConfusionEntry(row);
          // The card's list is found by entry.CardId before push_back moves the entry away.
          AByCard[entry.CardId].push_back(std::move(entry));
        }
      });
}

std::map<std::string, int32_t> TSRSRelationalStorageAdapter::LoadCardConfusionMap(const std::string& AUserId,
                                                                                  const std::string& ACardId) {
  KOVA_TRACK();
  std::map<std::string, int32_t> counts;
  // Entries that name no other card are left out, and a repeated id keeps the last count. B with
  // 2, an empty id with 5 and C with 1 give B 2, C 1.
  for (const TSRSConfusionEntry& entry : ReadCardConfusions(AUserId, ACardId))
    if (!entry.ConfusedWithId.empty()) counts[entry.ConfusedWithId] = entry.Count;
  return counts;
}

void TSRSRelationalStorageAdapter::WriteConfusionEntry(const TSRSConfusionEntry& AEntry) {
  KOVA_TRACK();
  KOVA_ASSERT(!AEntry.UserId.empty(), "WriteConfusionEntry: UserId is empty");
  KOVA_ASSERT(!AEntry.CardId.empty(), "WriteConfusionEntry: CardId is empty");
  KOVA_ASSERT(!AEntry.ConfusedWithId.empty(), "WriteConfusionEntry: ConfusedWithId is empty");
  // The count replaces the stored one and is not added to it: a caller that saw 2 and wants one
  // more passes 3.
  TRelationalRecord record{{"count", AEntry.Count}};
  WriteRow(ConfusionTable,
           {{"user_uuid", AEntry.UserId}, {"card_uuid", AEntry.CardId}, {"confused_with_uuid", AEntry.ConfusedWithId}},
           record);
  // The kept rows follow: the row of the same three ids now holds the count, or a new one comes last.
  if (FConfusions.UserId != AEntry.UserId) return;
  // Indexing creates the list for a card's first confusion. With B 2 and C 1 kept, writing C 2
  // changes the second entry, and writing D 1 appends a third. The mark is left alone: if it was
  // stale already, the next read replaces the whole map anyway.
  TSRSConfusionEntries& entries = FConfusions.ByCard[AEntry.CardId];
  const auto same = std::find_if(entries.begin(), entries.end(), [&](const TSRSConfusionEntry& AKept) {
    return AKept.ConfusedWithId == AEntry.ConfusedWithId;
  });
  if (same != entries.end())
    same->Count = AEntry.Count;
  else
    entries.push_back(AEntry);
}

// Three cases: no row is inserted, a removed row is revived, and a standing row is left untouched,
// so setting a flag twice writes once.
void TSRSRelationalStorageAdapter::WriteCardFlag(const std::string& AUserId, const std::string& ACardId,
                                                 TSRSCardFlag AFlag) {
  KOVA_TRACK();
  KOVA_ASSERT(!AUserId.empty(), "WriteCardFlag: UserId is empty");
  KOVA_ASSERT(!ACardId.empty(), "WriteCardFlag: CardId is empty");
  // The removed row is found too: the unique key would refuse a second row.
  const TRowKey key = FlagKey(AUserId, ACardId, AFlag);
  const TRelationalRecord row = FindRow(CardFlagsTable, key);
  IRelationalTable& table = UserTable(CardFlagsTable);
  TRelationalRecord keyed(key.begin(), key.end());
  // The test for a found row comes first, because the next branch reads a column that a missing
  // row does not have.
  if (Rows::RowUuid(row).empty()) {
    table.Insert(keyed);
  } else if (!row.at("deleted_at_utc").IsEmpty()) {
    // The empty value clears the removal mark, which is what FlagQuery's null test looks for.
    TRelationalRecord revived{{"deleted_at_utc", TRelationalValue()}};
    table.UpdateByKey(keyed, revived);
  }
}

void TSRSRelationalStorageAdapter::RemoveCardFlag(const std::string& AUserId, const std::string& ACardId,
                                                  TSRSCardFlag AFlag) {
  KOVA_TRACK();
  KOVA_ASSERT(!AUserId.empty(), "RemoveCardFlag: UserId is empty");
  KOVA_ASSERT(!ACardId.empty(), "RemoveCardFlag: CardId is empty");
  // Removing a flag that was never set finds no uuid and does nothing.
  const std::string uuid = Rows::RowUuid(FindRow(CardFlagsTable, FlagKey(AUserId, ACardId, AFlag)));
  // Marks the row; a row marked before keeps its first mark.
  if (!uuid.empty()) UserTable(CardFlagsTable).Delete(uuid);
}

bool TSRSRelationalStorageAdapter::ReadCardFlag(const std::string& AUserId, const std::string& ACardId,
                                                TSRSCardFlag AFlag) {
  KOVA_TRACK();
  // FlagQuery passes over removed rows, so a removed flag reads as false, just like one never set.
  return !FlagQuery(AUserId, AFlag)->Where("card_uuid", rwoEquals, ACardId).First().empty();
}

TSRSRelationalStorageAdapter::TRowKey TSRSRelationalStorageAdapter::FlagKey(const std::string& AUserId,
                                                                            const std::string& ACardId,
                                                                            TSRSCardFlag AFlag) {
  KOVA_TRACK();
  // Shared by writing and removing, so both reach the same row. The flag is part of the key: one
  // card can carry several flags, a row for each.
  return {{"user_uuid", AUserId}, {"card_uuid", ACardId}, {"flag", static_cast<int32_t>(AFlag)}};
}

TRelationalQueryPtr TSRSRelationalStorageAdapter::FlagQuery(const std::string& AUserId, TSRSCardFlag AFlag) {
  KOVA_TRACK();
  TRelationalQueryPtr query = UserTable(CardFlagsTable).Query();
  // Only the card's id is selected, so these rows have no uuid to delete or update by. The query
  // is not run here, which lets the caller narrow it first, as ReadCardFlag does with the card.
  query->Select({"card_uuid"})
      .Where("user_uuid", rwoEquals, AUserId)
      .Where("flag", rwoEquals, static_cast<int32_t>(AFlag))
      .Where("deleted_at_utc", rwoIsNull, TRelationalValue());
  return query;
}

}  // namespace Kova
