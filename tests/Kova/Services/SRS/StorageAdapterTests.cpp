// The relational storage adapter on real files: the learner schema as the
// catalogue reports it, a second adapter over the same database, the deck
// attached (or not), events logged first, then stored, the log brought level
// with the database, events read back in order and
// within dates, card states updated in place, and writes that fail without
// losing what was stored before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.SRS.Storage.Rows.h"
#include "QueryText.h"
#include "RaisedMessage.h"
#include "StorageTestSupport.h"
#include "WatchedLineLog.h"

namespace Kova {
namespace {

using Testing::FullAnswerEvent;
using Testing::FullAnswerLine;
using Testing::QueryText;
using Testing::RaisedMessage;
using Testing::ResetOverrideEvent;
using Testing::StartsWith;
using Testing::TTempFolder;
using Testing::TWatchedLineLog;

TSRSEventOutlines Copied(const TSRSEventOutlineSpan& ASpan) {
  return TSRSEventOutlines(ASpan.Outlines.begin(), ASpan.Outlines.end());
}

class SRSStorageAdapter : public Testing::TStorageTest {
protected:
  TSRSAnswerEvent* Answer(const std::string& AId, const std::string& AUser, const std::string& ACard,
                          TDateTime ATimestamp) {
    TSRSAnswerEvent* e = FullAnswerEvent(Root.get());
    e->EventId = AId;
    e->UserId = AUser;
    e->CardId = ACard;
    e->TimestampUTC = ATimestamp;
    return e;
  }
  template <class TEvents>
  static std::string Ids(const TEvents& AEvents) {
    std::vector<std::string> ids;
    for (const auto* e : AEvents) ids.push_back(e->EventId);
    return JoinText(ids, ",");
  }
  std::string LogText() { return TTempFolder::ReadBytes(LogPath()); }
  // The outlines read for the days are those of the events read for them.
  void ExpectOutlinesOfTheEvents(TDate AFrom, TDate ATo) {
    const TSRSAnswerEvents events = Adapter->ReadEvents("user-1", AFrom, ATo);
    TSRSEventOutlines outlines;
    for (const TSRSAnswerEvent* event : events) outlines.push_back(AnswerEventOutline(*event));
    EXPECT_EQ(Copied(Adapter->ReadEventOutlines("user-1", AFrom, ATo)), outlines) << AFrom << ".." << ATo;
  }
};

TEST_F(SRSStorageAdapter, AFreshLearnerDatabaseHasEveryDeclaredTableColumnAndIndex) {
  Open();
  const struct { const char* table; const char* columns; const char* indexes; } expected[] = {
      {"srs_answer_events",
       "user_uuid TEXT NOT NULL DEFAULT '', deck_uuid TEXT NOT NULL DEFAULT '', card_uuid TEXT NOT NULL DEFAULT '', "
       "session_uuid TEXT NOT NULL DEFAULT '', timestamp_utc REAL NOT NULL DEFAULT 0, algo_version TEXT, "
       "card_type INTEGER, response_time_ms INTEGER, correct INTEGER NOT NULL DEFAULT 0, chosen_answer_uuid TEXT, "
       "correct_answer_uuid TEXT, distractor_ids TEXT, input_mode INTEGER, user_input TEXT, error_type TEXT, "
       "edit_distance INTEGER, is_first_showing_today INTEGER NOT NULL DEFAULT 0, "
       "is_dopamine_card INTEGER NOT NULL DEFAULT 0, stage_before INTEGER, interval_before INTEGER, "
       "due_date_before REAL, days_overdue INTEGER, lapse_count_before INTEGER, total_exposures_before INTEGER, "
       "consecutive_correct_before INTEGER, local_date REAL, device_type TEXT, device_os TEXT, time_of_day_local TEXT",
       "idx_srs_answer_events_user_card(user_uuid,card_uuid); idx_srs_answer_events_user_deck(user_uuid,deck_uuid); "
       "idx_srs_answer_events_user_time(user_uuid,timestamp_utc); idx_srs_answer_events_uuid(uuid) unique"},
      {"srs_override_events",
       "user_uuid TEXT NOT NULL, deck_uuid TEXT NOT NULL, card_uuid TEXT NOT NULL, timestamp_utc REAL NOT NULL, "
       "override_type INTEGER, new_stage INTEGER, previous_stage INTEGER",
       "idx_srs_override_events_user_card(user_uuid,card_uuid); "
       "idx_srs_override_events_user_time(user_uuid,timestamp_utc); idx_srs_override_events_uuid(uuid) unique"},
      {"srs_card_state",
       "user_uuid TEXT NOT NULL, card_uuid TEXT NOT NULL, stage INTEGER, interval_days INTEGER, due_date REAL, "
       "last_shown_date REAL, lapse_count INTEGER, is_leech INTEGER NOT NULL DEFAULT 0, total_exposures INTEGER, "
       "total_srs_exposures INTEGER",
       "idx_srs_card_state_user_card(user_uuid,card_uuid) unique; idx_srs_card_state_user_due(user_uuid,due_date)"},
      {"srs_user_state",
       "user_uuid TEXT NOT NULL, retention_rate_30d_value REAL, retention_rate_30d_ci_low REAL, "
       "retention_rate_30d_ci_high REAL, retention_rate_30d_sample_size INTEGER, sessions_last_7d INTEGER",
       "idx_srs_user_state_user(user_uuid) unique"},
      {"srs_deck_state",
       "user_uuid TEXT NOT NULL, deck_uuid TEXT NOT NULL, placement_status INTEGER, current_band INTEGER, "
       "frontier_band INTEGER, known_bands TEXT, band_samples_done INTEGER, band_correct_count INTEGER, "
       "failed_bands_in_row INTEGER, rolling_median_rt_ms INTEGER, rt_ceiling_ms INTEGER",
       "idx_srs_deck_state_user_deck(user_uuid,deck_uuid) unique"},
      {"srs_session_state",
       "user_uuid TEXT NOT NULL, deck_uuid TEXT NOT NULL, session_uuid TEXT, started_at REAL, end_timestamp REAL, "
       "last_activity_timestamp REAL, cards_done INTEGER, correct_count INTEGER, wrong_count INTEGER, "
       "new_cards_introduced INTEGER, due_cards_reviewed INTEGER, total_response_time_ms INTEGER, "
       "consecutive_misses INTEGER, dopamine_threshold INTEGER, last_category TEXT, consecutive_same_category INTEGER, "
       "correct_by_card_type TEXT, total_by_card_type TEXT, rt_sum_by_card_type TEXT",
       "idx_srs_session_state_user_deck(user_uuid,deck_uuid) unique"},
      {"srs_confusion_matrix",
       "user_uuid TEXT NOT NULL, card_uuid TEXT NOT NULL, confused_with_uuid TEXT NOT NULL, count INTEGER",
       "idx_srs_confusion_user_card(user_uuid,card_uuid); "
       "idx_srs_confusion_user_card_confused(user_uuid,card_uuid,confused_with_uuid) unique"},
      {"srs_card_flags", "user_uuid TEXT NOT NULL, card_uuid TEXT NOT NULL, flag INTEGER NOT NULL",
       "idx_srs_card_flags_user_card_flag(user_uuid,card_uuid,flag) unique"},
  };
  TRelationalProvider* provider = UserStore->GetSchema().GetProvider();
  int32_t indexCount = 0, uniqueCount = 0;
  for (const auto& t : expected) {
    const TCurrentTableSchema schema = provider->GetTableSchema(t.table);
    ASSERT_GT(schema.Columns.size(), 5u) << t.table;
    std::vector<std::string> layer, columns, indexes;
    for (size_t i = 0; i < schema.Columns.size(); ++i) {
      const TCurrentColumnInfo& c = schema.Columns[i];
      if (i < 5) {
        layer.push_back(c.Name);
        continue;
      }
      columns.push_back(c.Name + " " + c.DataType + (c.NotNull ? " NOT NULL" : "") +
                        (c.HasDefault ? " DEFAULT " + c.DefaultValue : ""));
    }
    EXPECT_EQ(JoinText(layer, ","), "id,uuid,created_at_utc,modified_at_utc,deleted_at_utc") << t.table;
    EXPECT_EQ(JoinText(columns, ", "), t.columns) << t.table;
    for (const TCurrentIndexInfo& index : schema.Indexes) {
      indexes.push_back(index.Name + "(" + JoinText(index.FieldNames, ",") + ")" + (index.IsUnique ? " unique" : ""));
      ++indexCount;
      uniqueCount += index.IsUnique ? 1 : 0;
    }
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(JoinText(indexes, "; "), t.indexes) << t.table;
  }
  EXPECT_EQ(indexCount, 15);
  EXPECT_EQ(uniqueCount, 8);
}

TEST_F(SRSStorageAdapter, ASecondAdapterOverTheSameDatabaseChangesNothing) {
  Open();
  Adapter->WriteEvent(FullAnswerEvent(Root.get()));
  Adapter->WriteOverrideEvent(ResetOverrideEvent(Root.get()));
  const TSRSCardState state{"card-1", 4, 9, 46009.0, 46000.0, 1, true, 6, 4};
  Adapter->WriteCardState("user-1", "card-1", state);
  const std::string catalogue = "SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY name";
  const std::string before = QueryText(UserConnection(), catalogue);
  const std::string log = QueryText(UserConnection(), "SELECT count(*) FROM _schema_meta");
  TDatabaseConnection& first = UserConnection();

  Open();
  EXPECT_NE(&UserConnection(), &first);
  EXPECT_TRUE(Adapter->DeckAttached());
  EXPECT_EQ(QueryText(UserConnection(), catalogue), before);
  EXPECT_EQ(QueryText(UserConnection(), "SELECT count(*) FROM _schema_meta"), log);
  // What the learner stored is still there.
  EXPECT_EQ(Ids(Adapter->ReadAllEvents("user-1")), "01J0E1");
  EXPECT_EQ(Ids(Adapter->ReadAllOverrideEvents("user-1")), "o1");
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1"), state);
}

TEST_F(SRSStorageAdapter, ALearnerSchemaThatCannotBeAppliedRaisesAndKeepsTheStoredRows) {
  UserStore = OpenUserStore();
  // An older card-state table without the one-row-per-card index, holding two rows of one card.
  UserConnection().Execute(
      "CREATE TABLE srs_card_state (id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL DEFAULT '', "
      "user_uuid TEXT NOT NULL, card_uuid TEXT NOT NULL, stage INTEGER)");
  UserConnection().Execute(
      "INSERT INTO srs_card_state (uuid, user_uuid, card_uuid, stage) "
      "VALUES ('a', 'user-1', 'card-1', 3), ('b', 'user-1', 'card-1', 5)");
  EXPECT_THROW(New<TSRSRelationalStorageAdapter>(Root.get(), OpenDeckStore(), UserStore, OpenLog()), EDatabaseError);
  EXPECT_EQ(QueryText(UserConnection(), "SELECT uuid || ' ' || user_uuid || ' ' || card_uuid || ' ' || stage "
                                        "FROM srs_card_state ORDER BY id"),
            "a user-1 card-1 3; b user-1 card-1 5");
}

// A file made before an event's id was unique may hold an event twice (two
// starts that brought it back at once): the next start keeps its first row,
// says so, and makes the id unique, so that no start can store it twice again.
TEST_F(SRSStorageAdapter, AnEventHeldTwiceKeepsItsFirstRowAndItsIdBecomesUnique) {
  Open();
  for (const char* id : {"01J0E1", "01J0E2", "01J0E3"}) {
    TSRSAnswerEvent* event = FullAnswerEvent(Root.get());
    event->EventId = id;
    Adapter->WriteEvent(event);
  }
  // As such a file stands: no unique index, a second row of two events, the
  // table's fingerprint of the time before the index.
  const std::string columns = QueryText(
      UserConnection(), "SELECT group_concat(name, ', ') FROM pragma_table_info('srs_answer_events') WHERE name <> 'id'");
  UserConnection().Execute("DROP INDEX idx_srs_answer_events_uuid");
  UserConnection().Execute("INSERT INTO srs_answer_events (" + columns + ") SELECT " + columns +
                           " FROM srs_answer_events WHERE uuid IN ('01J0E1', '01J0E3') ORDER BY id");
  UserConnection().Execute("DELETE FROM _schema_fingerprints WHERE table_name = 'srs_answer_events'");
  ASSERT_EQ(Rows("srs_answer_events"), 5);
  TLogCapture log;
  UserStore = OpenUserStore();
  New<TSRSRelationalStorageAdapter>(Root.get(), OpenDeckStore(), UserStore, OpenLog());
  EXPECT_EQ(QueryText(UserConnection(), "SELECT uuid || ' ' || id FROM srs_answer_events ORDER BY id"),
            "01J0E1 1; 01J0E2 2; 01J0E3 3");
  EXPECT_TRUE(log.Contains("srs_answer_events held 2 events twice; the first row of each was kept"))
      << JoinText(log.Lines(), "\n");
  EXPECT_THROW(UserConnection().Execute("INSERT INTO srs_answer_events (" + columns + ") SELECT " + columns +
                                        " FROM srs_answer_events WHERE uuid = '01J0E2'"),
               EDatabaseError);
}

TEST_F(SRSStorageAdapter, TheAttachedDeckIsReadableOnTheLearnerConnectionsOfEveryThread) {
  Open();
  ASSERT_TRUE(Adapter->DeckAttached());
  EXPECT_EQ(Adapter->DeckRef("cards"), "deck.cards");
  const auto deckCards = [&] {
    TRelationalQueryPtr query = Adapter->UserTable("srs_card_state").Query();
    query->From(Adapter->DeckRef("cards"), "c").Select({"c.card_uuid", "c.deck_uuid"}).OrderBy("c.rank", rodAscending);
    std::vector<std::string> cards;
    for (const TRelationalRecord& row : query->All())
      cards.push_back(row.at("card_uuid").AsText() + "@" + row.at("deck_uuid").AsText());
    return JoinText(cards, ",");
  };
  EXPECT_EQ(deckCards(), "card-1@es-nl,card-2@es-nl");
  std::string onWorker;
  std::thread worker([&] { onWorker = deckCards(); });
  worker.join();
  EXPECT_EQ(onWorker, "card-1@es-nl,card-2@es-nl");
  // Attached read-only: the learner's writes never lock the deck.
  EXPECT_THROW(UserConnection().Execute("DELETE FROM deck.cards"), EDatabaseError);

  // The deck's own gateway reads the file the deck builder made.
  TRelationalQueryPtr tags = Adapter->DeckTable("card_tags").Query();
  const TRelationalRecord tag = tags->First();
  EXPECT_EQ(tag.at("card_uuid"), TRelationalValue("card-2"));
  EXPECT_EQ(tag.at("tag"), TRelationalValue("home"));
}

TEST_F(SRSStorageAdapter, ADeckThatCannotBeAttachedLeavesAWorkingAdapterOnBareNames) {
  auto* adapter = OpenDetached();
  EXPECT_FALSE(adapter->DeckAttached());
  EXPECT_EQ(adapter->DeckRef("cards"), "cards");
  adapter->WriteCardState("user-1", "card-1", TSRSCardState{"card-1", 2});
  EXPECT_EQ(adapter->ReadCardState("user-1", "card-1").Stage, 2);
}

TEST_F(SRSStorageAdapter, TheStoresAreRequiredAndTheLogOnlyForWritingEvents) {
  IDataStore* deck = OpenDeckStore();
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { New<TSRSRelationalStorageAdapter>(Root.get(), nullptr, deck, nullptr); }),
                         "TSRSRelationalStorageAdapter.Create: ADeckStore is nil ("));
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { New<TSRSRelationalStorageAdapter>(Root.get(), deck, nullptr, nullptr); }),
                         "TSRSRelationalStorageAdapter.Create: AUserStore is nil ("));

  Open(nullptr);
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { Adapter->WriteEvent(FullAnswerEvent(Root.get())); }),
                         "WriteEvent: Event log is nil ("));
  TSRSOverrideEvent* override = ResetOverrideEvent(Root.get());
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { Adapter->WriteOverrideEvent(override); }),
                         "WriteOverrideEvent: Event log is nil ("));
  EXPECT_EQ(Rows("srs_answer_events") + Rows("srs_override_events"), 0);
  EXPECT_TRUE(Adapter->ReadAllEvents("user-1").empty());
}

