#pragma once
// TSRSLearnerDatabaseGuard: looks at a learner's database before anything opens
// it for writing, so that a file that lost the learner's data is never written
// over, and another folder's is never taken for the learner's. What the event
// log can make, it makes: a missing file, an empty one (zero bytes) or a first
// start's file that holds none of the learner's tables goes on, and the store
// makes the tables as for a new learner (logged where the event log holds
// lines, whose answers the start then brings back); so does a leftover that
// makes only such a file. A log of every page makes the database whatever
// the file holds: beside an empty file, which then gets a page first, it is
// taken in as any log is. A journal or write-ahead log left beside the file
// is taken in by the engine, on a connection that may write, under the write
// lock, but only when that makes a whole file of the database that is its
// own: taken in on a copy, what it makes is whole, holds every answer and the
// learner of the file read alone, where the file can be read alone, and is
// the folder's. The database keeps a log, never a rollback journal: beside a
// file with content, a journal that holds nothing is dropped (and logged) and
// changes no other check; one that holds pages is refused, unless the file's
// header says it keeps a journal (another tool switched it from the log and
// was cut short): that one is held to a log's proof. A database must be the
// folder's as TSRSFoldersOwn tells it from the event log (the leftovers'
// result, or the file read alone, is what is held to it). Whatever
// fails a proof is refused, every file named and none touched; so is what
// cannot be copied or taken in for a cause the refusal names: a full disk
// (with the room the copy needs), a folder that cannot be written, a
// read-only disk, another program using the database (by name and process
// where the system tells). A leftover that holds nothing (a log without a
// commit, a journal that is not hot) needs no copy. A leftover that changes
// or goes while it is looked at is another process's write going on: the
// look waits for it (up to 5 s) and looks again. Every page of the file read
// alone is checked (the engine's quick check) before any connection opens it
// or anything beside it: damage in a page the start never reads would
// otherwise be written over. A file alone that passes and holds the
// learner's tables needs no more; otherwise (taken-in leftovers, no tables)
// it is opened read-only and read once. A file that is no database and a
// damaged one are refused:
// ESRSLearnerDatabaseDamaged names the file and says what is wrong. Every
// refusal of ESRSLearnerDatabaseDamaged says that moving the file (and the
// leftovers it names) away makes it again from the event log where that
// holds lines, and the newest backup holding answers to restore it from
// (none when none does); every file stays as it was. Other errors of the
// read-only open pass on as they are.
#include <functional>
#include <string>

#include "Kova.Platform.Exception.h"

namespace Kova {

class IStorageLineLog;
class TKovaFolder;

class ESRSLearnerDatabaseDamaged : public Exception {
public:
  using Exception::Exception;
};

class TSRSLearnerDatabaseGuard {
public:
  TSRSLearnerDatabaseGuard() = delete;

  // What errors call the learner's database.
  static constexpr const char* DatabaseLabel = "Learner database";

  // ADatabase: the database file; AEventLog: the learner's event log;
  // ABackups: the folder of its backups (named as TAutoBackupManager names
  // them, of any prefix), which need not exist.
  static void Check(const std::string& ADatabase, IStorageLineLog& AEventLog, TKovaFolder* ABackups);
  // Runs AOpen, what opens and first writes ADatabase once Check passed:
  // another program holding the database is named as Check's refusals name
  // it, the file left as it is; any other error passes on as it is.
  static void Opening(const std::string& ADatabase, const std::function<void()>& AOpen);
  // Run by Opening before AOpen when set: a test's hold between the check
  // and the open. One thread's start at a time.
  static inline std::function<void()> BeforeOpening;
  // The cause a failure met on ADatabase names, in words: "another program
  // is using it (name, process N)", "the disk is full", "the disk is
  // read-only", "the folder ... cannot be written"; empty when it names none.
  static std::string CauseOf(const std::exception& AError, const std::string& ADatabase);
};

}  // namespace Kova
