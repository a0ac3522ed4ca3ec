#include "Kova.SRS.Storage.Relational.h"

#include <algorithm>
#include <unordered_set>

#include "Kova.Core.Exceptions.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.SRS.Storage.Rows.h"
#include "Kova.SRS.Storage.Schema.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using Rows = TSRSStorageRows;

const char* const AnswerEventsTable = "srs_answer_events";
const char* const OverrideEventsTable = "srs_override_events";
const char* const CardStateTable = "srs_card_state";
const char* const DeckAlias = "deck";

// The learner database's page cache, at most.
constexpr int32_t LearnerCacheKiB = 8192;

}  // namespace

TSRSRelationalStorageAdapter::TSRSRelationalStorageAdapter(TKovaObject* AOwner, IDataStore* ADeckStore,
                                                           IDataStore* AUserStore, IStorageLineLog* AEventLog)
    : TKovaObject(AOwner), FDeckStore(ADeckStore), FUserStore(AUserStore), FEventLog(AEventLog) {
  KOVA_TRACK();
  KOVA_ASSERT(ADeckStore, "TSRSRelationalStorageAdapter.Create: ADeckStore is nil");
  KOVA_ASSERT(AUserStore, "TSRSRelationalStorageAdapter.Create: AUserStore is nil");
  FDeckSchema = &FDeckStore->GetSchema();
  FUserSchema = &FUserStore->GetSchema();
  // An answer the learner was shown as recorded must survive a power cut:
  // each commit waits until its log frames are on the disk.
  if (TSQLiteSettings* settings = FUserStore->GetSQLite()) {
    settings->Synchronous(ssFull);
    // A start that brings a long gap back from the event log reads every
    // card's state and the indexes again and again; with the engine's usual
    // 2 MB of pages it reads them back from the file, slower as the gap grows.
    settings->CacheSize(-LearnerCacheKiB);
  }
  if (FUserStore->GetBackend() == dbSQLite && FDeckStore->GetBackend() == dbSQLite) {
    try {
      // Read-only: a learner's write transaction then never locks the deck,
      // which other learners' processes read at the same time.
      FUserStore->GetSQLite()->AttachDatabase(FDeckStore->GetDatabasePath(), DeckAlias, true);
      FDeckAttached = true;
    } catch (const std::exception&) {
      // Queries then name the deck tables without the alias.
    }
  }
  DefineDeckSchema();
  DefineUserSchema();
}

void TSRSRelationalStorageAdapter::DefineDeckSchema() {
  KOVA_TRACK();
  // Declared only: the deck database is read-only and made outside the program.
  TSRSStorageSchema::DefineDeckTables(*FDeckSchema);
}

void TSRSRelationalStorageAdapter::DefineUserSchema() {
  KOVA_TRACK();
  TSRSStorageSchema::DefineUserTables(*FUserSchema);
  DropRepeatedEvents();
  FUserSchema->Apply();
}

IRelationalTable& TSRSRelationalStorageAdapter::DeckTable(const std::string& ATableName) {
  KOVA_TRACK();
  return FDeckSchema->GetTable(ATableName);
}

IRelationalTable& TSRSRelationalStorageAdapter::UserTable(const std::string& ATableName) {
  KOVA_TRACK();
  return FUserSchema->GetTable(ATableName);
}

TDatabaseConnection& TSRSRelationalStorageAdapter::UserConnection() {
  KOVA_TRACK();
  TDatabaseConnection* connection = FUserSchema->GetProvider()->GetConnection();
  if (!connection) throw ERelationalProviderError("Relational provider has no connection");
  return *connection;
}

TSRSRelationalStorageAdapter::TReadAt TSRSRelationalStorageAdapter::ReadNow() {
  KOVA_TRACK();
  TDatabaseConnection& connection = UserConnection();
  return {&connection, connection.ChangeMark()};
}