TEST_F(SRSStorageAdapter, AnEventIsStoredThenLoggedAsItsOwnLine) {
  Open();
  const struct { void (*clear)(TSRSAnswerEvent&); const char* message; } refused[] = {
      {[](TSRSAnswerEvent& e) { e.EventId.clear(); }, "WriteEvent: EventId is empty ("},
      {[](TSRSAnswerEvent& e) { e.UserId.clear(); }, "WriteEvent: UserId is empty ("},
      {[](TSRSAnswerEvent& e) { e.DeckId.clear(); }, "WriteEvent: DeckId is empty ("},
      {[](TSRSAnswerEvent& e) { e.CardId.clear(); }, "WriteEvent: CardId is empty ("},
      {[](TSRSAnswerEvent& e) { e.SessionId.clear(); }, "WriteEvent: SessionId is empty ("},
  };
  for (const auto& r : refused) {
    TSRSAnswerEvent* e = FullAnswerEvent(Root.get());
    r.clear(*e);
    EXPECT_TRUE(StartsWith(RaisedMessage([&] { Adapter->WriteEvent(e); }), r.message)) << r.message;
  }
  EXPECT_TRUE(StartsWith(RaisedMessage([&] { Adapter->WriteEvent(nullptr); }), "WriteEvent: Event is nil ("));
  EXPECT_FALSE(TTempFolder::Exists(LogPath()));
  EXPECT_EQ(Rows("srs_answer_events"), 0);

  TSRSAnswerEvent* written = FullAnswerEvent(Root.get(), "ma\xC3\xB1" "ana");
  Adapter->WriteEvent(written);
  EXPECT_EQ(LogText(), TSRSEventLines::BuildAnswerEventLine(*written) + "\r\n");
  EXPECT_NE(LogText().find(R"("user_input":"ma\u00F1ana")"), std::string::npos);
  // The column holds the letters themselves; the list column its own array text.
  EXPECT_EQ(QueryText(UserConnection(), "SELECT user_input FROM srs_answer_events"), "ma\xC3\xB1" "ana");
  EXPECT_EQ(QueryText(UserConnection(), "SELECT uuid || ' ' || distractor_ids FROM srs_answer_events"),
            R"(01J0E1 ["card-1","card-3"])");

  const TSRSAnswerEvents events = Adapter->ReadAllEvents("user-1");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->Owner(), Adapter);
  Testing::ExpectSameEvent(*events[0], *written);
  // Freed early by the caller, it leaves the adapter's list.
  events[0]->Free();
  // An outline has the event's own values.
  const TSRSEventOutlineSpan outlines = Adapter->ReadEventOutlines("user-1", 0, 0);
  ASSERT_EQ(outlines.Outlines.size(), 1u);
  EXPECT_EQ(outlines.Outlines[0], AnswerEventOutline(*written));

  TSRSOverrideEvent* override = ResetOverrideEvent(Root.get());
  Adapter->WriteOverrideEvent(override);  // needs no session
  EXPECT_EQ(SplitLines(LogText()).back(), TSRSEventLines::BuildOverrideEventLine(*override));
  const TSRSOverrideEvents overrides = Adapter->ReadAllOverrideEvents("user-1");
  ASSERT_EQ(overrides.size(), 1u);
  EXPECT_EQ(overrides[0]->EventId, "o1");
  EXPECT_EQ(overrides[0]->TimestampUTC, 46000.5);
  EXPECT_EQ(overrides[0]->OverrideType, otReset);
  EXPECT_EQ(overrides[0]->PreviousStage, 4);
}

