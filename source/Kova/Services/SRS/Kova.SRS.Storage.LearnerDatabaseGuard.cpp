#include "Kova.SRS.Storage.LearnerDatabaseGuard.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Kova.Dev.DateText.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Files.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.Storage.Data.AutoBackup.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "Kova.Storage.Data.Leftovers.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.Types.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Another process may be making the file a database at this moment; the
// look waits for it, as the store's own connections do.
constexpr int kLookWaitSeconds = 5;

// A file's size and time of last write; a size of -1 when it is gone.
using TFileStamp = std::pair<int64_t, int64_t>;

// How long a look waits before it looks again at files that were changing.
constexpr int kLookAgainMs = 20;

TFileStamp StampOf(const std::string& APath) {
  // Both from one look, so a file cannot go between them.
  PlatformFiles::TFileStamp stamp{-1, -1};
  PlatformFiles::GetFileStamp(APath, stamp);
  return {stamp.Size, stamp.LastWriteUtcMillis};
}

std::vector<TFileStamp> StampsOf(const std::string& ADatabase, const std::vector<std::string>& ALeftovers) {
  std::vector<TFileStamp> stamps;
  for (const std::string& path : ALeftovers) stamps.push_back(StampOf(path));
  stamps.push_back(StampOf(ADatabase));
  return stamps;
}

// Whether the database or a leftover changed since ABefore, or a leftover
// is gone, perhaps already before ABefore was taken.
bool ChangedSince(const std::vector<TFileStamp>& ABefore, const std::string& ADatabase,
                  const std::vector<std::string>& ALeftovers) {
  const std::vector<TFileStamp> now = StampsOf(ADatabase, ALeftovers);
  return now != ABefore ||
         std::any_of(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(ALeftovers.size()),
                     [](const TFileStamp& AStamp) { return AStamp.first < 0; });
}

std::vector<TBackupInfo> BackupsIn(TKovaFolder* AFolder) {
  return AFolder->Exists() ? TAutoBackupManager::ListBackups(AFolder, "") : std::vector<TBackupInfo>{};
}

// The learner's history: lines in the event log, or backups.
bool HasHistory(IStorageLineLog& ALog, const std::vector<TBackupInfo>& ABackups) {
  if (!ABackups.empty()) return true;
  bool found = false;
  ALog.ProcessLines([&](const std::string&, int32_t) { found = true; }, 4096);
  return found;
}

// AProblem, what was done about it (ALeft), then where to restore the file
// from.
[[noreturn]] void Refuse(const std::string& AProblem, const std::string& ALeft, TKovaFolder* ABackups,
                         const std::vector<TBackupInfo>& AFound) {
  const auto newest = std::max_element(AFound.begin(), AFound.end(), [](const TBackupInfo& a, const TBackupInfo& b) {
    return a.BackupDate != b.BackupDate ? a.BackupDate < b.BackupDate : a.Filename < b.Filename;
  });
  const std::string restore =
      newest == AFound.end()
          ? "there is no backup in " + ABackups->GetPath() + " to restore it from"
          : "the newest backup to restore it from is " + ABackups->GetPath() + PlatformFiles::PathDelim + newest->Filename;
  throw ESRSLearnerDatabaseDamaged(AProblem + ". " + ALeft + "; " + restore + ".");
}

// The programs other than this one that have the database open.
std::string WhoUses(const std::string& ADatabase) {
  std::vector<PlatformFiles::TProcessName> found = PlatformFiles::LockingProcesses(ADatabase);
  // In log mode every connection locks the log's index, the writer there too.
  for (const PlatformFiles::TProcessName& process : PlatformFiles::LockingProcesses(ADatabase + "-shm"))
    if (std::none_of(found.begin(), found.end(), [&](const auto& AKnown) { return AKnown.Id == process.Id; }))
      found.push_back(process);
  std::string names;
  for (const PlatformFiles::TProcessName& process : found)
    names += (names.empty() ? " (" : ", ") + (process.Name.empty() ? std::string() : process.Name + ", ") +
             "process " + std::to_string(process.Id);
  return names.empty() ? names : names + ")";
}

