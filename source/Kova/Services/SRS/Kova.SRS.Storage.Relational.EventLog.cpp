// TSRSRelationalStorageAdapter: the event log: writing an event line first,
// then its row, and taking the log in at the start.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.SRS.Storage.FoldersOwn.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Storage.Rows.h"
#include "Kova.Storage.Data.Relational.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using Rows = TSRSStorageRows;

const char* const AnswerEventsTable = "srs_answer_events";
const char* const OverrideEventsTable = "srs_override_events";
const char* const LogLevelTable = "srs_event_log_level";
// The key of the event log's row in LogLevelTable.
const char* const EventLogName = "events";
// The unique index of each event table on the event id.
const char* const AnswerIdIndex = "idx_srs_answer_events_uuid";
const char* const OverrideIdIndex = "idx_srs_override_events_uuid";

// Lines whose rows are looked up in one query per table: a segment's worth.
constexpr size_t LookupBatch = 100;

bool IsOverrideLine(std::string_view ALine) { return ALine.find(",\"override_type\":") != std::string_view::npos; }

}  // namespace

// What a take-in learns as it reads the log: the rows it has yet to meet as
// lines, the last whole event line, what it brought back and left.
class TSRSRelationalStorageAdapter::TLogPass {
public:
  TLogPass(TSRSRelationalStorageAdapter& AAdapter, ISRSLoggedEventSink* ASink) : FAdapter(AAdapter), FSink(ASink) {
    KOVA_TRACK();
  }

  // A row above the level, by its event id.
  struct TRow {
    TDateTime Time;
    const char* Table;
    int64_t Id;
  };
  std::unordered_map<std::string, TRow> Rows;

  // One line of the log, in the log's order; it waits for Flush with a
  // batch of others.
  void Visit(const std::string& ALine, const TStorageLineSpot& ASpot) {
    KOVA_TRACK();
    std::string id = TSRSEventLines::EventIdOfLine(ALine);
    if (id.empty()) return;
    Found.LogHoldsEvents = true;
    FWaiting.push_back({ALine, ASpot, std::move(id)});
    if (FWaiting.size() >= LookupBatch) Flush();
  }

  // Takes in the lines waiting, in the log's order.
  void Flush() {
    KOVA_TRACK();
    std::vector<std::string> answerIds, overrideIds;
    for (const TWaitingLine& waiting : FWaiting)
      (IsOverrideLine(waiting.Line) ? overrideIds : answerIds).push_back(waiting.Id);
    std::unordered_set<std::string> stored = FAdapter.EventRowsAmong(answerIds, false);
    stored.merge(FAdapter.EventRowsAmong(overrideIds, true));
    for (const TWaitingLine& waiting : FWaiting) {
      Last = waiting.Spot;
      LastId = waiting.Id;
      if (Rows.erase(waiting.Id) > 0) {
        Found.OneOfItsEvents = true;
        continue;
      }
      if (stored.contains(waiting.Id)) continue;
      // The same event again, later in the batch, finds its row.
      if (BringBackLine(waiting.Line)) stored.insert(waiting.Id);
    }
    FWaiting.clear();
  }

  TStorageLineSpot Last;
  std::string LastId;
  int32_t Back = 0;
  bool Kept = false;
  // What the folder's rule weighs, of the rows read above the level.
  TSRSFoldersOwn::TFound Found;

private:
  struct TWaitingLine {
    std::string Line;
    TStorageLineSpot Spot;
    std::string Id;
  };

  // A line whose event has no row; true when its row went in. Every learner
  // whose lines stand in the folder's own log is the folder's.
  bool BringBackLine(const std::string& ALine) {
    KOVA_TRACK();
    if (!FSink) {
      Kept = true;
      return false;
    }
    const TSRSLoggedEvent event = FAdapter.LoggedEvent(ALine);
    switch (FSink->BringBack(event)) {
      case sbBroughtBack:
        FAdapter.InsertLoggedEvent(event);
        ++Back;
        return true;
      case sbLeftOut:
        return false;
      case sbKeptForLater:
        Kept = true;
        return false;
    }
    return false;
  }