void TSRSRelationalStorageAdapter::WriteAtomically(const std::function<void()>& AWrites,
                                                   TSRSDurability ADurability) {
  KOVA_TRACK();
  // Outlines read meanwhile may be of rows undone too; a line appended
  // meanwhile now stands without its row.
  const int64_t appended = FLinesAppended;
  TScopeGuard forgetOnFailure([&] {
    if (FLinesAppended != appended) FLevelStopped = true;
    FOutlines = TOutlineCache{};
    FCardStates = TKeptCardStates{};
    FConfusions = TKeptConfusions{};
    FUserState = {};
    FDeckState = {};
    FSessionState = {};
  });
  ++FAtomicDepth;
  const TScopeGuard leave([&] { --FAtomicDepth; });
  // The learner tables' gateways write on this same connection of the calling thread.
  UserConnection().RunInSavepoint("srs_atomic_write", AWrites,
                                  ADurability == sdWithNextWrite ? csWithNextSync : csNow);
  forgetOnFailure.Disarm();
}

std::string TSRSRelationalStorageAdapter::DeckRef(const std::string& ATableName) const {
  KOVA_TRACK();
  return FDeckAttached ? std::string(DeckAlias) + "." + ATableName : ATableName;
}

void TSRSRelationalStorageAdapter::KeepOutline(const TSRSAnswerEvent& AEvent, int64_t AId) {
  KOVA_TRACK();
  // Only the row right after the last one read is taken as a refresh would
  // take it; past a gap (another connection's rows), or while a reader holds
  // the outlines, the next refresh reads it.
  if (FOutlines.LastId == 0 || AId != FOutlines.LastId + 1 || FOutlines.Outlines.use_count() > 1) return;
  FOutlines.LastId = AId;
  if (AEvent.UserId != FOutlines.UserId || AEvent.TimestampUTC < FOutlines.From) return;
  TSRSEventOutlines& outlines = *FOutlines.Outlines;
  // After the events of the same time, which have smaller ids.
  const auto place = std::upper_bound(
      outlines.begin(), outlines.end(), AEvent.TimestampUTC,
      [](TDateTime ATime, const TSRSEventOutline& AOutline) { return ATime < AOutline.TimestampUTC; });
  outlines.insert(place, {AEvent.UserId, AEvent.DeckId, AEvent.SessionId, AEvent.TimestampUTC, AEvent.ResponseTimeMs,
                          AEvent.Correct, AEvent.IsFirstShowingToday, AEvent.IsDopamineCard,
                          AEvent.TotalExposuresBefore});
}

std::string TSRSRelationalStorageAdapter::LearnerDatabaseName() {
  KOVA_TRACK();
  return FUserStore->GetDatabasePath();
}

TSRSAnswerEvents TSRSRelationalStorageAdapter::ReadEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) {
  KOVA_TRACK();
  return ReadAnswerEvents(*EventsBetween(AUserId, AFromDate, AToDate));
}

TSRSEventOutlineSpan TSRSRelationalStorageAdapter::ReadEventOutlines(const std::string& AUserId, TDate AFromDate,
                                                                    TDate AToDate) {
  KOVA_TRACK();
  RefreshOutlines(AUserId, AFromDate);
  const std::span<const TSRSEventOutline> outlines(*FOutlines.Outlines);
  const auto before = [](TDateTime ATime) {
    return [ATime](const TSRSEventOutline& A) { return A.TimestampUTC < ATime; };
  };
  const auto first = std::partition_point(outlines.begin(), outlines.end(), before(AFromDate));
  // Through the whole last day.
  const auto last = AToDate > 0 ? std::partition_point(first, outlines.end(), before(AToDate + 1)) : outlines.end();
  return {FOutlines.Outlines, {first, last}};
}

