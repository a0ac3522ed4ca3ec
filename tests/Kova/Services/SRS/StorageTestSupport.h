#pragma once
// The storage adapter's tests on real files in a temporary folder: a deck file
// made by the deck builder (from a source a fixture may replace) and opened
// read-only, the learner store, the event log, and the adapter over them,
// with the deck attached or not; triggers that make a learner table refuse
// writes and a learner table's row count; a fully set answer event and its line.
#include <gtest/gtest.h>

#include <string>

#include "DeckBuilder.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.JSONL.h"
#include "QueryText.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova::Testing {

// AText begins with APrefix (an assertion's message, before the place it failed).
inline bool StartsWith(const std::string& AText, const std::string& APrefix) { return AText.rfind(APrefix, 0) == 0; }

// Two cards; card-2 has a tag and a prerequisite.
inline const char* const SmallDeckSource =
    "deck|es-nl|Spanish|Words|es|nl|3|50\n"
    "card|card-1|concept-1|forward|vocab|nouns|pool-a|1|el perro|de hond\n"
    "card|card-2|concept-2|forward|vocab|nouns|pool-a|2|la casa|het huis\n"
    "tag|card-2|home\n"
    "prereq|card-2|card-1|2\n";

// An answer event with every field set; AUserInput may carry any text.
inline TSRSAnswerEvent* FullAnswerEvent(TKovaObject* AOwner, const std::string& AUserInput = "la casa") {
  TSRSAnswerEvent* e = New<TSRSAnswerEvent>(AOwner);
  e->EventId = "01J0E1";
  e->UserId = "user-1";
  e->DeckId = "es-nl";
  e->CardId = "card-2";
  e->SessionId = "sess-9";
  e->TimestampUTC = 46000.375;
  e->AlgoVersion = "srs-1";
  e->CardType = qtNew;
  e->ResponseTimeMs = 1834;
  e->Correct = true;
  e->ChosenAnswerId = "card-2";
  e->CorrectAnswerId = "card-2";
  e->DistractorIds = {"card-1", "card-3"};
  e->InputMode = imTyped;
  e->UserInput = AUserInput;
  e->ErrorType = "";
  e->EditDistance = 0;
  e->IsFirstShowingToday = true;
  e->IsDopamineCard = false;
  e->StageBefore = 3;
  e->IntervalBefore = 4;
  e->DueDateBefore = 45999;
  e->DaysOverdue = 1;
  e->LapseCountBefore = 0;
  e->TotalExposuresBefore = 5;
  e->ConsecutiveCorrectBefore = 2;
  e->LocalDate = 46000;
  e->DeviceType = "desktop";
  e->DeviceOS = "Windows 11";
  e->TimeOfDayLocal = "09:00";
  return e;
}

// An override event of user-1 on card-1 in es-nl: a reset from stage 4.
inline TSRSOverrideEvent* ResetOverrideEvent(TKovaObject* AOwner, const std::string& AEventId = "o1") {
  TSRSOverrideEvent* e = New<TSRSOverrideEvent>(AOwner);
  e->EventId = AEventId;
  e->UserId = "user-1";
  e->DeckId = "es-nl";
  e->CardId = "card-1";
  e->TimestampUTC = 46000.5;
  e->OverrideType = otReset;
  e->PreviousStage = 4;
  return e;
}

// The line of FullAnswerEvent with its default input.
inline const char* const FullAnswerLine =
    R"({"event_id":"01J0E1","user_uuid":"user-1","deck_uuid":"es-nl","card_uuid":"card-2","session_uuid":"sess-9",)"
    R"("timestamp_utc":46000.375,"algo_version":"srs-1","card_type":1,"response_time_ms":1834,"correct":true,)"
    R"("chosen_answer_uuid":"card-2","correct_answer_uuid":"card-2","distractor_ids":["card-1","card-3"],)"
    R"("input_mode":1,"user_input":"la casa","error_type":"","edit_distance":0,"is_first_showing_today":true,)"
    R"("is_dopamine_card":false,"stage_before":3,"interval_before":4,"due_date_before":45999.0,"days_overdue":1,)"
    R"("lapse_count_before":0,"total_exposures_before":5,"consecutive_correct_before":2,"local_date":46000.0,)"
    R"("device_type":"desktop","device_os":"Windows 11","time_of_day_local":"09:00"})";

