// A start brings the learner database up to the event log of its folder.
#include <gtest/gtest.h>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.Relational.h"
#include "StudyStoresFixture.h"

namespace Kova {
namespace {

using namespace Testing;

// A start brings the learner database up to the event log of its folder,
// over files a sync or backup tool put back or beside the database: every
// answer of the folder's learners whose whole line the log holds is in the
// database once, with each card's state, confusion counts and the deck's
// state as a copy of the folder that kept its newer files has them; no other
// folder's learner gets a row or a line; a second start changes nothing; a
// file the journal cannot vouch for is refused with every file kept.
class StudyCatchUpTest : public StudyStoresTest {
protected:
  static constexpr const char* kOther = "StudyLoopLearner000002";

  void SetUp() override {
    StudyStoresTest::SetUp();
    Study(150);
    FlagImportant(TStudyLoop::DefaultUserId, 15);
  }

  // AAnswers more answers of AUser on open stores, from AStartMs on.
  static void Answer(TStudyStores& AStores, int32_t AAnswers, int64_t AStartMs,
                     const std::string& AUser = TStudyLoop::DefaultUserId) {
    TStudyLoop loop(AStores, AUser, AStartMs, 5);
    TStudyPlan plan;
    plan.Answers = AAnswers;
    EXPECT_EQ(loop.Run(plan), AAnswers);
  }
  // The first ACards cards AUser answered carry the important flag.
  void FlagImportant(const std::string& AUser, size_t ACards) {
    std::set<std::string> cards;
    for (const TStoredAnswer& row : StoredAnswers(*OpenLearnerDatabase(Users())))
      if (row.UserId == AUser && cards.size() < ACards) cards.insert(row.CardId);
    TStudyStores* stores = Open();
    for (const std::string& card : cards) stores->Adapter()->WriteCardFlag(AUser, card, cfImportant);
    stores->Free();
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
  // Every file of AFrom copied over the users folder's, its newer files kept:
  // what putting a folder back from a backup does. File by file and by their
  // bytes: the Windows library copies neither a folder nor a file onto one that is.
  void RestoreOver(const std::string& AFrom) const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(AFrom)) {
      const std::filesystem::path target = std::filesystem::path(Users()) / std::filesystem::relative(entry.path(), AFrom);
      if (entry.is_directory())
        std::filesystem::create_directories(target);
      else
        TTempFolder::WriteBytes(target.string(), TTempFolder::ReadBytes(entry.path().string()));
    }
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
  // What a learner's answers derive, as the learner database holds it.
  static std::string DerivedState(const std::string& AUsers, const std::string& AUser) {
    std::string state;
    for (const char* query :
         {"SELECT card_uuid, stage, interval_days, due_date, last_shown_date, lapse_count, is_leech, total_exposures, "
          "total_srs_exposures FROM srs_card_state WHERE user_uuid = '%s' ORDER BY card_uuid",
          "SELECT card_uuid, confused_with_uuid, count FROM srs_confusion_matrix WHERE user_uuid = '%s' ORDER BY "
          "card_uuid, confused_with_uuid",
          "SELECT placement_status, current_band, frontier_band, known_bands, band_samples_done, band_correct_count, "
          "failed_bands_in_row, rolling_median_rt_ms, rt_ceiling_ms FROM srs_deck_state WHERE user_uuid = '%s'"})
      state += Rows(AUsers, Format(query, AUser)) + "\n";
    return state;
  }
  // The override of ACard to stage 3 on open stores.
  static void Override(TStudyStores& AStores, const std::string& AEventId, const std::string& ACard) {
    TOwnedPtr<TSRSOverrideEvent> event(New<TSRSOverrideEvent>(&AStores));
    event->EventId = AEventId;
    event->UserId = TStudyLoop::DefaultUserId;
    event->DeckId = AStores.DeckUuid();
    event->CardId = ACard;
    event->TimestampUTC = UnixMillisToDateTime(kStart + 12 * kDay);
    event->OverrideType = otSetStage;
    event->NewStage = 3;
    AStores.Adapter()->WriteOverrideEvent(event.get());
  }

