#pragma once
// Our thin layer over the SQLite C API, and over database servers' client
// libraries: Params that name a server driver ("PG", "IB") make the
// connection and its queries run through that client (Kova.Storage.Data.Client),
// with the same named parameters, typed columns and savepoints; what follows
// about the engine, its files, prepared statements and checkpoints is SQLite's.
// TDatabaseConnection: one SQLite connection, opened through the file layer
// of TLogBatching. Its Params are read when it opens: the file (a UTF-8
// path), read-only or read-write (a missing file is then created, in UTF-8),
// the pragmas to run right after opening, in order, the seconds the opening
// steps may wait for a lock, and the milliseconds one step of a statement may
// run before it is interrupted. A connection is used by one
// thread at a time. It keeps the statements it prepared, by SQL text, and
// hands each to the next query of the same text reset and without bindings;
// it keeps the kKeptStatements used last, and a query whose text is in use by
// another runs a statement of its own.
// TDatabaseQuery: one run of one SQL statement on an open connection, with
// named parameters (":name" in the SQL, bound as "name") or numbered ones
// ("?1", bound in turn) and typed columns: an INTEGER comes back as a 32-bit
// value when it fits, else as a 64-bit one, unless the query is told the kind
// its column is declared with (64-bit, Boolean or double), which it then
// keeps; REAL as a double; TEXT and BLOB as text; NULL as the empty value. A
// Boolean is bound as the integer 1 or 0;
// a list value cannot be bound. A query must not outlive its connection; it
// may outlive the connection's Close.
// Engine errors raise EDatabaseError naming the file by the Params' label and
// path, saying in words what the engine's error tells of the file (not a
// database, damaged, missing, read-only, disk full), then the engine's own
// message. Open reads the file once, so that one which is no database, or a
// damaged one, fails there and not at some later query.
// A connection in write-ahead-log mode whose Params ask for background
// checkpoints copies the log into the database on a thread of its own, over
// an engine connection of that thread's, once a commit leaves 1000 pages or
// more in the log, and again after every further 250 while commits outpace
// it; the pages committed during a copy it copies once commits pause for
// 100 ms, so that the next write starts the log anew. A commit never runs a
// checkpoint; only when commits never pause and the log reaches 4000 pages
// does the thread copy it whole while new commits wait. The thread's reads may
// hold a lock of the log for a moment, so such a connection needs a busy
// time-out. Close stops that thread first.
// StatementCounts tallies what the statements of every connection of the
// process did: a query counts once, at its first step, whether it then yields
// rows, ends or fails (a query never stepped does not count); with it the
// rows it yields and the rows it inserts, changes or deletes.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Kova.Storage.Data.Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Kova {

class TClientConnection;
class TClientStatement;

class EDatabaseError : public EKovaException {
public:
  EDatabaseError(std::string AMessage, int AResultCode, int ASystemError = 0)
      : EKovaException(std::move(AMessage)), ResultCode(AResultCode), SystemError(ASystemError) {}
  // How the data layer names a database file in its errors: "<ALabel>
  // <APath>: <AText>"; an empty label reads "Database".
  static std::string AboutFile(const std::string& ALabel, const std::string& APath, const std::string& AText);
  // The file is no database, or a damaged one.
  bool IsDamagedFile() const;
  // The file is no database at all: its header is not a database's.
  bool IsNotADatabase() const;
  // The disk, or the user's share of it, is full.
  bool IsDiskFull() const;
  // Another connection held the lock the engine waited for, up to the busy time-out.
  bool IsLocked() const;
  // The engine's extended result code.
  int ResultCode;
  // The system's code of the file call that failed under an I/O error
  // (errno; on Windows the last error); 0 when there is none.
  int SystemError;
};

struct TDatabaseParams {
  std::string Database;
  // What the file is to the user ("Deck", "Learner database"), for errors.
  std::string Label;
  bool ReadOnly = false;
  // Run as "PRAGMA name=value" right after opening, in this order.
  std::vector<std::pair<std::string, std::string>> Pragmas;
  // Seconds the opening steps wait for a lock; 0 or less: the engine's default.
  int LoginTimeout = 0;
  // Milliseconds one step of a statement (up to its next row) may run; 0 or less: no limit.
  int CommandTimeout = 0;
  bool BackgroundCheckpoints = false;
  // A server's client: "PG" or "IB"; empty for a SQLite file.
  std::string DriverID;
  // The client's connection settings by name, in the order set.
  std::vector<std::pair<std::string, std::string>> Settings;
};

struct TStatementCounts {
  uint64_t Statements = 0;
  // Statements with result columns.
  uint64_t Queries = 0;
  uint64_t RowsRead = 0;
  uint64_t RowsWritten = 0;
};

// The kinds of values that columns are declared with, by column name (any case).
using TColumnKinds = std::vector<std::pair<std::string, TRelationalValueKind>>;

