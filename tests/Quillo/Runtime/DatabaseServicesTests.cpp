// Pellu's runtime opening the study's databases over real files: the learner
// list, the deck's identity, the learner's database and backups, and the
// shutdown that waits for the study-session worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "DeckBuilder.h"
#include "Kova.Games.DailyActivity.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Files.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.Storage.Data.AutoBackup.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "Quillo.Globals.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "QuilloRuntime.h"
#include "RaisedMessage.h"
#include "SmallDeck.h"
#include "TempFolder.h"

using namespace Kova;
using namespace Quillo;
using Testing::RaisedMessage;
using Testing::TTempFolder;

namespace {

// The process clock standing at ATime in a zone at UTC while it lives.
class TClockAt : public TFixedClock {
public:
  // Installs itself in the constructor, so dates taken after this line follow ATime, in tests and
  // in the runtime alike. The destructor sets null instead of an earlier clock, so two of these
  // must not overlap.
  explicit TClockAt(TDateTime ATime) : TFixedClock(DateTimeToUnixMillis(ATime), 0) { SetClock(this); }
  ~TClockAt() override { SetClock(nullptr); }
  // Hides the base's Set, which takes Unix milliseconds, so that a test can move the clock with a
  // TDateTime.
  void Set(TDateTime ATime) { TFixedClock::Set(DateTimeToUnixMillis(ATime)); }
};

class QuilloDatabaseServices : public ::testing::Test {
public:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }

  // Brings up a fresh runtime and points the three globals at folders under FRoot. FRoot outlives
  // the runtime, so Stop followed by Start acts as a program restart over the same files. No
  // database is opened here; that is left to Load.
  void Start() {
    FRuntime = TKovaRuntime::Start<TQuilloRuntime>();
    FRuntime->AppName = "Pellu";
    Storage().SetAppSupportPath(FRoot / "support", false);
    TKovaFileSystem* files = Storage().GetFileSystem();
    UsersFolder = files->CreateSmartFolder(FRuntime, UsersPath());
    DeckDatabaseFolder = files->CreateSmartFolder(FRuntime, FRoot / "decks");
    ActiveDeckId = "es-nl_no-conjugations";
  }
  // May be called repeatedly: tests stop the runtime themselves and TearDown then stops it once
  // more, which returns at the null check.
  void Stop() {
    if (!FRuntime) return;
    // FRuntime is already null while Free runs, whereas the folder globals keep their values until
    // the shutdown has returned.
    std::exchange(FRuntime, nullptr)->Free();
    UsersFolder = nullptr;
    DeckDatabaseFolder = nullptr;
    ActiveDeckId.clear();
  }

  std::string UsersPath() const { return FRoot / "users"; }
  std::string UserFile(const std::string& AName) const { return UsersPath() + PlatformFiles::PathDelim + AName; }
  // The file name must be ActiveDeckId, as set in Start, plus ".db".
  std::string DeckPath() const { return FRoot / "decks" + PlatformFiles::PathDelim + "es-nl_no-conjugations.db"; }

  // Needs a running runtime, which the builder takes as its first argument, so it comes after
  // Start.
  void BuildDeck() {
    std::filesystem::create_directories(FRoot / "decks");
    TSRSDeckBuilder::Build(FRuntime, Kova::Testing::SmallDeckSource, DeckPath());
  }
  // Runs SQL on the deck file behind the runtime's back.
  void AlterDeck(const std::string& ASQL) {
    TDatabaseConnection deck;
    deck.Params.Database = DeckPath();
    deck.Open();
    deck.Execute(ASQL);
  }
  void WriteUserList(const std::string& AText) {
    std::filesystem::create_directories(UsersPath());
    PlatformFiles::WriteFileFlushed(UserFile(TQuilloRuntime::UserListName), AText);
  }
  std::string ReadUserList() const { return PlatformFiles::ReadFile(UserFile(TQuilloRuntime::UserListName)); }
  // What the load raised; "" when it raised nothing.
  std::string Load() {
    // RaisedMessage answers "(nothing raised)" when the call succeeds. Turning that into "" lets a
    // test compare the result directly with DatabaseError, which is also empty after a good load.
    const std::string message = RaisedMessage([&] { FRuntime->LoadDatabaseServices(); });
    return message == "(nothing raised)" ? "" : message;
  }