  // The page where the tree of the table or index AName begins.
  int64_t RootPage(const std::string& AName) const {
    return std::stoll(Rows(Users(), "SELECT rootpage FROM sqlite_master WHERE name = '" + AName + "'"));
  }
  // APage of the learner database zeros, as a disk that lost one write leaves it.
  void ZeroPage(int64_t APage) const {
    std::string file = TTempFolder::ReadBytes(Learner());
    ASSERT_GE(static_cast<int64_t>(file.size()), APage * kPage) << "no page " << APage;
    file.replace(static_cast<size_t>((APage - 1) * kPage), kPage, std::string(kPage, '\0'));
    TTempFolder::WriteBytes(Learner(), file);
  }
  // The log's current file moved aside as a rotation moves it, and left
  // plain, as a kill before the worker gzipped it leaves it.
  void LeaveAKillsPlainSegment() const {
    const std::string log = Folder.At({"users", Quillo::TQuilloRuntime::EventLogName});
    std::string device;
    for (const std::string& name : TTempFolder::Names(Users()))
      if (name.ends_with(std::string(Quillo::TQuilloRuntime::EventLogName) + ".gz"))
        device = name.substr(name.find('.') + 1, name.find('.', name.find('.') + 1) - name.find('.') - 1);
    ASSERT_FALSE(device.empty()) << "no segment";
    ASSERT_TRUE(TTempFolder::Exists(log)) << "no current file";
    std::filesystem::rename(log, Folder.At({"users", NewCompactUuidv7() + "." + device + "." +
                                                        Quillo::TQuilloRuntime::EventLogName}));
  }