void TSRSRelationalStorageAdapter::RefreshOutlines(const std::string& AUserId, TDate AFromDate) {
  KOVA_TRACK();
  const TDate from = std::max<TDate>(AFromDate, 0);
  if (FOutlines.UserId != AUserId) FOutlines = TOutlineCache{AUserId, from};
  // A span handed out keeps what it was given.
  if (FOutlines.Outlines.use_count() > 1) FOutlines.Outlines = std::make_shared<TSRSEventOutlines>(*FOutlines.Outlines);
  TSRSEventOutlines& outlines = *FOutlines.Outlines;
  if (FOutlines.LastId == 0) {
    FOutlines.From = from;
    ReadOutlinesInTime(AUserId, from, 0, outlines);
    return;
  }
  if (from < FOutlines.From) {
    // Only the days before those held, of the rows seen so far; later rows come by id below.
    TSRSEventOutlines earlier;
    ReadOutlinesInTime(AUserId, from, FOutlines.From, earlier);
    outlines.insert(outlines.begin(), std::make_move_iterator(earlier.begin()), std::make_move_iterator(earlier.end()));
    FOutlines.From = from;
  }
  TRelationalQueryPtr query = UserTable(AnswerEventsTable).Query();
  query->Select(OutlineColumns()).Where("id", rwoGreaterThan, FOutlines.LastId).OrderBy("id", rodAscending);
  bool inOrder = true;
  query->Each([&](const TRelationalValueList& AValues) {
    FOutlines.LastId = std::max(FOutlines.LastId, RowId(AValues.back()));
    TSRSEventOutline outline = Rows::BuildEventOutline(AValues);
    if (outline.UserId != AUserId || outline.TimestampUTC < FOutlines.From) return;
    inOrder = inOrder && (outlines.empty() || outlines.back().TimestampUTC <= outline.TimestampUTC);
    outlines.push_back(std::move(outline));
  });
  // Events of equal time stay in id order, as the time index gives them.
  if (!inOrder)
    std::stable_sort(outlines.begin(), outlines.end(),
                     [](const TSRSEventOutline& A, const TSRSEventOutline& B) { return A.TimestampUTC < B.TimestampUTC; });
}

void TSRSRelationalStorageAdapter::ReadOutlinesInTime(const std::string& AUserId, TDate AFrom, TDate ABefore,
                                                      TSRSEventOutlines& AOutlines) {
  KOVA_TRACK();
  TRelationalQueryPtr query = UserTable(AnswerEventsTable).Query();
  query->Select(OutlineColumns()).Where("user_uuid", rwoEquals, AUserId).Where("timestamp_utc", rwoGreaterOrEqual, AFrom);
  if (ABefore > 0) query->Where("timestamp_utc", rwoLessThan, ABefore).Where("id", rwoLessOrEqual, FOutlines.LastId);
  // The learner's time index holds the ids after the times: read in its order, nothing is sorted.
  query->OrderBy("timestamp_utc", rodAscending).OrderBy("id", rodAscending);
  const bool first = ABefore <= 0;
  query->Each([&](const TRelationalValueList& AValues) {
    if (first) FOutlines.LastId = std::max(FOutlines.LastId, RowId(AValues.back()));
    AOutlines.push_back(Rows::BuildEventOutline(AValues));
  });
}

std::vector<std::string> TSRSRelationalStorageAdapter::OutlineColumns() {
  KOVA_TRACK();
  std::vector<std::string> columns = Rows::EventOutlineColumns();
  columns.push_back("id");
  return columns;
}

int64_t TSRSRelationalStorageAdapter::RowId(const TRelationalValue& AId) {
  KOVA_TRACK();
  return AId.AsInteger();
}

TRelationalQueryPtr TSRSRelationalStorageAdapter::EventsBetween(const std::string& AUserId, TDate AFromDate,
                                                                TDate AToDate) {
  KOVA_TRACK();
  TRelationalQueryPtr query = UserTable(AnswerEventsTable).Query();
  query->Where("user_uuid", rwoEquals, AUserId);
  if (AFromDate > 0) query->Where("timestamp_utc", rwoGreaterOrEqual, AFromDate);
  // Through the whole last day.
  if (AToDate > 0) query->Where("timestamp_utc", rwoLessThan, AToDate + 1);
  return query;
}

