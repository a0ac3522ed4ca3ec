#pragma once
// TDatabaseLeftovers: what a cut left beside a SQLite database (a rollback
// journal, a write-ahead log) and what the engine would make of the database
// once a connection that may write takes it in. Outcome reads the files' own
// formats; OutcomeOnACopy lets the engine take the leftovers in on a copy and
// checks what it made, and that it is the database's own as far as its
// caller can tell. Neither writes the database or its leftovers,
// so a caller can refuse a leftover that would not make a whole database, or
// would put an older one or another's in its place, and leave every file as
// it was.
#include <functional>
#include <string>
#include <vector>

namespace Kova {

// What taking a leftover in would make of its database.
struct TLeftoverOutcome {
  // Empty when the result is whole: an empty file, or a database whose every
  // page is in the file or in the leftover (a log of every page makes one of
  // any file). Otherwise what is wrong, in words.
  std::string Fault;
  // The result is an empty file: the engine drops a leftover beside one (but
  // a log of every page, once GiveAPage gave the file a page), or beside a
  // missing file, which it makes empty; and a journal of a write
  // begun on one empties the file. Beside a missing file, only a leftover
  // that holds nothing of a database is: a log without a commit, a journal
  // that is not hot or one of a write begun on an empty file.
  bool Empty = false;
  // Beside a database, the engine drops the leftover and the file stays as it
  // is: a log without a commit, a journal that is not hot.
  bool HoldsNothing = false;
  // The fault is what the caller's check found: what the leftover makes is
  // whole, but not the database's own.
  bool NotOwn = false;
};

class TDatabaseConnection;

// What its caller knows of a database that the engine does not: AConnection
// holds what the leftovers made of it (schema "main") and, when AAlone, the
// file read alone, as it is beside them (schema "alone"; not attached when the
// file cannot be read alone). Answers, in words, what shows the leftovers to
// be older than the file or another database's; empty when nothing does.
using TLeftoverOwnCheck = std::function<std::string(TDatabaseConnection& AConnection, bool AAlone)>;

class TDatabaseLeftovers {
public:
  TDatabaseLeftovers() = delete;

  // The leftovers beside ADatabase that the engine takes in: a journal with
  // content, a write-ahead log.
  static std::vector<std::string> Find(const std::string& ADatabase);
  // ALeftover is one of Find's.
  static TLeftoverOutcome Outcome(const std::string& ADatabase, const std::string& ALeftover);
  // An empty ADatabase beside a log of every page of a database, which
  // Outcome finds whole, gets a first page of zeros (the log's stands over
  // it), written whole through TDatabaseFiles::WriteReplacing, so that the
  // engine takes the log in rather than drop it beside an empty file. Does
  // nothing otherwise.
  static void GiveAPage(const std::string& ADatabase, const std::vector<std::string>& ALeftovers);
  // The header of ADatabase says it keeps a rollback journal, not a log.
  static bool KeepsAJournal(const std::string& ADatabase);
  // AFile starts with a database header the engine would read.
  static bool HasDatabaseHeader(const std::string& AFile);
  // ALeftovers (Find's) taken in by the engine on a copy of ADatabase and of
  // them, made beside it under names of its own (the database's name
  // followed by ".leftover-check", then each leftover's suffix), which are
  // removed first and again after. The fault is what the engine's integrity
  // check finds in the result, else what AOwn finds, told whether the file
  // can be read alone (a checkpoint cut short, a write a journal undoes or a
  // damaged page may leave it unreadable alone); the file is read, never
  // locked, as it stands.
  // Reads the database and its leftovers whole: for a start that found
  // leftovers.
  static TLeftoverOutcome OutcomeOnACopy(const std::string& ADatabase, const std::vector<std::string>& ALeftovers,
                                         const TLeftoverOwnCheck& AOwn = nullptr);
};

}  // namespace Kova
