#pragma once
// The study tool's stores over a learner folder in a temporary folder, with the
// helpers the store tests share: damage made on disk, other processes that
// hold the database, and a copy of the users folder to put back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Kova.SRS.Storage.LearnerDatabaseGuard.h"
#include "Kova.Storage.Data.AutoBackup.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Storage.Data.Core.h"
#include "FileSizeLimit.h"
#include "QueryText.h"
#include "RaisedMessage.h"
#include "StudyLoop.h"
#include "StudyRuntime.h"
#include "StudyTestSupport.h"

#ifndef _WIN32
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Kova.Dev.DateText.h"
#endif

namespace Kova {
namespace Testing {

// 2026-05-04 07:30 UTC.
constexpr int64_t kStart = 1777879800000LL;
constexpr int64_t kDay = 86400000LL;
constexpr const char* kBackupPrefix = "pellu-user-1";
// The learner database's page size.
constexpr int64_t kPage = 4096;
constexpr const char* kDamagedOnACopy = "damaged once its leftover is taken in";

inline std::string RandomBytes(size_t ACount) {
  std::mt19937 random(7);
  std::string bytes(ACount, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Makes the folder or file unwritable while it lives, also for root: the
// calling thread drops the capabilities that let root past its mode (from
// its effective set only, so they come back). Answers whether a file can
// still be made in the folder, or the file written, as under Wine run as
// root.
class TUnwritable {
public:
  explicit TUnwritable(const std::string& APath) : FPath(APath) {
    // Where the system refuses, StillWritable tells.
    std::error_code refused;
    std::filesystem::permissions(FPath, kWrite, std::filesystem::perm_options::remove, refused);
#ifndef _WIN32
    if (syscall(SYS_capget, &FHeader, FSaved) == 0) {
      __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
      reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
      FDropped = syscall(SYS_capset, &FHeader, reduced) == 0;
    }
#endif
  }
  ~TUnwritable() {
#ifndef _WIN32
    if (FDropped) syscall(SYS_capset, &FHeader, FSaved);
#endif
    std::error_code refused;
    std::filesystem::permissions(FPath, kWrite, std::filesystem::perm_options::add, refused);
  }
  bool StillWritable() const {
    if (!std::filesystem::is_directory(FPath)) return std::fstream(FPath, std::ios::in | std::ios::out).is_open();
    const std::string probe = FPath + PlatformFiles::PathDelim + "probe";
    const bool made = static_cast<bool>(std::ofstream(probe));
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return made;
  }

private:
  static constexpr std::filesystem::perms kWrite = std::filesystem::perms::owner_write |
                                                   std::filesystem::perms::group_write |
                                                   std::filesystem::perms::others_write;
  std::string FPath;
#ifndef _WIN32
  __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FSaved[2]{};
  bool FDropped = false;
#endif
};

#ifndef _WIN32
// A small file system of its own on a folder while it lives, where the
// system lets the test mount one.
class TMount {
public:
  TMount(const std::string& APath, int64_t ABytes)
      : FPath(APath), FOptions("size=" + std::to_string(ABytes)),
        FMounted(mount("tmpfs", APath.c_str(), "tmpfs", 0, FOptions.c_str()) == 0) {}
  ~TMount() {
    if (FMounted) umount2(FPath.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return FMounted; }
  bool MakeReadOnly() { return mount("tmpfs", FPath.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, FOptions.c_str()) == 0; }
  // Fills the file system up to ARoom bytes left, with a file of its own.
  bool LeaveRoom(int64_t ARoom) {
    struct statvfs disk {};
    if (statvfs(FPath.c_str(), &disk) != 0) return false;
    const int64_t free = static_cast<int64_t>(disk.f_bavail * disk.f_frsize);
    if (free < ARoom) return false;
    TTempFolder::WriteBytes(FPath + "/filler", std::string(static_cast<size_t>(free - ARoom), 'f'));
    return statvfs(FPath.c_str(), &disk) == 0 && static_cast<int64_t>(disk.f_bavail * disk.f_frsize) == ARoom;
  }

private:
  std::string FPath;
  std::string FOptions;
  bool FMounted;
};

// Another process that holds the write lock of a database until it is
// killed at the end of the scope; its program is named "learner-writer".
// It takes the lock when it is made, or, WhenTold, once TakeTheLock tells it
// to: the two wait on each other through pipes, never on the clock.
class TWriterProcess {
public:
  enum TWhen { Now, WhenTold };
  explicit TWriterProcess(const std::string& ADatabase, TWhen AWhen = Now) {
    int ready[2], go[2];
    if (pipe(ready) != 0) return;
    if (pipe(go) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    FPid = fork();
    if (FPid == 0) {
      // Only the engine's own calls: nothing of this process's threads.
      prctl(PR_SET_NAME, "learner-writer");
      close(go[1]);
      sqlite3* db = nullptr;
      if (sqlite3_open(ADatabase.c_str(), &db) != SQLITE_OK) _exit(1);
      char byte = 0;
      if (AWhen == WhenTold && read(go[0], &byte, 1) != 1) _exit(1);
      if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) (void)!write(ready[1], "1", 1);
      for (;;) pause();
    }
    close(ready[1]);
    close(go[0]);
    FReady = ready[0];
    FGo = go[1];
    if (FPid > 0 && AWhen == Now) FHolds = TakeTheLock();
  }
  ~TWriterProcess() {
    close(FReady);
    close(FGo);
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  // Made Now: whether it holds the lock.
  bool Ready() const { return FHolds; }
  pid_t Pid() const { return FPid; }
  // Tells a writer made WhenTold to take the lock and waits until it holds
  // it; false when it could not.
  bool TakeTheLock() {
    char byte = 0;
    if (FPid <= 0 || write(FGo, "1", 1) != 1) return false;
    return read(FReady, &byte, 1) == 1;
  }

private:
  pid_t FPid = -1;
  int FReady = -1;
  int FGo = -1;
  bool FHolds = false;
};
#endif

// A write that drops every table: cut short, its journal holds every page in
// use, each zeroed as it is freed.
inline void DropEveryTable(TDatabaseConnection& AWriter) {
  AWriter.Execute("PRAGMA secure_delete = ON");
  std::vector<std::string> tables;
  {
    TDatabaseQuery names(AWriter, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
    while (names.Next()) tables.push_back(names.Value(0).AsText());
  }
  for (const std::string& table : tables) AWriter.Execute("DROP TABLE \"" + table + "\"");
}

// The learner database's file, its write-ahead log and the log's index.
inline const std::vector<std::string> kLogFiles = {"", "-wal", "-shm"};

// Rows too big for a small cache, so that a write's pages reach the file
// before it commits.
inline void WriteAPageARow(TDatabaseConnection& AWriter) {
  AWriter.Execute("CREATE TABLE cut_short (bytes BLOB)");
  for (int32_t row = 0; row < 64; ++row) AWriter.Execute("INSERT INTO cut_short VALUES (zeroblob(4000))");
}

class StudyStoresTest : public testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(Folder / "decks");
    std::filesystem::copy_file(ShippedDeckFolder() + PlatformFiles::PathDelim + ShippedDeckId + ".db", Deck());
  }

  TStudyStores* Open() { return New<TStudyStores>(Runtime.Runtime(), Folder / "decks", ShippedDeckId, Users()); }
  std::string Users() const { return Folder / "users"; }
  std::string Deck() const { return Folder.At({"decks", std::string(ShippedDeckId) + ".db"}); }
  std::string Learner() const { return Folder.At({"users", "QuilloSRS.db"}); }
  std::string Backups() const { return Folder.At({"users", "Backups"}); }

  // A learner with history: AAnswers answers in the database and the event
  // log, all copied into the database once the stores are closed.
  void Study(int32_t AAnswers = 8, const std::string& ALearner = TStudyLoop::DefaultUserId, int64_t AStartMs = kStart) {
    TStudyStores* stores = Open();
    {
      TStudyLoop loop(*stores, ALearner, AStartMs, 3);
      TStudyPlan plan;
      plan.Answers = AAnswers;
      ASSERT_EQ(loop.Run(plan), plan.Answers);
    }
    stores->Free();
    ASSERT_GT(PlatformFiles::FileSize(Learner()), 0);
  }

  // Today's backup of the learner database, made as the product makes it,
  // and an older one; also a partial copy left by a failed backup. Answers
  // the newest backup's path.
  std::string MakeBackups() {
    TStudyStores* stores = Open();
    TSmartFolder* folder = New<TSmartFolder>(stores, nullptr, Backups());
    const std::string today = New<TAutoBackupManager>(stores, stores->LearnerStore(), folder, kBackupPrefix)->ForceBackup();
    stores->Free();
    std::filesystem::copy_file(today, Folder.At({"users", "Backups", "2020-01-01-pellu-user-1.db"}));
    TTempFolder::WriteBytes(Folder.At({"users", "Backups", "2099-12-31-pellu-user-1.db.partial"}), "half a copy");
    return today;
  }

  // The learner database and its rollback journal as a kill leaves them in
  // the middle of a write: the file changed, the journal hot beside it. AWrite
  // runs inside the write, with too small a cache to hold it, so its pages
  // reach the file before any commit.
  void CutAWriteShort(const std::function<void(TDatabaseConnection&)>& AWrite) {
    std::filesystem::create_directories(Users());
    const std::string before = TTempFolder::Exists(Learner()) ? TTempFolder::ReadBytes(Learner()) : std::string();
    std::string file;
    std::string journal;
    {
      TDatabaseConnection writer;
      writer.Params.Database = Learner();
      writer.Params.Pragmas = {{"journal_mode", "DELETE"}, {"cache_size", "4"}};
      writer.Open();
      writer.Execute("BEGIN IMMEDIATE");
      AWrite(writer);
      file = TTempFolder::ReadBytes(Learner());
      journal = TTempFolder::ReadBytes(Learner() + "-journal");
      writer.Rollback();
    }
    ASSERT_NE(file, before) << "the write did not reach the file";
    ASSERT_FALSE(journal.empty()) << "no journal";
    TTempFolder::WriteBytes(Learner(), file);
    TTempFolder::WriteBytes(Learner() + "-journal", journal);
  }

  // The learner database as a kill leaves it after a commit to its
  // write-ahead log: the commit in the log beside the file, not yet copied
  // into it. APages: the database's pages with the commit. AWrite is the
  // commit.
  void CommitToTheLog(int64_t& APages, const std::function<void(TDatabaseConnection&)>& AWrite = WriteAPageARow) {
    std::vector<std::string> files(kLogFiles.size());
    {
      TDatabaseConnection writer;
      writer.Params.Database = Learner();
      writer.Params.Pragmas = {{"journal_mode", "WAL"}, {"wal_autocheckpoint", "0"}};
      writer.Open();
      writer.Execute("BEGIN IMMEDIATE");
      AWrite(writer);
      writer.Commit();
      for (size_t i = 0; i < files.size(); ++i) files[i] = TTempFolder::ReadBytes(Learner() + kLogFiles[i]);
    }
    APages = PlatformFiles::FileSize(Learner()) / kPage;
    ASSERT_FALSE(files[1].empty()) << "no log";
    for (size_t i = 0; i < files.size(); ++i) TTempFolder::WriteBytes(Learner() + kLogFiles[i], files[i]);
  }

  // The learner database's files (by kLogFiles) as a kill leaves them right
  // after AAnswers more answers: read while the stores are open.
  std::vector<std::string> StudyAndKill(int32_t AAnswers) {
    TStudyStores* stores = Open();
    {
      TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, kStart, 3);
      TStudyPlan plan;
      plan.Answers = AAnswers;
      EXPECT_EQ(loop.Run(plan), plan.Answers);
    }
    std::vector<std::string> files;
    for (const std::string& suffix : kLogFiles) files.push_back(TTempFolder::ReadBytes(Learner() + suffix));
    stores->Free();
    return files;
  }

  // A log that holds every page of the learner database as it is now, as a
  // VACUUM leaves it when no checkpoint follows.
  std::string WholeLog() {
    TDatabaseConnection writer;
    writer.Params.Database = Learner();
    writer.Params.Pragmas = {{"journal_mode", "WAL"}, {"wal_autocheckpoint", "0"}};
    writer.Open();
    writer.Execute("VACUUM");
    return TTempFolder::ReadBytes(Learner() + "-wal");
  }

  // The study tool's start: the stores opened, the learner's answers the
  // database lacks brought back from the event log, nothing studied.
  void Start() {
    TStudyStores* stores = Open();
    { TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, kStart, 3); }
    stores->Free();
  }

  // The users folder holds every answer of the event log in its learner
  // database, and AAnswers in all.
  void ExpectEveryAnswer(size_t AAnswers) {
    std::vector<std::string> broken;
    std::set<std::string> stored;
    for (const TStoredAnswer& row : StoredAnswers(*OpenLearnerDatabase(Users()))) stored.insert(row.EventId);
    EXPECT_EQ(stored.size(), AAnswers);
    for (const TStoredAnswer& answer : LoggedAnswers(Users(), broken))
      EXPECT_EQ(stored.count(answer.EventId), 1u) << answer.Key() << " is not in the learner database";
  }

  // A copy of the users folder as it is now, which PutBackUsers puts back.
  void KeepUsers() {
    // Into a folder not there yet: the Windows library refuses to copy a folder onto one that is.
    std::filesystem::copy(Users(), KeptUsers.At({"users"}), std::filesystem::copy_options::recursive);
  }
  void PutBackUsers() {
    std::filesystem::remove_all(Users());
    std::filesystem::copy(KeptUsers.At({"users"}), Users(), std::filesystem::copy_options::recursive);
  }

  // For each case of a table: the kept users folder put back, the case's
  // Leave run, then ACheck; a fatal failure ends the table.
  template <class TCase>
  void RunCases(const std::vector<TCase>& ACases, const std::function<void(const TCase&)>& ACheck) {
    for (const TCase& c : ACases) {
      SCOPED_TRACE(c.Name);
      PutBackUsers();
      c.Leave();
      if (HasFatalFailure()) return;
      ACheck(c);
      if (HasFatalFailure()) return;
    }
  }

  // Every file of the users folder, by its path there, and a digest of it.
  std::map<std::string, size_t> Digests() const {
    std::map<std::string, size_t> digests;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Users()))
      if (entry.is_regular_file())
        digests[entry.path().string()] = std::hash<std::string>()(TTempFolder::ReadBytes(entry.path().string()));
    return digests;
  }