  TSRSRelationalStorageAdapter& FAdapter;
  ISRSLoggedEventSink* FSink;
  std::vector<TWaitingLine> FWaiting;
};

void TSRSRelationalStorageAdapter::WriteEvent(const TSRSAnswerEvent* AEvent) {
  KOVA_TRACK();
  KOVA_ASSERT(AEvent, "WriteEvent: Event is nil");
  KOVA_ASSERT(!AEvent->EventId.empty(), "WriteEvent: EventId is empty");
  KOVA_ASSERT(!AEvent->UserId.empty(), "WriteEvent: UserId is empty");
  KOVA_ASSERT(!AEvent->DeckId.empty(), "WriteEvent: DeckId is empty");
  KOVA_ASSERT(!AEvent->CardId.empty(), "WriteEvent: CardId is empty");
  KOVA_ASSERT(!AEvent->SessionId.empty(), "WriteEvent: SessionId is empty");
  KOVA_ASSERT(FEventLog, "WriteEvent: Event log is nil");
  const std::string line = TSRSEventLines::BuildAnswerEventLine(*AEvent);
  WriteLoggedEvent(line, AEvent->EventId, AnswerEventsTable, [&] { IngestAnswerEvent(*AEvent, line); });
}

void TSRSRelationalStorageAdapter::WriteOverrideEvent(const TSRSOverrideEvent* AEvent) {
  KOVA_TRACK();
  KOVA_ASSERT(AEvent, "WriteOverrideEvent: Event is nil");
  KOVA_ASSERT(!AEvent->EventId.empty(), "WriteOverrideEvent: EventId is empty");
  KOVA_ASSERT(!AEvent->UserId.empty(), "WriteOverrideEvent: UserId is empty");
  KOVA_ASSERT(!AEvent->DeckId.empty(), "WriteOverrideEvent: DeckId is empty");
  KOVA_ASSERT(!AEvent->CardId.empty(), "WriteOverrideEvent: CardId is empty");
  KOVA_ASSERT(FEventLog, "WriteOverrideEvent: Event log is nil");
  const std::string line = TSRSEventLines::BuildOverrideEventLine(*AEvent);
  WriteLoggedEvent(line, AEvent->EventId, OverrideEventsTable, [&] { IngestOverrideEventLine(line); });
}

void TSRSRelationalStorageAdapter::WriteLoggedEvent(const std::string& ALine, const std::string& AEventId,
                                                    const char* ATable, const std::function<void()>& AInsert) {
  KOVA_TRACK();
  // Lines a start has not read yet could otherwise end up behind the level.
  TakeInEventLog(nullptr);
  const auto write = [&] {
    // The line first: an event the log cannot take is not recorded at all.
    const TStorageLineSpot spot = FEventLog->AppendLine(ALine);
    ++FLinesAppended;
    AInsert();
    const int64_t id = UserConnection().LastInsertRowId();
    // Unknown on a server's connection: the level stays where it was, behind.
    if (id < 0 || FLevelStopped) return;
    (ATable == AnswerEventsTable ? FLogLevel.AnswerId : FLogLevel.OverrideId) = id;
    TRelationalRecord record{{"answer_id", FLogLevel.AnswerId}, {"override_id", FLogLevel.OverrideId},
                             {"event_uuid", AEventId},          {"log_file", spot.File},
                             {"log_offset", spot.Offset},       {"log_length", spot.Length}};
    // With the commit the event makes anyway: no write of its own at the start.
    if (FEventLog->TakeReadableSegments(FTakenInSegments)) FTakenInChanged = true;
    if (FTakenInChanged)
      Rows::SetField(record, "log_taken_in", JoinText({FTakenInSegments.begin(), FTakenInSegments.end()}, "\n"));
    WriteRow(LogLevelTable, {{"log_name", EventLogName}}, record);
  };
  // Under the write lock, so that lines stand in the order of the rows' ids.
  // Inside a transaction of WriteAtomically, which undoes the event with the
  // rest, a savepoint of its own would only cost two statements more; an undone
  // transaction stops the level there.
  if (FAtomicDepth > 0) {
    write();
  } else {
    const int64_t appended = FLinesAppended;
    TScopeGuard stopLevel([&] {
      // The line stands without its row: the next start must read it again.
      if (FLinesAppended != appended) FLevelStopped = true;
    });
    UserConnection().RunInSavepoint("srs_event", write);
    stopLevel.Disarm();
  }
  FTakenInChanged = false;
}

