// TSRSRelationalStorageAdapter: the event log: writing an event line first,
// then its row, and taking the log in at the start.
#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.MD5.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.SRS.Storage.FoldersOwn.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Storage.ReplayOrder.h"
#include "Kova.SRS.Storage.Rows.h"
#include "Kova.Storage.JSONL.h"
#include "Kova.Storage.Data.Relational.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using Rows = TSRSStorageRows;

const char* const AnswerEventsTable = "srs_answer_events";
const char* const OverrideEventsTable = "srs_override_events";
const char* const LogLevelTable = "srs_event_log_level";
// The lines a start kept for later, offered again at each start.
const char* const KeptLinesTable = "srs_event_log_kept";
// The key of the event log's row in LogLevelTable.
const char* const EventLogName = "events";
// The unique index of each event table on the event id.
const char* const AnswerIdIndex = "idx_srs_answer_events_uuid";
const char* const OverrideIdIndex = "idx_srs_override_events_uuid";

// Lines whose rows are looked up in one query per table: a segment's worth.
constexpr size_t LookupBatch = 100;
// Cards a message names at most.
constexpr size_t NamedCards = 20;

// A short name of a line's bytes that stays the same from run to run: how
// the level row knows the torn lines of its file.
std::string LineDigest(std::string_view ALine) { return MD5Hex(ALine); }

// The digests a level row's text holds, one a line.
std::set<std::string> DigestsOf(const std::string& AText) {
  std::set<std::string> digests;
  for (std::string& digest : SplitLines(AText))
    if (!digest.empty()) digests.insert(std::move(digest));
  return digests;
}

}  // namespace

// What a take-in learns as it reads the log: the rows it has yet to meet as
// lines, the last whole event line, what it brought back and left.
class TSRSRelationalStorageAdapter::TLogPass {
public:
  TLogPass(TSRSRelationalStorageAdapter& AAdapter, ISRSLoggedEventSink* ASink)
      : FAdapter(AAdapter),
        FSink(ASink),
        FAnswerRowsAmong(RowsAmongSQL(AnswerEventsTable)),
        FOverrideRowsAmong(RowsAmongSQL(OverrideEventsTable)),
        FReplay(AAdapter.UserConnection()) {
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
    // Kind, learner and event all come from the event's whole line: the
    // bytes of a torn line before it say nothing.
    const std::string_view whole = ALine == FChecked ? std::string_view(ALine).substr(ALine.size() - FCheckedWhole)
                                                     : TSRSEventLines::WholeEventLine(ALine);
    if (whole.size() != ALine.size()) {
      std::string digest = LineDigest(ALine);
      // Named by the start that met it first.
      if (!KnownTorn.contains(digest))
        NameLine(ASpot, whole.empty() ? "is no event's line; it is left out" : "runs into an event's line; that is taken");
      Torn[ASpot.File].insert(std::move(digest));
    }
    if (whole.empty()) return;
    std::string id = TSRSEventLines::EventIdOfWholeLine(whole);
    Found.LogHoldsEvents = true;
    FWaiting.push_back({std::string(whole), ASpot, std::move(id)});
    if (FWaiting.size() >= LookupBatch) Flush();
  }

  // Whether ALine is all an event's whole line, or a torn line a full pass
  // met before. What it found serves the visit of the same line that follows.
  bool Whole(const std::string& ALine) {
    KOVA_TRACK();
    FChecked = ALine;
    FCheckedWhole = TSRSEventLines::WholeEventLine(ALine).size();
    return FCheckedWhole == ALine.size() || KnownTorn.contains(LineDigest(ALine));
  }

  // Takes in the lines waiting, in the log's order.
  void Flush() {
    KOVA_TRACK();
    TLineIds waitingIds;
    for (const TWaitingLine& waiting : FWaiting) waitingIds.emplace_back(waiting.Line, waiting.Id);
    std::unordered_set<std::string> stored = StoredAmong(waitingIds);
    for (const TWaitingLine& waiting : FWaiting) {
      Last = waiting.Spot;
      LastId = waiting.Id;
      if (Rows.erase(waiting.Id) > 0) {
        Found.OneOfItsEvents = true;
        continue;
      }
      if (stored.contains(waiting.Id) || FKept.contains(waiting.Id)) continue;
      // The same event again, later in the batch, is not taken twice.
      if (TakeLine(waiting)) stored.insert(waiting.Id);
    }
    FWaiting.clear();
  }

  // Brings back the lines taken, in their events' order; their rows go in.
  void Replay() {
    KOVA_TRACK();
    FReplay.Replay([&](const std::string& ALine, const TStorageLineSpot& ASpot) {
      if (BringBackLine(ALine, ASpot) == sbKeptForLater) Keep(TSRSEventLines::EventIdOfLine(ALine), ALine);
    });
  }

