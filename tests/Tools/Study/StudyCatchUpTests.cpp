// A start brings the learner database up to the event log of its folder.
#include <gtest/gtest.h>

#include "StudyStoresFixture.h"

namespace Kova {
namespace {

using namespace Testing;

// A start brings the learner database up to the learner's event log, over
// files a sync or backup tool put back or beside the database: every answer
// of the learner whose whole line the log holds is in the database, with
// each card's state, confusion counts and the deck's state as a copy of the
// learner that kept its newer files has them; no other learner's answer is
// taken; a second start changes no row.
class StudyCatchUpTest : public StudyStoresTest {
protected:
  static constexpr const char* kOther = "StudyLoopLearner000002";

  void SetUp() override {
    StudyStoresTest::SetUp();
    Study(150);
  }

  // AAnswers more answers of AUser on open stores, from AStartMs on.
  static void Answer(TStudyStores& AStores, int32_t AAnswers, int64_t AStartMs,
                     const std::string& AUser = TStudyLoop::DefaultUserId) {
    TStudyLoop loop(AStores, AUser, AStartMs, 5);
    TStudyPlan plan;
    plan.Answers = AAnswers;
    EXPECT_EQ(loop.Run(plan), AAnswers);
  }
  // The learner database's files (by kLogFiles) as they are now, an absent one empty.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const std::string& suffix : kLogFiles) files.push_back(TTempFolder::ReadBytes(Learner() + suffix));
    return files;
  }
  // AFiles as the learner database's files; an empty one is removed.
  void PutBack(const std::vector<std::string>& AFiles) const {
    for (size_t i = 0; i < AFiles.size(); ++i)
      if (AFiles[i].empty())
        std::filesystem::remove(Learner() + kLogFiles[i]);
      else
        TTempFolder::WriteBytes(Learner() + kLogFiles[i], AFiles[i]);
  }
  // AFirst answers, then ASecond more in a session of their own, on stores
  // that stay open: the learner database's files as a kill would leave them
  // after each. The stores are then closed and the users folder kept as the
  // learner that kept its newer files.
  std::pair<std::vector<std::string>, std::vector<std::string>> StudyAndKeep(int32_t AFirst, int32_t ASecond) {
    TStudyStores* stores = Open();
    Answer(*stores, AFirst, kStart + 10 * kDay);
    std::vector<std::string> first = Files();
    if (ASecond > 0) Answer(*stores, ASecond, kStart + 11 * kDay);
    std::vector<std::string> second = Files();
    stores->Free();
    KeepReference();
    return {std::move(first), std::move(second)};
  }
  // The users folder as it is now, as the learner that kept its newer files.
  void KeepReference() {
    std::filesystem::remove_all(Reference.At({"users"}));
    std::filesystem::copy(Users(), Reference.At({"users"}), std::filesystem::copy_options::recursive);
  }
  // The study tool's start: the stores opened and the loop made, nothing studied.
  void Start() {
    TStudyStores* stores = Open();
    { TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, kStart, 3); }
    stores->Free();
  }
  static std::string Rows(const std::string& AUsers, const std::string& AQuery) {
    return QueryText(*OpenLearnerDatabase(AUsers), AQuery);
  }
  // Every row of the learner tables.
  static std::string AllRows(const std::string& AUsers) {
    std::string rows;
    for (const char* table : {"srs_answer_events", "srs_override_events", "srs_card_state", "srs_user_state",
                              "srs_deck_state", "srs_session_state", "srs_confusion_matrix", "srs_card_flags",
                              "srs_event_log_level"})
      rows += std::string(table) + ": " + Rows(AUsers, std::string("SELECT * FROM ") + table + " ORDER BY rowid") + "\n";
    return rows;
  }

  TTempFolder Reference;
};