  // AAnswers answers of the learner "abc" written to the learner's stores,
  // a minute apart from AFrom, each after 3 s; every fourth one wrong.
  void WriteAnswers(const TQuilloStores& AStores, int AAnswers, TDateTime AFrom) {
    for (int i = 0; i < AAnswers; ++i) {
      TSRSAnswerEvent* answer = New<TSRSAnswerEvent>(FRuntime);
      // The ids begin at answer-0 on each call, so a second call on the same database would repeat
      // them.
      answer->EventId = "answer-" + std::to_string(i);
      answer->UserId = "abc";
      answer->DeckId = "deck-uuid-1";
      answer->SessionId = "session-1";
      answer->CardId = "c" + std::to_string(1 + i % 4);
      // A TDateTime counts days, so 1/1440 is one minute: with AFrom at 9:00, answer 78 falls at
      // 10:18.
      answer->TimestampUTC = AFrom + i / 1440.0;
      answer->ResponseTimeMs = 3000;
      // Wrong for i = 3, 7, 11 and so on. The card number cycles with the same period, so the
      // wrong answers all fall on c4.
      answer->Correct = i % 4 != 3;
      AStores.Adapter->WriteEvent(answer);
    }
  }

  TTempFolder FRoot;
  TQuilloRuntime* FRuntime = nullptr;
};

TEST_F(QuilloDatabaseServices, FirstLoadMakesTheLearnerAndHisFiles) {
  BuildDeck();
  ASSERT_EQ(Load(), "");
  EXPECT_TRUE(FRuntime->DatabaseLoaded());
  EXPECT_EQ(FRuntime->DatabaseError(), "");
  // The id is generated, so its length is checked here and its value is reused in the expectations
  // below.
  EXPECT_EQ(FRuntime->UserId().size(), 22u);
  EXPECT_EQ(FRuntime->DeckId(), "deck-uuid-1");
  EXPECT_EQ(FRuntime->TargetLanguage(), "es-ES");
  EXPECT_EQ(FRuntime->DomainSecondary(), "nl-NL");
  // Compared as text and not as parsed JSON, which pins the CRLF line ends, the two-space indent
  // and the lack of a final line break.
  EXPECT_EQ(ReadUserList(), "{\r\n  \"version\": 1,\r\n  \"currentUserId\": \"" + FRuntime->UserId() +
                                "\",\r\n  \"users\": [\r\n    \"" + FRuntime->UserId() + "\"\r\n  ]\r\n}");
  {
    // The block ends this connection before the second load below. Opening read-only keeps the
    // check from creating the very file or table it looks for.
    TDatabaseConnection learner;
    learner.Params.Database = UserFile("QuilloSRS.db");
    learner.Params.ReadOnly = true;
    learner.Open();
    TDatabaseQuery tables(learner, "SELECT count(*) FROM sqlite_master WHERE name = 'srs_answer_events'");
    ASSERT_TRUE(tables.Next());
    EXPECT_EQ(tables.Value(0).AsInt32(), 1);
  }
  ASSERT_NE(FRuntime->SRSAdapter(), nullptr);
  const std::string backup = UsersPath() + PlatformFiles::PathDelim + "Backups" + PlatformFiles::PathDelim +
                             GetTodayDateKey() + "-pellu-user-" + FRuntime->UserId() + ".db";
  // Load can return before the backup is written, so this polls for up to 500 x 10 ms, five
  // seconds, and leaves the verdict to the expectation after it.
  for (int i = 0; i < 500 && !std::filesystem::exists(backup); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(backup)) << backup;

  // A second load finds everything in place and makes nothing.
  TQuilloSRSAdapter* adapter = FRuntime->SRSAdapter();
  ASSERT_EQ(Load(), "");
  // The same adapter pointer shows that the second load kept the open services instead of building
  // new ones.
  EXPECT_EQ(FRuntime->SRSAdapter(), adapter);
}

