// A start brings the learner database up to the event log of its folder.
#include <gtest/gtest.h>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Net.Compression.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.Storage.Data.Database.h"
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
// file the journal cannot vouch for is refused with every file kept. The
// answers come back in the order they were given, whatever the segments'
// names; rows whose lines a segment lost get them again; the cards of answers
// an old file held twice are named.
class StudyCatchUpTest : public StudyStoresTest {
protected:
  static constexpr const char* kOther = "StudyLoopLearner000002";
  static constexpr const char* kKeptAnswer = "AnswerOfAnotherDeck001";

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
  // AAnswers of the learner in sessions of AAnswersPerSession, eighty a day, from AStartMs on.
  void ShortSessions(int32_t AAnswers, int64_t AStartMs, int32_t AAnswersPerSession = 2) {
    TStudyStores* stores = Open();
    {
      TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, AStartMs, 5);
      TStudyPlan plan;
      plan.Answers = AAnswers;
      plan.AnswersPerSession = AAnswersPerSession;
      plan.SessionsPerDay = 80;
      EXPECT_EQ(loop.Run(plan), AAnswers);
    }
    stores->Free();
  }
  // The override of ACard to stage 3 on open stores.
  static void Override(TStudyStores& AStores, const std::string& AEventId, const std::string& ACard,
                       const std::string& AUser = TStudyLoop::DefaultUserId) {
    TOwnedPtr<TSRSOverrideEvent> event(New<TSRSOverrideEvent>(&AStores));
    event->EventId = AEventId;
    event->UserId = AUser;
    event->DeckId = AStores.DeckUuid();
    event->CardId = ACard;
    event->TimestampUTC = UnixMillisToDateTime(kStart + 12 * kDay);
    event->OverrideType = otSetStage;
    event->NewStage = 3;
    AStores.Adapter()->WriteOverrideEvent(event.get());
  }

  // The log's current file.
  std::string CurrentFile() const { return Folder.At({"users", Quillo::TQuilloRuntime::EventLogName}); }
  // The lines of the log's oldest segment, as they stand.
  std::vector<std::string> OldestSegmentLines() const {
    for (const std::string& name : TTempFolder::Names(Users())) {
      if (name.find(std::string(".") + Quillo::TQuilloRuntime::EventLogName) == std::string::npos) continue;
      const std::string bytes = TTempFolder::ReadBytes(Users() + PlatformFiles::PathDelim + name);
      if (!name.ends_with(".gz")) return SplitLines(bytes);
      const TBytes plain = TCompressionUtils::Decompress(TBytes(bytes.begin(), bytes.end()), caGZip);
      return SplitLines(std::string(plain.begin(), plain.end()));
    }
    return {};
  }
  // The learner database's level row, as text.
  std::string LevelRow() const {
    return Rows(Users(), "SELECT event_uuid || ' ' || log_file || ' ' || log_offset FROM srs_event_log_level");
  }
  // The event id of the log's newest whole line.
  std::string NewestLoggedEvent() const {
    std::vector<std::string> broken;
    return LoggedAnswers(Users(), broken).back().EventId;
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
    const std::string log = CurrentFile();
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
    Override(*stores, NewCompactUuidv7(), StoredAnswers(*OpenLearnerDatabase(others.Path())).back().CardId, kOther);
    // Its segments as its log leaves them once settled.
    ASSERT_TRUE(dynamic_cast<TStorageJSONLRotatingLineLog&>(*stores->EventLog()).WaitForWorker(60000));
    stores->Free();
  }
  const std::string otherDatabase = TTempFolder::ReadBytes(others.At({"QuilloSRS.db"}));
  // The learner list naming ALearners, the first the current one.
  const auto list = [&](const std::vector<std::string>& ALearners) {
    TTempFolder::WriteBytes(Folder.At({"users", Quillo::TQuilloRuntime::UserListName}),
                            "{\"version\":1,\"currentUserId\":\"" + ALearners[0] + "\",\"users\":[\"" +
                                JoinText(ALearners, "\",\"") + "\"]}");
  };
  const auto copyOthersSegments = [&] {
    for (const std::string& name : TTempFolder::Names(others.Path()))
      if (name.find(std::string(".") + Quillo::TQuilloRuntime::EventLogName) != std::string::npos)
        std::filesystem::copy_file(others / name, Users() + PlatformFiles::PathDelim + name);
  };
  KeepUsers();
  TTempFolder copy;
  std::string movedLevel;
  struct TCase {
    const char* Name;
    // Leaves the damaged users folder, the reference kept.
    std::function<void()> Leave;
    // Whose derived state must equal the reference's.
    std::vector<std::string> Compared = {TStudyLoop::DefaultUserId};
    // The start is refused, every file kept.
    bool Refused = false;
    // Answers of the folder's learners kept for later, with no row.
    std::set<std::string> Kept = {};
    // What else holds after the first start.
    std::function<void()> Also = [] {};
    // A text the first start logs.
    std::function<std::string()> Says = {};
    // Learners of the folder besides the database's own and those compared.
    std::vector<std::string> AlsoTheFolders = {};
  };
  // Set by a case's Leave for its Says.
  std::string said;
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
         copyOthersSegments();
       }},
      // The flags are the database's own: the states it makes again differ on the flagged cards.
      {"the database emptied to no bytes", [&] { PutBack({"", "", ""}); TTempFolder::WriteBytes(Learner(), ""); }, {}},
      {"another folder's learner database put in the learner's place",
       [&] {
         PutBack({otherDatabase, "", ""});
       },
       {}, true},
      // The first segment of a run is named by the machine's clock, later than the study's, which names the rest.
      {"the database put back from a copy, the answers since partly in a segment named after the later ones",
       [&] {
         const std::vector<std::string> files = Files();
         Study(350, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         KeepReference();
         PutBack(files);
       }},
      {"a segment taken in, its last 30 lines cut away at a line end",
       [&] {
         Study(250, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         KeepReference();
         std::string segment;
         for (const std::string& key : SplitLines(Rows(Users(), "SELECT log_taken_in FROM srs_event_log_level")))
           if (segment.empty() && key.find('|') != std::string::npos) segment = key.substr(0, key.find('|'));
         ASSERT_FALSE(segment.empty()) << "no segment taken in by its key";
         const std::string path = Folder.At({"users", segment});
         const std::string packed = TTempFolder::ReadBytes(path);
         const TBytes plain = TCompressionUtils::Decompress(TBytes(packed.begin(), packed.end()), caGZip);
         std::string text(plain.begin(), plain.end());
         for (int32_t line = 0; line < 30; ++line) text.resize(text.rfind("\r\n", text.size() - 3) + 2);
         const TBytes cut = TCompressionUtils::Compress(TBytes(text.begin(), text.end()), caGZip, clDefault);
         TTempFolder::WriteBytes(path, std::string(cut.begin(), cut.end()));
       }},
      {"an old file that holds answers of 25 cards twice",
       [&] {
         KeepReference();
         TDatabaseConnection old;
         old.Params.Database = Learner();
         old.Open();
         const std::string columns = QueryText(
             old, "SELECT group_concat(name, ', ') FROM pragma_table_info('srs_answer_events') WHERE name <> 'id'");
         // An answer of each of 25 cards, by the cards' ids.
         const std::string ids =
             QueryText(old, "SELECT group_concat(id) FROM (SELECT min(id) AS id FROM srs_answer_events GROUP BY "
                            "card_uuid ORDER BY card_uuid LIMIT 25)");
         const std::vector<std::string> cards =
             SplitLines(QueryText(old, "SELECT group_concat(card_uuid, char(10)) FROM (SELECT card_uuid FROM "
                                       "srs_answer_events WHERE id IN (" + ids + ") ORDER BY card_uuid)"));
         ASSERT_EQ(cards.size(), 25u);
         old.Execute("DROP INDEX idx_srs_answer_events_uuid");
         old.Execute("INSERT INTO srs_answer_events (" + columns + ") SELECT " + columns +
                     " FROM srs_answer_events WHERE id IN (" + ids + ")");
         old.Execute("DELETE FROM _schema_fingerprints WHERE table_name = 'srs_answer_events'");
         said = "srs_answer_events held 25 events twice; the first row of each was kept; their 25 cards keep the "
                "state that counted them twice: " +
                JoinText({cards.begin(), cards.begin() + 20}, ", ") + " and 5 more";
       },
       {TStudyLoop::DefaultUserId}, false, {}, [] {}, [&] { return said; }},
      // Each session brought back seeds its response times from the answers before it.
      {"many short sessions on one day, the database put back",
       [&] {
         const std::vector<std::string> files = Files();
         ShortSessions(160, kStart + 10 * kDay);
         KeepReference();
         PutBack(files);
       }},
      // A cut write's torn head, then the next append's whole line: the line is the answer's alone.
      {"a torn override's head run into an answer's whole line after the level's line",
       [&] {
         KeepReference();
         const std::vector<std::string> lines = OldestSegmentLines();
         ASSERT_GE(lines.size(), 4u);
         TTempFolder::WriteBytes(CurrentFile(), TTempFolder::ReadBytes(CurrentFile()) +
                                                    "{\"event_id\":\"X\",\"user_uuid\":\"" +
                                                    TStudyLoop::DefaultUserId +
                                                    "\",\"deck_uuid\":\"d\",\"card_uuid\":\"c\",\"timestamp_utc\":"
                                                    "46100.1,\"override_type\":" + lines[3] + "\r\n");
       }},
      // The level moves past an answer of a deck not open now; the line waits for the deck.
      {"another deck's answer kept for later, sixty answers after it",
       [&] {
         const std::string line = OldestSegmentLines().at(0);
         TOwnedPtr<TTestRoot> root(New<TTestRoot>());
         TSRSAnswerEvent* event = TSRSEventLines::BuildAnswerEvent(root.get(), TSRSEventLines::AnswerEventRecord(line));
         event->EventId = kKeptAnswer;
         event->DeckId = "another-deck";
         TTempFolder::WriteBytes(CurrentFile(), TTempFolder::ReadBytes(CurrentFile()) +
                                                    TSRSEventLines::BuildAnswerEventLine(*event) + "\r\n");
         Study(60, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         KeepReference();
       },
       {TStudyLoop::DefaultUserId}, false, {kKeptAnswer}, [&] { EXPECT_TRUE(LevelRow().starts_with(NewestLoggedEvent() + " ")) << LevelRow(); }},
      // Named once and taken in as it is: no start reads the log whole for it.
      {"a segment that cannot be read among the log's",
       [&] {
         KeepReference();
         TTempFolder::WriteBytes(Users() + PlatformFiles::PathDelim + NewCompactUuidv7() + ".AAAAAAAAAAAAAAAAAAAAAA." +
                                     Quillo::TQuilloRuntime::EventLogName + ".gz",
                                 "\x1f\x8b not gzip");
       }},
      // Met by one full pass, the torn line no longer sends a start through the log.
      {"a torn line before the level's line in its file",
       [&] {
         KeepReference();
         std::string current = TTempFolder::ReadBytes(CurrentFile());
         const size_t second = current.find("\r\n") + 2;
         ASSERT_NE(current.find("\r\n", second), std::string::npos);
         current.replace(current.find("\r\n", second) - 20, 20, std::string(20, 'x'));
         TTempFolder::WriteBytes(CurrentFile(), current);
       }},
      // Found in the segment that rotation made: the log is not read whole, and nothing is written.
      {"the file of the level's line moved aside by another log's rotation",
       [&] {
         KeepReference();
         movedLevel = LevelRow();
         const std::vector<std::string> lines = SplitLines(TTempFolder::ReadBytes(CurrentFile()));
         TOwnedPtr<TTestRoot> root(New<TTestRoot>());
         IStorageLineLog* other = TStorageJSONL::CreateRotatingLineLog(
             root.get(), New<TSmartFolder>(root.get(), nullptr, Users())->GetFile(Quillo::TQuilloRuntime::EventLogName),
             "BBBBBBBBBBBBBBBBBBBBBB", Quillo::TQuilloRuntime::EventLogMaxLines);
         for (size_t i = 0; i < 60; ++i) other->AppendLine(lines[i % lines.size()]);
         ASSERT_LT(SplitLines(TTempFolder::ReadBytes(CurrentFile())).size(), 20u) << "no rotation";
       },
       {TStudyLoop::DefaultUserId}, false, {}, [&] { EXPECT_EQ(LevelRow(), movedLevel); }},
      // Read from elsewhere, the spot is checked against its file: no overflow, the log read from its start.
      {"a level row whose offset is past any file",
       [&] {
         KeepReference();
         TDatabaseConnection learner;
         learner.Params.Database = Learner();
         learner.Open();
         learner.Execute("UPDATE srs_event_log_level SET log_offset = 9223372036854775800");
       }},
      {"another folder's learner database put in place after its learner answered here, the list naming both",
       [&] {
         Study(5, kOther, kStart + 10 * kDay);
         list({TStudyLoop::DefaultUserId, kOther});
         PutBack({otherDatabase, "", ""});
       },
       {}, true},
      {"another folder's learner database put in place after its learner answered here, no list",
       [&] {
         Study(5, kOther, kStart + 10 * kDay);
         PutBack({otherDatabase, "", ""});
       },
       {}, true},
      {"another folder's learner database holding only card states and an override put in place",
       [&] {
         PutBack({otherDatabase, "", ""});
         TDatabaseConnection learner;
         learner.Params.Database = Learner();
         learner.Open();
         for (const char* table : {"srs_answer_events", "srs_session_state", "srs_user_state", "srs_deck_state",
                                   "srs_confusion_matrix", "srs_card_flags", "srs_event_log_level"})
           learner.Execute(std::string("DELETE FROM ") + table);
       },
       {}, true},
      {"a learner who joined after the copy a whole-folder restore brings back, its list naming the first alone",
       [&] {
         list({TStudyLoop::DefaultUserId});
         std::filesystem::remove_all(copy.At({"users"}));
         std::filesystem::copy(Users(), copy.At({"users"}), std::filesystem::copy_options::recursive);
         Study(60, kOther, kStart + 10 * kDay);
         // The late learner's lines all in segments, past the current file the restore puts back.
         Study(100, TStudyLoop::DefaultUserId, kStart + 11 * kDay);
         KeepReference();
         RestoreOver(copy.At({"users"}));
       },
       {}, false, {}, [] {}, {}, {kOther}},
      {"another folder's segments copied in, no learner list and no database",
       [&] {
         PutBack({"", "", ""});
         copyOthersSegments();
       },
       {}},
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
        EXPECT_NE(message.find(Learner()), std::string::npos) << "the refusal does not name the database: " << message;
        EXPECT_NE(message.find(" away makes it again from the event log beside it"), std::string::npos) << message;
        EXPECT_EQ(Digests(), digests) << "a file was changed";
      }
      return;
    }
    {
      TLogCapture log;
      ASSERT_NO_THROW(Start());
      if (c.Says) {
        EXPECT_TRUE(log.Contains(c.Says())) << JoinText(log.Lines(), "\n");
      }
    }
    const std::vector<TStoredAnswer> logged = LoggedAnswers(Users(), broken);
    // Learners of this folder: the database's own and the one the folder studied with.
    std::set<std::string> folderLearners = {TStudyLoop::DefaultUserId};
    for (const std::string& learner : c.Compared) folderLearners.insert(learner);
    folderLearners.insert(c.AlsoTheFolders.begin(), c.AlsoTheFolders.end());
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
      if (!folderLearners.contains(answer.UserId) || c.Kept.contains(answer.EventId)) continue;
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
    c.Also();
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

// A bring-back reads as much whatever the sessions its answers fall in: 240
// answers in sessions of two, as many in sessions of forty, about the same rows.
TEST_F(StudyCatchUpTest, ABringBackReadsAsMuchWhateverTheSessionsOfItsAnswers) {
  KeepUsers();
  const std::vector<std::string> before = Files();
  const auto rowsRead = [&](int32_t AAnswersPerSession) {
    PutBackUsers();
    ShortSessions(240, kStart + 10 * kDay, AAnswersPerSession);
    PutBack(before);
    const uint64_t read = TDatabaseConnection::StatementCounts().RowsRead;
    Start();
    return TDatabaseConnection::StatementCounts().RowsRead - read;
  };
  const uint64_t twos = rowsRead(2);
  const uint64_t forties = rowsRead(40);
  EXPECT_LT(twos, forties * 3 / 2) << "rows read: " << twos << " in sessions of two, " << forties
                                 << " in sessions of forty";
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