TEST_F(SRSStorageAdapter, ReadersGiveTheLearnersEventsOldestFirstWithinWholeDays) {
  Open();
  Adapter->WriteEvent(Answer("e1", "user-1", "card-1", 46001.9));
  Adapter->WriteEvent(Answer("e3", "user-1", "card-1", 46002.999));
  Adapter->WriteEvent(Answer("e2", "user-1", "card-2", 46000.0));
  Adapter->WriteEvent(Answer("e4", "user-1", "card-1", 46003.0));
  Adapter->WriteEvent(Answer("x1", "user-2", "card-1", 46001.0));

  EXPECT_EQ(Ids(Adapter->ReadAllEvents("user-1")), "e2,e1,e3,e4");
  EXPECT_EQ(Ids(Adapter->ReadEventsByCard("user-1", "card-1")), "e1,e3,e4");
  EXPECT_EQ(Ids(Adapter->ReadAllEvents("nobody")), "");
  const struct { TDate from, to; const char* ids; } ranges[] = {
      {0, 0, "e2,e1,e3,e4"}, {46001, 46002, "e1,e3"}, {46002, 0, "e3,e4"},
      {0, 46000, "e2"},      {-5, -1, "e2,e1,e3,e4"}, {46004, 0, ""},
  };
  for (const auto& r : ranges) {
    const TSRSAnswerEvents events = Adapter->ReadEvents("user-1", r.from, r.to);
    EXPECT_EQ(Ids(events), r.ids) << r.from << ".." << r.to;
    TSRSEventOutlines outlines;
    for (const TSRSAnswerEvent* event : events) outlines.push_back(AnswerEventOutline(*event));
    EXPECT_EQ(Copied(Adapter->ReadEventOutlines("user-1", r.from, r.to)), outlines) << r.from << ".." << r.to;
  }
}