void TSRSRelationalStorageAdapter::IngestAnswerEvent(const TSRSAnswerEvent& AEvent, const std::string& ALine) {
  KOVA_TRACK();
  TRelationalRecord record = TSRSEventLines::AnswerEventRecord(AEvent, ALine);
  UserTable(AnswerEventsTable).Insert(record);
  KeepOutline(AEvent, UserConnection().LastInsertRowId());
}

void TSRSRelationalStorageAdapter::IngestOverrideEventLine(const std::string& ALine) {
  KOVA_TRACK();
  TRelationalRecord record = TSRSEventLines::OverrideEventRecord(ALine);
  UserTable(OverrideEventsTable).Insert(record);
}

void TSRSRelationalStorageAdapter::DropRepeatedEvents() {
  KOVA_TRACK();
  TRelationalProvider& provider = *FUserSchema->GetProvider();
  for (const auto& [table, index] : {std::pair{AnswerEventsTable, AnswerIdIndex}, {OverrideEventsTable, OverrideIdIndex}}) {
    if (!provider.TableExists(table)) continue;
    const TCurrentTableSchema schema = provider.GetTableSchema(table);
    if (std::any_of(schema.Indexes.begin(), schema.Indexes.end(),
                    [&](const TCurrentIndexInfo& AIndex) { return SameText(AIndex.Name, index); }))
      continue;
    const std::string name = provider.QuoteIdentifier(table);
    TDatabaseQuery repeated(UserConnection(), "SELECT count(*) - count(DISTINCT uuid) FROM " + name);
    repeated.Next();
    const int64_t rows = repeated.Value(0).Kind() == rvkInt64 ? repeated.Value(0).AsInt64() : repeated.Value(0).AsInt32();
    if (rows == 0) continue;
    provider.ExecuteSQL("DELETE FROM " + name + " WHERE id NOT IN (SELECT min(id) FROM " + name + " GROUP BY uuid)");
    DevLogger->Log(Format("TSRSRelationalStorageAdapter: %s held %d events twice; the first row of each was kept",
                          std::string(table), static_cast<int32_t>(rows)),
                   LogDataStores);
  }
}

int32_t TSRSRelationalStorageAdapter::TakeInEventLog(ISRSLoggedEventSink* ASink) {
  KOVA_TRACK();
  if (FTakenIn || !FEventLog) return 0;
  int32_t back = 0;
  // One transaction that takes the write lock at its start: a start at the
  // same time waits, then finds every row this one brought back.
  WriteAtomically([&] { back = TakeIn(ASink); });
  FTakenIn = true;
  return back;
}