// How a transaction's commit reaches the disk: at once, with the sync the
// connection is set to, or (on a file in write-ahead-log mode) with the next
// commit that syncs, which makes every earlier frame of the log durable: a
// power cut before it loses the transaction whole, never a part of it.
enum TCommitSync : uint8_t { csNow, csWithNextSync };

// Receives the text of each statement as it starts to run.
using TStatementTrace = std::function<void(const std::string& ASQL)>;

class TDatabaseConnection {
public:
  TDatabaseConnection();
  ~TDatabaseConnection();
  TDatabaseConnection(const TDatabaseConnection&) = delete;
  TDatabaseConnection& operator=(const TDatabaseConnection&) = delete;

  TDatabaseParams Params;
  // Set before Open; it also sees the statements of the Params' pragmas.
  // What it raises is dropped: the statement runs on.
  TStatementTrace OnTrace;

  // Does nothing when open. A failed open (or pragma) leaves it closed.
  void Open();
  // Does nothing when closed.
  void Close();
  bool IsOpen() const;
  // Runs every statement of the text to its end, in order; rows they yield
  // are skipped. Several statements run all or nothing: the first failure
  // undoes the ones before it and passes on.
  void Execute(const std::string& ASQL);
  // Runs ABody inside the savepoint AName (nesting is allowed): kept when
  // ABody returns, undone when it raises, and ABody's exception passes on.
  // Outside a transaction, on a read-write connection, it is a transaction
  // that takes the write lock at its start (waiting up to the busy time-out
  // while another connection holds it) and commits when ABody returns, its
  // sync to the disk as ASync says (a savepoint inside a transaction commits
  // with that transaction).
  void RunInSavepoint(const std::string& AName, const std::function<void()>& ABody, TCommitSync ASync = csNow);
  // A transaction on the connection until Commit or Rollback, in the
  // engine's or the client's own way. On a SQLite file a read-write
  // connection takes the write lock at once, as RunInSavepoint does.
  void StartTransaction();
  void Commit();
  void Rollback();
  // The engine's handle, nil while closed.
  sqlite3* Handle() const { return FHandle; }
  // A mark that moves when another connection, of any process, has committed
  // to the file since the last look, and that an opening again never repeats:
  // what was read through an equal mark is still what the file holds, bar
  // this connection's own writes. -1 on a client's connection: nothing is known.
  int64_t ChangeMark();
  // The row id of the last row this connection inserted (0: none yet); -1 on
  // a client's connection or while closed: nothing is known.
  int64_t LastInsertRowId() const;
  // Safe from any thread; the counts only grow.
  static TStatementCounts StatementCounts();
  // Texts that vary (lists of ids of every length) would otherwise keep one
  // statement each for as long as the connection is open.
  static constexpr size_t kKeptStatements = 200;

private:
  friend class TDatabaseQuery;
  // A prepared statement kept for reuse, by its SQL text; InUse while a query runs it.
  struct TKeptStatement {
    std::string SQL;
    sqlite3_stmt* Statement;
    bool InUse;
  };
  using TKeptStatements = std::list<TKeptStatement>;
  // The statement for ASQL, and in AKept its entry, or nullptr when it is the
  // query's own (its text in use by another query, or on a client's connection).
  sqlite3_stmt* Acquire(const std::string& ASQL, TKeptStatement*& AKept);
  // AKept and AGeneration as Acquire gave them: an entry of an earlier opening is gone.
  void Release(TKeptStatement* AKept, sqlite3_stmt* AStatement, uint64_t AGeneration);
  // Finalizes the entries used longest ago and not in use, down to kKeptStatements.
  void TrimKept();
  [[noreturn]] void RaiseEngineError(int AResult) const;
  // Runs AStep of the open again while the file is busy, for up to the login time-out.
  void RetryWhileBusy(const std::function<void()>& AStep);
  // The message of an engine error: the file named, what the error tells of
  // it in words, the engine's text. ASystemError: the system's code of the
  // failed file call, which tells a full disk from other I/O errors.
  std::string ErrorMessage(int AResult, int ASystemError, const std::string& AEngineText) const;
  static int CheckDeadline(void* AConnection);
  // The Params' pragmas, right after the engine opened the file; AFreshFile:
  // it held nothing before (a switch to the log's mode then makes one sync).
  void RunOpeningPragmas(bool AFreshFile);
  void StartCheckpoints();
  // After each commit, with the pages in the log: asks the thread for a
  // checkpoint, or for a copy of what came after the one it made.
  void AfterLogCommit(int APages);
  void StopCheckpoints();
  // The checkpoint thread's wait for its next copy, with the pages in the
  // log then; false once the thread is to stop.
  bool AwaitCheckpoint(int& APages);
  // The checkpoint thread's loop, on the database file ADatabase.
  void RunCheckpoints(const std::string& ADatabase);