// Outlines are kept between reads; each read still answers as the table does now.
TEST_F(SRSStorageAdapter, OutlinesFollowRowsAddedByAnyConnectionAndForgetRowsUndone) {
  Open();
  TSRSRelationalStorageAdapter* other =
      New<TSRSRelationalStorageAdapter>(Root.get(), OpenDeckStore(), OpenUserStore(), OpenLog());
  const auto expectOutlines = [&](TDate AFrom, TDate ATo) { ExpectOutlinesOfTheEvents(AFrom, ATo); };
  Adapter->WriteEvent(Answer("e1", "user-1", "card-1", 46001.5));
  expectOutlines(46000, 46010);
  // Held by a reader, outlines stay as they were read while later reads take in more rows.
  const TSRSEventOutlineSpan held = Adapter->ReadEventOutlines("user-1", 0, 0);
  const TSRSEventOutlines heldCopy = Copied(held);
  const struct { const char* id; const char* user; TDateTime at; bool byOther; } writes[] = {
      {"e2", "user-1", 46003.0, true},   // another connection
      {"e3", "user-1", 46002.0, false},  // earlier than the last one read
      {"x1", "user-2", 46002.5, true},   // another learner
      {"e4", "user-1", 46002.0, true},   // the same time as e3: after it
  };
  for (const auto& w : writes) {
    (w.byOther ? other : Adapter)->WriteEvent(Answer(w.id, w.user, "card-1", w.at));
    expectOutlines(46000, 46010);
  }
  // A window that moves on, one that comes back, and one that ends earlier.
  expectOutlines(46002, 0);
  expectOutlines(46001, 46002);
  expectOutlines(0, 0);

  // Rows read inside a write that is then undone are not kept.
  EXPECT_THROW(Adapter->WriteAtomically([&] {
    Adapter->WriteEvent(Answer("e5", "user-1", "card-1", 46004));
    EXPECT_EQ(Adapter->ReadEventOutlines("user-1", 0, 0).Outlines.size(), 5u);
    throw EInOutError("later write failed");
  }),
               EInOutError);
  expectOutlines(0, 0);
  EXPECT_EQ(Adapter->ReadEventOutlines("user-1", 0, 0).Outlines.size(), 4u);
  EXPECT_EQ(Copied(held), heldCopy);
  ASSERT_EQ(heldCopy.size(), 1u);
}

// The adapter's own events join the kept outlines as they are written, in
// time order, only where no other row can come before them.
TEST_F(SRSStorageAdapter, OutlinesTakeInTheAdaptersOwnEventsAsTheyAreWritten) {
  Open();
  TSRSRelationalStorageAdapter* other =
      New<TSRSRelationalStorageAdapter>(Root.get(), OpenDeckStore(), OpenUserStore(), OpenLog());
  Adapter->WriteEvent(Answer("e1", "user-1", "card-1", 46001.5));
  ExpectOutlinesOfTheEvents(0, 0);
  const struct { const char* id; const char* user; TDateTime at; bool byOther; } writes[] = {
      {"e2", "user-1", 46003.0, false},  // the latest
      {"e3", "user-1", 46002.0, false},  // earlier than the last one
      {"e4", "user-1", 46002.0, false},  // the same time as e3: after it
      {"x1", "user-2", 46002.5, false},  // another learner's
      {"e5", "user-1", 46002.5, false},
      {"e6", "user-1", 46001.0, true},   // another connection's, then the adapter's after it
      {"e7", "user-1", 46001.0, false},
  };
  for (const auto& w : writes) {
    (w.byOther ? other : Adapter)->WriteEvent(Answer(w.id, w.user, "card-1", w.at));
    if (!w.byOther) ExpectOutlinesOfTheEvents(0, 0);
  }
  // Kept from a later day on, an event before it stays out until the days reach back.
  ExpectOutlinesOfTheEvents(46002, 0);
  Adapter->WriteEvent(Answer("e8", "user-1", "card-2", 46001.25));
  ExpectOutlinesOfTheEvents(46002, 0);
  ExpectOutlinesOfTheEvents(0, 0);
  ExpectOutlinesOfTheEvents(46001, 46001);
  // Kept from a later day on again, then read back: rows of the earlier days
  // that came meanwhile join in time order.
  ExpectOutlinesOfTheEvents(46002, 0);
  other->WriteEvent(Answer("e9", "user-1", "card-2", 46001.75));
  Adapter->WriteEvent(Answer("e10", "user-1", "card-2", 46002.75));
  ExpectOutlinesOfTheEvents(46001, 0);
  ExpectOutlinesOfTheEvents(0, 0);
}

// The line is the first record: an event the log cannot take is not stored.
TEST_F(SRSStorageAdapter, AFailedLogAppendFailsTheWriteAndInsertsNothing) {
  TWatchedLineLog log(*OpenLog());
  Open(&log);
  Adapter->WriteEvent(Answer("e1", "user-1", "card-1", 46001));
  Adapter->WriteOverrideEvent(ResetOverrideEvent(Root.get(), "o1"));
  const std::string logBefore = LogText();

  log.Fail = true;
  EXPECT_EQ(RaisedMessage([&] { Adapter->WriteEvent(Answer("e2", "user-1", "card-1", 46002)); }), "disk full");
  EXPECT_EQ(RaisedMessage([&] { Adapter->WriteOverrideEvent(ResetOverrideEvent(Root.get(), "o2")); }), "disk full");
  EXPECT_EQ(Ids(Adapter->ReadAllEvents("user-1")), "e1");
  EXPECT_EQ(Ids(Adapter->ReadAllOverrideEvents("user-1")), "o1");
  EXPECT_EQ(LogText(), logBefore);
}

