#pragma once
// TSRSFoldersOwn: whether a learner database is its folder's, told from what
// the folder's event log holds, not from the learner list, which a restore
// makes older. Every event is written to the log before its row, so a
// database of the folder holds rows whose lines the log holds: one of its
// level rows names a line of the log as its own, or, where the log lost that
// line (a power cut takes the last lines) or the database is older than its
// level rows, a line of the log is one of its events. A database that holds
// no learner's row, and any database beside a log that holds no event's line,
// is the folder's too: the log then has nothing to tell. The device id plays no
// part: a folder moved whole to another machine stays its learner's own.
// The start's check of the database and its bring-back from the log both
// hold a database to this rule.
#include <string>

namespace Kova {

class IStorageLineLog;
class TDatabaseConnection;

class TSRSFoldersOwn {
public:
  TSRSFoldersOwn() = delete;

  // Empty when the database in ASchema ("main", an attached name) of
  // AConnection is the folder's of ALog; otherwise what shows it is not, in
  // words, AWhat naming the database ("the database", "what it makes"). Reads
  // one file of the log where a level row names a line of it, else the log
  // whole.
  static std::string NotTheFolders(TDatabaseConnection& AConnection, const std::string& ASchema,
                                   const std::string& AWhat, IStorageLineLog& ALog);

  // What the rule weighs, for a reader that reads the log whole anyway.
  struct TFound {
    bool HoldsALearnersRow = false;
    bool LevelInTheLog = false;
    bool LogHoldsEvents = false;
    bool OneOfItsEvents = false;
  };
  // The rule on AFound: empty when the database is the folder's, else what
  // shows it is not, AWhat naming it.
  static std::string Verdict(const TFound& AFound, const std::string& AWhat);
  static bool HoldsALearnersRow(TDatabaseConnection& AConnection, const std::string& ASchema);
};

}  // namespace Kova