// Every field of two answer events alike.
inline void ExpectSameEvent(const TSRSAnswerEvent& AActual, const TSRSAnswerEvent& AExpected) {
  EXPECT_EQ(AActual.EventId, AExpected.EventId);
  EXPECT_EQ(AActual.UserId, AExpected.UserId);
  EXPECT_EQ(AActual.DeckId, AExpected.DeckId);
  EXPECT_EQ(AActual.CardId, AExpected.CardId);
  EXPECT_EQ(AActual.SessionId, AExpected.SessionId);
  EXPECT_EQ(AActual.TimestampUTC, AExpected.TimestampUTC);
  EXPECT_EQ(AActual.AlgoVersion, AExpected.AlgoVersion);
  EXPECT_EQ(AActual.CardType, AExpected.CardType);
  EXPECT_EQ(AActual.ResponseTimeMs, AExpected.ResponseTimeMs);
  EXPECT_EQ(AActual.Correct, AExpected.Correct);
  EXPECT_EQ(AActual.ChosenAnswerId, AExpected.ChosenAnswerId);
  EXPECT_EQ(AActual.CorrectAnswerId, AExpected.CorrectAnswerId);
  EXPECT_EQ(AActual.DistractorIds, AExpected.DistractorIds);
  EXPECT_EQ(AActual.InputMode, AExpected.InputMode);
  EXPECT_EQ(AActual.UserInput, AExpected.UserInput);
  EXPECT_EQ(AActual.ErrorType, AExpected.ErrorType);
  EXPECT_EQ(AActual.EditDistance, AExpected.EditDistance);
  EXPECT_EQ(AActual.IsFirstShowingToday, AExpected.IsFirstShowingToday);
  EXPECT_EQ(AActual.IsDopamineCard, AExpected.IsDopamineCard);
  EXPECT_EQ(AActual.StageBefore, AExpected.StageBefore);
  EXPECT_EQ(AActual.IntervalBefore, AExpected.IntervalBefore);
  EXPECT_EQ(AActual.DueDateBefore, AExpected.DueDateBefore);
  EXPECT_EQ(AActual.DaysOverdue, AExpected.DaysOverdue);
  EXPECT_EQ(AActual.LapseCountBefore, AExpected.LapseCountBefore);
  EXPECT_EQ(AActual.TotalExposuresBefore, AExpected.TotalExposuresBefore);
  EXPECT_EQ(AActual.ConsecutiveCorrectBefore, AExpected.ConsecutiveCorrectBefore);
  EXPECT_EQ(AActual.LocalDate, AExpected.LocalDate);
  EXPECT_EQ(AActual.DeviceType, AExpected.DeviceType);
  EXPECT_EQ(AActual.DeviceOS, AExpected.DeviceOS);
  EXPECT_EQ(AActual.TimeOfDayLocal, AExpected.TimeOfDayLocal);
}

class TStorageTest : public ::testing::Test {
protected:
  void SetUp() override {
    DeckFolder = New<TSmartFolder>(Root.get(), nullptr, Folder / "decks");
    UserFolder = New<TSmartFolder>(Root.get(), nullptr, Folder / "users");
    DeckFolder->CreateFolder();
    TSRSDeckBuilder::Build(Root.get(), DeckSource(), DeckPath());
  }
  // The source of the deck file es-nl.db.
  virtual std::string DeckSource() const { return SmallDeckSource; }

  std::string DeckPath() const { return Folder.At({"decks", "es-nl.db"}); }
  std::string LogPath() const { return Folder.At({"users", "srs.events.jsonl"}); }