// A line whose row never came stays: the log holds what was tried.
TEST_F(SRSStorageAdapter, AFailedInsertLeavesItsLineWithoutARowAndRaises) {
  Open();
  TSRSAnswerEvent* refused = Answer("e2", "user-1", "card-9", 46002);
  TSRSOverrideEvent* refusedOverride = ResetOverrideEvent(Root.get(), "o3");
  const std::string lines = TSRSEventLines::BuildAnswerEventLine(*refused) + "\r\n" +
                            TSRSEventLines::BuildOverrideEventLine(*refusedOverride) + "\r\n";
  Adapter->WriteEvent(Answer("e1", "user-1", "card-1", 46001));
  Adapter->WriteOverrideEvent(ResetOverrideEvent(Root.get(), "o1"));
  const std::string logBefore = LogText();
  RefuseWrites("INSERT", "srs_answer_events", "NEW.card_uuid = 'card-9'");
  RefuseWrites("INSERT", "srs_override_events", "NEW.uuid = 'o3'");
  EXPECT_THROW(Adapter->WriteEvent(refused), EDatabaseError);
  EXPECT_THROW(Adapter->WriteOverrideEvent(refusedOverride), EDatabaseError);
  EXPECT_EQ(Ids(Adapter->ReadAllEvents("user-1")), "e1");
  EXPECT_EQ(Ids(Adapter->ReadAllOverrideEvents("user-1")), "o1");
  EXPECT_EQ(LogText(), logBefore + lines);
}

// Inside an atomic write each line goes out before its row; a rollback takes
// the rows and leaves the lines.
TEST_F(SRSStorageAdapter, LinesOfAnAtomicWriteComeFirstAndOutliveItsRollback) {
  Open();
  Adapter->WriteEvent(Answer("e1", "user-1", "card-1", 46001));
  const std::string logBefore = LogText();
  TSRSAnswerEvent* undone = Answer("e2", "user-1", "card-1", 46002);
  EXPECT_THROW(Adapter->WriteAtomically([&] {
    Adapter->WriteEvent(undone);
    EXPECT_EQ(LogText(), logBefore + TSRSEventLines::BuildAnswerEventLine(*undone) + "\r\n");
    throw EInOutError("later write failed");
  }),
               EInOutError);
  EXPECT_EQ(Ids(Adapter->ReadAllEvents("user-1")), "e1");
  EXPECT_EQ(LogText(), logBefore + TSRSEventLines::BuildAnswerEventLine(*undone) + "\r\n");
}

// After a power cut the database may hold rows whose lines never reached the
// disk; the next adapter over it appends them, oldest first, and only once.
TEST_F(SRSStorageAdapter, ANewAdapterAppendsTheLinesOfRowsTheLogLacksInOrderOnce) {
  Open();
  std::vector<std::string> lines;
  for (const auto& [id, time] : {std::pair<const char*, double>{"e1", 46001.25}, {"e2", 46002.5}, {"e3", 46003.125}}) {
    TSRSAnswerEvent* e = Answer(id, "user-1", "card-1", time);
    e->UserInput = "ma\xC3\xB1" "ana";
    Adapter->WriteEvent(e);
    lines.push_back(TSRSEventLines::BuildAnswerEventLine(*e));
  }
  TSRSOverrideEvent* override = ResetOverrideEvent(Root.get(), "o1");
  Adapter->WriteOverrideEvent(override);
  lines.push_back(TSRSEventLines::BuildOverrideEventLine(*override));
  const std::vector<std::string> all = SplitLines(LogText());
  ASSERT_EQ(all.size(), 4u);
  // The disk kept the first line and lost the rest; a line without a row
  // (its commit cut short) is there too, twice, as a folder put back over
  // its newer segments holds it.
  TSRSAnswerEvent* tried = Answer("e9", "user-1", "card-2", 46009);
  const std::string triedLines = TSRSEventLines::BuildAnswerEventLine(*tried) + "\r\n";
  TTempFolder::WriteBytes(LogPath(), lines[0] + "\r\n" + triedLines + triedLines);

  // The override's time (46000.5) is the oldest.
  const std::string level = lines[0] + "\r\n" + triedLines + triedLines + lines[3] + "\r\n" + lines[1] + "\r\n" +
                            lines[2] + "\r\n";
  Open();
  EXPECT_EQ(LogText(), level);
  // The line without a row brings it back, once.
  EXPECT_EQ(BroughtBack.Ids, std::vector<std::string>{"e9"});
  Open();
  EXPECT_EQ(LogText(), level) << "a level log was appended to";
  EXPECT_EQ(Ids(Adapter->ReadAllEvents("user-1")), "e1,e2,e3,e9");
  EXPECT_EQ(BroughtBack.Ids, std::vector<std::string>{});
}

// What a start reads to level the log is bounded by the level row: only the
// rows after it and the lines from its line on.
class SRSEventLogLevel : public SRSStorageAdapter {
protected:
  // The learner as before any event: no row, no level, no log.
  void StartWithoutEvents() {
    UserConnection().Execute("DELETE FROM srs_answer_events; DELETE FROM srs_event_log_level");
    std::filesystem::remove(LogPath());
    Open();
  }
  // Writes answers e<first>..e<last>, one a day from 46001; their lines.
  std::string WriteAnswers(int AFirst, int ALast) {
    std::string lines;
    for (int i = AFirst; i <= ALast; ++i) {
      TSRSAnswerEvent* e = Answer(Format("e%d", i), "user-1", "card-1", 46000 + i);
      Adapter->WriteEvent(e);
      lines += TSRSEventLines::BuildAnswerEventLine(*e) + "\r\n";
    }
    return lines;
  }
  // A committed row whose line the log lacks and that the level row does not
  // count: e1's row copied under AId, as a writer that kept no level leaves it.
  void InsertUnloggedCopy(const std::string& AId, int ADay) {
    UserConnection().Execute(
        "CREATE TEMP TABLE copy AS SELECT * FROM srs_answer_events WHERE uuid = 'e1'; UPDATE copy SET id = NULL, "
        "uuid = '" + AId + "', timestamp_utc = " + std::to_string(46000 + ADay) +
        "; INSERT INTO srs_answer_events SELECT * FROM copy; DROP TABLE copy");
  }
  // The line a start rebuilds from AId's row.
  std::string RebuiltLine(const std::string& AId) {
    for (TSRSAnswerEvent* e : Adapter->ReadAllEvents("user-1"))
      if (e->EventId == AId) return TSRSEventLines::BuildAnswerEventLine(*e) + "\r\n";
    ADD_FAILURE() << "no row " << AId;
    return "";
  }
  std::string LevelRow() {
    return QueryText(UserConnection(), "SELECT answer_id || ' ' || override_id || ' ' || event_uuid || ' ' || "
                                       "log_offset || ' ' || log_length FROM srs_event_log_level");
  }
  // Opens a new adapter over a watched log; the times it read the log whole.
  int32_t OpenCounting() {
    TWatchedLineLog* log = Logs.emplace_back(std::make_unique<TWatchedLineLog>(*OpenLog())).get();
    Open(log);
    return log->WholeReads + log->ReplaysWithoutSpot;
  }
  std::string LevelTakenIn() { return QueryText(UserConnection(), "SELECT log_taken_in FROM srs_event_log_level"); }
  // The gzipped segments in the learner's folder, once the last log's worker has made them.
  std::vector<std::string> Segments() {
    EXPECT_TRUE(dynamic_cast<TStorageJSONLRotatingLineLog*>(&Logs.back()->Log())->WaitForWorker(20000));
    std::vector<std::string> names = TTempFolder::Names(Folder / "users");
    std::erase_if(names, [](const std::string& AName) { return !AName.ends_with(".gz"); });
    return names;
  }
  std::vector<std::unique_ptr<TWatchedLineLog>> Logs;
};