  // Forgets what a pass that stopped short took, counted and named.
  void Restart() {
    KOVA_TRACK();
    Rows.clear();
    Found = {};
    Named.clear();
    Torn.clear();
    FReplay.Clear();
  }

  // Offers the lines earlier starts kept for later again, in the order they
  // were kept; those whose event now has a row, or is left out for good, go.
  void OfferKept() {
    KOVA_TRACK();
    if (FOffered) return;
    FOffered = true;
    std::vector<std::pair<std::string, std::string>> kept;
    {
      TDatabaseQuery query(FAdapter.UserConnection(),
                           std::string("SELECT event_uuid, line FROM ") + KeptLinesTable + " ORDER BY rowid");
      while (query.Next()) kept.emplace_back(query.Value(0).AsText(), query.Value(1).AsText());
    }
    TLineIds keptIds;
    for (const auto& [id, line] : kept) {
      FKept.insert(id);
      keptIds.emplace_back(line, id);
    }
    const std::unordered_set<std::string> stored = StoredAmong(keptIds);
    for (const auto& [id, line] : kept) {
      if (stored.contains(id) || (FSink && BringBackLine(line, {KeptLinesTable, 0, 0}) != sbKeptForLater)) {
        TDatabaseQuery drop(FAdapter.UserConnection(),
                            std::string("DELETE FROM ") + KeptLinesTable + " WHERE event_uuid = :event");
        drop.Bind("event", id);
        drop.Execute();
      }
    }
  }

  TStorageLineSpot Last;
  std::string LastId;
  int32_t Back = 0;
  // Lines this pass kept for later.
  int32_t NewlyKept = 0;
  // What the folder's rule weighs, of the rows read above the level.
  TSRSFoldersOwn::TFound Found;
  // What is said of lines that are not all an event's whole line.
  std::vector<std::string> Named;
  // The digests of the lines met that are not all an event's whole line, by
  // file, and those a full pass met in the level's file before.
  std::map<std::string, std::set<std::string>> Torn;
  std::set<std::string> KnownTorn;

private:
  // Lines, each with its event id.
  using TLineIds = std::vector<std::pair<std::string_view, std::string_view>>;

  // The events among ALines that have a row: one query a table.
  std::unordered_set<std::string> StoredAmong(const TLineIds& ALines) {
    KOVA_TRACK();
    std::vector<std::string_view> answerIds, overrideIds;
    for (const auto& [line, id] : ALines)
      (TSRSEventLines::IsOverrideWholeLine(line) ? overrideIds : answerIds).push_back(id);
    std::unordered_set<std::string> stored;
    RowsAmong(FAnswerRowsAmong, answerIds, stored);
    RowsAmong(FOverrideRowsAmong, overrideIds, stored);
    return stored;
  }

  // The statement that finds which of LookupBatch events have a row in
  // ATable: one text for every batch, which the connection prepares once.
  std::string RowsAmongSQL(const char* ATable) {
    KOVA_TRACK();
    std::string sql =
        "SELECT uuid FROM " + FAdapter.FUserSchema->GetProvider()->QuoteIdentifier(ATable) + " WHERE uuid IN (";
    for (size_t place = 1; place <= LookupBatch; ++place)
      sql.append(place > 1 ? ", ?" : "?").append(std::to_string(place));
    return sql + ")";
  }

  // Adds those of AIds whose events have a row in the table that ASQL
  // (RowsAmongSQL) looks in to AFound.
  void RowsAmong(const std::string& ASQL, std::span<const std::string_view> AIds,
                 std::unordered_set<std::string>& AFound) {
    KOVA_TRACK();
    for (size_t start = 0; start < AIds.size(); start += LookupBatch) {
      const std::span<const std::string_view> batch = AIds.subspan(start, std::min(LookupBatch, AIds.size() - start));
      TDatabaseQuery query(FAdapter.UserConnection(), ASQL);
      // The places past a short batch's ids take its first one again.
      for (size_t place = 0; place < LookupBatch; ++place)
        query.BindText(static_cast<int>(place + 1), batch[place < batch.size() ? place : 0]);
      while (query.Next()) AFound.insert(query.Value(0).AsText());
    }
  }

  struct TWaitingLine {
    std::string Line;
    TStorageLineSpot Spot;
    std::string Id;
  };