// What a failure says of the learner's disk, folder or database, in words
// that name its cause; empty when it names none. ARoom: the bytes a check
// on a copy beside the database needs, said when the disk is full (0: none).
std::string CauseOf(const std::exception& AError, const std::string& ADatabase, int64_t ARoom) {
  bool full = false, readOnly = false, denied = false;
  if (const auto* engine = dynamic_cast<const EDatabaseError*>(&AError)) {
    if (engine->IsLocked()) return "another program is using it" + WhoUses(ADatabase);
    full = engine->IsDiskFull();
  } else if (const auto* call = dynamic_cast<const EInOutError*>(&AError)) {
    full = PlatformFiles::IsDiskFull(call->Error);
    readOnly = PlatformFiles::IsReadOnlyDisk(call->Error);
    denied = PlatformFiles::IsWriteDenied(call->Error);
  } else if (const auto* library = dynamic_cast<const std::system_error*>(&AError)) {
    const std::error_condition condition = library->code().default_error_condition();
    full = condition == std::errc::no_space_on_device;
    readOnly = condition == std::errc::read_only_file_system;
    denied = condition == std::errc::permission_denied || condition == std::errc::operation_not_permitted;
  }
  if (full)
    return ARoom > 0 ? "the disk is full; the check needs " + FormatBytes(ARoom) + " free on it for its copy"
                     : "the disk is full";
  if (readOnly) return "the disk is read-only";
  if (denied)
    return "the folder " + ADatabase.substr(0, ADatabase.rfind(PlatformFiles::PathDelim)) + " cannot be written";
  return {};
}

constexpr const char* kJournalSuffix = "-journal";
constexpr const char* kLeftAsItIs = "It was left as it is";
constexpr const char* kHistoryBeside = ", while the learner's history lies beside it";

// What a start cut short left of the database, that its leftover would make
// an empty file of.
std::string WhatIsLeft(const std::string& ADatabase) {
  const int64_t size = PlatformFiles::FileSize(ADatabase);
  return size < 0 ? "missing" : size == 0 ? "empty" : "left by a first start cut short";
}

// Find gives one leftover or two.
std::string Names(const std::vector<std::string>& ALeftovers) {
  return ALeftovers.size() == 1 ? "its leftover " + ALeftovers[0]
                                : "its leftovers " + ALeftovers[0] + " and " + ALeftovers[1];
}

std::string NotTakenIn(const std::vector<std::string>& ALeftovers) {
  return Names(ALeftovers) + (ALeftovers.size() == 1 ? " was" : " were") + " not taken in";
}

// Whether the schema ASchema ("main", "alone") of AConnection holds ATable.
bool HasTable(TDatabaseConnection& AConnection, const char* ASchema, const std::string& ATable) {
  TDatabaseQuery table(AConnection,
                       std::string("SELECT 1 FROM ") + ASchema + ".sqlite_master WHERE type = 'table' AND name = :name");
  table.Bind("name", ATable);
  return table.Next();
}

// The rows of ATable in the file read alone whose AColumns no row of what
// the log made holds.
int32_t RowsNotMade(TDatabaseConnection& AConnection, const std::string& ATable, const std::string& AColumns) {
  const auto has = [&](const char* ASchema) { return HasTable(AConnection, ASchema, ATable); };
  if (!has("alone")) return 0;
  const std::string alone = "SELECT " + AColumns + " FROM alone." + ATable;
  TDatabaseQuery missing(AConnection, "SELECT count(*) FROM (" + alone +
                                          (has("main") ? " EXCEPT SELECT " + AColumns + " FROM main." + ATable : "") +
                                          ")");
  missing.Next();
  return missing.Value(0).AsInt32();
}

// The learners whose lines the event log holds.
std::set<std::string> LearnersOf(IStorageLineLog& ALog) {
  std::set<std::string> learners;
  ALog.ProcessLines(
      [&](const std::string& ALine, int32_t) {
        if (std::string learner = TSRSEventLines::LearnerOfLine(ALine); !learner.empty())
          learners.insert(std::move(learner));
      },
      1 << 16);
  return learners;
}

// Whether what the log made holds a trace of one of ALearners: the
// learner's state or an answer.
bool HoldsAnyOf(TDatabaseConnection& AConnection, const std::set<std::string>& ALearners) {
  for (const char* table : {"srs_user_state", "srs_answer_events"}) {
    if (!HasTable(AConnection, "main", table)) continue;
    for (const std::string& learner : ALearners) {
      TDatabaseQuery trace(AConnection,
                           std::string("SELECT 1 FROM main.") + table + " WHERE user_uuid = :learner LIMIT 1");
      trace.Bind("learner", learner);
      if (trace.Next()) return true;
    }
  }
  return false;
}