TEST_F(SRSEventLogLevel, EachEventMovesTheLevelRowToItsLineInTheSameCommit) {
  Open();
  const std::string lines = WriteAnswers(1, 2);
  const int64_t e2 = static_cast<int64_t>(lines.find("\r\n") + 2);
  EXPECT_EQ(LevelRow(), Format("2 0 e2 %lld %lld", static_cast<long long>(e2),
                               static_cast<long long>(lines.size()) - e2));
  TSRSOverrideEvent* override = ResetOverrideEvent(Root.get(), "o1");
  Adapter->WriteOverrideEvent(override);
  const std::string overrideLine = TSRSEventLines::BuildOverrideEventLine(*override) + "\r\n";
  EXPECT_EQ(LevelRow(), Format("2 1 o1 %lld %lld", static_cast<long long>(lines.size()),
                               static_cast<long long>(overrideLine.size())));
  // A level row that cannot be written fails the event: its row goes, the level stays.
  const std::string level = LevelRow();
  RefuseWrites("UPDATE", "srs_event_log_level");
  EXPECT_THROW(Adapter->WriteEvent(Answer("e3", "user-1", "card-1", 46003)), EDatabaseError);
  EXPECT_EQ(Ids(Adapter->ReadAllEvents("user-1")), "e1,e2");
  EXPECT_EQ(LevelRow(), level);
}

// A power cut between the row's commit and its line reaching the disk, with
// a level row in place: the rows after the level get their lines, and only
// the log's end from the level's line on is read.
TEST_F(SRSEventLogLevel, AStartAppendsTheRowsAfterTheLevelFromTheLogsEndAlone) {
  Open();
  const std::string lines = WriteAnswers(1, 3);
  InsertUnloggedCopy("e4", 4);
  // e1's line made another of the same length: a start that read the whole
  // log would append e1 again.
  std::string log = LogText();
  log.replace(log.find("\"e1\""), 4, "\"x1\"");
  TTempFolder::WriteBytes(LogPath(), log);

  // x1 is an event the database lacks: it comes back, and the level goes past both.
  EXPECT_EQ(OpenCounting(), 0);
  EXPECT_EQ(LogText(), log + RebuiltLine("e4"));
  EXPECT_EQ(BroughtBack.Ids, std::vector<std::string>{"x1"});
  EXPECT_TRUE(StartsWith(LevelRow(), "5 0 e4 ")) << LevelRow();
  // Appended once.
  EXPECT_EQ(OpenCounting(), 0);
  EXPECT_EQ(LogText(), log + RebuiltLine("e4"));
  WriteAnswers(5, 5);
  EXPECT_TRUE(StartsWith(LevelRow(), "6 0 e5 "));
}

// The level's line is not where the row says (the log lost its end, or is
// another file) or the level is behind: the start still levels, once.
TEST_F(SRSEventLogLevel, ALevelThatCannotBeTrustedFallsBackToTheWholeLog) {
  struct TCase {
    const char* Name;
    // Changes the log the answers e1..e3 left; the lines it keeps.
    std::function<std::string(const std::string& ALines)> Damage;
    int32_t WholeReplays;
  };
  const auto firstLine = [](const std::string& ALines) { return ALines.substr(0, ALines.find("\r\n") + 2); };
  const TCase cases[] = {
      {"the log lost e2 and e3", firstLine, 1},
      {"the log lost whole", [](const std::string&) { return std::string(); }, 1},
      {"e3's place holds another line",
       [](const std::string& A) {
         std::string changed = A;
         changed.replace(changed.rfind("\"e3\""), 4, "\"x3\"");
         return changed;
       },
       1},
      {"an older log without e3 and a longer line in its place",
       [&](const std::string& A) {
         const std::string first = firstLine(A);
         std::string second = A.substr(first.size(), A.rfind("{") - first.size());
         second.insert(second.find("\"e2\"") + 3, "0000");
         return first + second;
       },
       1},
      {"a level behind: e3 kept, the level row set back to e1", [](const std::string& A) { return A; }, 0},
  };
  Open();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartWithoutEvents();
    const std::string lines = WriteAnswers(1, 3);
    if (c.WholeReplays == 0) {
      const int64_t e1 = static_cast<int64_t>(lines.find("\r\n") + 2);
      UserConnection().Execute(Format("UPDATE srs_event_log_level SET answer_id = 1, event_uuid = 'e1', "
                                      "log_offset = 0, log_length = %lld",
                                      static_cast<long long>(e1)));
      InsertUnloggedCopy("e4", 4);
    }
    const std::string kept = c.Damage(lines);
    TTempFolder::WriteBytes(LogPath(), kept);
    std::string level = kept;
    for (const char* id : {"e1", "e2", "e3"})
      if (kept.find(Format("\"%s\"", id)) == std::string::npos) level += RebuiltLine(id);
    if (c.WholeReplays == 0) level += RebuiltLine("e4");
    EXPECT_EQ(OpenCounting(), c.WholeReplays);
    EXPECT_EQ(LogText(), level);
    OpenCounting();
    EXPECT_EQ(LogText(), level) << "a level log was appended to";
  }
}

// A power cut that kept the log's size but not all its data leaves holes:
// NUL bytes where lines were, also before a level's line that still stands,
// and lines whose middle is gone, one opening with an event's id and ending
// as another line does. Where the disk's blocks held other bytes before, no
// hole is left: a line runs into them and on into the tail of the next, or is
// cut short before its line end. The start then reads the whole log and counts only
// lines that read whole as their event, also one left whole at the end of a
// line a hole ran into: each row lacking one gets it, once.
// A hole after the level's line is no reason to read the whole log.
TEST_F(SRSEventLogLevel, RowsWhoseLinesAPowerCutLostInHolesGetThemBack) {
  struct TCase {
    const char* Name;
    // The bytes of the answers' lines lost: from the start of one line
    // (index) plus an offset to the start of another plus an offset.
    int FromLine, FromOffset, ToLine, ToOffset;
    // They read as the bytes from 30 before them, not as NUL bytes.
    bool Stale;
    int32_t WholeReplays;
    std::vector<const char*> Lost;
  };
  const TCase cases[] = {
      // e3's line then follows the hole on its line, still whole: it keeps that one line.
      {"e2's line, before the level's", 1, 0, 2, 0, false, 1, {"e2"}},
      {"from inside e2's line to inside e3's", 1, 40, 2, 40, false, 1, {"e2", "e3"}},
      {"after the level's line", 4, 0, 4, 8, false, 0, {}},
      {"e2's line run into the tail of e3's", 1, 40, 2, 40, true, 1, {"e2", "e3"}},
      {"e2's line cut short before its line end", 1, 40, 2, -3, true, 1, {"e2"}},
  };
  Open();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartWithoutEvents();
    std::string kept = WriteAnswers(1, 4);
    // Where each line starts, and the end.
    std::vector<size_t> starts{0};
    for (size_t at = kept.find("\r\n"); at != std::string::npos; at = kept.find("\r\n", at + 2))
      starts.push_back(at + 2);
    const size_t from = starts[c.FromLine] + c.FromOffset, to = starts[c.ToLine] + c.ToOffset;
    kept.resize(std::max(kept.size(), to));
    if (c.Stale)
      kept.replace(from, to - from, kept.substr(from - 30, to - from));
    else
      std::fill(kept.begin() + static_cast<std::ptrdiff_t>(from), kept.begin() + static_cast<std::ptrdiff_t>(to), '\0');
    TTempFolder::WriteBytes(LogPath(), kept);
    std::string level = kept;
    for (const char* id : c.Lost) level += RebuiltLine(id);
    EXPECT_EQ(OpenCounting(), c.WholeReplays);
    EXPECT_EQ(LogText(), level);
    OpenCounting();
    EXPECT_EQ(LogText(), level) << "a level log was appended to";
  }
}