TEST_F(StudyCatchUpTest, AStartBringsBackEveryAnswerOfTheLearnersLogTheDatabaseLacks) {
  // Another learner's log in a folder of its own, with a segment made after the learner's own.
  TTempFolder others;
  {
    TStudyStores* stores = New<TStudyStores>(Runtime.Runtime(), Folder / "decks", ShippedDeckId, others.Path());
    Answer(*stores, 120, kStart + 20 * kDay, kOther);
    stores->Free();
  }
  KeepUsers();
  struct TCase {
    const char* Name;
    // Leaves the damaged users folder, the reference kept.
    std::function<void()> Leave;
    bool OthersLines = false;
  };
  const std::vector<TCase> cases = {
      {"an older log of the learner's own copied during a session, put back after a kill",
       [&] {
         auto [copied, killed] = StudyAndKeep(20, 5);
         ASSERT_FALSE(copied[1].empty()) << "no log to copy";
         killed[1] = copied[1];
         PutBack(killed);
       }},
      {"the database put back from an earlier copy of itself",
       [&] {
         const std::vector<std::string> copy = Files();
         Study(60, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         KeepReference();
         PutBack(copy);
       }},
      {"the database and its log put back from an older snapshot",
       [&] { PutBack(StudyAndKeep(20, 40).first); }},
      {"a log whose header fails its checksum, its commits dropped",
       [&] {
         std::vector<std::string> killed = StudyAndKeep(20, 0).first;
         ASSERT_GT(killed[1].size(), 32u) << "no log";
         // The first salt.
         killed[1][16] = static_cast<char>(killed[1][16] ^ 0x5A);
         PutBack(killed);
       }},
      {"the newest line written, its commit cut by a kill",
       [&] { PutBack(StudyAndKeep(19, 1).first); }},
      {"a segment of another learner's log copied beside the learner's, the database put back",
       [&] {
         // The database's spot then lies in a segment, and the start reads the segments after it.
         const std::vector<std::string> copy = Files();
         Study(60, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         KeepReference();
         PutBack(copy);
         for (const std::string& name : TTempFolder::Names(others.Path()))
           if (name.find(std::string(".") + Quillo::TQuilloRuntime::EventLogName) != std::string::npos)
             std::filesystem::copy_file(others / name, Users() + PlatformFiles::PathDelim + name);
       },
       true},
  };
  RunCases<TCase>(cases, [&](const TCase& c) {
    ASSERT_NO_THROW(Start());
    std::vector<std::string> broken;
    const std::vector<TStoredAnswer> logged = LoggedAnswers(Users(), broken);
    std::set<std::string> stored;
    for (const TStoredAnswer& row : StoredAnswers(*OpenLearnerDatabase(Users()))) {
      EXPECT_EQ(row.UserId, TStudyLoop::DefaultUserId) << row.Key() << " is another learner's";
      stored.insert(row.EventId);
    }
    size_t own = 0;
    for (const TStoredAnswer& answer : logged)
      if (answer.UserId == TStudyLoop::DefaultUserId) {
        ++own;
        EXPECT_EQ(stored.count(answer.EventId), 1u) << answer.Key() << " is not in the learner database";
      }
    EXPECT_EQ(stored.size(), own);
    EXPECT_EQ(own < logged.size(), c.OthersLines) << "another learner's lines in the log";
    for (const char* query :
         {"SELECT card_uuid, stage, interval_days, due_date, last_shown_date, lapse_count, is_leech, total_exposures, "
          "total_srs_exposures FROM srs_card_state ORDER BY card_uuid",
          "SELECT card_uuid, confused_with_uuid, count FROM srs_confusion_matrix ORDER BY card_uuid, confused_with_uuid",
          "SELECT placement_status, current_band, frontier_band, known_bands, band_samples_done, band_correct_count, "
          "failed_bands_in_row, rolling_median_rt_ms, rt_ceiling_ms FROM srs_deck_state"})
      EXPECT_EQ(Rows(Users(), query), Rows(Reference.At({"users"}), query)) << query;
    const std::string rows = AllRows(Users());
    Start();
    EXPECT_EQ(AllRows(Users()), rows) << "the second start changed a row";
  });
}

// An answer the database lacks whose card has left the deck is named in the
// log and skipped; the others come back.
TEST_F(StudyCatchUpTest, AnAnswerWhoseCardLeftTheDeckIsNamedAndSkipped) {
  const std::vector<std::string> copy = Files();
  Study(20, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
  PutBack(copy);
  std::set<std::string> before;
  for (const TStoredAnswer& row : StoredAnswers(*OpenLearnerDatabase(Users()))) before.insert(row.EventId);
  std::vector<std::string> broken;
  const std::vector<TStoredAnswer> logged = LoggedAnswers(Users(), broken);
  const std::string gone = logged.back().CardId;
  {
    TDatabaseConnection deck;
    deck.Params.Database = Deck();
    deck.Open();
    deck.Execute("DELETE FROM cards WHERE card_uuid = '" + gone + "'");
  }
  TLogCapture log;
  Start();
  EXPECT_TRUE(log.Contains("of card " + gone + ", which left the deck")) << JoinText(log.Lines(), "\n");
  std::set<std::string> stored;
  for (const TStoredAnswer& row : StoredAnswers(*OpenLearnerDatabase(Users()))) stored.insert(row.EventId);
  size_t back = 0;
  for (const TStoredAnswer& answer : logged) {
    const bool kept = before.contains(answer.EventId) || answer.CardId != gone;
    EXPECT_EQ(stored.count(answer.EventId), kept ? 1u : 0u) << answer.Key();
    if (kept && !before.contains(answer.EventId)) ++back;
  }
  EXPECT_LT(back, logged.size() - before.size()) << "no answer was skipped";
  EXPECT_TRUE(log.Contains("brought back " + std::to_string(back) + " answers and 0 overrides"))
      << JoinText(log.Lines(), "\n");
}

#ifndef _WIN32
// A bring-back whose transaction fails leaves the database as it was and
// every line in the log; the start fails naming the learner database, and
// the next start brings the answers back.
TEST_F(StudyCatchUpTest, ABringBackThatFailsLeavesTheDatabaseAndTheLogAsTheyWere) {
  const std::vector<std::string> copy = Files();
  Study(60, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
  KeepReference();
  PutBack(copy);
  std::vector<std::string> broken;
  const size_t lines = LoggedAnswers(Users(), broken).size();
  TStudyStores* stores = Open();
  const std::string rows = AllRows(Users());
  std::string message;
  {
    // Room for a few of the log's pages only.
    TFileSizeLimit limit(static_cast<rlim_t>(3 * kPage));
    message = RaisedMessage([&] { TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, kStart, 3); });
  }
  stores->Free();
  EXPECT_TRUE(message.starts_with("The learner database " + Learner() + " could not be brought up to its event log: "))
      << message;
  EXPECT_EQ(AllRows(Users()), rows) << "the failed bring-back changed a row";
  EXPECT_EQ(LoggedAnswers(Users(), broken).size(), lines);
  Start();
  EXPECT_EQ(StoredAnswers(*OpenLearnerDatabase(Users())).size(), lines);
}
#endif

}  // namespace
}  // namespace Kova