  // What every event is written with: a learner, a deck, a card, and an
  // answer's session.
  static bool NamesItsParts(const TSRSLoggedEvent& AEvent) {
    if (AEvent.Answer)
      return !AEvent.Answer->UserId.empty() && !AEvent.Answer->DeckId.empty() && !AEvent.Answer->CardId.empty() &&
             !AEvent.Answer->SessionId.empty();
    return !AEvent.Override->UserId.empty() && !AEvent.Override->DeckId.empty() && !AEvent.Override->CardId.empty();
  }
  void NameLine(const TStorageLineSpot& ASpot, const char* AWhat) {
    Named.push_back(Format("the event log's line at byte %s of %s %s", std::to_string(ASpot.Offset), ASpot.File,
                           std::string(AWhat)));
  }

  // A line whose event has no row; true when it waits for its replay. Every
  // learner whose lines stand in the folder's own log is the folder's; a line
  // met with nothing to bring it back is kept for later.
  bool TakeLine(const TWaitingLine& AWaiting) {
    KOVA_TRACK();
    if (!FSink) {
      Keep(AWaiting.Id, AWaiting.Line);
      return false;
    }
    FReplay.Add(AWaiting.Line, AWaiting.Spot);
    return true;
  }
  // A line in its turn: its row goes in when it is brought back.
  TSRSBringBack BringBackLine(const std::string& ALine, const TStorageLineSpot& ASpot) {
    KOVA_TRACK();
    const TSRSLoggedEvent event = FAdapter.LoggedEvent(ALine);
    if (!NamesItsParts(event)) {
      NameLine(ASpot, "lacks a part no event is written without; it is left out");
      return sbLeftOut;
    }
    const TSRSBringBack result = FSink->BringBack(event);
    if (result == sbBroughtBack) {
      FAdapter.InsertLoggedEvent(event);
      ++Back;
    }
    return result;
  }
  // Keeps the line of AEventId, so that every start offers it again: the
  // level may then move past it.
  void Keep(const std::string& AEventId, const std::string& ALine) {
    KOVA_TRACK();
    TRelationalRecord record{{"event_uuid", AEventId}, {"line", ALine}};
    FAdapter.UserTable(KeptLinesTable).Insert(record);
    FKept.insert(AEventId);
    ++NewlyKept;
  }