// Another log over the folder (another process) moved the file of the
// level's line aside under a name of its own: a start finds the line there,
// reads the log from it alone and, with nothing to bring back, writes nothing.
TEST_F(SRSEventLogLevel, ALevelWhoseFileAnotherLogMovedAsideStillHolds) {
  Open();
  WriteAnswers(1, 50);
  const std::string level = QueryText(UserConnection(), "SELECT * FROM srs_event_log_level");
  // Lines of events the database holds, up to the other log's rotation.
  const std::vector<std::string> lines = SplitLines(LogText());
  IStorageLineLog* other = OpenLog();
  for (int i = 0; i < 51; ++i) other->AppendLine(lines[static_cast<size_t>(i) % lines.size()]);
  ASSERT_LT(SplitLines(TTempFolder::ReadBytes(LogPath())).size(), 10u) << "the other log did not rotate";
  EXPECT_EQ(OpenCounting(), 0);
  EXPECT_EQ(QueryText(UserConnection(), "SELECT * FROM srs_event_log_level"), level);
  EXPECT_EQ(BroughtBack.Ids, std::vector<std::string>{});
}

// An event a start cannot bring back yet (its deck is not open) is kept for
// later: the level moves on past its line with the next events, every start
// offers it again, and once it is brought back it is offered no more.
TEST_F(SRSEventLogLevel, AnEventKeptForLaterLetsTheLevelMoveOnAndComesBackLater) {
  struct TKeeper : ISRSLoggedEventSink {
    TSRSBringBack BringBack(const TSRSLoggedEvent& AEvent) override {
      Ids.push_back(AEvent.Answer->EventId);
      return sbKeptForLater;
    }
    std::vector<std::string> Ids;
  } keeper;
  const auto openKeeping = [&] {
    keeper.Ids.clear();
    UserStore = OpenUserStore();
    DeckStore = OpenDeckStore();
    Adapter = New<TSRSRelationalStorageAdapter>(Root.get(), DeckStore, UserStore, OpenLog());
    Adapter->TakeInEventLog(&keeper);
  };
  Open();
  WriteAnswers(1, 3);
  TTempFolder::WriteBytes(LogPath(), TTempFolder::ReadBytes(LogPath()) +
                                         TSRSEventLines::BuildAnswerEventLine(*Answer("k1", "user-1", "card-2", 46004)) +
                                         "\r\n");
  openKeeping();
  EXPECT_EQ(keeper.Ids, std::vector<std::string>{"k1"});
  WriteAnswers(5, 6);
  EXPECT_TRUE(StartsWith(LevelRow(), "5 0 e6 ")) << LevelRow();
  openKeeping();
  EXPECT_EQ(keeper.Ids, std::vector<std::string>{"k1"});
  Open();
  EXPECT_EQ(BroughtBack.Ids, std::vector<std::string>{"k1"});
  EXPECT_EQ(Ids(Adapter->ReadAllEvents("user-1")), "e1,e2,e3,k1,e5,e6");
  Open();
  EXPECT_EQ(BroughtBack.Ids, std::vector<std::string>{});
}

// A database made before the level row opens, levels from the whole log and
// gets the row at once; the level row's line may be in a segment.
TEST_F(SRSEventLogLevel, AnOlderDatabaseGetsTheLevelRowAndALevelInARotatedSegmentHolds) {
  Open();
  WriteAnswers(1, 2);
  UserConnection().Execute("DROP TABLE srs_event_log_level");
  EXPECT_EQ(OpenCounting(), 1);
  // Written by that start, so that the next reads no more than a level one.
  EXPECT_TRUE(StartsWith(LevelRow(), "2 0 e2 "));
  WriteAnswers(3, 99);
  EXPECT_TRUE(StartsWith(LevelRow(), "99 0 e99 "));
  // Past 100 lines the adapter's log moves the file that holds e99's line to a segment.
  for (int i = 0; i < 3; ++i) Logs.back()->AppendLine("{\"event_id\":\"tried\"}");
  ASSERT_FALSE(TTempFolder::ReadBytes(LogPath()).starts_with("{\"event_id\":\"e1\""));
  InsertUnloggedCopy("e100", 100);
  const std::string before = TTempFolder::ReadBytes(LogPath());
  EXPECT_EQ(OpenCounting(), 0);
  EXPECT_EQ(LogText(), before + RebuiltLine("e100"));
}

// The segments the log made and read back, and those a start read whole, are
// written to the level row with the next event, or by a start that brought an
// event back (a refused event, whose line stands, stops the row where it was
// until then), and the next start hands them to the log, which reads only
// others. A segment damaged after it was read is still found, and its rows'
// lines go back into the log.
TEST_F(SRSEventLogLevel, TheSegmentsFoundReadableAreKeptWithTheNextEventForTheNextStart) {
  OpenCounting();
  WriteAnswers(1, 101);
  const std::vector<std::string> segments = Segments();
  ASSERT_EQ(segments.size(), 1u);
  const std::string level = QueryText(UserConnection(), "SELECT * FROM srs_event_log_level");
  RefuseWrites("UPDATE", "srs_event_log_level");
  EXPECT_THROW(Adapter->WriteEvent(Answer("e102", "user-1", "card-1", 46102)), EDatabaseError);
  EXPECT_EQ(QueryText(UserConnection(), "SELECT * FROM srs_event_log_level"), level);
  UserConnection().Execute("DROP TRIGGER refuse_UPDATE_srs_event_log_level");
  // e102's line stands without its row: the level stays before it until a start brings it back.
  WriteAnswers(103, 103);
  EXPECT_EQ(QueryText(UserConnection(), "SELECT * FROM srs_event_log_level"), level);
  EXPECT_EQ(OpenCounting(), 0);
  EXPECT_EQ(BroughtBack.Ids, std::vector<std::string>{"e102"});
  const std::string readable = LevelTakenIn();
  EXPECT_TRUE(readable.starts_with(segments[0] + "|")) << readable;
  EXPECT_EQ(readable.find('\n'), std::string::npos) << readable;

  EXPECT_EQ(OpenCounting(), 0);
  EXPECT_EQ(Logs.back()->GivenTakenIn, TStorageSegmentKeys{readable});
  // Found by a start that was given none.
  UserConnection().Execute("UPDATE srs_event_log_level SET log_taken_in = ''");
  EXPECT_EQ(OpenCounting(), 0);
  EXPECT_TRUE(Logs.back()->GivenTakenIn.empty());
  EXPECT_EQ(LevelTakenIn(), "") << "written at the start";
  WriteAnswers(104, 104);
  EXPECT_EQ(LevelTakenIn(), readable);

  // Cut short after it was read.
  const std::string path = Folder.At({"users", segments[0]});
  TTempFolder::WriteBytes(path, TTempFolder::ReadBytes(path).substr(0, 20));
  EXPECT_EQ(OpenCounting(), 1);
  std::multiset<std::string> logged;
  Logs.back()->Log().ProcessLines(
      [&](const std::string& ALine, int32_t) { logged.insert(TSRSEventLines::EventIdOfLine(ALine)); }, 4096);
  // The refused e102 keeps its line too.
  for (int i = 1; i <= 104; ++i) EXPECT_EQ(logged.count(Format("e%d", i)), 1u) << i;
}

