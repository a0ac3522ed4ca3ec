#pragma once
// TSRSLearnerDatabaseGuard: looks at a learner's database before anything opens
// it for writing, so that a file that lost the learner's data is never written
// over. A missing file with nothing beside it is a new learner. An empty one
// (zero bytes) is a first start cut short, unless the learner's history lies
// beside it: lines in the event log, or backups in the backup folder. The
// database keeps a write-ahead log, never a rollback journal: beside a file
// with content, a journal that holds nothing is dropped (and logged) and
// changes no other check, one that holds pages is refused, every file named
// and left as it is. A journal
// or write-ahead log left beside the file is taken in by the engine, on a
// connection that may write, under the write lock, but only when that makes a
// whole file: a database the engine finds whole once it took the leftover in
// on a copy, or a first start's own empty file with no history beside it (a
// rolled-back first start may leave the file empty, a cut one no file beside
// a leftover that holds nothing). A log must also be the database's own newer
// state: what it makes holds every answer and the learner of the file read
// alone, or, where a checkpoint cut short or damage left the file unreadable
// alone, some answer or the state of a learner whose lines the event log
// holds (the log is read only then); an
// older log of the learner's, or another learner's, is not. Otherwise the
// database and its leftover are refused, both named, and neither touched; so
// are they when the copy cannot be made, or the leftover taken in, for a cause
// the refusal names: a full disk (with the room the copy needs), a folder that
// cannot be written, a read-only disk, another program using the database (by
// name and process where the system tells). A leftover that holds nothing (a
// log without a commit, a journal that is not hot) needs no copy. A leftover
// that changes or goes while it is looked at is another process's write going
// on: the look waits for it (up to 5 s) and
// looks again. Any other file is opened read-only and read once. An empty file with history, a
// file that is no database and a damaged one are refused:
// ESRSLearnerDatabaseDamaged names the file, says what is wrong and names the
// newest backup to restore it from; every file stays as it was. Other errors of
// the read-only open pass on as they are.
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
};

}  // namespace Kova
