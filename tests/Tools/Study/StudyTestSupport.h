#pragma once
// The study loop's tests: the shipped deck built once per process from its
// source into a temporary folder, and the answers a learner folder holds,
// read without the driver: the event log's lines (through the log, as the
// next run replays them) and the learner database's rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeckBuilder.h"
#include "Kova.Platform.Files.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.SRS.Storage.Rows.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.JSONL.h"
#include "QuilloRuntime.h"
#include "StudyStores.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova::Testing {

inline const char* const ShippedDeckId = "es-nl_no-conjugations";

// The folder that holds "<ShippedDeckId>.db".
inline const std::string& ShippedDeckFolder() {
  static TTempFolder folder;
  static const bool built = [] {
    TOwnedPtr<TTestRoot> root(New<TTestRoot>());
    TSRSDeckBuilder::Build(root.get(), PlatformFiles::ReadFile(KOVA_SHIPPED_DECK_SOURCE),
                           folder / (std::string(ShippedDeckId) + ".db"));
    return true;
  }();
  (void)built;
  return folder.Path();
}

// One answer event; Key is what the study loop prints of it.
struct TStoredAnswer {
  std::string EventId;
  std::string UserId;
  std::string CardId;
  std::string SessionId;
  double TimestampUTC = 0;
  bool Correct = false;
  std::string Key() const { return CardId + " " + TSRSEventLines::FormatDayNumber(TimestampUTC); }
};

// A row of "srs_answer_events", or the record of a log line.
inline TStoredAnswer StoredAnswer(const TRelationalRecord& ARow) {
  using Rows = TSRSStorageRows;
  return {Rows::GetStringValue(ARow, "uuid"), Rows::GetStringValue(ARow, "user_uuid"),
          Rows::GetStringValue(ARow, "card_uuid"),
          Rows::GetStringValue(ARow, "session_uuid"), Rows::GetDoubleValue(ARow, "timestamp_utc"),
          Rows::GetBooleanValue(ARow, "correct")};
}

// The answers of the event log in the users folder, in replay order, each
// from its event's whole line, also one that a torn line runs into; the text
// of each line that is not all its event's very line goes to ABroken.
inline std::vector<TStoredAnswer> LoggedAnswers(const std::string& AUsersFolder, std::vector<std::string>& ABroken) {
  TOwnedPtr<TTestRoot> root(New<TTestRoot>());
  TSmartFolder* users = New<TSmartFolder>(root.get(), nullptr, AUsersFolder);
  IStorageLineLog* log = TStorageJSONL::CreateRotatingLineLog(root.get(), users->GetFile(Quillo::TQuilloRuntime::EventLogName),
                                                              "AAAAAAAAAAAAAAAAAAAAAA", Quillo::TQuilloRuntime::EventLogMaxLines);
  std::vector<TStoredAnswer> answers;
  log->ProcessLines(
      [&](const std::string& ALine, int32_t) {
        // One run into another line's tail may still parse, as another answer or this one twice.
        const std::string_view whole = TSRSEventLines::WholeEventLine(ALine);
        if (whole.size() != ALine.size()) ABroken.push_back(ALine);
        if (!whole.empty()) answers.push_back(StoredAnswer(TSRSEventLines::AnswerEventRecord(std::string(whole))));
      },
      4096);
  return answers;
}

// The learner database of the users folder, opened read-only.
inline std::unique_ptr<TDatabaseConnection> OpenLearnerDatabase(const std::string& AUsersFolder) {
  auto connection = std::make_unique<TDatabaseConnection>();
  connection->Params.Database = AUsersFolder + PlatformFiles::PathDelim + Quillo::TQuilloRuntime::LearnerStoreName + ".db";
  connection->Params.ReadOnly = true;
  connection->Open();
  return connection;
}

// The rows of "srs_answer_events", oldest first.
inline std::vector<TStoredAnswer> StoredAnswers(TDatabaseConnection& AConnection) {
  TDatabaseQuery query(AConnection,
                       "SELECT uuid, user_uuid, card_uuid, session_uuid, timestamp_utc, correct FROM srs_answer_events "
                       "ORDER BY timestamp_utc");
  // As the learner schema declares it, which the adapter's own reads keep.
  query.DeclareKinds({{"correct", rvkBoolean}});
  std::vector<TStoredAnswer> answers;
  while (query.Next()) {
    TRelationalRecord row;
    for (int i = 0; i < query.ColumnCount(); ++i) row[query.ColumnName(i)] = query.Value(i);
    answers.push_back(StoredAnswer(row));
  }
  return answers;
}

}  // namespace Kova::Testing