  TTempFolder Reference;
};

TEST_F(StudyCatchUpTest, AStartBringsBackEveryAnswerOfTheFoldersLogTheDatabaseLacks) {
  // Another learner's log and database in a folder of their own, with a segment made after the learner's own.
  TTempFolder others;
  {
    TStudyStores* stores = New<TStudyStores>(Runtime.Runtime(), Folder / "decks", ShippedDeckId, others.Path());
    Answer(*stores, 120, kStart + 20 * kDay, kOther);
    stores->Free();
  }
  const std::string otherDatabase = TTempFolder::ReadBytes(others.At({"QuilloSRS.db"}));
  KeepUsers();
  TTempFolder copy;
  struct TCase {
    const char* Name;
    // Leaves the damaged users folder, the reference kept.
    std::function<void()> Leave;
    // Whose derived state must equal the reference's.
    std::vector<std::string> Compared = {TStudyLoop::DefaultUserId};
    // The start is refused, every file kept.
    bool Refused = false;
  };
  const std::vector<TCase> cases = {
      // Putting back the log's current file takes the lines only it held: those answers are gone, and the
      // states differ from the folder's that kept them.
      {"the folder put back from a copy, the newer segments left beside it",
       [&] {
         std::filesystem::remove_all(copy.At({"users"}));
         std::filesystem::copy(Users(), copy.At({"users"}), std::filesystem::copy_options::recursive);
         Study(350, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         KeepReference();
         RestoreOver(copy.At({"users"}));
       },
       {}},
      {"only the database and the log's current file put back from a copy",
       [&] {
         const std::vector<std::string> files = Files();
         const std::string log = TTempFolder::ReadBytes(Folder.At({"users", Quillo::TQuilloRuntime::EventLogName}));
         Study(350, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         KeepReference();
         PutBack(files);
         TTempFolder::WriteBytes(Folder.At({"users", Quillo::TQuilloRuntime::EventLogName}), log);
       },
       {}},
      {"an older log of the learner's own copied during a session, put back after a kill",
       [&] {
         auto [copied, killed] = StudyAndKeep(20, 5);
         ASSERT_FALSE(copied[1].empty()) << "no log to copy";
         killed[1] = copied[1];
         PutBack(killed);
       }},
      {"the database put back from an earlier copy of itself",
       [&] {
         const std::vector<std::string> files = Files();
         Study(60, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         KeepReference();
         PutBack(files);
       }},
      {"the database and its log put back from an older snapshot", [&] { PutBack(StudyAndKeep(20, 40).first); }},
      {"a log whose header fails its checksum, its commits dropped",
       [&] {
         std::vector<std::string> killed = StudyAndKeep(20, 0).first;
         ASSERT_GT(killed[1].size(), 32u) << "no log";
         // The first salt.
         killed[1][16] = static_cast<char>(killed[1][16] ^ 0x5A);
         PutBack(killed);
       }},
      {"the newest line written, its commit cut by a kill", [&] { PutBack(StudyAndKeep(19, 1).first); }},
      {"a second learner of the folder, the database put back, the first learner answering once first",
       [&] {
         Study(40, kOther, kStart + 5 * kDay);
         const std::vector<std::string> files = Files();
         Study(20, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         Study(20, kOther, kStart + 11 * kDay);
         KeepReference();
         PutBack(files);
         TStudyStores* stores = Open();
         Answer(*stores, 1, kStart + 12 * kDay);
         stores->Free();
       },
       {kOther}},
      {"an override after the answers a start brought back",
       [&] {
         const std::vector<std::string> files = Files();
         Study(30, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         const std::string card = StoredAnswers(*OpenLearnerDatabase(Users())).back().CardId;
         const std::string event = NewCompactUuidv7();
         KeepReference();
         {
           TStudyStores* reference = New<TStudyStores>(Runtime.Runtime(), Folder / "decks", ShippedDeckId,
                                                       Reference.At({"users"}));
           Override(*reference, event, card);
           reference->Free();
         }
         PutBack(files);
         TStudyStores* stores = Open();
         Override(*stores, event, card);
         stores->Free();
       }},
      {"a segment of another folder's learner copied beside the learner's, the database put back",
       [&] {
         const std::vector<std::string> files = Files();
         Study(60, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         KeepReference();
         PutBack(files);
         for (const std::string& name : TTempFolder::Names(others.Path()))
           if (name.find(std::string(".") + Quillo::TQuilloRuntime::EventLogName) != std::string::npos)
             std::filesystem::copy_file(others / name, Users() + PlatformFiles::PathDelim + name);
       }},
      // The flags are the database's own: the states it makes again differ on the flagged cards.
      {"the database emptied to no bytes", [&] { PutBack({"", "", ""}); TTempFolder::WriteBytes(Learner(), ""); }, {}},
      {"another folder's learner database put in the learner's place",
       [&] {
         PutBack({otherDatabase, "", ""});
       },
       {}, true},
      // A page the start does not read.
      {"the root page of the card flags zeroed", [&] { ZeroPage(RootPage("srs_card_flags")); }, {}, true},
      {"a kill's plain segment beside another folder's learner database",
       [&] {
         LeaveAKillsPlainSegment();
         PutBack({otherDatabase, "", ""});
       },
       {}, true},
  };
  RunCases<TCase>(cases, [&](const TCase& c) {
    std::vector<std::string> broken;
    const std::vector<TStoredAnswer> before = LoggedAnswers(Users(), broken);
    if (c.Refused) {
      for (const char* start : {"first start", "second start"}) {
        SCOPED_TRACE(start);
        const std::map<std::string, size_t> digests = Digests();
        const std::string message = RaisedMessage([&] { Start(); });
        EXPECT_NE(message, "(nothing raised)") << "the start went on";
        EXPECT_NE(message.find(" away makes it again from the event log beside it"), std::string::npos) << message;
        EXPECT_EQ(Digests(), digests) << "a file was changed";
      }
      return;
    }
    ASSERT_NO_THROW(Start());
    const std::vector<TStoredAnswer> logged = LoggedAnswers(Users(), broken);
    // Learners of this folder: the database's own and the one the folder studied with.
    std::set<std::string> folderLearners = {TStudyLoop::DefaultUserId};
    for (const std::string& learner : c.Compared) folderLearners.insert(learner);
    // Every event's id: the log's lines of both kinds read as answers.
    std::set<std::string> stored;
    for (const TStoredAnswer& row : StoredAnswers(*OpenLearnerDatabase(Users()))) {
      EXPECT_TRUE(folderLearners.contains(row.UserId)) << row.Key() << " is another folder's learner's";
      EXPECT_TRUE(stored.insert(row.EventId).second) << row.Key() << " twice";
    }
    for (std::string& id : SplitLines(Rows(Users(), "SELECT group_concat(uuid, char(10)) FROM srs_override_events")))
      if (!id.empty() && id != "NULL") {
        EXPECT_TRUE(stored.insert(id).second) << id << " twice";
      }
    // A folder put back over its newer segments holds the lines of its old current file twice; the start
    // writes no line twice.
    const auto repeated = [](const std::vector<TStoredAnswer>& AAnswers) {
      std::set<std::string> ids;
      return std::count_if(AAnswers.begin(), AAnswers.end(),
                           [&](const TStoredAnswer& A) { return !ids.insert(A.EventId).second; });
    };
    EXPECT_EQ(repeated(logged), repeated(before)) << "the start wrote a line twice";
    std::set<std::string> own;
    for (const TStoredAnswer& answer : logged) {
      if (!folderLearners.contains(answer.UserId)) continue;
      own.insert(answer.EventId);
      EXPECT_EQ(stored.count(answer.EventId), 1u) << answer.Key() << " is not in the learner database";
    }
    EXPECT_EQ(stored.size(), own.size());
    // The start writes no line of a learner from elsewhere.
    const auto othersIn = [&](const std::vector<TStoredAnswer>& AAnswers) {
      return std::count_if(AAnswers.begin(), AAnswers.end(),
                           [&](const TStoredAnswer& A) { return !folderLearners.contains(A.UserId); });
    };
    EXPECT_EQ(othersIn(logged), othersIn(before)) << "a line of another folder's learner was written";
    for (const std::string& learner : c.Compared)
      EXPECT_EQ(DerivedState(Users(), learner), DerivedState(Reference.At({"users"}), learner)) << learner;
    const std::string rows = AllRows(Users());
    Start();
    EXPECT_EQ(AllRows(Users()), rows) << "the second start changed a row";
  });
}

// A page of the learner database zeroed, wherever it is, is found before
// anything is written: the start is refused, saying that moving the file
// away makes it again from the event log, and no file changes, the log's
// too (a kill's plain segment stays plain); a second start is refused alike.
TEST_F(StudyCatchUpTest, AZeroedPageAnywhereIsRefusedBeforeAnyFileChanges) {
  LeaveAKillsPlainSegment();
  KeepUsers();
  // The header's page, then where each table's and index's tree begins.
  std::vector<std::pair<std::string, int64_t>> pages = {{"the header", 1}};
  {
    const std::unique_ptr<TDatabaseConnection> learner = OpenLearnerDatabase(Users());
    TDatabaseQuery roots(*learner, "SELECT name, rootpage FROM sqlite_master WHERE rootpage > 1 ORDER BY rootpage");
    while (roots.Next()) pages.emplace_back(roots.Value(0).AsText(), roots.Value(1).AsInt32());
  }
  ASSERT_GT(pages.size(), 10u);
  const std::string advice = ". It was left as it is; moving it away makes it again from the event log beside it; "
                             "there is no backup in " + Backups() + " to restore it from.";
  for (const auto& [name, page] : pages) {
    SCOPED_TRACE(name + ", page " + std::to_string(page));
    PutBackUsers();
    ZeroPage(page);
    for (const char* start : {"first start", "second start"}) {
      SCOPED_TRACE(start);
      const std::map<std::string, size_t> digests = Digests();
      const std::string message = RaisedMessage([&] { Start(); });
      EXPECT_TRUE(message.starts_with("Learner database " + Learner() + ": ")) << message;
      EXPECT_TRUE(message.ends_with(advice)) << message;
      EXPECT_EQ(Digests(), digests) << "a file was changed";
    }
  }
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
  const std::string rows = AllRows(Users());
  std::string message;
  {
    // Room for the log's index (8 pages) and two pages of the log: the stores open, the bring-back's commit fails.
    TFileSizeLimit limit(static_cast<rlim_t>(10 * kPage));
    message = RaisedMessage([&] { Open(); });
  }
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
