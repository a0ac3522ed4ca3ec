#include "Kova.SRS.Storage.LearnerDatabaseGuard.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Kova.Dev.DateText.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Files.h"
#include "Kova.SRS.Storage.AnswerBackups.h"
#include "Kova.SRS.Storage.FoldersOwn.h"
#include "Kova.Storage.Data.AutoBackup.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "Kova.Storage.Data.Leftovers.h"
#include "Kova.Storage.Data.PageCheck.h"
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


// Reads the log whole: only on the way to a refusal, or for a database made again.
bool HoldsLines(IStorageLineLog& ALog) {
  bool found = false;
  ALog.ProcessLines([&](const std::string&, int32_t) { found = true; }, 4096);
  return found;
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
std::string CauseInWords(const std::exception& AError, const std::string& ADatabase, int64_t ARoom) {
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

// Find gives one leftover or two.
std::string Names(const std::vector<std::string>& ALeftovers) {
  return ALeftovers.size() == 1 ? "its leftover " + ALeftovers[0]
                                : "its leftovers " + ALeftovers[0] + " and " + ALeftovers[1];
}

// The database and ALeftovers, as moving them away names them.
std::string WithLeftovers(const std::vector<std::string>& ALeftovers) {
  return ALeftovers.empty() ? "it" : ALeftovers.size() == 1 ? "it and its leftover" : "it and its leftovers";
}

std::string NotTakenIn(const std::vector<std::string>& ALeftovers) {
  return Names(ALeftovers) + (ALeftovers.size() == 1 ? " was" : " were") + " not taken in";
}

// Refuses ADatabase for AProblem, saying what was done about it (ALeft),
// then, where the event log holds lines (ALines) to make it again from and
// the file is there, that moving it and ALeftovers away does, and where to
// restore it from. Every refusal says it so.
[[noreturn]] void Refuse(const std::string& ADatabase, const std::string& AProblem, const std::string& ALeft,
                         const std::vector<std::string>& ALeftovers, bool ALines, TKovaFolder* ABackups) {
  // Only a backup holding answers gives the learner's data back; the newest comes first.
  const std::vector<TBackupInfo> found = TSRSAnswerBackups::List(ABackups);
  const std::string restore =
      found.empty()
          ? "there is no backup in " + ABackups->GetPath() + " to restore it from"
          : "the newest backup to restore it from is " + ABackups->GetPath() + PlatformFiles::PathDelim +
                found.front().Filename;
  // A missing file has nothing to move away.
  const std::string makesAgain =
      ALines && PlatformFiles::FileSize(ADatabase) >= 0
          ? "; moving " + WithLeftovers(ALeftovers) + " away makes it again from the event log beside it"
          : "";
  throw ESRSLearnerDatabaseDamaged(AProblem + ". " + ALeft + makesAgain + "; " + restore + ".");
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

// Whether ASchema of AConnection holds a table of the learner's.
bool HasLearnerTables(TDatabaseConnection& AConnection, const char* ASchema) {
  TDatabaseQuery tables(AConnection, std::string("SELECT 1 FROM ") + ASchema +
                                         ".sqlite_master WHERE type = 'table' AND name LIKE 'srs\\_%' ESCAPE '\\'");
  return tables.Next();
}

// Answers are only ever added, and the learner's row keeps the uuid it was
// made with: what the learner's own newer log makes holds every answer and
// the learner of the file read alone. Read alone or not, what it makes must
// be the folder's.
TLeftoverOwnCheck WhatTheLogLacks(IStorageLineLog& AEventLog) {
  return [&AEventLog](TDatabaseConnection& AConnection, bool AAlone) -> std::string {
    if (AAlone) {
      if (const int32_t answers = RowsNotMade(AConnection, "srs_answer_events", "uuid"); answers > 0)
        return std::to_string(answers) + (answers == 1 ? " answer" : " answers") +
               " of the database not in what it makes";
      if (RowsNotMade(AConnection, "srs_user_state", "uuid, user_uuid") > 0)
        return "the database's learner not in what it makes";
    }
    return TSRSFoldersOwn::NotTheFolders(AConnection, "main", "what it makes", AEventLog);
  };
}

// Refuses ADatabase for the cause AError names, when it names one; ALeftovers
// are the leftovers it found not taken in (none when there are none).
void RefuseForItsCause(const EDatabaseError& AError, const std::string& ADatabase,
                       const std::vector<std::string>& ALeftovers) {
  const std::string cause = CauseInWords(AError, ADatabase, 0);
  if (cause.empty()) return;
  throw Exception(EDatabaseError::AboutFile(TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
                                            ALeftovers.empty() ? cause + ". " + kLeftAsItIs
                                                               : cause + "; " + NotTakenIn(ALeftovers) +
                                                                     ". Neither was changed") +
                  ".");
}

// That no file was changed, of the database and ALeftovers.
std::string NoneChanged(const std::vector<std::string>& ALeftovers) {
  return ALeftovers.empty()         ? kLeftAsItIs
         : ALeftovers.size() == 1 ? "Neither was changed"
                                  : "None of the three was changed";
}

// AConnection opened on ADatabase, or the file refused when it is no
// database, a damaged one or one another program holds; ALeftovers as
// RefuseForItsCause takes them.
void OpenOrRefuse(TDatabaseConnection& AConnection, const std::string& ADatabase, bool AReadOnly,
                  IStorageLineLog& AEventLog, TKovaFolder* ABackups, const std::vector<std::string>& ALeftovers) {
  AConnection.Params.Database = ADatabase;
  AConnection.Params.Label = TSRSLearnerDatabaseGuard::DatabaseLabel;
  AConnection.Params.ReadOnly = AReadOnly;
  AConnection.Params.LoginTimeout = kLookWaitSeconds;
  try {
    AConnection.Open();
  } catch (const EDatabaseError& e) {
    RefuseForItsCause(e, ADatabase, ALeftovers);
    if (!e.IsDamagedFile()) throw;
    Refuse(ADatabase, e.Message, kLeftAsItIs, ALeftovers, HoldsLines(AEventLog), ABackups);
  }
}

// Refuses ADatabase, read alone, when a page of it is damaged or its
// learners are not the folder's; ALeftovers: those found beside it, which
// hold nothing. Before anything is taken in, dropped or opened beside it:
// every file stays as it is. A file that is no database is left to the open
// after, which names what is wrong. True when the file alone passed and
// holds the learner's tables.
bool RuleOnTheFileAlone(const std::string& ADatabase, const std::vector<std::string>& ALeftovers,
                        IStorageLineLog& AEventLog, TKovaFolder* ABackups) {
  if (PlatformFiles::FileSize(ADatabase) <= 0) return false;
  TDatabaseConnection connection;
  connection.Params.Database = ":memory:";
  connection.Open();
  std::string problem;
  // Another folder's is told by the event log's lines.
  bool lines = true;
  bool learners = false;
  try {
    // Immutable: the engine reads the file and nothing beside it, and locks nothing.
    TDatabaseQuery attach(connection, "ATTACH :file AS alone");
    attach.Bind("file", TDatabaseFiles::URI(ADatabase, "mode=ro&immutable=1"));
    attach.Execute();
    TDatabaseQuery schema(connection, "SELECT count(*) FROM alone.sqlite_master");
    schema.Next();
    // Every page: the start reads few of them, and a write over a damaged one spreads the damage.
    if (const std::string fault = TDatabasePageCheck::PagesFault(connection, "alone"); !fault.empty()) {
      problem = "damaged (" + fault + ")";
      lines = HoldsLines(AEventLog);
    } else if (const std::string other = TSRSFoldersOwn::NotTheFolders(connection, "alone", "the database", AEventLog); !other.empty()) {
      problem = "another folder's (" + other + ")";
    } else {
      learners = HasLearnerTables(connection, "alone");
    }
  } catch (const EDatabaseError& e) {
    if (!e.IsDamagedFile()) throw;
    // No database at all is named so by the open that follows, which makes
    // nothing beside such a file. A schema that cannot be read is damage,
    // found here: that open would leave the engine's files beside it.
    if (!e.IsNotADatabase()) {
      problem = "damaged (" + TDatabasePageCheck::FaultOf(e) + ")";
      lines = HoldsLines(AEventLog);
    }
  }
  if (problem.empty()) return learners;
  Refuse(ADatabase,
         EDatabaseError::AboutFile(TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
                                   problem + (ALeftovers.empty() ? std::string() : "; " + NotTakenIn(ALeftovers))),
         NoneChanged(ALeftovers), ALeftovers, lines, ABackups);
}

constexpr const char* kMayBeMovedAway =
    "; a leftover that is not this database's can be moved away, and the database then starts as it is";

// What CheckLeftovers found: a journal beside the database that holds
// nothing, to be dropped (empty: none), and whether the leftovers were taken
// in on a copy, where what they make was held to the folder's rule.
struct TLeftoversLook {
  std::string Dropped;
  bool OnACopy = false;
};

// Each leftover is taken in only when that makes a whole file of the
// database: a database the engine finds whole, or an empty file, which the
// store makes again. Otherwise nothing is touched.
TLeftoversLook CheckLeftovers(const std::string& ADatabase, const std::vector<std::string>& ALeftovers,
                              IStorageLineLog& AEventLog, TKovaFolder* ABackups) {
  bool empties = false;
  bool holdsSomething = false;
  TLeftoversLook look;
  std::vector<std::string> checked;
  for (const std::string& leftover : ALeftovers) {
    const TLeftoverOutcome outcome = TDatabaseLeftovers::Outcome(ADatabase, leftover);
    if (outcome.Fault.empty() && leftover.ends_with(kJournalSuffix) && !outcome.Empty) {
      // The database keeps a log: a journal that holds nothing changes
      // nothing, one that holds pages would put older ones or another
      // database's over it. Only where another tool switched the database
      // to a journal and was cut short can it be the file's own: it is then
      // held to a log's proof.
      if (outcome.HoldsNothing) {
        look.Dropped = leftover;
        continue;
      }
      if (!TDatabaseLeftovers::KeepsAJournal(ADatabase))
        Refuse(ADatabase,
               EDatabaseError::AboutFile(TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
                                         "a rollback journal is not this database's own; " + NotTakenIn(ALeftovers)),
               NoneChanged(ALeftovers) + kMayBeMovedAway, ALeftovers, HoldsLines(AEventLog), ABackups);
    }
    empties |= outcome.Empty;
    holdsSomething |= !outcome.HoldsNothing;
    checked.push_back(leftover);
    if (outcome.Fault.empty()) continue;
    Refuse(ADatabase,
           EDatabaseError::AboutFile(TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
                                     outcome.Fault + "; " + NotTakenIn({leftover})),
           "Neither was changed", {leftover}, HoldsLines(AEventLog), ABackups);
  }
  if (empties || !holdsSomething) return look;
  look.OnACopy = true;
  // Pages the leftover does not hold may still be damaged, and a leftover
  // may be another database's or an older one of its own: only the engine,
  // taking it in, tells.
  TLeftoverOutcome onACopy;
  try {
    onACopy = TDatabaseLeftovers::OutcomeOnACopy(ADatabase, checked, WhatTheLogLacks(AEventLog));
  } catch (const std::exception& e) {
    // The copy, and as much again for what the engine writes taking the
    // leftovers in on it.
    int64_t copy = PlatformFiles::FileSize(ADatabase);
    for (const std::string& leftover : checked) copy += PlatformFiles::FileSize(leftover);
    const std::string cause = CauseInWords(e, ADatabase, 2 * copy);
    throw Exception(EDatabaseError::AboutFile(
        TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
        Names(checked) + " could not be checked on a copy beside it" +
            (cause.empty() ? std::string(" (") + e.what() +
                                 "). Neither was changed; the check needs room on the disk for a copy of both."
                           : ": " + cause + ". Neither was changed.")));
  }
  if (onACopy.Fault.empty()) return look;
  Refuse(ADatabase,
         EDatabaseError::AboutFile(TSRSLearnerDatabaseGuard::DatabaseLabel, ADatabase,
                                   onACopy.Fault + "; " + NotTakenIn(checked)),
         std::string("Neither was changed") + kMayBeMovedAway, checked, HoldsLines(AEventLog), ABackups);
}

// A read-only connection cannot roll back a journal a cut left, nor take in
// a log; the engine does both for one that may write, under the write lock.
// A first start cut short may then leave an empty file, which a commit would
// make an empty database: the lock is let go unwritten.
void TakeInLeftovers(const std::string& ADatabase, const std::vector<std::string>& ALeftovers,
                     IStorageLineLog& AEventLog, TKovaFolder* ABackups) {
  TDatabaseConnection recovery;
  OpenOrRefuse(recovery, ADatabase, false, AEventLog, ABackups, ALeftovers);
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
  // Whether the folder's rule was held to what the database is once its leftovers are taken in.
  bool ruled = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kLookWaitSeconds);
  for (std::vector<std::string> leftovers = TDatabaseLeftovers::Find(ADatabase); !leftovers.empty();
       leftovers = TDatabaseLeftovers::Find(ADatabase)) {
    const std::vector<TFileStamp> before = StampsOf(ADatabase, leftovers);
    TLeftoversLook look;
    try {
      look = CheckLeftovers(ADatabase, leftovers, AEventLog, ABackups);
      // Beside leftovers that hold nothing, the file alone is the database.
      if (!look.OnACopy) RuleOnTheFileAlone(ADatabase, leftovers, AEventLog, ABackups);
    } catch (const std::exception&) {
      // Files that changed meanwhile are another process's write going on,
      // not what a cut left: the look waits for it, then looks again.
      if (!ChangedSince(before, ADatabase, leftovers) || std::chrono::steady_clock::now() > giveUp) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(kLookAgainMs));
      continue;
    }
    if (!look.Dropped.empty()) {
      TDatabaseFiles::Remove(look.Dropped);
      DevLogger->Log("TSRSLearnerDatabaseGuard: dropped " + look.Dropped + ", a rollback journal that held nothing",
                     LogDataStores);
      std::erase(leftovers, look.Dropped);
    }
    if (!leftovers.empty()) {
      // An empty file beside a log of every page, checked on a copy, is a whole database.
      if (look.OnACopy) TDatabaseLeftovers::GiveAPage(ADatabase, leftovers);
      TakeInLeftovers(ADatabase, leftovers, AEventLog, ABackups);
    }
    ruled = true;
    break;
  }
  // Before the read-only open, which may leave the engine's files beside it.
  // A file alone that passed and holds the learner's tables needs no open
  // of its own: the store's open finds a lock another program holds.
  if (!ruled && RuleOnTheFileAlone(ADatabase, {}, AEventLog, ABackups)) return;
  const int64_t size = PlatformFiles::FileSize(ADatabase);
  if (size < 0) return;
  if (size > 0) {
    TDatabaseConnection connection;
    OpenOrRefuse(connection, ADatabase, true, AEventLog, ABackups, {});
    if (HasLearnerTables(connection, "main")) return;
  }
  // A first start cut short, or a file a tool emptied: the store makes the
  // tables as for a new learner, and the start brings the event log's lines back.
  if (HoldsLines(AEventLog))
    DevLogger->Log("TSRSLearnerDatabaseGuard: " + ADatabase +
                       " holds no table of the learner's; it is made again from the event log",
                   LogDataStores);
}

void TSRSLearnerDatabaseGuard::Opening(const std::string& ADatabase, const std::function<void()>& AOpen) {
  KOVA_TRACK();
  if (BeforeOpening) BeforeOpening();
  try {
    AOpen();
  } catch (const EDatabaseError& e) {
    if (e.IsLocked()) RefuseForItsCause(e, ADatabase, {});
    throw;
  }
}

std::string TSRSLearnerDatabaseGuard::CauseOf(const std::exception& AError, const std::string& ADatabase) {
  KOVA_TRACK();
  return CauseInWords(AError, ADatabase, 0);
}

}  // namespace Kova