TSRSAnswerEvents TSRSRelationalStorageAdapter::ReadEventsByCard(const std::string& AUserId,
                                                               const std::string& ACardId) {
  KOVA_TRACK();
  TRelationalQueryPtr query = UserTable(AnswerEventsTable).Query();
  query->Where("user_uuid", rwoEquals, AUserId).Where("card_uuid", rwoEquals, ACardId);
  return ReadAnswerEvents(*query);
}

TSRSAnswerEvents TSRSRelationalStorageAdapter::ReadAllEvents(const std::string& AUserId) {
  KOVA_TRACK();
  return ReadEvents(AUserId, 0, 0);
}

TSRSAnswerEvents TSRSRelationalStorageAdapter::ReadAnswerEvents(IRelationalQuery& AQuery) {
  KOVA_TRACK();
  TSRSAnswerEvents events;
  TScopeGuard freeOnFailure([&] { FreeAnswerEvents(events); });
  for (const TRelationalRecord& row : AQuery.OrderBy("timestamp_utc", rodAscending).All())
    events.push_back(TSRSEventLines::BuildAnswerEvent(this, row));
  freeOnFailure.Disarm();
  return events;
}

TSRSOverrideEvents TSRSRelationalStorageAdapter::ReadAllOverrideEvents(const std::string& AUserId) {
  KOVA_TRACK();
  TRelationalQueryPtr query = UserTable(OverrideEventsTable).Query();
  query->Where("user_uuid", rwoEquals, AUserId).OrderBy("timestamp_utc", rodAscending);
  TSRSOverrideEvents events;
  TScopeGuard freeOnFailure([&] { FreeOverrideEvents(events); });
  for (const TRelationalRecord& row : query->All()) events.push_back(TSRSEventLines::BuildOverrideEvent(this, row));
  freeOnFailure.Disarm();
  return events;
}

TRelationalRecord TSRSRelationalStorageAdapter::FindRow(const std::string& ATable, const TRowKey& AKey) {
  KOVA_TRACK();
  // Every key has a unique index; the uuid has none.
  TRelationalQueryPtr query = UserTable(ATable).Query();
  for (const auto& [column, value] : AKey) query->Where(column, rwoEquals, value);
  return query->First();
}

void TSRSRelationalStorageAdapter::WriteRow(const std::string& ATable, const TRowKey& AKey,
                                            TRelationalRecord& ARecord) {
  KOVA_TRACK();
  // The update names the key, so it can only reach the row that holds it, and
  // needs no read first; the key columns stay out of the SET, so the key's
  // index stays as it is.
  if (!UserTable(ATable).UpdateByKey(TRelationalRecord(AKey.begin(), AKey.end()), ARecord))
    InsertRow(ATable, AKey, ARecord);
}

void TSRSRelationalStorageAdapter::InsertRow(const std::string& ATable, const TRowKey& AKey,
                                             TRelationalRecord& ARecord) {
  KOVA_TRACK();
  for (const auto& [column, value] : AKey) Rows::SetField(ARecord, column, value);
  UserTable(ATable).Insert(ARecord);
}

TSRSCardState TSRSRelationalStorageAdapter::ReadCardState(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  // Keyed as the row is: only the very same ids find it.
  const TKeptCardStates& kept = KeptCardStates(AUserId);
  const auto found = kept.ByCard.find(ACardId);
  return found != kept.ByCard.end() ? found->second : TSRSCardState();
}

TSRSCardStates TSRSRelationalStorageAdapter::ReadCardStates(const std::string& AUserId,
                                                            const TStringArray& ACardIds) {
  KOVA_TRACK();
  TSRSCardStates states;
  if (ACardIds.empty()) return states;
  const TKeptCardStates& kept = KeptCardStates(AUserId);
  for (const std::string& cardId : ACardIds) {
    const auto found = kept.ByCard.find(cardId);
    if (found != kept.ByCard.end()) states.insert(*found);
  }
  return states;
}