  // The sync level the connection's commits have now (the engine's number),
  // and none for the transaction to come when ASync defers the sync and the
  // file is in write-ahead-log mode; -1: left as it was.
  int DeferSync(TCommitSync ASync);
  // Sets the sync level of the commits to come, keeping what FSyncMode knows.
  void SetSyncLevel(int ALevel);
  // The runs of RunInSavepoint on a client's connection.
  void RunClientSavepoint(const std::string& AName, const std::function<void()>& ABody);

  sqlite3* FHandle = nullptr;
  // The server's connection, for Params with a DriverID.
  std::unique_ptr<TClientConnection> FClient;
  // The number of the latest opening (unique in the process), so that a
  // statement prepared before a Close is finalized, not kept.
  uint64_t FGeneration = 0;
  // Inside RunInSavepoint's own write transaction no other connection
  // commits, so the first change mark read there stands until it ends.
  bool FHoldsWriteLock = false;
  int64_t FLockedMark = -1;
  // The file's journal mode and the commits' sync level, read once: only this
  // connection's own PRAGMA statements change them (no other connection can
  // take a file out of the log's mode while this one has it open, and one
  // that puts it into that mode only costs a deferral), so each PRAGMA that
  // names either forgets them, as a Close does.
  struct TSyncMode {
    bool Known = false;
    bool Log = false;
    int Level = -1;
  };
  TSyncMode FSyncMode;
  // Prepared statements, used last first, and by SQL text. An entry stays
  // while its query runs, so that reuse costs neither a copy nor a node.
  TKeptStatements FKept;
  std::unordered_map<std::string_view, TKeptStatements::iterator> FStatements;
  std::chrono::steady_clock::time_point FDeadline;
  bool FTiming = false;
  // Background checkpoints; the flags under FCheckpointLock.
  std::thread FCheckpointer;
  std::mutex FCheckpointLock;
  std::condition_variable FCheckpointSignal;
  bool FCheckpointWanted = false;
  // A copy left pages behind: the thread copies them once commits pause.
  bool FCatchUpOwed = false;
  std::chrono::steady_clock::time_point FLastCommit;
  // The log pages at which the thread copies again, and those after the last commit.
  int FNextCopyPages = 0;
  int FCheckpointPages = 0;
  bool FCheckpointStop = false;
};

class TDatabaseQuery {
public:
  TDatabaseQuery(TDatabaseConnection& AConnection, const std::string& ASQL);
  ~TDatabaseQuery();
  TDatabaseQuery(const TDatabaseQuery&) = delete;
  TDatabaseQuery& operator=(const TDatabaseQuery&) = delete;

  // Raises when the statement has no parameter ":AName".
  void Bind(const std::string& AName, const TRelationalValue& AValue);
  // The values of ARecords, each record's in name order, as the parameters 1, 2, ... in turn;
  // raises at the first beyond the last parameter. Their text is read where it stands: the
  // records must outlive the query.
  void BindAll(std::initializer_list<const TRelationalRecord*> ARecords);
  // AText as the parameter AIndex (from 1), read where it stands: it must outlive the query.
  void BindText(int AIndex, std::string_view AText);
  // The kinds of the result columns that carry these names, for the rows read after.
  void DeclareKinds(const TColumnKinds& AKinds);
  // Runs the statement to its end; rows it yields are skipped.
  void Execute();
  // The rows the last Execute inserted, changed or deleted.
  int64_t RowsAffected() const { return FRowsAffected; }
  // Runs on to the next row; false once the statement is done.
  bool Next();
  int ColumnCount() const;
  std::string ColumnName(int AIndex) const;
  // A column of the current row; raises without one.
  TRelationalValue Value(int AIndex) const;
  TRelationalValue Value(const std::string& AColumn) const;
  // The current row, keyed by the column names the statement reports.
  TRelationalRecord Row() const;
  // The current row's values in column order, into AValues.
  void ReadValues(TRelationalValueList& AValues) const;

private:
  TDatabaseConnection& FConnection;
  TDatabaseConnection::TKeptStatement* FKept = nullptr;
  sqlite3_stmt* FStatement;
  const uint64_t FGeneration;
  bool FHasRow = false;
  bool FStarted = false;
  bool FWrites = false;
  bool FDone = false;
  int64_t FRowsAffected = 0;
  // The parameter Bind set last; 0: none yet.
  int FLastBound = 0;
  // The declared kinds by result column; empty: none declared.
  std::vector<TRelationalValueKind> FKinds;
  // On a client's connection: its statement, the names of its parameters in
  // its order, their values, and the kinds declared before it ran.
  std::unique_ptr<TClientStatement> FClient;
  std::vector<std::string> FClientParameters;
  TRelationalValueList FClientValues;
  TColumnKinds FClientKinds;
  // Sets the client's parameter "?AIndex"; raises without one.
  void SetClientParameter(int AIndex, const TRelationalValue& AValue);
  // Runs the client's statement once, before its first row.
  void StartClient();
  // The client's column of the current row, in its declared kind.
  TRelationalValue ClientValue(int AIndex) const;
};

}  // namespace Kova