int32_t TSRSRelationalStorageAdapter::TakeIn(ISRSLoggedEventSink* ASink) {
  KOVA_TRACK();
  TLogPass pass(*this, ASink);
  const TRelationalRecord levelRow = FindRow(LogLevelTable, {{"log_name", EventLogName}});
  TLogLevel level;
  TStorageSegmentKeys takenIn;
  bool known = false;
  if (!levelRow.empty()) {
    const TStorageLineSpot spot{Rows::GetStringValue(levelRow, "log_file"), Rows::GetInt64Value(levelRow, "log_offset"),
                                Rows::GetInt64Value(levelRow, "log_length")};
    level = {Rows::GetInt64Value(levelRow, "answer_id"), Rows::GetInt64Value(levelRow, "override_id"),
             Rows::GetStringValue(levelRow, "event_uuid")};
    takenIn = TakenInSegmentKeys(Rows::GetStringValue(levelRow, "log_taken_in"));
    const TStorageSegmentKeys stored = takenIn;
    // Its own line still at its spot: the log is the database's, up to there.
    if (!level.EventId.empty() && TSRSEventLines::EventIdOfLine(FEventLog->LineAt(spot)) == level.EventId) {
      ReadRowsAbove(level, pass);
      // A line before the level's that is not all an event's whole line may
      // have been the only line of a row up to the level's ids.
      known = FEventLog->ProcessLinesFrom(
          spot, [&](const std::string& ALine, const TStorageLineSpot& ASpot) { pass.Visit(ALine, ASpot); }, takenIn,
          [](const std::string& ALine) { return TSRSEventLines::WholeEventLine(ALine).size() == ALine.size(); });
      pass.Flush();
      FTakenInChanged = takenIn != stored;
    }
  }
  if (!known) {
    // Nothing is known of the level: every row against every line. What a
    // pass that stopped short brought back is met again as rows.
    level = {};
    takenIn.clear();
    pass.Rows.clear();
    ReadRowsAbove(level, pass);
    pass.Found = {};
    pass.Found.HoldsALearnersRow = TSRSFoldersOwn::HoldsALearnersRow(UserConnection(), "main");
    FEventLog->ProcessLinesFrom(
        {}, [&](const std::string& ALine, const TStorageLineSpot& ASpot) { pass.Visit(ALine, ASpot); }, takenIn);
    pass.Flush();
    FTakenInChanged = true;
    // The start's check holds the database to the same rule: a database that
    // is not the folder's gives the log no line, and what the pass brought
    // back is undone with the rest.
    if (const std::string problem = TSRSFoldersOwn::Verdict(pass.Found, "the database"); !problem.empty())
      throw Exception("it is another folder's (" + problem + ")");
  }
  FTakenInSegments = std::move(takenIn);
  // Rows whose line never reached the disk, in the order they were written:
  // by time, each table's rows by id.
  std::vector<TLogPass::TRow> unlogged;
  for (const auto& [id, row] : pass.Rows) unlogged.push_back(row);
  std::sort(unlogged.begin(), unlogged.end(), [](const TLogPass::TRow& A, const TLogPass::TRow& B) {
    return A.Time != B.Time ? A.Time < B.Time : A.Table != B.Table ? A.Table == AnswerEventsTable : A.Id < B.Id;
  });
  for (const TLogPass::TRow& row : unlogged) {
    const TRelationalRecord record = UserTable(row.Table).Query()->Where("id", rwoEquals, row.Id).First();
    const std::string line =
        row.Table == AnswerEventsTable
            ? TSRSEventLines::BuildAnswerEventLine(*TOwnedPtr<TSRSAnswerEvent>(TSRSEventLines::BuildAnswerEvent(this, record)))
            : TSRSEventLines::BuildOverrideEventLine(
                  *TOwnedPtr<TSRSOverrideEvent>(TSRSEventLines::BuildOverrideEvent(this, record)));
    pass.Last = FEventLog->AppendLine(line);
    ++FLinesAppended;
    pass.LastId = Rows::GetStringValue(record, "uuid");
  }
  FLogLevel = level;
  if (pass.Kept) {
    // Their lines must be read again by the next start.
    FLevelStopped = true;
  } else if ((pass.Back > 0 || !unlogged.empty() || !known) && !pass.LastId.empty()) {
    MoveLevel(pass.Last, pass.LastId);
  }
  return pass.Back;
}

