// A learner folder opened as the product opens it, over damaged files made on
// disk: each fails at once with an error that names the file and says what is
// wrong, and the damaged file is left byte for byte as it was. A learner
// database that lost the learner's data is made again from the event log only
// where the files leave nothing else of it; another folder's never gets in.
#include <gtest/gtest.h>

#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Storage.Helpers.h"
#include "Kova.Storage.JSONL.h"
#include "StudyStoresFixture.h"
#include "WatchedLineLog.h"

namespace Kova {
namespace {

using namespace Testing;

// What a case does to a file, from its bytes; nullopt removes it.
using TDamage = std::function<std::optional<std::string>(const std::string& ABytes)>;

const TDamage Emptied = [](const std::string&) { return std::string(); };
const TDamage Halved = [](const std::string& ABytes) { return ABytes.substr(0, ABytes.size() / 2); };
const TDamage RandomFile = [](const std::string&) { return RandomBytes(8192); };
const TDamage TextFile = [](const std::string&) { return std::string("QuilloSRS\r\nanswers: 8\r\n"); };
const TDamage Removed = [](const std::string&) { return std::nullopt; };
const TDamage ShortRandomFile = [](const std::string&) { return RandomBytes(100); };
// The last page of the schema's table zeroed: its root, on the first page,
// points to it. The engine then cannot read the schema at all.
const TDamage SchemaPageZeroed = [](const std::string& ABytes) -> std::optional<std::string> {
  // The first page's tree header follows the file's 100-byte header.
  const auto byte = [&](size_t AAt) { return static_cast<unsigned char>(ABytes.at(AAt)); };
  EXPECT_EQ(byte(100), 0x05) << "the schema fits its first page: no page of it to zero";
  const size_t page = (size_t{byte(108)} << 24) | (size_t{byte(109)} << 16) | (size_t{byte(110)} << 8) | byte(111);
  std::string damaged = ABytes;
  damaged.replace((page - 1) * kPage, kPage, std::string(kPage, '\0'));
  return damaged;
};

TEST_F(StudyStoresTest, EachDamagedFileFailsWithItsOwnErrorAndIsLeftAsItWas) {
  enum TFile { fLearner, fDeck };
  enum THistory { hNone, hLog, hBackups, hBoth };
  struct TCase {
    const char* Name;
    TFile File;
    THistory History;
    TDamage Damage;
    // "{file}" stands for the damaged file, "{restore}" for what follows a
    // refused learner database.
    std::string Expected;
  };
  const std::string restore = "; the newest backup to restore it from is {backup}.";
  const std::string noBackup = "; there is no backup in {backups} to restore it from.";
  // Said where the event log holds lines.
  const std::string left = ". It was left as it is";
  const std::string remade = left + "; moving it away makes it again from the event log beside it";
  const std::vector<TCase> cases = {
      {"truncated learner database", fLearner, hBoth, Halved,
       "Learner database {file}: damaged (database disk image is malformed)" + remade + restore},
      {"truncated learner database beside backups alone", fLearner, hBackups, Halved,
       "Learner database {file}: damaged (database disk image is malformed)" + left + restore},
      {"learner database of random bytes", fLearner, hLog, RandomFile,
       "Learner database {file}: not a database (file is not a database)" + remade + noBackup},
      {"learner database that is a text file", fLearner, hBoth, TextFile,
       "Learner database {file}: not a database (file is not a database)" + remade + restore},
      {"learner database whose schema cannot be read", fLearner, hBoth, SchemaPageZeroed,
       "Learner database {file}: damaged (database disk image is malformed)" + remade + restore},
      {"missing deck", fDeck, hNone, Removed, "Deck {file}: missing (unable to open database file)"},
      {"deck of random bytes", fDeck, hNone, RandomFile, "Deck {file}: not a database (file is not a database)"},
      {"truncated deck", fDeck, hNone, Halved, "Deck {file}: damaged (database disk image is malformed)"},
      {"zero-length deck", fDeck, hNone, Emptied, "Deck {file}: not a database (empty file)"},
      {"short deck of random bytes", fDeck, hNone, ShortRandomFile,
       "Deck {file}: not a database (file is not a database)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Users());
    std::string backup;
    if (c.History != hNone) {
      Study();
      if (c.History == hBoth || c.History == hBackups) backup = MakeBackups();
      if (c.History == hBackups) DropEventLog();
    }
    const std::string file = c.File == fLearner ? Learner() : Deck();
    const std::string original = TTempFolder::ReadBytes(file);
    const std::optional<std::string> damaged = c.Damage(original);
    if (damaged)
      TTempFolder::WriteBytes(file, *damaged);
    else
      std::filesystem::remove(file);
    const std::string folder = std::filesystem::path(file).parent_path().string();
    const std::vector<std::string> besides = TTempFolder::Names(folder);

    std::string expected = c.Expected;
    for (const auto& [mark, text] : {std::pair<std::string, std::string>{"{file}", file},
                                     {"{backup}", backup},
                                     {"{backups}", Backups()}})
      if (const size_t at = expected.find(mark); at != std::string::npos) expected.replace(at, mark.size(), text);
    EXPECT_EQ(RaisedMessage([&] { Open(); }), expected);
    if (damaged)
      EXPECT_TRUE(TTempFolder::ReadBytes(file) == *damaged) << "the damaged file was written";
    else
      EXPECT_FALSE(TTempFolder::Exists(file));
    // Nothing made beside it either: a log or index the engine leaves stays.
    EXPECT_EQ(TTempFolder::Names(folder), besides);

    // The deck put back for the next case.
    if (c.File == fDeck) TTempFolder::WriteBytes(file, original);
  }
}

TEST_F(StudyStoresTest, AnEmptyLearnerDatabaseWithNoHistoryStartsANewLearner) {
  // A first start killed before the schema was written leaves just this.
  TTempFolder::WriteBytes(Learner(), "");
  Study(3);
  EXPECT_EQ(StoredAnswers(*OpenLearnerDatabase(Users())).size(), 3u);
}

// A start cut short in the middle of a write leaves a hot journal beside the
// learner database, which the write switched to a journal. A first start's
// write comes undone and the learner starts as new; a first start over a
// database lost beside the learner's history makes it again from the event
// log; a later write of a learner with answers comes undone, every answer
// kept.
TEST_F(StudyStoresTest, AStartCutShortInTheMiddleOfAWriteIsTakenInByTheNextStart) {
  struct TCase {
    const char* Name;
    bool History;
    // The write is a first start's, on a database it makes anew.
    bool FirstStart;
    // Empty: the learner starts, with Kept answers before his new ones.
    std::string Refused;
    size_t Kept;
  };
  const std::vector<TCase> cases = {
      {"a new learner's first start", false, true, "", 0},
      {"a later start of a learner with answers", true, false, "", 8},
      {"a first start over a lost database beside the learner's history", true, true, "", 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Users());
    std::string backup;
    if (c.History) {
      Study();
      backup = MakeBackups();
    }
    if (c.FirstStart) std::filesystem::remove(Learner());
    CutAWriteShort([&](TDatabaseConnection& AWriter) {
      if (!c.FirstStart) AWriter.Execute("DELETE FROM srs_answer_events");
      WriteAPageARow(AWriter);
    });
    if (HasFatalFailure()) return;

    if (!c.Refused.empty()) {
      std::string expected = c.Refused;
      for (size_t at; (at = expected.find("{file}")) != std::string::npos;) expected.replace(at, 6, Learner());
      expected.replace(expected.find("{backup}"), 8, backup);
      const std::map<std::string, size_t> before = Digests();
      EXPECT_EQ(RaisedMessage([&] { Open(); }), expected);
      EXPECT_EQ(Digests(), before) << "a file was changed";
      continue;
    }
    Study(3);
    const std::unique_ptr<TDatabaseConnection> learner = OpenLearnerDatabase(Users());
    EXPECT_EQ(StoredAnswers(*learner).size(), c.Kept + 3);
    EXPECT_EQ(QueryText(*learner, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QueryText(*learner, "SELECT count(*) FROM sqlite_master WHERE name = 'cut_short'"), "0")
        << "the write cut short was kept";
  }
}

// A learner database that lost its data, beside the log or journal a cut
// left: the start is refused, naming both, and no file of the learner's
// folder changes, as the leftover would make no whole database of the file.
TEST_F(StudyStoresTest, ALostDatabaseBesideALeftoverIsRefusedAndEveryFileKept) {
  Study(150);
  const std::string backup = MakeBackups();
  const int64_t studied = PlatformFiles::FileSize(Learner()) / kPage;
  KeepUsers();
  struct TCase {
    const char* Name;
    TDamage Damage;
    const char* Leftover;
    // "{held}" stands for the whole pages the file holds, "{pages}" for the
    // database's pages once its leftover is taken in.
    std::string Problem;
  };
  const std::string halved = "damaged (the file holds {held} of its {pages} pages)";
  const std::string random = "not a database (no database header)";
  const std::vector<TCase> cases = {
      {"cut to half, beside a log", Halved, "-wal", halved},
      {"random bytes, beside a log", RandomFile, "-wal", random},
      {"removed, beside a log", Removed, "-wal", "missing"},
      {"cut to half, beside a journal", Halved, "-journal", halved},
      {"random bytes, beside a journal", RandomFile, "-journal", random},
      {"removed, beside a journal", Removed, "-journal", "missing"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PutBackUsers();
    int64_t pages = studied;
    if (c.Leftover == std::string("-wal"))
      CommitToTheLog(pages);
    else  // every answer's row rewritten, none added
      CutAWriteShort([](TDatabaseConnection& AWriter) { AWriter.Execute("UPDATE srs_answer_events SET correct = 1 - correct"); });
    if (HasFatalFailure()) return;
    const std::optional<std::string> damaged = c.Damage(TTempFolder::ReadBytes(Learner()));
    if (damaged)
      TTempFolder::WriteBytes(Learner(), *damaged);
    else
      std::filesystem::remove(Learner());
    std::string problem = c.Problem;
    for (const auto& [mark, count] : {std::pair<std::string, int64_t>{"{held}", damaged ? damaged->size() / kPage : 0},
                                      {"{pages}", pages}})
      if (const size_t at = problem.find(mark); at != std::string::npos) problem.replace(at, mark.size(), std::to_string(count));

    // A file there, moved away with its leftover, is made again.
    const std::string remade =
        damaged ? "; moving it and its leftover away makes it again from the event log beside it" : "";
    const std::map<std::string, size_t> before = Digests();
    EXPECT_EQ(RaisedMessage([&] { Open(); }),
              "Learner database " + Learner() + ": " + problem + "; its leftover " + Learner() + c.Leftover +
                  " was not taken in. Neither was changed" + remade + "; the newest backup to restore it from is " +
                  backup + ".");
    EXPECT_EQ(Digests(), before) << "a file was changed";
  }
}

// A database whose header and size are whole, but whose pages the leftover
// does not hold are not, beside the log or the journal of a write that
// switched it to one, cut short: taking the leftover in would make a damaged
// database, so the start is refused and no file of the learner's folder
// changes.
TEST_F(StudyStoresTest, ALeftoverThatWouldMakeADamagedDatabaseIsRefusedAndEveryFileKept) {
  Study(150);
  const std::string backup = MakeBackups();
  const int64_t studied = PlatformFiles::FileSize(Learner()) / kPage;
  KeepUsers();
  // The leftovers' write adds a table at the end of the file: a page in the
  // middle is in neither leftover.
  const TDamage pageZeroed = [&](const std::string& ABytes) {
    return ABytes.substr(0, studied / 2 * kPage) + std::string(kPage, '\0') + ABytes.substr((studied / 2 + 1) * kPage);
  };
  const TDamage randomBody = [](const std::string& ABytes) {
    return ABytes.substr(0, 100) + RandomBytes(ABytes.size() - 100);
  };
  struct TCase {
    const char* Name;
    TDamage Damage;
    const char* Leftover;
  };
  const std::vector<TCase> cases = {
      {"a page zeroed that the log does not hold", pageZeroed, "-wal"},
      {"a page zeroed that the journal does not hold", pageZeroed, "-journal"},
      {"random pages behind a whole header, beside a log", randomBody, "-wal"},
      {"random pages behind a whole header, beside a journal", randomBody, "-journal"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PutBackUsers();
    int64_t pages = 0;
    if (c.Leftover == std::string("-wal"))
      CommitToTheLog(pages);
    else
      CutAWriteShort(WriteAPageARow);
    if (HasFatalFailure()) return;
    TTempFolder::WriteBytes(Learner(), *c.Damage(TTempFolder::ReadBytes(Learner())));
    ExpectRefusedOnACopy(Learner() + c.Leftover, backup);
  }
}

// A log beside the learner database that is not its own: another learner's,
// or the current one beside an older copy of the database put back by hand.
// Taken in, either would make a damaged database: the start is refused and
// every file kept.
TEST_F(StudyStoresTest, ALogThatIsNotTheDatabasesOwnIsRefusedAndEveryFileKept) {
  const auto dropEveryOther = [](TDatabaseConnection& AWriter) {
    AWriter.Execute("DELETE FROM srs_answer_events WHERE rowid % 2 = 0");
  };
  int64_t pages = 0;
  // Another learner, with fewer answers, leaves a commit in its log.
  Study(60);
  CommitToTheLog(pages, dropEveryOther);
  const std::string othersLog = TTempFolder::ReadBytes(Learner() + "-wal");
  std::filesystem::remove_all(Users());
  Study(150);
  const std::string backup = MakeBackups();
  const std::string own = TTempFolder::ReadBytes(Learner());
  KeepUsers();
  {
    SCOPED_TRACE("another learner's log");
    TTempFolder::WriteBytes(Learner() + "-wal", othersLog);
    ExpectRefusedOnACopy(Learner() + "-wal", backup);
  }
  {
    SCOPED_TRACE("an older copy of the database beside its log");
    PutBackUsers();
    Study(3);
    CommitToTheLog(pages, dropEveryOther);
    TTempFolder::WriteBytes(Learner(), own);
    ExpectRefusedOnACopy(Learner() + "-wal", backup);
  }
}

// A log beside the learner database is taken in only when it is the
// database's own and newest: the learner's own log a kill left is, also
// beside a file a checkpoint cut short. An older log of the learner's put
// back beside the file (as a restore of one file does), or another
// learner's, would make a whole database but not this one: the start is
// refused, every file kept, and once the log is moved away the next start
// holds every answer given.
TEST_F(StudyStoresTest, ALogIsTakenInOnlyWhenItIsTheDatabasesOwnAndNewest) {
  Study(40);
  const std::string othersLog = WholeLog();
  std::filesystem::remove_all(Users());
  Study(150);
  const std::string backup = MakeBackups();
  const std::string olderLog = WholeLog();
  KeepUsers();
  const auto putBack = [&](const std::vector<std::string>& AFiles) {
    for (size_t i = 0; i < AFiles.size(); ++i) TTempFolder::WriteBytes(Learner() + kLogFiles[i], AFiles[i]);
  };
  struct TCase {
    const char* Name;
    // Leaves the files of a start after 20 answers more.
    std::function<void()> Leave;
    bool Refused;
  };
  const std::vector<TCase> cases = {
      {"the learner's own log, left by a kill", [&] { putBack(StudyAndKill(20)); }, false},
      {"the learner's own log beside a file a checkpoint cut short",
       [&] {
         std::vector<std::string> files = StudyAndKill(20);
         const int64_t before = static_cast<int64_t>(files[0].size()) / kPage;
         putBack(files);
         {
           TDatabaseConnection checkpoint;
           checkpoint.Params.Database = Learner();
           checkpoint.Open();
           checkpoint.Execute("PRAGMA wal_checkpoint(FULL)");
           // The pages in order, the file's own first: the rest only in the log.
           files[0] = TTempFolder::ReadBytes(Learner()).substr(0, before * kPage);
         }
         ASSERT_GT(PlatformFiles::FileSize(Learner()) / kPage, before) << "the answers did not grow the file";
         putBack(files);
       },
       false},
      {"an older log of the learner's, put back",
       [&] {
         Study(20);
         TTempFolder::WriteBytes(Learner() + "-wal", olderLog);
       },
       true},
      {"another learner's log",
       [&] {
         Study(20);
         TTempFolder::WriteBytes(Learner() + "-wal", othersLog);
       },
       true},
  };
  RunCases<TCase>(cases, [&](const TCase& c) {
    if (c.Refused) {
      ExpectRefusedOnACopy(Learner() + "-wal", backup, "its leftover is older than the database or not its own");
      std::filesystem::remove(Learner() + "-wal");
    }
    Open()->Free();
    ExpectEveryAnswer(170);
  });
}

// Every leftover beside the learner database is held to the same proof. The
// database keeps a log, never a rollback journal: one of zeros beside it
// holds nothing, is dropped, said so, and switches no other check off; one
// that holds pages, another learner's or the learner's own of 30 answers
// ago, would put them over the database: refused, every file named. What a
// log makes must hold the event log's learner also where the file cannot be
// read alone. Each refused start changes no file, and the next start is
// refused the same way.
TEST_F(StudyStoresTest, EveryLeftoverBesideTheLearnerDatabaseIsHeldToTheSameProof) {
  Study(40, "OtherLearner0000000002");
  const std::string othersLog = WholeLog();
  CutAWriteShort(DropEveryTable);
  if (HasFatalFailure()) return;
  const std::string othersJournal = TTempFolder::ReadBytes(Learner() + "-journal");
  std::filesystem::remove_all(Users());
  Study(150);
  const std::string backup = MakeBackups();
  const std::string olderLog = WholeLog();
  const std::string before = TTempFolder::ReadBytes(Learner());
  CutAWriteShort(DropEveryTable);
  if (HasFatalFailure()) return;
  const std::string ownJournal = TTempFolder::ReadBytes(Learner() + "-journal");
  TTempFolder::WriteBytes(Learner(), before);
  std::filesystem::remove(Learner() + "-journal");
  Study(30);
  KeepUsers();
  const int64_t pages = PlatformFiles::FileSize(Learner()) / kPage;

  const std::string notOwn = "its leftover is older than the database or not its own";
  const std::string zeros(512, '\0');
  struct TCase {
    const char* Name;
    const std::string& Journal;
    const std::string& Log;
    bool LastPageZeroed;
    // Empty: the start goes on.
    std::string Problem;
  };
  const std::string none;
  const std::string journalRefused = "journal";
  const std::vector<TCase> cases = {
      {"zeros as a journal beside an older log of the learner's", zeros, olderLog, false,
       notOwn + " (30 answers of the database not in what it makes)"},
      {"zeros as a journal beside another learner's whole log", zeros, othersLog, false,
       notOwn + " (180 answers of the database not in what it makes)"},
      {"zeros as a journal alone", zeros, none, false, ""},
      {"another learner's journal of every page", othersJournal, none, false, journalRefused},
      {"the learner's own journal of 30 answers ago", ownJournal, none, false, journalRefused},
      {"the learner's own older journal beside an older log", ownJournal, olderLog, false, journalRefused},
      {"another learner's whole log beside a file whose last page is zeroed", none, othersLog, true,
       notOwn + " (no event of what it makes has a line in the event log beside it)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PutBackUsers();
    if (!c.Journal.empty()) TTempFolder::WriteBytes(Learner() + "-journal", c.Journal);
    if (!c.Log.empty()) TTempFolder::WriteBytes(Learner() + "-wal", c.Log);
    if (c.LastPageZeroed) {
      const std::string file = TTempFolder::ReadBytes(Learner());
      TTempFolder::WriteBytes(Learner(), file.substr(0, static_cast<size_t>((pages - 1) * kPage)) +
                                             std::string(kPage, '\0'));
    }
    if (c.Problem.empty()) {
      TLogCapture logged;
      Open()->Free();
      EXPECT_FALSE(TTempFolder::Exists(Learner() + "-journal")) << "the journal was not dropped";
      EXPECT_TRUE(logged.Contains("dropped " + Learner() + "-journal")) << "the drop was not said";
      ExpectEveryAnswer(180);
      continue;
    }
    for (const char* start : {"first start", "second start"}) {
      SCOPED_TRACE(start);
      if (c.Problem == journalRefused) {
        ExpectJournalRefused(backup, !c.Log.empty());
        continue;
      }
      const std::map<std::string, size_t> kept = Digests();
      EXPECT_EQ(RaisedMessage([&] { Open(); }),
                "Learner database " + Learner() + ": " + c.Problem + "; its leftover " + Learner() +
                    "-wal was not taken in. Neither was changed; a leftover that is not this database's can be moved "
                    "away, and the database then starts as it is; moving it and its leftover away makes it again "
                    "from the event log beside it; the newest backup to restore it from is " +
                    backup + ".");
      EXPECT_EQ(Digests(), kept) << "a file was changed";
    }
  }
}

// A first start cut by a power cut may leave no database but a leftover that
// holds nothing: the next start is a first start, and with the learner's
// history beside it the database is made again from the event log.
TEST_F(StudyStoresTest, ALeftoverThatHoldsNothingBesideAMissingDatabase) {
  // What a write of a new database leaves beside it in the journal mode AMode.
  const auto leftoverOf = [&](const std::string& AMode, const std::string& ASuffix) {
    const std::string scratch = Folder / (AMode + ".db");
    TDatabaseConnection writer;
    writer.Params.Database = scratch;
    writer.Params.Pragmas = {{"journal_mode", AMode}, {"wal_autocheckpoint", "0"}};
    writer.Open();
    writer.Execute("BEGIN IMMEDIATE");
    WriteAPageARow(writer);
    writer.Commit();
    return TTempFolder::ReadBytes(scratch + ASuffix);
  };
  // The log's header and the first frame of a commit of many.
  const std::string uncommitted = leftoverOf("WAL", "-wal").substr(0, 32 + 24 + kPage);
  // A committed write keeps its journal with the header zeroed.
  const std::string notHot = leftoverOf("PERSIST", "-journal");
  ASSERT_FALSE(notHot.empty());
  struct TCase {
    const char* Name;
    const char* Suffix;
    const std::string& Leftover;
  };
  const std::string emptyLog;
  const std::vector<TCase> leftovers = {
      {"an empty log", "-wal", emptyLog},
      {"a log without a commit", "-wal", uncommitted},
      {"a journal that is not hot", "-journal", notHot},
  };
  for (const TCase& c : leftovers)
    for (const bool history : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (history ? ", with history" : ", no history"));
      std::filesystem::remove_all(Users());
      if (history) {
        Study();
        MakeBackups();
        std::filesystem::remove(Learner());
      }
      std::filesystem::create_directories(Users());
      TTempFolder::WriteBytes(Learner() + c.Suffix, c.Leftover);
      Study(3);
      const std::unique_ptr<TDatabaseConnection> learner = OpenLearnerDatabase(Users());
      EXPECT_EQ(StoredAnswers(*learner).size(), history ? 11u : 3u);
      EXPECT_EQ(QueryText(*learner, "PRAGMA integrity_check"), "ok");
    }
}

// The folder's files decide what a start makes of the learner database.
// What the event log can make, it makes: a database that holds none of the
// learner's tables (emptied, or a first start's page), also beside a leftover
// that makes only such a file, is made again and every answer of the log
// comes back, which the start says. A hot journal beside a database another
// tool switched to one is held to a log's proof: taken in when it passes.
// Only the folder's own gets in: a database, or what a leftover makes, that
// holds learners none of whom has a line in the event log is refused, every
// file named and kept. The folder's own database put back from an older
// copy or without its event log, two learners of one folder and a new
// learner's database go on. A start that goes on changes nothing the next
// time.
TEST_F(StudyStoresTest, WhatTheEventLogCanMakeItMakesAndOnlyTheFoldersOwnGetsIn) {
  constexpr const char* kOther = "StudyLoopLearner000002";
  // Another learner's database and its whole log, made in a folder of its
  // own, and the database as a write cut short leaves it beside its journal.
  Study(40, kOther);
  const std::string othersLog = WholeLog();
  const std::string othersDatabase = TTempFolder::ReadBytes(Learner());
  CutAWriteShort(WriteAPageARow);
  if (HasFatalFailure()) return;
  const std::string othersCutShort = TTempFolder::ReadBytes(Learner());
  const std::string othersJournal = TTempFolder::ReadBytes(Learner() + "-journal");
  std::filesystem::remove_all(Users());
  Study(150);
  const std::string backup = MakeBackups();
  const std::string older = TTempFolder::ReadBytes(Learner());
  KeepUsers();

  // What a first start killed before the learner's tables leaves: one page.
  const auto firstStartsPage = [&] {
    std::filesystem::remove(Learner());
    TDatabaseConnection first;
    first.Params.Database = Learner();
    first.Params.Pragmas = {{"journal_mode", "WAL"}};
    first.Open();
  };
  const std::string file = "Learner database " + Learner() + ": ";
  const std::string notOwn = "its leftover is older than the database or not its own (";
  const std::string notTheFolders = "no event of what it makes has a line in the event log beside it)";
  const std::string othersDatabaseAlone =
      "another folder's (no event of the database has a line in the event log beside it)";
  const std::string newest = "; the newest backup to restore it from is " + backup + ".";
  const std::string leftoverMayGo =
      ". Neither was changed; a leftover that is not this database's can be moved away, and the database then "
      "starts as it is; moving it and its leftover away makes it again from the event log beside it";
  struct TCase {
    const char* Name;
    std::function<void()> Leave;
    // Empty: the start goes on, with Answers answers in the database.
    std::string Refused;
    size_t Answers;
    // The start says that it makes the database again from the event log.
    bool MadeAgain;
  };
  const std::vector<TCase> cases = {
      {"emptied", [&] { TTempFolder::WriteBytes(Learner(), ""); }, "", 150, true},
      {"emptied, beside backups and no event log",
       [&] {
         DropEventLog();
         TTempFolder::WriteBytes(Learner(), "");
       },
       "", 0, false},
      {"a first start's page without the learner's tables", firstStartsPage, "", 150, true},
      {"emptied, beside its log of every page",
       [&] {
         const std::string log = WholeLog();
         TTempFolder::WriteBytes(Learner(), "");
         TTempFolder::WriteBytes(Learner() + "-wal", log);
       },
       "", 150, false},
      // As a start killed right after it gave the file its page leaves it.
      {"a page of zeros, beside its log of every page",
       [&] {
         const std::string log = WholeLog();
         TTempFolder::WriteBytes(Learner(), std::string(kPage, '\0'));
         TTempFolder::WriteBytes(Learner() + "-wal", log);
       },
       "", 150, false},
      {"emptied, beside an empty log",
       [&] {
         TTempFolder::WriteBytes(Learner(), "");
         TTempFolder::WriteBytes(Learner() + "-wal", "");
       },
       "", 150, true},
      {"emptied, beside the hot journal of a write cut short",
       [&] {
         CutAWriteShort(WriteAPageARow);
         TTempFolder::WriteBytes(Learner(), "");
       },
       "", 150, true},
      {"the hot journal of a write cut short, beside a database another tool switched to a journal",
       [&] { CutAWriteShort([](TDatabaseConnection& AWriter) { AWriter.Execute("DELETE FROM srs_answer_events"); }); },
       "", 150, false},
      {"the folder's own database put back from an older copy",
       [&] {
         Study(20, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
         TTempFolder::WriteBytes(Learner(), older);
       },
       "", 170, false},
      {"the folder's own database, its event log deleted", [&] { DropEventLog(); }, "", 150, false},
      {"two learners of one folder", [&] { Study(40, kOther, kStart + 10 * kDay); }, "", 190, false},
      {"a new learner's database, no learner in it yet",
       [&] {
         std::filesystem::remove(Learner());
         Open()->Free();
       },
       "", 150, false},
      {"another learner's database put in place", [&] { TTempFolder::WriteBytes(Learner(), othersDatabase); },
       file + othersDatabaseAlone +
           ". It was left as it is; moving it away makes it again from the event log beside it" + newest,
       0, false},
      {"another learner's database, beside an empty log",
       [&] {
         TTempFolder::WriteBytes(Learner(), othersDatabase);
         TTempFolder::WriteBytes(Learner() + "-wal", "");
       },
       file + othersDatabaseAlone + "; its leftover " + Learner() +
           "-wal was not taken in. Neither was changed; moving it and its leftover away makes it again from the "
           "event log beside it" + newest,
       0, false},
      {"another learner's log, beside a first start's page",
       [&] {
         firstStartsPage();
         TTempFolder::WriteBytes(Learner() + "-wal", othersLog);
       },
       file + notOwn + notTheFolders + "; its leftover " + Learner() + "-wal was not taken in" + leftoverMayGo +
           newest,
       0, false},
      {"another learner's database and the journal of its write cut short",
       [&] {
         TTempFolder::WriteBytes(Learner(), othersCutShort);
         TTempFolder::WriteBytes(Learner() + "-journal", othersJournal);
       },
       file + notOwn + notTheFolders + "; its leftover " + Learner() + "-journal was not taken in" + leftoverMayGo +
           newest,
       0, false},
  };
  RunCases<TCase>(cases, [&](const TCase& c) {
    if (!c.Refused.empty()) {
      const std::map<std::string, size_t> before = Digests();
      EXPECT_EQ(RaisedMessage([&] { Open(); }), c.Refused);
      EXPECT_EQ(Digests(), before) << "a file was changed";
      return;
    }
    {
      TLogCapture logged;
      const std::string raised = RaisedMessage([&] { Start(); });
      EXPECT_EQ(raised, "(nothing raised)");
      if (raised != "(nothing raised)") return;
      EXPECT_EQ(logged.Contains(Learner() + " holds no table of the learner's; it is made again from the event log"),
                c.MadeAgain);
    }
    ExpectEveryAnswer(c.Answers);
    // The engine's own files come and go with its connections, the reader's too.
    const auto kept = [&] {
      std::map<std::string, size_t> files = Digests();
      std::erase_if(files,
                    [](const auto& AFile) { return AFile.first.ends_with("-wal") || AFile.first.ends_with("-shm"); });
      return files;
    };
    const std::map<std::string, size_t> after = kept();
    Start();
    EXPECT_EQ(kept(), after) << "the second start changed a file";
  });
}

// The check reads the event log whole only where no level row of the
// database names a line of it as its own: a start of the folder's own
// database reads none of it whole, also when it was put back from an older
// copy; one without its level row, or another folder's, reads it once.
TEST_F(StudyStoresTest, TheCheckReadsTheEventLogWholeOnlyWhereTheDatabaseIsNotLevelWithIt) {
  Study(40, "StudyLoopLearner000002");
  const std::string othersDatabase = TTempFolder::ReadBytes(Learner());
  std::filesystem::remove_all(Users());
  Study(150);
  const std::string older = TTempFolder::ReadBytes(Learner());
  Study(20, TStudyLoop::DefaultUserId, kStart + 10 * kDay);
  KeepUsers();
  const auto noLevel = [&] {
    TDatabaseConnection learner;
    learner.Params.Database = Learner();
    learner.Open();
    learner.Execute("DELETE FROM srs_event_log_level");
  };
  const struct {
    const char* Name;
    std::function<void()> Leave;
    int32_t WholeReads;
    bool Refused;
  } cases[] = {
      {"the folder's own database", [] {}, 0, false},
      {"the folder's own database put back from an older copy",
       [&] { TTempFolder::WriteBytes(Learner(), older); }, 0, false},
      {"the folder's own database without its level row", noLevel, 1, false},
      {"another folder's database", [&] { TTempFolder::WriteBytes(Learner(), othersDatabase); }, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PutBackUsers();
    c.Leave();
    TSmartFolder* users = New<TSmartFolder>(Runtime.Runtime(), nullptr, Users());
    TScopeGuard freeUsers([&] { users->Free(); });
    IStorageLineLog* log = TStorageJSONL::CreateRotatingLineLog(
        users, users->GetFile(Quillo::TQuilloRuntime::EventLogName), TStorageHelpers::DeviceId(),
        Quillo::TQuilloRuntime::EventLogMaxLines);
    TWatchedLineLog counted(*log);
    const std::string message = RaisedMessage([&] {
      TSRSLearnerDatabaseGuard::Check(Learner(), counted,
                                      users->GetItem(Quillo::TQuilloRuntime::BackupFolderName));
    });
    EXPECT_EQ(message != "(nothing raised)", c.Refused) << message;
    EXPECT_EQ(counted.WholeReads, c.WholeReads);
  }
}

TEST_F(StudyStoresTest, AReadOnlyFolderIsNamedAsSuch) {
  Study();
  const std::string before = TTempFolder::ReadBytes(Learner());
  {
    TUnwritable readOnly(Users());
    if (readOnly.StillWritable()) GTEST_SKIP() << "the folder stays writable for this user (root under Wine)";
    EXPECT_EQ(RaisedMessage([&] { Open(); }),
              "Learner database " + Learner() + ": read-only folder (attempt to write a readonly database)");
  }
  EXPECT_TRUE(TTempFolder::ReadBytes(Learner()) == before) << "the learner database was written";

  // A new learner in a folder that takes no new file.
  std::filesystem::remove_all(Users());
  std::filesystem::create_directories(Users());
  TUnwritable readOnly(Users());
  EXPECT_EQ(RaisedMessage([&] { Open(); }),
            "Learner database " + Learner() + ": read-only folder (unable to open database file)");
  EXPECT_EQ(TTempFolder::Names(Users()), std::vector<std::string>{});
}

// A segment of the event log that cannot be read is named once when the
// learner starts and kept as it is; its answers, still in the database, go
// back into the readable log.
TEST_F(StudyStoresTest, AnUnreadableSegmentIsNamedOnceAtStartAndKept) {
  Study(120);
  std::string segment;
  for (const std::string& name : TTempFolder::Names(Users()))
    if (name.ends_with(".gz")) segment = name;
  ASSERT_FALSE(segment.empty()) << "the log did not rotate";
  const std::string path = Folder.At({"users", segment});
  const std::string truncated = TTempFolder::ReadBytes(path).substr(0, 40);
  TTempFolder::WriteBytes(path, truncated);
  {
    TLogCapture logged;
    Open()->Free();
    std::vector<std::string> reports;
    for (const std::string& line : logged.Lines())
      if (line.find(segment) != std::string::npos) reports.push_back(line);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("cannot be read"), std::string::npos) << reports[0];
  }
  EXPECT_EQ(TTempFolder::ReadBytes(path), truncated);
  std::vector<std::string> broken;
  std::set<std::string> logged;
  for (const TStoredAnswer& answer : LoggedAnswers(Users(), broken)) EXPECT_TRUE(logged.insert(answer.EventId).second);
  for (const TStoredAnswer& row : StoredAnswers(*OpenLearnerDatabase(Users())))
    EXPECT_EQ(logged.count(row.EventId), 1u) << row.Key() << " is not in the readable log";
}

// The cause of a failure met on the learner database, in the words of the
// start's refusals, for code that meets one after the check: another program
// by name and process, a full disk, a read-only disk, a folder that cannot be
// written; none for a failure that names no cause.
TEST_F(StudyStoresTest, AFailuresCauseIsSaidInTheRefusalsWords) {
  const auto cause = [&](const std::exception& AError) { return TSRSLearnerDatabaseGuard::CauseOf(AError, Learner()); };
  EXPECT_EQ(cause(std::system_error(std::make_error_code(std::errc::no_space_on_device))), "the disk is full");
  EXPECT_EQ(cause(std::system_error(std::make_error_code(std::errc::read_only_file_system))), "the disk is read-only");
  EXPECT_EQ(cause(std::system_error(std::make_error_code(std::errc::permission_denied))),
            "the folder " + Users() + " cannot be written");
  EXPECT_EQ(cause(std::runtime_error("no room for the answer")), "");
#ifndef _WIN32
  Study();
  TWriterProcess writer(Learner());
  ASSERT_TRUE(writer.Ready()) << "the writer did not take the lock";
  TDatabaseConnection mine;
  mine.Params.Database = Learner();
  mine.Open();
  try {
    mine.Execute("BEGIN IMMEDIATE");
    ADD_FAILURE() << "the lock was not met";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(cause(e), "another program is using it (learner-writer, process " + std::to_string(writer.Pid()) + ")");
  }
#endif
}

#ifndef _WIN32
// A start that finds a leftover beside the learner database but no room on
// the disk for the copy it checks it on: the error names both and says what
// the check needs, and no file of the learner's folder changes.
TEST_F(StudyStoresTest, ALeftoverWithNoRoomForItsCheckIsNamedAndEveryFileKept) {
  Study(150);
  MakeBackups();
  int64_t pages = 0;
  CommitToTheLog(pages);
  if (HasFatalFailure()) return;
  const std::map<std::string, size_t> before = Digests();
  std::string message;
  {
    TFileSizeLimit limit(static_cast<rlim_t>(PlatformFiles::FileSize(Learner()) / 2));
    message = RaisedMessage([&] { Open(); });
  }
  EXPECT_TRUE(message.starts_with("Learner database " + Learner() + ": its leftover " + Learner() +
                                  "-wal could not be checked on a copy beside it ("))
      << message;
  EXPECT_TRUE(message.ends_with("). Neither was changed; the check needs room on the disk for a copy of both."))
      << message;
  EXPECT_EQ(Digests(), before) << "a file was changed";
}

// A log that holds no commit beside the learner database, as a crash may
// leave one, is dropped as the engine drops it, without the copy a log with
// a commit is checked on: the learner starts with no room on the disk for
// one, and every answer is kept.
TEST_F(StudyStoresTest, ALogWithoutACommitIsDroppedWithoutACopy) {
  Study(150);
  int64_t pages = 0;
  CommitToTheLog(pages);
  if (HasFatalFailure()) return;
  // The log's header and the first frame of a commit of many.
  const std::string uncommitted = TTempFolder::ReadBytes(Learner() + "-wal").substr(0, 32 + 24 + kPage);
  std::filesystem::remove(Learner() + "-wal");
  std::filesystem::remove(Learner() + "-shm");
  KeepUsers();
  for (const std::string& log : {std::string(), uncommitted}) {
    SCOPED_TRACE(log.empty() ? "an empty log" : "a log without a commit");
    PutBackUsers();
    TTempFolder::WriteBytes(Learner() + "-wal", log);
    TStudyStores* stores = nullptr;
    {
      TFileSizeLimit limit(static_cast<rlim_t>(PlatformFiles::FileSize(Learner()) / 2));
      EXPECT_EQ(RaisedMessage([&] { stores = Open(); }), "(nothing raised)");
    }
    if (stores) stores->Free();
    ExpectEveryAnswer(150);
  }
}

// A learner folder on a file system mounted read-only, where the system lets
// the test mount one: the error says read-only and names the file.
TEST_F(StudyStoresTest, ALearnerFolderOnAReadOnlyMountIsNamedAsSuch) {
  std::filesystem::create_directories(Users());
  TMount disk(Users(), 16 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << "no mount for this user";
  Study();
  ASSERT_TRUE(disk.MakeReadOnly());
  const std::string message = RaisedMessage([&] { Open(); });
  EXPECT_TRUE(message.starts_with("Learner database " + Learner() + ": read-only")) << message;
}

// A leftover beside the learner database that the start can neither check
// on a copy nor take in: the error names the cause, the database and the
// leftover, and no file of the learner's folder changes. The disk cases
// leave a page, about half of what the copy takes, all but a little of it,
// and the copy with a little room for the engine to take the log in on it.
TEST_F(StudyStoresTest, EachCauseThatStopsALeftoversCheckIsNamedAndEveryFileKept) {
  enum TCause { DiskFull, ReadOnlyDisk, FolderNotWritable };
  const struct {
    TCause Cause;
    // Of the room a copy of the database and its log takes, left free, in
    // whole pages, and pages more.
    double Room;
    int64_t Pages;
  } cases[] = {{DiskFull, 0, 1},     {DiskFull, 0.5, 0},    {DiskFull, 0.9, 0},
               {DiskFull, 1, 2},     {ReadOnlyDisk, 0, 0},  {FolderNotWritable, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cause " << c.Cause << ", room " << c.Room << " and " << c.Pages << " pages");
    std::filesystem::remove_all(Users());
    std::filesystem::create_directories(Users());
    TMount disk(Users(), 32 << 20);
    if (!disk.Mounted() && c.Cause != FolderNotWritable) {
      std::cout << "skipped: no mount for this user\n";
      continue;
    }
    Study(150);
    MakeBackups();
    int64_t pages = 0;
    CommitToTheLog(pages);
    if (HasFatalFailure()) return;
    const std::string log = Learner() + "-wal";
    const int64_t copy = PlatformFiles::FileSize(Learner()) + PlatformFiles::FileSize(log);
    std::string cause;
    std::optional<TUnwritable> folder;
    switch (c.Cause) {
      case DiskFull:
        ASSERT_TRUE(disk.LeaveRoom((static_cast<int64_t>(c.Room * copy) / kPage + c.Pages) * kPage));
        cause = "the disk is full; the check needs " + FormatBytes(2 * copy) + " free on it for its copy";
        break;
      case ReadOnlyDisk:
        ASSERT_TRUE(disk.MakeReadOnly());
        cause = "the disk is read-only";
        break;
      case FolderNotWritable:
        folder.emplace(Users());
        if (folder->StillWritable()) {
          std::cout << "skipped: the folder stays writable for this user\n";
          continue;
        }
        cause = "the folder " + Users() + " cannot be written";
        break;
    }
    const std::map<std::string, size_t> before = Digests();
    EXPECT_EQ(RaisedMessage([&] { Open(); }), "Learner database " + Learner() + ": its leftover " + log +
                                                  " could not be checked on a copy beside it: " + cause +
                                                  ". Neither was changed.");
    folder.reset();
    EXPECT_EQ(Digests(), before) << "a file was changed";
  }
}

// A folder, or a file that cannot be written, where the learner database's
// log or the log's index should be: the start is refused naming that file,
// and no file of the learner's folder changes.
TEST_F(StudyStoresTest, AFolderOrAnUnwritableFileWhereTheLogOrItsIndexShouldBeIsNamed) {
  Study();
  KeepUsers();
  const struct {
    const char* Suffix;
    bool Folder;
  } cases[] = {{"-shm", true}, {"-wal", true}, {"-shm", false}};
  for (const auto& c : cases) {
    const std::string path = Learner() + c.Suffix;
    SCOPED_TRACE(path + (c.Folder ? " a folder" : " a read-only file"));
    PutBackUsers();
    std::optional<TUnwritable> readOnly;
    if (c.Folder) {
      std::filesystem::create_directory(path);
    } else {
      TTempFolder::WriteBytes(path, std::string(32768, '\0'));
      readOnly.emplace(path);
      if (readOnly->StillWritable()) {
        std::cout << "skipped: the file stays writable for this user\n";
        continue;
      }
    }
    const std::map<std::string, size_t> before = Digests();
    const std::string message = RaisedMessage([&] { Open(); });
    EXPECT_TRUE(message.starts_with("Learner database " + Learner() + ": " + path + " ")) << message;
    readOnly.reset();
    // The engine may have made an empty log beside the file; nothing that was there changed.
    const std::map<std::string, size_t> after = Digests();
    for (const auto& [file, digest] : before) EXPECT_EQ(after.at(file), digest) << file << " was changed";
  }
}

// Another program that takes the learner database's write lock after the
// start's check looked at it, before the store's own open: that refusal
// names the program as the check's own do, and no file changes.
TEST_F(StudyStoresTest, AProgramThatTakesTheDatabaseAfterTheCheckIsNamed) {
  Study();
  TWriterProcess writer(Learner(), TWriterProcess::WhenTold);
  bool taken = false;
  TSRSLearnerDatabaseGuard::BeforeOpening = [&] { taken = writer.TakeTheLock(); };
  TScopeGuard unhook([] { TSRSLearnerDatabaseGuard::BeforeOpening = nullptr; });
  const std::string before = TTempFolder::ReadBytes(Learner());
  EXPECT_EQ(RaisedMessage([&] { Open(); }),
            "Learner database " + Learner() + ": another program is using it (learner-writer, process " +
                std::to_string(writer.Pid()) + "). It was left as it is.");
  EXPECT_TRUE(taken) << "the writer did not take the lock";
  EXPECT_TRUE(TTempFolder::ReadBytes(Learner()) == before) << "the learner database was written";
}

// A start while another program holds the learner database's write lock:
// after the wait the error says so, names the database, its leftover and
// the program, and no file of the learner's folder changes.
TEST_F(StudyStoresTest, ADatabaseAnotherProgramHoldsIsNamedWithThatProgram) {
  Study();
  TWriterProcess writer(Learner());
  ASSERT_TRUE(writer.Ready()) << "the writer did not take the lock";
  const std::map<std::string, size_t> before = Digests();
  EXPECT_EQ(RaisedMessage([&] { Open(); }),
            "Learner database " + Learner() + ": another program is using it (learner-writer, process " +
                std::to_string(writer.Pid()) + "); its leftover " + Learner() +
                "-wal was not taken in. Neither was changed.");
  EXPECT_EQ(Digests(), before) << "a file was changed";
}
#endif

}  // namespace
}  // namespace Kova