  IDataStore* OpenDeckStore() {
    TDataStoreOptions options;
    options.ReadOnly = true;
    return New<TDataStore>(Root.get(), "es-nl", dbSQLite, DeckFolder, options);
  }
  IDataStore* OpenUserStore() { return New<TDataStore>(Root.get(), "QuilloSRS", dbSQLite, UserFolder); }
  IStorageLineLog* OpenLog() {
    return TStorageJSONL::CreateRotatingLineLog(Root.get(), UserFolder->GetFile("srs.events.jsonl"),
                                                "AAAAAAAAAAAAAAAAAAAAAA", 100);
  }
  // Takes every event a start brings back, as it is, and keeps its id.
  struct TBroughtBack : ISRSLoggedEventSink {
    TSRSBringBack BringBack(const TSRSLoggedEvent& AEvent) override {
      Ids.push_back(AEvent.Answer ? AEvent.Answer->EventId : AEvent.Override->EventId);
      return sbBroughtBack;
    }
    std::vector<std::string> Ids;
  };
  // An adapter over fresh stores and ALog (may be nil), the log taken in as
  // a start takes it in (BroughtBack); kept in Adapter and UserStore.
  TSRSRelationalStorageAdapter* Open(IStorageLineLog* ALog) {
    UserStore = OpenUserStore();
    DeckStore = OpenDeckStore();
    Adapter = New<TSRSRelationalStorageAdapter>(Root.get(), DeckStore, UserStore, ALog);
    BroughtBack = {};
    Adapter->TakeInEventLog(&BroughtBack);
    return Adapter;
  }
  // The same over the event log.
  TSRSRelationalStorageAdapter* Open() { return Open(OpenLog()); }
  // The same with the deck not attached: the alias is taken by another database first.
  TSRSRelationalStorageAdapter* OpenDetached() {
    TTempFolder::WriteBytes(Folder / "other.db", "");
    UserStore = OpenUserStore();
    UserStore->GetSQLite()->AttachDatabase(Folder / "other.db", "deck");
    DeckStore = OpenDeckStore();
    Adapter = New<TSRSRelationalStorageAdapter>(Root.get(), DeckStore, UserStore, OpenLog());
    return Adapter;
  }
  // Runs ASQL on the deck file. The open stores hold it read-locked, so they
  // let go of it meanwhile, as a deck changes only while no learner reads it.
  void ChangeDeck(const std::string& ASQL) {
    std::vector<TRelationalProvider*> connected;
    for (IDataStore* store : {DeckStore, UserStore})
      if (store && store->GetSchema().GetProvider()->IsConnected()) connected.push_back(store->GetSchema().GetProvider());
    for (TRelationalProvider* provider : connected) provider->Disconnect();
    {
      TDatabaseConnection deckFile;
      deckFile.Params.Database = DeckPath();
      deckFile.Open();
      deckFile.Execute(ASQL);
    }
    for (TRelationalProvider* provider : connected) provider->Connect();
  }
  // Makes a learner table refuse, with a database error, the writes (INSERT, UPDATE) that AWhen picks.
  void RefuseWrites(const std::string& AWrite, const std::string& ATable, const std::string& AWhen = "1") {
    UserConnection().Execute("CREATE TRIGGER refuse_" + AWrite + "_" + ATable + " BEFORE " + AWrite + " ON " + ATable +
                             " WHEN " + AWhen + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  TDatabaseConnection& UserConnection() { return *UserStore->GetSchema().GetProvider()->Connection(); }
  // The rows of a learner table, removed ones included.
  int32_t Rows(const std::string& ATable) {
    return std::stoi(QueryText(UserConnection(), "SELECT count(*) FROM " + ATable));
  }

  // Declared first, so that it goes after the stores that use its files.
  TTempFolder Folder;
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  TSmartFolder* DeckFolder = nullptr;
  TSmartFolder* UserFolder = nullptr;
  IDataStore* DeckStore = nullptr;
  IDataStore* UserStore = nullptr;
  TBroughtBack BroughtBack;
  TSRSRelationalStorageAdapter* Adapter = nullptr;
};

}  // namespace Kova::Testing