// A level row of a file made before, which listed the segments a start found
// readable rather than those it took in whole, still levels from its line;
// its list counts for nothing.
TEST_F(SRSEventLogLevel, ALevelRowWithoutTheSegmentsTakenInStillHolds) {
  Open();
  WriteAnswers(1, 2);
  UserConnection().Execute("ALTER TABLE srs_event_log_level RENAME COLUMN log_taken_in TO log_readable; UPDATE "
                           "_schema_fingerprints "
                           "SET definition_hash = 'older' WHERE table_name = 'srs_event_log_level'");
  InsertUnloggedCopy("e3", 3);
  const std::string before = LogText();
  EXPECT_EQ(OpenCounting(), 0);
  EXPECT_EQ(LogText(), before + RebuiltLine("e3"));
  WriteAnswers(4, 4);
  EXPECT_EQ(LevelTakenIn(), "");
}

TEST_F(SRSStorageAdapter, ACardStateIsInsertedOnceThenRewrittenInPlace) {
  Open();
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1"), TSRSCardState());
  const TSRSCardState first{"card-1", 2, 3, 46003.0, 46000.0, 1, false, 4, 2};
  Adapter->WriteCardState("user-1", "card-1", first);
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1"), first);
  const std::string uuid = QueryText(UserConnection(), "SELECT uuid FROM srs_card_state");
  UserConnection().Execute("UPDATE srs_card_state SET created_at_utc = 1000, modified_at_utc = 1000");

  // Letter case of the state's id may differ; the row keeps the id as passed.
  const TSRSCardState second{"CARD-1", 5, 20, 46023.5, 46003.0, 1, true, 9, 5};
  Adapter->WriteCardState("user-1", "card-1", second);
  EXPECT_EQ(QueryText(UserConnection(), "SELECT uuid || ' ' || card_uuid || ' ' || created_at_utc FROM srs_card_state"),
            uuid + " card-1 1000");
  EXPECT_GT(std::stoll(QueryText(UserConnection(), "SELECT modified_at_utc FROM srs_card_state")), 1000);
  TSRSCardState expected = second;
  expected.CardId = "card-1";
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1"), expected);
  EXPECT_EQ(Adapter->ReadCardState("user-2", "card-1"), TSRSCardState());

  const struct { const char* user; const char* card; const char* stateCard; const char* message; } refused[] = {
      {"", "card-1", "card-1", "WriteCardState: UserId is empty ("},
      {"user-1", "", "card-1", "WriteCardState: CardId is empty ("},
      {"user-1", "card-1", "", "WriteCardState: State.CardId is empty ("},
      {"user-1", "card-1", "card-2", "WriteCardState: CardId mismatch ("},
  };
  for (const auto& r : refused)
    EXPECT_TRUE(StartsWith(RaisedMessage([&] { Adapter->WriteCardState(r.user, r.card, TSRSCardState{r.stateCard, 9}); }),
                           r.message))
        << r.message;
  EXPECT_EQ(Rows("srs_card_state"), 1);
}

TEST_F(SRSStorageAdapter, SeveralCardStatesAreKeyedByCardAndOnlyThoseThatExist) {
  Open();
  EXPECT_TRUE(Adapter->ReadCardStates("user-1", {}).empty());
  Adapter->WriteCardState("user-1", "card-1", TSRSCardState{"card-1", 1});
  Adapter->WriteCardState("user-1", "card-2", TSRSCardState{"card-2", 2});
  Adapter->WriteCardState("user-2", "card-3", TSRSCardState{"card-3", 3});
  TStringArray ids{"card-2", "card-3", "card-9"};
  // More ids than one statement takes.
  for (int i = 0; i < 600; ++i) ids.push_back(Format("absent-%d", i));
  ids.push_back("card-1");
  const TSRSCardStates states = Adapter->ReadCardStates("user-1", ids);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states.at("card-1").Stage, 1);
  EXPECT_EQ(states.at("card-2").Stage, 2);
}

TEST_F(SRSStorageAdapter, AFailedCardStateWriteKeepsTheOldStateAndRaises) {
  Open();
  const TSRSCardState old{"card-1", 4, 9, 46009.0, 46000.0, 0, false, 6, 4};
  Adapter->WriteCardState("user-1", "card-1", old);
  RefuseWrites("UPDATE", "srs_card_state");
  EXPECT_THROW(Adapter->WriteCardState("user-1", "card-1", TSRSCardState{"card-1", 0}), EDatabaseError);
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1"), old);

  // A first state that cannot be inserted leaves the stored one alone.
  RefuseWrites("INSERT", "srs_card_state", "NEW.card_uuid = 'card-2'");
  EXPECT_THROW(Adapter->WriteCardState("user-1", "card-2", TSRSCardState{"card-2", 1}), EDatabaseError);
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-2"), TSRSCardState());
  EXPECT_EQ(Adapter->ReadCardState("user-1", "card-1"), old);
  EXPECT_EQ(Rows("srs_card_state"), 1);
}

TEST_F(SRSStorageAdapter, ALargeSixtyFourBitValueComesBackWhole) {
  Open();
  IRelationalTable& sessions = Adapter->UserTable("srs_session_state");
  for (const int64_t total : {int64_t{5000000000}, int64_t{7}}) {
    TRelationalRecord row{{"user_uuid", "user-1"}, {"deck_uuid", Format("deck-%d", static_cast<int32_t>(total % 1000))},
                          {"total_response_time_ms", total}};
    sessions.Insert(row);
  }
  TRelationalQueryPtr query = sessions.Query();
  std::vector<int64_t> totals;
  for (const TRelationalRecord& row : query->OrderBy("id", rodAscending).All())
    totals.push_back(TSRSStorageRows::GetInt64Value(row, "total_response_time_ms"));
  EXPECT_EQ(totals, (std::vector<int64_t>{5000000000, 7}));
}

}  // namespace
}  // namespace Kova