  TSRSRelationalStorageAdapter& FAdapter;
  ISRSLoggedEventSink* FSink;
  std::vector<TWaitingLine> FWaiting;
  // RowsAmongSQL of each event table.
  const std::string FAnswerRowsAmong;
  const std::string FOverrideRowsAmong;
  // The line Whole checked last, and the size of its whole event line (its tail).
  std::string FChecked;
  size_t FCheckedWhole = 0;
  TSRSReplayOrder FReplay;
  // The events of the lines kept for later, by this start or an earlier one.
  std::unordered_set<std::string> FKept;
  bool FOffered = false;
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
    // One look at the catalogue at every start: the index is there but in files from before it.
    if (provider.IndexExists(table, index) || !provider.TableExists(table)) continue;
    const std::string name = provider.QuoteIdentifier(table);
    TDatabaseQuery repeated(UserConnection(), "SELECT count(*) - count(DISTINCT uuid) FROM " + name);
    repeated.Next();
    const int64_t rows = repeated.Value(0).AsInteger();
    if (rows == 0) continue;
    const std::string dropped = " WHERE id NOT IN (SELECT min(id) FROM " + name + " GROUP BY uuid)";
    // Their cards' state took such an event in twice and stays so: named, so that it can be told.
    std::vector<std::string> cards;
    TDatabaseQuery affected(UserConnection(), "SELECT DISTINCT card_uuid FROM " + name + dropped + " ORDER BY card_uuid");
    while (affected.Next()) cards.push_back(affected.Value(0).AsText());
    const size_t named = std::min(cards.size(), NamedCards);
    const std::string more = cards.size() > named ? Format(" and %d more", static_cast<int32_t>(cards.size() - named)) : "";
    provider.ExecuteSQL("DELETE FROM " + name + dropped);
    DevLogger->Log(Format("TSRSRelationalStorageAdapter: %s held %d events twice; the first row of each was kept; "
                          "their %d cards keep the state that counted them twice: %s%s",
                          std::string(table), static_cast<int32_t>(rows), static_cast<int32_t>(cards.size()),
                          JoinText({cards.begin(), cards.begin() + static_cast<ptrdiff_t>(named)}, ", "), more),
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
  if (LevelRowHolds(levelRow)) {
    const TStorageLineSpot spot{Rows::GetStringValue(levelRow, "log_file"), Rows::GetInt64Value(levelRow, "log_offset"),
                                Rows::GetInt64Value(levelRow, "log_length")};
    level = {Rows::GetInt64Value(levelRow, "answer_id"), Rows::GetInt64Value(levelRow, "override_id"),
             Rows::GetStringValue(levelRow, "event_uuid")};
    takenIn = TakenInSegmentKeys(Rows::GetStringValue(levelRow, "log_taken_in"));
    pass.KnownTorn = DigestsOf(Rows::GetStringValue(levelRow, "log_torn"));
    const TStorageSegmentKeys stored = takenIn;
    // Its own line still at its spot: the log is the database's, up to there.
    if (!level.EventId.empty() && TSRSEventLines::EventIdOfLine(FEventLog->LineAt(spot)) == level.EventId) {
      ReadRowsAbove(level, pass);
      // After the rows above the level: those it brings back have their lines before it.
      pass.OfferKept();
      // A line before the level's that is not all an event's whole line may
      // have been the only line of a row up to the level's ids, unless a full
      // pass met it already.
      known = FEventLog->ProcessLinesFrom(
          spot, [&](const std::string& ALine, const TStorageLineSpot& ASpot) { pass.Visit(ALine, ASpot); }, takenIn,
          [&](const std::string& ALine) { return pass.Whole(ALine); });
      pass.Flush();
      FTakenInChanged = takenIn != stored;
      // The only lines of rows below the level may have stood in it.
      if (const std::string changed =
              known && FTakenInChanged ? TStorageJSONL::ResizedSegment(stored, takenIn) : std::string();
          !changed.empty()) {
        DevLogger->Log(Format("TSRSRelationalStorageAdapter: the event log's segment %s changed after it was taken "
                              "in; every row is checked against every line",
                              changed),
                       LogDataStores);
        known = false;
      }
    }
  }
  if (!known) {
    // Nothing is known of the level: every row against every line. What a
    // pass that stopped short took is dropped.
    level = {};
    takenIn.clear();
    pass.Restart();
    pass.OfferKept();
    ReadRowsAbove(level, pass);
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
  pass.Replay();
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
  for (const std::string& named : pass.Named) DevLogger->Log("TSRSRelationalStorageAdapter: " + named, LogDataStores);
  FLogLevel = level;
  if ((pass.Back > 0 || pass.NewlyKept > 0 || !unlogged.empty() || !known) && !pass.LastId.empty()) {
    MoveLevel(pass.Last, pass.LastId, pass.Torn[pass.Last.File]);
  }
  return pass.Back;
}

bool TSRSRelationalStorageAdapter::LevelRowHolds(const TRelationalRecord& ARow) {
  KOVA_TRACK();
  if (ARow.empty()) return false;
  // A row put back or edited may hold anything: each value of the kind the
  // adapter writes, and the ids of rows that are there; the spot is checked
  // against its file when it is read.
  const auto is = [&](const char* AColumn, std::initializer_list<TRelationalValueKind> AKinds) {
    const auto value = ARow.find(AColumn);
    return value != ARow.end() && std::find(AKinds.begin(), AKinds.end(), value->second.Kind()) != AKinds.end();
  };
  for (const char* column : {"answer_id", "override_id", "log_offset", "log_length"})
    if (!is(column, {rvkInt64})) return false;
  for (const char* column : {"event_uuid", "log_file", "log_taken_in"})
    if (!is(column, {rvkText})) return false;
  const auto within = [&](const char* AColumn, const char* ATable) {
    const int64_t id = ARow.at(AColumn).AsInt64();
    return id >= 0 && id <= LastRowId(ATable);
  };
  return within("answer_id", AnswerEventsTable) && within("override_id", OverrideEventsTable);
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

void TSRSRelationalStorageAdapter::MoveLevel(const TStorageLineSpot& ASpot, const std::string& AEventId,
                                             const std::set<std::string>& ATorn) {
  KOVA_TRACK();
  FLogLevel = {LastRowId(AnswerEventsTable), LastRowId(OverrideEventsTable), AEventId};
  TRelationalRecord record{{"answer_id", FLogLevel.AnswerId}, {"override_id", FLogLevel.OverrideId},
                           {"event_uuid", AEventId},          {"log_file", ASpot.File},
                           {"log_offset", ASpot.Offset},      {"log_length", ASpot.Length},
                           {"log_taken_in", JoinText({FTakenInSegments.begin(), FTakenInSegments.end()}, "\n")},
                           {"log_torn", JoinText({ATorn.begin(), ATorn.end()}, "\n")}};
  WriteRow(LogLevelTable, {{"log_name", EventLogName}}, record);
  FTakenInChanged = false;
}

TSRSLoggedEvent TSRSRelationalStorageAdapter::LoggedEvent(const std::string& ALine) {
  KOVA_TRACK();
  TSRSLoggedEvent event{std::string(TSRSEventLines::WholeEventLine(ALine)), nullptr, nullptr};
  if (TSRSEventLines::IsOverrideWholeLine(event.Line))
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