TEST_F(QuilloDatabaseServices, LearnerIdsFromTheList) {
  BuildDeck();
  struct TCase {
    const char* Name;
    std::string List;
    bool Kept;                           // the list's current id is used, the file untouched
    std::vector<std::string> UsersBefore;  // a new id joins these
  };
  // The id becomes part of file names, such as the backup's, which is why ids with path
  // separators, dots alone, wildcards or control characters are replaced. A refused id stays in
  // the users list if it was there, as "a/b" does, and duplicates collapse to their first place:
  // a, b, a becomes a, b and then the new id.
  const TCase cases[] = {
      {"current id", R"({"version":1,"currentUserId":"abc","users":["abc"]})", true, {}},
      {"empty current id", R"({"version":1,"currentUserId":"","users":["a","b","a"]})", false, {"a", "b"}},
      {"parent folder", R"({"version":1,"currentUserId":"..\\x","users":[]})", false, {}},
      {"dot dot", R"({"version":1,"currentUserId":"..","users":[]})", false, {}},
      {"slash", R"({"version":1,"currentUserId":"a/b","users":["a/b"]})", false, {"a/b"}},
      {"wildcard", R"({"version":1,"currentUserId":"*","users":[]})", false, {}},
      {"control character", "{\"version\":1,\"currentUserId\":\"a\\u0001\",\"users\":[]}", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A runtime that has loaded keeps its services, so each case needs a new one. It is stopped
    // before its folder is removed, so that the old files are no longer in use.
    Stop();
    std::filesystem::remove_all(UsersPath());
    Start();
    WriteUserList(c.List);
    ASSERT_EQ(Load(), "");
    if (c.Kept) {
      EXPECT_EQ(FRuntime->UserId(), "abc");
      // The compact text written above must come back unchanged; a rewrite would show at once
      // through the indented layout.
      EXPECT_EQ(ReadUserList(), c.List);
      continue;
    }
    const std::string id = FRuntime->UserId();
    EXPECT_EQ(id.size(), 22u);
    std::vector<std::string> users = c.UsersBefore;
    // The new id is expected at the end, after the ids that were already listed.
    users.push_back(id);
    const TJSONValue written = TJSONValue::parse(ReadUserList());
    EXPECT_EQ(written["currentUserId"], id);
    EXPECT_EQ(written["users"].get<std::vector<std::string>>(), users);
  }
}

TEST_F(QuilloDatabaseServices, FailedLoadsKeepTheirMessage) {
  // Ends just before the path, which depends on the temporary folder and is therefore added in the
  // loop.
  const std::string deckText = "Deck database not found or missing deck_info table.\r\nExpected deck "
                               "\"es-nl_no-conjugations\" at: ";
  struct TCase {
    const char* Name;
    // Receives the fixture, so that a case can damage the user list or the deck through its
    // helpers.
    std::function<void(QuilloDatabaseServices&)> Arrange;
    std::string Message;  // the whole message, or its start for the deck text
  };
  // A deck file without its deck_info table gets the same message as a deck that is not there,
  // while an empty table or a lost column gets a message of its own.
  const TCase cases[] = {
      {"user list is an array", [](auto& t) { t.WriteUserList("[1,2]"); },
       "LoadUserMetadata: Expected JSON object in quillo.srs.users.json, got TJSONArray"},
      {"deck_info missing", [](auto& t) { t.AlterDeck("DROP TABLE deck_info"); }, deckText},
      {"deck_info empty", [](auto& t) { t.AlterDeck("DELETE FROM deck_info"); }, "ResolveDeckInfo: deck_info is empty"},
      {"deck_uuid missing", [](auto& t) { t.AlterDeck("ALTER TABLE deck_info DROP COLUMN deck_uuid"); },
       "ResolveDeckInfo: required column deck_uuid missing from deck_info"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Stop();
    // Both folders go, so that neither an altered deck nor a bad user list reaches the next case.
    std::filesystem::remove_all(FRoot / "decks");
    std::filesystem::remove_all(UsersPath());
    Start();
    BuildDeck();
    // Runs after BuildDeck because AlterDeck needs the finished deck, and before Load because the
    // damage has to be there when the files are opened.
    c.Arrange(*this);
    const std::string message = Load();
    // Compares as many characters as the case gives; for the deck text the check below then covers
    // the whole message, path included.
    EXPECT_EQ(message.substr(0, c.Message.size()), c.Message);
    if (c.Message == deckText) {
      EXPECT_EQ(message, deckText + DeckPath() + "\r\nExport the deck from Tovelin and copy it to that location.");
    }
    EXPECT_EQ(FRuntime->DatabaseError(), message);
    EXPECT_FALSE(FRuntime->DatabaseLoaded());
  }
}

TEST_F(QuilloDatabaseServices, MissingDeckNamesItsFile) {
  // BuildDeck is left out on purpose, so the decks folder holds no file for the active deck.
  const std::string message = Load();
  EXPECT_NE(message.find("Deck"), std::string::npos) << message;
  EXPECT_NE(message.find("es-nl_no-conjugations.db"), std::string::npos) << message;
  EXPECT_EQ(FRuntime->DatabaseError(), message);
  // The deck is checked before the learner's database is made, so a failed start leaves no empty
  // learner file behind.
  EXPECT_FALSE(std::filesystem::exists(UserFile("QuilloSRS.db")));
}

TEST_F(QuilloDatabaseServices, DamagedLearnerDatabaseIsRefusedAndKept) {
  BuildDeck();
  std::filesystem::create_directories(UsersPath());
  // A run of 'x' lacks the header an SQLite file begins with, so the file exists but cannot be
  // read as a database.
  const std::string damaged(4096, 'x');
  PlatformFiles::WriteFileFlushed(UserFile("QuilloSRS.db"), damaged);
  const std::string message = Load();
  EXPECT_NE(message.find("Learner database"), std::string::npos) << message;
  EXPECT_NE(message.find(UserFile("QuilloSRS.db")), std::string::npos) << message;
  EXPECT_FALSE(FRuntime->DatabaseLoaded());
  // The refusal must leave the bytes as they were: replacing the file with a new, empty database
  // would destroy what might still be recovered.
  EXPECT_EQ(PlatformFiles::ReadFile(UserFile("QuilloSRS.db")), damaged);
}

TEST_F(QuilloDatabaseServices, NoDeckFolderIsAnError) {
  // Start has set the folder, so it is cleared here to reach the check at the beginning of the
  // load.
  DeckDatabaseFolder = nullptr;
  EXPECT_EQ(Load(), "DeckDatabaseFolder is nil");
  EXPECT_EQ(FRuntime->DatabaseError(), "DeckDatabaseFolder is nil");
}

// The stores go only once what the study-session worker runs has returned.
TEST_F(QuilloDatabaseServices, QuitDuringSlowWorkFreesNothingUnderIt) {
  BuildDeck();
  ASSERT_EQ(Load(), "");
  const std::string userId = FRuntime->UserId();
  // Copied before Stop so that the worker uses the folder object itself, whatever happens to the
  // global.
  TSmartFolder* users = UsersFolder;
  // Both flags are set on the worker's thread and read on this one, hence atomics.
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  FRuntime->SRSAdapter()->RunInBackground(
      [&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // Reaches the runtime's objects after the adapter's own wait gave up.
        users->GetFile("after-the-wait.txt");
        finished = true;
      },
      "AutoBackup");
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Stop();
  // True only if Stop came back after the work had run to its end, including its use of the users
  // folder.
  EXPECT_TRUE(finished);

  // Today's backup is whole or absent.
  const std::string backup = UsersPath() + PlatformFiles::PathDelim + "Backups" + PlatformFiles::PathDelim +
                             GetTodayDateKey() + "-pellu-user-" + userId + ".db";
  // The shutdown may come before the first backup exists, so a missing file is accepted; one that
  // exists must pass the check below.
  if (!std::filesystem::exists(backup)) return;
  TDatabaseConnection copy;
  copy.Params.Database = backup;
  copy.Params.ReadOnly = true;
  copy.Open();
  TDatabaseQuery check(copy, "PRAGMA integrity_check");
  ASSERT_TRUE(check.Next());
  // SQLite answers a single row "ok" when it finds no damage.
  EXPECT_EQ(check.Value(0).AsText(), "ok");
}

// A learner database put back beside an older daily file: the day's bar and
// points count every answer the database holds once, at this start and the next.
TEST_F(QuilloDatabaseServices, TheDaysFiguresComeUpToTheDatabasesAnswers) {
  // Fixes today as 2026-03-10. The answers run from 9:00 to 10:18, so they all lie on that day and
  // before the clock's time.
  const TClockAt clock(EncodeDateTime({2026, 3, 10, 15}));
  BuildDeck();
  WriteUserList(R"({"version":1,"currentUserId":"abc","users":["abc"]})");
  ASSERT_EQ(Load(), "");
  Stop();
  Start();
  // Opens the stores directly on a fresh runtime, without LoadDatabaseServices, so the answers go
  // in without the running program around them.
  WriteAnswers(OpenQuilloStores(FRuntime, DeckDatabaseFolder, ActiveDeckId, UsersFolder), 79,
               EncodeDateTime({2026, 3, 10, 9}));
  Stop();
  // The daily file of an older copy: 4 of the day's answers, and a day
  // before the database.
  const std::string daily = UserFile("quillo.daily-activity.abc.json");
  // Today's entry holds 20 seconds and -5 points, which are not what four of these answers would
  // give. That shows whether the file's own figures are kept and added to, or worked out anew.
  PlatformFiles::WriteFileFlushed(daily, R"({"version":1,"longestStreak":1,"entries":[)"
                                         R"({"dateKey":"2026-02-01","activityCount":120,"secondsSpent":900,"pointsEarned":410},)"
                                         R"({"dateKey":"2026-03-10","activityCount":4,"secondsSpent":20,"pointsEarned":-5}]})");

  Start();
  ASSERT_EQ(Load(), "");
  EXPECT_EQ(FRuntime->SRSAdapter()->GetTodayProgress(), 79);
  // The 75 answers the file missed: 18 wrong, 57 right at the first attempt.
  EXPECT_EQ(FRuntime->SRSAdapter()->GetTodayPoints(), -5 + 57 * 5);
  const TDailyActivityLog log = FRuntime->SRSAdapter()->GetDailyActivityLog();
  // The February day has no answers in the database and must stay as the file had it. Today's
  // seconds become 20 + 225 = 245.
  EXPECT_EQ(log.Entries, (std::vector<TDailyActivityEntry>{{"2026-02-01", 120, 900, 410},
                                                            {"2026-03-10", 79, 20 + 75 * 3, -5 + 57 * 5}}));
  EXPECT_EQ(log.LongestStreak, 1);
  const std::string caughtUp = PlatformFiles::ReadFile(daily);

  // The next start counts nothing twice.
  Stop();
  Start();
  ASSERT_EQ(Load(), "");
  EXPECT_EQ(FRuntime->SRSAdapter()->GetTodayProgress(), 79);
  // Comparing the whole file also catches a change in seconds, points or the older day, which the
  // progress count alone would miss.
  EXPECT_EQ(PlatformFiles::ReadFile(daily), caughtUp);
}

// A refused learner database names the newest backup that holds answers to
// restore it from: not the first start's copy, which holds none, nor a file
// that only bears a backup's name.
TEST_F(QuilloDatabaseServices, TheRefusalNamesOnlyABackupHoldingAnswers) {
  TClockAt clock(EncodeDateTime({2026, 3, 10, 15}));
  BuildDeck();
  WriteUserList(R"({"version":1,"currentUserId":"abc","users":["abc"]})");
  ASSERT_EQ(Load(), "");
  const std::string backups = UsersPath() + PlatformFiles::PathDelim + "Backups";
  const std::string firstCopy = backups + PlatformFiles::PathDelim + "2026-03-10-pellu-user-abc.db";
  // The first start's copy has to exist before Stop, because the test depends on a backup dated 10
  // March that holds no answers.
  for (int i = 0; i < 500 && !std::filesystem::exists(firstCopy); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(firstCopy));
  Stop();
  // A copy of two days before, after an answer; a newer file that is no database.
  Start();
  const TQuilloStores stores = OpenQuilloStores(FRuntime, DeckDatabaseFolder, ActiveDeckId, UsersFolder);
  WriteAnswers(stores, 1, EncodeDateTime({2026, 3, 8, 9}));
  // The backup is named after the clock's day, so the clock goes back to get a copy dated 8 March.
  // It must return to 10 March before the next load.
  clock.Set(EncodeDateTime({2026, 3, 8, 15}));
  const std::string answered =
      New<TAutoBackupManager>(FRuntime, stores.Learner, UsersFolder->GetItem("Backups"), "pellu-user-abc")->ForceBackup();
  clock.Set(EncodeDateTime({2026, 3, 10, 15}));
  Stop();
  // By date the candidates are now 10 March, a database without answers, 9 March, no database at
  // all, and 8 March, the one with an answer. The refusal has to pass over the first two.
  PlatformFiles::WriteFileFlushed(backups + PlatformFiles::PathDelim + "2026-03-09-pellu-user-abc.db",
                                  std::string(4096, 'x'));
  // Damaged last, after the backup with the answer has been taken from the intact database.
  PlatformFiles::WriteFileFlushed(UserFile("QuilloSRS.db"), std::string(4096, 'x'));

  struct TCase {
    const char* Name;
    std::string Restore;
  };
  // The order matters: the second case removes the copy that the first one expects to be named.
  const TCase cases[] = {
      {"a copy with answers", "the newest backup to restore it from is " + answered + "."},
      {"none with answers", "there is no backup in " + backups + " to restore it from."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Restore.starts_with("there is no")) std::filesystem::remove(answered);
    Start();
    const std::string message = Load();
    EXPECT_TRUE(message.starts_with("Learner database " + UserFile("QuilloSRS.db"))) << message;
    // Start and end are checked separately, which leaves the reason for the refusal between them
    // open.
    EXPECT_TRUE(message.ends_with("; " + c.Restore)) << message;
    Stop();
  }
}

TEST(QuilloRuntimeErrors, StartupErrorsJoinWithLineBreaks) {
  // Runs without the fixture, so it has to free the runtime itself and sets up no folders.
  TQuilloRuntime* runtime = TKovaRuntime::Start<TQuilloRuntime>();
  runtime->AddStartupError("a");
  EXPECT_EQ(runtime->StartupErrors(), "a");
  runtime->AddStartupError("b");
  // The break stands between the messages, with none before the first or after the last.
  EXPECT_EQ(runtime->StartupErrors(), "a\r\nb");
  runtime->Free();
}

}  // namespace