// Answers are only ever added, and the learner's row keeps the uuid it was
// made with: what the learner's own newer log makes holds every answer and
// the learner of the file read alone. Where the file cannot be read alone,
// the event log still names the learner: what the log makes must hold a
// trace of it. The event log is read only then, so a start after a crash
// reads no more than the database and its log.
TLeftoverOwnCheck WhatTheLogLacks(IStorageLineLog& AEventLog) {
  return [&AEventLog](TDatabaseConnection& AConnection, bool AAlone) -> std::string {
    if (AAlone) {
      if (const int32_t answers = RowsNotMade(AConnection, "srs_answer_events", "uuid"); answers > 0)
        return std::to_string(answers) + (answers == 1 ? " answer" : " answers") +
               " of the database not in what it makes";
      if (RowsNotMade(AConnection, "srs_user_state", "uuid, user_uuid") > 0)
        return "the database's learner not in what it makes";
      return {};
    }
    const std::set<std::string> learners = LearnersOf(AEventLog);
    if (!learners.empty() && !HoldsAnyOf(AConnection, learners))
      return "no answer and no state of the event log's learner in what it makes";
    return {};
  };
}

// Refuses ADatabase for the cause AError names, when it names one; ALeftovers
// are the leftovers it found not taken in (none when there are none).
void RefuseForItsCause(const EDatabaseError& AError, const std::string& ADatabase,
                       const std::vector<std::string>& ALeftovers) {
  const std::string cause = CauseOf(AError, ADatabase, 0);
  if (cause.empty()) return;
  throw Exception(EDatabaseError::AboutFile(TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
                                            ALeftovers.empty() ? cause + ". " + kLeftAsItIs
                                                               : cause + "; " + NotTakenIn(ALeftovers) +
                                                                     ". Neither was changed") +
                  ".");
}

// AConnection opened on ADatabase, or the file refused when it is no
// database, a damaged one or one another program holds; ALeftovers as
// RefuseForItsCause takes them.
void OpenOrRefuse(TDatabaseConnection& AConnection, const std::string& ADatabase, bool AReadOnly,
                  TKovaFolder* ABackups, const std::vector<std::string>& ALeftovers) {
  AConnection.Params.Database = ADatabase;
  AConnection.Params.Label = TSRSLearnerDatabaseGuard::DatabaseLabel;
  AConnection.Params.ReadOnly = AReadOnly;
  AConnection.Params.LoginTimeout = kLookWaitSeconds;
  try {
    AConnection.Open();
  } catch (const EDatabaseError& e) {
    RefuseForItsCause(e, ADatabase, ALeftovers);
    if (!e.IsDamagedFile()) throw;
    Refuse(e.Message, kLeftAsItIs, ABackups, BackupsIn(ABackups));
  }
}

constexpr const char* kMayBeMovedAway =
    "; a leftover that is not this database's can be moved away, and the database then starts as it is";

// Each leftover is taken in only when that makes a whole file of the
// database: a database the engine finds whole, or a first start's own empty
// file with no history beside it. Otherwise nothing is touched. Answers a
// journal beside the database that holds nothing, to be dropped (empty: none).
std::string CheckLeftovers(const std::string& ADatabase, const std::vector<std::string>& ALeftovers,
                           IStorageLineLog& AEventLog, TKovaFolder* ABackups) {
  const std::vector<TBackupInfo> backups = BackupsIn(ABackups);
  bool empties = false;
  bool holdsSomething = false;
  std::string dropped;
  std::vector<std::string> checked;
  for (const std::string& leftover : ALeftovers) {
    TLeftoverOutcome outcome = TDatabaseLeftovers::Outcome(ADatabase, leftover);
    if (outcome.Fault.empty() && outcome.Empty && HasHistory(AEventLog, backups))
      outcome.Fault = WhatIsLeft(ADatabase) + kHistoryBeside;
    if (outcome.Fault.empty() && leftover.ends_with(kJournalSuffix) && !outcome.Empty) {
      // The database keeps a log, never a journal: one that holds nothing
      // changes nothing, one that holds pages would put older ones or
      // another database's over it.
      if (outcome.HoldsNothing) {
        dropped = leftover;
        continue;
      }
      Refuse(EDatabaseError::AboutFile(TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
                                       "a rollback journal is not this database's own; " + NotTakenIn(ALeftovers)),
             std::string(ALeftovers.size() == 1 ? "Neither was changed" : "None of the three was changed") +
                 kMayBeMovedAway,
             ABackups, backups);
    }
    empties |= outcome.Empty;
    holdsSomething |= !outcome.HoldsNothing;
    checked.push_back(leftover);
    if (outcome.Fault.empty()) continue;
    Refuse(EDatabaseError::AboutFile(TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
                                     outcome.Fault + "; " + NotTakenIn({leftover})),
           "Neither was changed", ABackups, backups);
  }
  if (empties || !holdsSomething) return dropped;
  // Pages the leftover does not hold may still be damaged, and a log may be
  // another database's or an older one of its own: only the engine, taking
  // it in, tells.
  TLeftoverOutcome onACopy;
  try {
    onACopy = TDatabaseLeftovers::OutcomeOnACopy(ADatabase, checked, WhatTheLogLacks(AEventLog));
  } catch (const std::exception& e) {
    // The copy, and as much again for what the engine writes taking the
    // leftovers in on it.
    int64_t copy = PlatformFiles::FileSize(ADatabase);
    for (const std::string& leftover : checked) copy += PlatformFiles::FileSize(leftover);
    const std::string cause = CauseOf(e, ADatabase, 2 * copy);
    throw Exception(EDatabaseError::AboutFile(
        TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
        Names(checked) + " could not be checked on a copy beside it" +
            (cause.empty() ? std::string(" (") + e.what() +
                                 "). Neither was changed; the check needs room on the disk for a copy of both."
                           : ": " + cause + ". Neither was changed.")));
  }
  if (onACopy.Fault.empty()) return dropped;
  Refuse(EDatabaseError::AboutFile(TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
                                   onACopy.Fault + "; " + NotTakenIn(checked)),
         std::string("Neither was changed") + kMayBeMovedAway, ABackups, backups);
}