  // The start is refused for what ALeftover makes of the learner database,
  // AProblem, both named, and no file of the users folder changes. The
  // database is made again once both are moved away.
  void ExpectRefusedOnACopy(const std::string& ALeftover, const std::string& ABackup,
                            const std::string& AProblem = kDamagedOnACopy) {
    const std::map<std::string, size_t> before = Digests();
    const std::string message = RaisedMessage([&] { Open(); });
    const std::string remade = "; moving it and its leftover away makes it again from the event log beside it";
    EXPECT_TRUE(message.starts_with("Learner database " + Learner() + ": " + AProblem + " (")) << message;
    EXPECT_TRUE(message.ends_with("); its leftover " + ALeftover +
                                  " was not taken in. Neither was changed; a leftover that is not this database's can "
                                  "be moved away, and the database then starts as it is" + remade +
                                  "; the newest backup to restore it from is " + ABackup + "."))
        << message;
    EXPECT_EQ(Digests(), before) << "a file was changed";
  }

  // The start is refused for AJournal beside the learner database, a
  // rollback journal, with AOthers (a log) not taken in either, and no file
  // of the users folder changes.
  void ExpectJournalRefused(const std::string& ABackup, bool ABesideALog = false) {
    const std::map<std::string, size_t> before = Digests();
    const std::string journal = Learner() + "-journal";
    EXPECT_EQ(RaisedMessage([&] { Open(); }),
              "Learner database " + Learner() + ": a rollback journal is not this database's own; " +
                  (ABesideALog ? "its leftovers " + journal + " and " + Learner() + "-wal were not taken in. None of "
                                 "the three was changed"
                               : "its leftover " + journal + " was not taken in. Neither was changed") +
                  "; a leftover that is not this database's can be moved away, and the database then starts as it "
                  "is; moving it and its leftover" + (ABesideALog ? "s" : "") +
                  " away makes it again from the event log beside it; the newest backup to restore it from is " +
                  ABackup + ".");
    EXPECT_EQ(Digests(), before) << "a file was changed";
  }

  void DropEventLog() {
    for (const std::string& name : TTempFolder::Names(Users()))
      if (name.find(Quillo::TQuilloRuntime::EventLogName) != std::string::npos) std::filesystem::remove(Folder.At({"users", name}));
  }

  TTempFolder Folder;
  TTempFolder KeptUsers;
  TStudyRuntime Runtime{Folder / "support"};
};

}  // namespace Testing
}  // namespace Kova