template <class TValue>
const TSRSRelationalStorageAdapter::TKeptByCard<TValue>& TSRSRelationalStorageAdapter::KeepCurrent(
    TKeptByCard<TValue>& AKept, const std::string& AUserId,
    const std::function<void(std::unordered_map<std::string, TValue>&)>& AReadRows) {
  KOVA_TRACK();
  const TReadAt now = ReadNow();
  if (AKept.UserId == AUserId && AKept.At.Holds(now)) return AKept;
  AKept = TKeptByCard<TValue>{};
  TKeptByCard<TValue> read{AUserId, now, {}};
  AReadRows(read.ByCard);
  AKept = std::move(read);
  return AKept;
}

template const TSRSRelationalStorageAdapter::TKeptByCard<TSRSCardState>& TSRSRelationalStorageAdapter::KeepCurrent(
    TKeptByCard<TSRSCardState>&, const std::string&,
    const std::function<void(std::unordered_map<std::string, TSRSCardState>&)>&);
template const TSRSRelationalStorageAdapter::TKeptByCard<TSRSConfusionEntries>&
TSRSRelationalStorageAdapter::KeepCurrent(
    TKeptByCard<TSRSConfusionEntries>&, const std::string&,
    const std::function<void(std::unordered_map<std::string, TSRSConfusionEntries>&)>&);

const TSRSRelationalStorageAdapter::TKeptCardStates& TSRSRelationalStorageAdapter::KeptCardStates(
    const std::string& AUserId) {
  KOVA_TRACK();
  return KeepCurrent<TSRSCardState>(FCardStates, AUserId, [&](std::unordered_map<std::string, TSRSCardState>& AStates) {
    TRelationalQueryPtr query = UserTable(CardStateTable).Query();
    std::vector<std::string> columns{"card_uuid"};
    columns.insert(columns.end(), Rows::CardStateColumns().begin(), Rows::CardStateColumns().end());
    query->Select(columns).Where("user_uuid", rwoEquals, AUserId);
    query->Each([&](const TRelationalValueList& AValues) {
      if (AValues[0].Kind() != rvkText || AValues[0].AsText().empty()) return;
      TSRSCardState state = Rows::BuildCardState(AValues[0].AsText(), AValues, 1);
      AStates.insert_or_assign(state.CardId, std::move(state));
    });
  });
}

void TSRSRelationalStorageAdapter::WriteCardState(const std::string& AUserId, const std::string& ACardId,
                                                  const TSRSCardState& AState) {
  KOVA_TRACK();
  KOVA_ASSERT(!AUserId.empty(), "WriteCardState: UserId is empty");
  KOVA_ASSERT(!ACardId.empty(), "WriteCardState: CardId is empty");
  KOVA_ASSERT(!AState.CardId.empty(), "WriteCardState: State.CardId is empty");
  KOVA_ASSERT(SameText(AState.CardId, ACardId), "WriteCardState: CardId mismatch");
  TRelationalRecord record{{"stage", AState.Stage},
                           {"interval_days", AState.IntervalDays},
                           {"due_date", AState.DueDate},
                           {"last_shown_date", AState.LastShownDate},
                           {"lapse_count", AState.LapseCount},
                           {"is_leech", AState.IsLeech},
                           {"total_exposures", AState.TotalExposures},
                           {"total_srs_exposures", AState.TotalSRSExposures}};
  const TRowKey key{{"user_uuid", AUserId}, {"card_uuid", ACardId}};
  // The kept states, while current, are all of the learner's rows: a card
  // they lack has no row to update, and its first answer goes straight in.
  const bool current = FCardStates.UserId == AUserId && FCardStates.At.Holds(ReadNow());
  if (current && !FCardStates.ByCard.contains(ACardId))
    InsertRow(CardStateTable, key, record);
  else
    WriteRow(CardStateTable, key, record);
  // The row holds ACardId as its key, and every column of the state was written.
  if (FCardStates.UserId != AUserId) return;
  TSRSCardState& kept = FCardStates.ByCard[ACardId];
  kept = AState;
  kept.CardId = ACardId;
}

}  // namespace Kova