void TSRSRelationalStorageAdapter::ReadRowsAbove(const TLogLevel& ALevel, TLogPass& APass) {
  KOVA_TRACK();
  for (const char* table : {AnswerEventsTable, OverrideEventsTable}) {
    TRelationalQueryPtr query = UserTable(table).Query();
    query->Select({"uuid", "timestamp_utc", "id"})
        .Where("id", rwoGreaterThan, table == AnswerEventsTable ? ALevel.AnswerId : ALevel.OverrideId);
    query->Each([&](const TRelationalValueList& AValues) {
      APass.Rows.insert_or_assign(AValues[0].AsText(), TLogPass::TRow{AValues[1].AsDouble(), table, RowId(AValues[2])});
    });
  }
}

int64_t TSRSRelationalStorageAdapter::LastRowId(const char* ATable) {
  KOVA_TRACK();
  const TRelationalRecord last =
      UserTable(ATable).Query()->Select({"id"}).OrderBy("id", rodDescending).First();
  return last.empty() ? 0 : RowId(last.at("id"));
}

void TSRSRelationalStorageAdapter::MoveLevel(const TStorageLineSpot& ASpot, const std::string& AEventId) {
  KOVA_TRACK();
  FLogLevel = {LastRowId(AnswerEventsTable), LastRowId(OverrideEventsTable), AEventId};
  TRelationalRecord record{{"answer_id", FLogLevel.AnswerId}, {"override_id", FLogLevel.OverrideId},
                           {"event_uuid", AEventId},          {"log_file", ASpot.File},
                           {"log_offset", ASpot.Offset},      {"log_length", ASpot.Length},
                           {"log_taken_in", JoinText({FTakenInSegments.begin(), FTakenInSegments.end()}, "\n")}};
  WriteRow(LogLevelTable, {{"log_name", EventLogName}}, record);
  FTakenInChanged = false;
}

std::unordered_set<std::string> TSRSRelationalStorageAdapter::EventRowsAmong(const std::vector<std::string>& AEventIds,
                                                                             bool AOverride) {
  KOVA_TRACK();
  std::unordered_set<std::string> found;
  if (AEventIds.empty()) return found;
  TRelationalQueryPtr query = UserTable(AOverride ? OverrideEventsTable : AnswerEventsTable).Query();
  query->Select({"uuid"}).Where("uuid", rwoIn, TRelationalValueList(AEventIds.begin(), AEventIds.end()));
  query->Each([&](const TRelationalValueList& AValues) { found.insert(AValues[0].AsText()); });
  return found;
}

TSRSLoggedEvent TSRSRelationalStorageAdapter::LoggedEvent(const std::string& ALine) {
  KOVA_TRACK();
  TSRSLoggedEvent event{std::string(TSRSEventLines::WholeEventLine(ALine)), nullptr, nullptr};
  if (IsOverrideLine(event.Line))
    event.Override.reset(TSRSEventLines::BuildOverrideEvent(this, TSRSEventLines::OverrideEventRecord(event.Line)));
  else
    event.Answer.reset(TSRSEventLines::BuildAnswerEvent(this, TSRSEventLines::AnswerEventRecord(event.Line)));
  return event;
}

void TSRSRelationalStorageAdapter::InsertLoggedEvent(const TSRSLoggedEvent& AEvent) {
  KOVA_TRACK();
  if (!AEvent.Answer) {
    IngestOverrideEventLine(AEvent.Line);
    return;
  }
  TRelationalRecord record = TSRSEventLines::AnswerEventRecord(*AEvent.Answer, AEvent.Line);
  UserTable(AnswerEventsTable).Insert(record);
  // Kept outlines would grow with every answer a long bring-back brings; the
  // next read takes the days it asks for afresh.
  FOutlines = TOutlineCache{};
}

TStorageSegmentKeys TSRSRelationalStorageAdapter::TakenInSegmentKeys(const std::string& AText) {
  KOVA_TRACK();
  TStorageSegmentKeys keys;
  for (std::string& key : SplitLines(AText))
    if (!key.empty()) keys.insert(std::move(key));
  return keys;
}

}  // namespace Kova