// A read-only connection cannot roll back a journal a cut left, nor take in
// a log; the engine does both for one that may write, under the write lock.
// A first start cut short may then leave an empty file, which a commit would
// make an empty database: the lock is let go unwritten.
void TakeInLeftovers(const std::string& ADatabase, const std::vector<std::string>& ALeftovers, TKovaFolder* ABackups) {
  TDatabaseConnection recovery;
  OpenOrRefuse(recovery, ADatabase, false, ABackups, ALeftovers);
  try {
    recovery.Execute("BEGIN IMMEDIATE");
  } catch (const EDatabaseError& e) {
    RefuseForItsCause(e, ADatabase, ALeftovers);
    throw;
  }
  recovery.Execute("ROLLBACK");
  recovery.Close();
}

}  // namespace

void TSRSLearnerDatabaseGuard::Check(const std::string& ADatabase, IStorageLineLog& AEventLog, TKovaFolder* ABackups) {
  KOVA_TRACK();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kLookWaitSeconds);
  for (std::vector<std::string> leftovers = TDatabaseLeftovers::Find(ADatabase); !leftovers.empty();
       leftovers = TDatabaseLeftovers::Find(ADatabase)) {
    const std::vector<TFileStamp> before = StampsOf(ADatabase, leftovers);
    std::string dropped;
    try {
      dropped = CheckLeftovers(ADatabase, leftovers, AEventLog, ABackups);
    } catch (const std::exception&) {
      // Files that changed meanwhile are another process's write going on,
      // not what a cut left: the look waits for it, then looks again.
      if (!ChangedSince(before, ADatabase, leftovers) || std::chrono::steady_clock::now() > giveUp) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(kLookAgainMs));
      continue;
    }
    if (!dropped.empty()) {
      TDatabaseFiles::Remove(dropped);
      DevLogger->Log("TSRSLearnerDatabaseGuard: dropped " + dropped + ", a rollback journal that held nothing",
                     LogDataStores);
      std::erase(leftovers, dropped);
    }
    if (!leftovers.empty()) TakeInLeftovers(ADatabase, leftovers, ABackups);
    break;
  }
  const int64_t size = PlatformFiles::FileSize(ADatabase);
  if (size < 0) return;
  if (size == 0) {
    const std::vector<TBackupInfo> backups = BackupsIn(ABackups);
    if (!HasHistory(AEventLog, backups)) return;
    Refuse(EDatabaseError::AboutFile(DatabaseLabel, ADatabase, std::string("empty") + kHistoryBeside), kLeftAsItIs,
           ABackups, backups);
  }
  TDatabaseConnection connection;
  OpenOrRefuse(connection, ADatabase, true, ABackups, {});
}

void TSRSLearnerDatabaseGuard::Opening(const std::string& ADatabase, const std::function<void()>& AOpen) {
  KOVA_TRACK();
  try {
    AOpen();
  } catch (const EDatabaseError& e) {
    if (e.IsLocked()) RefuseForItsCause(e, ADatabase, {});
    throw;
  }
}

}  // namespace Kova
