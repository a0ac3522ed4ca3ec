#include "Kova.Storage.Data.Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <thread>

#include "Kova.Platform.Files.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Warnings.h"
#include "Kova.Storage.Data.CheckpointPolicy.h"
#include "Kova.Storage.Data.Client.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "Kova.Storage.Data.LogBatching.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Numbers every opening of every connection of the process, so that no two
// openings, even of connections at one address, share one.
uint64_t NextGeneration() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// A writer's transaction takes the write lock at its start, so that a second
// connection waits for it (up to the busy time-out) rather than failing when
// its read turns into a write.
const char* const WriteTransaction = "BEGIN IMMEDIATE";

// How many virtual-machine steps run between two looks at the statement's deadline.
constexpr int DeadlineCheckSteps = 1000;

// How long a whole copy waits for the commit under way, looking again this
// often: commits that follow each other closely leave the lock free only
// for moments, which the engine's own waits of a millisecond and more miss.
constexpr auto WholeCopyWait = std::chrono::milliseconds(2000);
constexpr auto WholeCopyLook = std::chrono::microseconds(50);

// Relaxed: tallies that order nothing else.
std::atomic<uint64_t> GStatements{0};
std::atomic<uint64_t> GQueries{0};
std::atomic<uint64_t> GRowsRead{0};
std::atomic<uint64_t> GRowsWritten{0};

// The checkpoint thread's own connection to APath, or nullptr when it cannot
// be opened (tried again at the next copy). Closed, it must not take the file
// for itself to copy and remove the log, as the last connection of a file
// does: the commits go on.
sqlite3* OpenForCheckpoints(const std::string& APath) {
  sqlite3* engine = nullptr;
  if (sqlite3_open_v2(APath.c_str(), &engine, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_db_config(engine, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK)
    return engine;
  sqlite3_close_v2(engine);
  return nullptr;
}

// The whole copy's busy handler: looks for the write lock again shortly, until the given deadline.
int LookAgainForTheLock(void* ADeadline, int) {
  if (std::chrono::steady_clock::now() >= *static_cast<std::chrono::steady_clock::time_point*>(ADeadline)) return 0;
  std::this_thread::sleep_for(WholeCopyLook);
  return 1;
}

// A column of the statement's current row. The engine keeps every integer in
// 64 bits: one comes back in the kind its column is declared with, and else
// as 32 bits when it fits.
TRelationalValue ColumnValue(sqlite3_stmt* AStatement, int AIndex, TRelationalValueKind AKind) {
  switch (sqlite3_column_type(AStatement, AIndex)) {
    case SQLITE_INTEGER:
      return IntegerValue(sqlite3_column_int64(AStatement, AIndex), AKind);
    case SQLITE_FLOAT:
      return TRelationalValue(sqlite3_column_double(AStatement, AIndex));
    case SQLITE_NULL:
      return TRelationalValue();
    default: {
      // Text and BLOB alike; the pointer comes first, then the byte count of that form.
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(AStatement, AIndex));
      const int size = sqlite3_column_bytes(AStatement, AIndex);
      return TRelationalValue(std::string(bytes ? bytes : "", static_cast<size_t>(size)));
    }
  }
}

// The declared kind of a result column; rvkEmpty for none.
TRelationalValueKind KindAt(const std::vector<TRelationalValueKind>& AKinds, int AIndex) {
  return AKinds.empty() ? rvkEmpty : AKinds[static_cast<size_t>(AIndex)];
}

// AText: SQLITE_TRANSIENT for the engine to copy a text, SQLITE_STATIC to read it where it stands.
int BindValue(sqlite3_stmt* AStatement, int AIndex, const TRelationalValue& AValue, sqlite3_destructor_type AText) {
  switch (AValue.Kind()) {
    case rvkEmpty: return sqlite3_bind_null(AStatement, AIndex);
    case rvkInt32: return sqlite3_bind_int(AStatement, AIndex, AValue.AsInt32());
    case rvkInt64: return sqlite3_bind_int64(AStatement, AIndex, AValue.AsInt64());
    case rvkDouble: return sqlite3_bind_double(AStatement, AIndex, AValue.AsDouble());
    case rvkBoolean: return sqlite3_bind_int(AStatement, AIndex, AValue.AsBoolean() ? 1 : 0);
    default: {
      // Text; a list has no parameter form and raises here.
      const std::string& text = AValue.AsText();
      return sqlite3_bind_text64(AStatement, AIndex, text.data(), text.size(), AText, SQLITE_UTF8);
    }
  }
}

// The statements of a text, each with its ";". The engine's own scanner tells
// a ";" that ends a statement from one inside a literal, a comment or a
// trigger body, without preparing anything: a later statement may need what
// an earlier one makes.
std::vector<std::string> SplitStatements(const std::string& ASQL) {
  std::vector<std::string> statements;
  size_t start = 0;
  for (size_t semicolon = ASQL.find(';'); semicolon != std::string::npos; semicolon = ASQL.find(';', semicolon + 1)) {
    std::string statement = ASQL.substr(start, semicolon + 1 - start);
    if (!sqlite3_complete(statement.c_str())) continue;
    statements.push_back(std::move(statement));
    start = semicolon + 1;
  }
  if (ASQL.find_first_not_of(" \t\r\n", start) != std::string::npos || statements.empty())
    statements.push_back(ASQL.substr(start));
  return statements;
}

// A PRAGMA statement that may change the file's journal mode or the sync
// level (any that names them; not the change marks' reads of data_version).
bool NamesSyncMode(const std::string& ASQL) {
  constexpr std::string_view pragma = "PRAGMA";
  const size_t start = ASQL.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || ASQL.size() - start < pragma.size() ||
      sqlite3_strnicmp(ASQL.c_str() + start, pragma.data(), static_cast<int>(pragma.size())) != 0)
    return false;
  const std::string text = LowerCase(ASQL);
  return text.find("journal_mode") != std::string::npos || text.find("synchronous") != std::string::npos;
}

// Some writes that find the disk full (growing the shared-memory index, a
// sync, a resize) come back as plain I/O errors; the system's code tells.
bool MeansDiskFull(int AResult, int ASystemError) {
  return (AResult & 0xff) == SQLITE_FULL ||
         ((AResult & 0xff) == SQLITE_IOERR && PlatformFiles::IsDiskFull(ASystemError));
}

// A folder, or a file this connection cannot write, where the engine keeps
// the database's log or the log's index beside a file it may write: the
// engine's own text names neither. Empty when there is none.
std::string BesideTrouble(const TDatabaseParams& AParams) {
  if (!TDatabaseFiles::Exists(AParams.Database) || !TDatabaseFiles::Writable(AParams.Database)) return "";
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string path = AParams.Database + suffix;
    if (PlatformFiles::DirectoryExists(path)) return path + " is a folder";
    if (!AParams.ReadOnly && TDatabaseFiles::Exists(path) && !TDatabaseFiles::Writable(path))
      return path + " cannot be written";
  }
  return "";
}

// What an engine error tells of the file itself, in words; empty when it
// tells nothing of it (a statement's own error, say).
std::string FileTrouble(int AResult, int ASystemError, const TDatabaseParams& AParams) {
  if (MeansDiskFull(AResult, ASystemError)) return "disk full";
  const int kind = AResult & 0xff;
  if (kind == SQLITE_READONLY || kind == SQLITE_CANTOPEN || kind == SQLITE_IOERR)
    if (std::string beside = BesideTrouble(AParams); !beside.empty()) return beside;
  switch (kind) {
    case SQLITE_NOTADB: return "not a database";
    case SQLITE_CORRUPT: return "damaged";
    case SQLITE_READONLY: return AResult == SQLITE_READONLY_DIRECTORY ? "read-only folder" : "read-only";
    case SQLITE_CANTOPEN:
      // One text for every case, and for a file it could not create the
      // system's code of its read-only retry: the file and its folder tell
      // (a file it cannot write: a read-only mount, where the shared-memory
      // index cannot be made).
      if (TDatabaseFiles::Exists(AParams.Database)) return TDatabaseFiles::Writable(AParams.Database) ? "" : "read-only";
      if (AParams.ReadOnly) return "missing";
      return TDatabaseFiles::FolderExists(AParams.Database) ? "read-only folder" : "missing folder";
    default: return "";
  }
}
}  // namespace

bool EDatabaseError::IsDamagedFile() const {
  KOVA_TRACK();
  return (ResultCode & 0xff) == SQLITE_NOTADB || (ResultCode & 0xff) == SQLITE_CORRUPT;
}

bool EDatabaseError::IsNotADatabase() const {
  KOVA_TRACK();
  return (ResultCode & 0xff) == SQLITE_NOTADB;
}

bool EDatabaseError::IsDiskFull() const {
  KOVA_TRACK();
  return MeansDiskFull(ResultCode, SystemError);
}

bool EDatabaseError::IsLocked() const {
  KOVA_TRACK();
  return (ResultCode & 0xff) == SQLITE_BUSY;
}

std::string EDatabaseError::AboutFile(const std::string& ALabel, const std::string& APath, const std::string& AText) {
  KOVA_TRACK();
  return (ALabel.empty() ? std::string("Database") : ALabel) + " " + APath + ": " + AText;
}

TDatabaseConnection::TDatabaseConnection() { KOVA_TRACK(); }

TDatabaseConnection::~TDatabaseConnection() {
  KOVA_TRACK();
  Close();
}

int64_t TDatabaseConnection::ChangeMark() {
  KOVA_TRACK();
  if (FClient) return -1;
  const bool locked = FHoldsWriteLock && !sqlite3_get_autocommit(FHandle);
  if (locked && FLockedMark >= 0) return FLockedMark;
  TDatabaseQuery query(*this, "PRAGMA data_version");
  if (!query.Next()) return -1;
  const TRelationalValue version = query.Value(0);
  const int64_t count = version.AsInteger();
  // The engine's count is 32 bits wide; the opening's number goes above it.
  const int64_t mark = static_cast<int64_t>(FGeneration << 32) | (count & 0xFFFFFFFF);
  if (locked) FLockedMark = mark;
  return mark;
}

int64_t TDatabaseConnection::LastInsertRowId() const {
  KOVA_TRACK();
  return FHandle && !FClient ? sqlite3_last_insert_rowid(FHandle) : -1;
}

bool TDatabaseConnection::IsOpen() const {
  KOVA_TRACK();
  return FHandle != nullptr || (FClient && FClient->IsOpen());
}

void TDatabaseConnection::Open() {
  KOVA_TRACK();
  if (IsOpen()) return;
  if (!Params.DriverID.empty()) {
    std::unique_ptr<TClientConnection> client = TClientConnection::ForDriver(Params.DriverID);
    client->Open(Params);
    // A failure closes the client as it goes.
    if (Params.CommandTimeout > 0) client->LimitStatementTime(Params.CommandTimeout);
    FClient = std::move(client);
    FGeneration = NextGeneration();
    return;
  }
  // URIs are on for the attached files, named by URI so that one can be
  // opened read-only; this file's own name stays a plain path.
  const int flags = (Params.ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_URI;
  const std::string path = Params.Database.starts_with("file:") ? "./" + Params.Database : Params.Database;
  // The engine reads an empty file as a database without tables; opened only
  // to be read, it can never hold any: it is no database.
  if (Params.ReadOnly && PlatformFiles::FileSize(path) == 0)
    throw EDatabaseError(EDatabaseError::AboutFile(Params.Label, Params.Database, "not a database (empty file)"),
                         SQLITE_NOTADB);
  const bool fresh = !Params.ReadOnly && PlatformFiles::FileSize(path) <= 0;
  sqlite3* handle = nullptr;
  const int result = sqlite3_open_v2(path.c_str(), &handle, flags, TLogBatching::VfsName());
  if (result != SQLITE_OK) {
    const int systemError = handle ? sqlite3_system_errno(handle) : 0;
    const std::string message =
        ErrorMessage(result, systemError, handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result));
    sqlite3_close_v2(handle);
    throw EDatabaseError(message, result, systemError);
  }
  FHandle = handle;
  FGeneration = NextGeneration();
  TScopeGuard closeOnFailure([this] { Close(); });
  if (Params.LoginTimeout > 0) sqlite3_busy_timeout(FHandle, Params.LoginTimeout * 1000);
  // The engine opens any file; only a read finds one that is no database,
  // or damaged. Before the pragmas: nothing runs on such a file.
  RetryWhileBusy([this] {
    const int read = sqlite3_exec(FHandle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (read != SQLITE_OK) RaiseEngineError(read);
  });
  if (OnTrace)
    sqlite3_trace_v2(
        FHandle, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* text) {
          // Called from inside the engine's C code, which no exception may cross.
          try {
            static_cast<TDatabaseConnection*>(context)->OnTrace(static_cast<const char*>(text));
          } catch (...) {
          }
          return 0;
        },
        this);
  if (Params.CommandTimeout > 0) sqlite3_progress_handler(FHandle, DeadlineCheckSteps, CheckDeadline, this);
  if (Params.BackgroundCheckpoints) StartCheckpoints();
  RunOpeningPragmas(fresh);
  closeOnFailure.Disarm();
}

void TDatabaseConnection::RetryWhileBusy(const std::function<void()>& AStep) {
  KOVA_TRACK();
  // While another connection makes a new file a database and switches it to
  // the write-ahead log, a connection opening it is refused for a moment, and
  // the busy handler does not wait for that.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Params.LoginTimeout);
  for (;;) {
    try {
      AStep();
      return;
    } catch (const EDatabaseError& e) {
      if ((e.ResultCode & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TDatabaseConnection::Close() {
  KOVA_TRACK();
  FClient.reset();
  if (!FHandle) return;
  StopCheckpoints();
  FStatements.clear();
  // One in use is its query's to finalize: the opening it came from is over.
  for (const TKeptStatement& kept : FKept)
    if (!kept.InUse) sqlite3_finalize(kept.Statement);
  FKept.clear();
  FSyncMode = {};
  // A query still running keeps the engine's connection alive until it ends.
  sqlite3_close_v2(FHandle);
  FHandle = nullptr;
}

void TDatabaseConnection::Execute(const std::string& ASQL) {
  KOVA_TRACK();
  if (FClient) {
    FClient->ExecuteDirect(ASQL);
    return;
  }
  const std::vector<std::string> statements = SplitStatements(ASQL);
  if (statements.size() == 1) {
    TDatabaseQuery(*this, statements.front()).Execute();
    return;
  }
  RunInSavepoint("kova_statements", [&] {
    for (const std::string& statement : statements) TDatabaseQuery(*this, statement).Execute();
  });
}

void TDatabaseConnection::RunClientSavepoint(const std::string& AName, const std::function<void()>& ABody) {
  KOVA_TRACK();
  const bool outermost = !FClient->InTransaction();
  if (outermost)
    FClient->StartTransaction();
  else
    FClient->ExecuteDirect("SAVEPOINT " + AName);
  // The body's (or the commit's) own error is the one to report, not a failed undo.
  TScopeGuard undoOnFailure([&] {
    if (outermost)
      FClient->Rollback();
    else
      FClient->ExecuteDirect("ROLLBACK TO SAVEPOINT " + AName);
  });
  ABody();
  if (outermost)
    FClient->Commit();
  else
    FClient->ExecuteDirect("RELEASE SAVEPOINT " + AName);
  undoOnFailure.Disarm();
}

int TDatabaseConnection::DeferSync(TCommitSync ASync) {
  KOVA_TRACK();
  if (ASync != csWithNextSync) return -1;
  if (!FSyncMode.Known) {
    TDatabaseQuery mode(*this, "PRAGMA journal_mode");
    const bool log = mode.Next() && SameText(mode.Value(0).AsText(), "wal");
    TDatabaseQuery level(*this, "PRAGMA synchronous");
    const int syncs = level.Next() ? level.Value(0).AsInt32() : -1;
    // Known only now: the two reads are PRAGMA statements themselves.
    FSyncMode = {true, log, syncs};
  }
  // In the rollback journal's mode a commit without its sync could leave a torn file.
  if (!FSyncMode.Log || FSyncMode.Level <= 0) return -1;
  const int syncs = FSyncMode.Level;
  // Not NORMAL: that still syncs the log's header when the commit is the
  // first after a checkpoint started the log anew. Checkpoints sync as
  // before: they run on the checkpoint thread's connection, or at the close
  // with this level back. The engine refuses to change the level inside a
  // transaction, so the pragma runs afresh before each one.
  SetSyncLevel(0);
  return syncs;
}

void TDatabaseConnection::SetSyncLevel(int ALevel) {
  KOVA_TRACK();
  const bool known = FSyncMode.Known;
  TDatabaseQuery(*this, "PRAGMA synchronous=" + std::to_string(ALevel)).Execute();
  FSyncMode.Known = known;
  FSyncMode.Level = ALevel;
}

void TDatabaseConnection::RunInSavepoint(const std::string& AName, const std::function<void()>& ABody,
                                         TCommitSync ASync) {
  KOVA_TRACK();
  if (FClient) {
    RunClientSavepoint(AName, ABody);
    return;
  }
  // Outside a transaction a savepoint would begin a deferred one, which takes
  // the write lock only at its first write; when another connection holds it
  // then, the engine fails at once instead of waiting out the busy time-out.
  const bool outermost = FHandle && sqlite3_get_autocommit(FHandle) && !Params.ReadOnly;
  const int syncs = outermost ? DeferSync(ASync) : -1;
  // Every later transaction syncs as before, also after a failed one.
  TScopeGuard restoreSync([&] {
    if (syncs >= 0) SetSyncLevel(syncs);
  });
  TDatabaseQuery(*this, outermost ? std::string(WriteTransaction) : "SAVEPOINT " + AName).Execute();
  // The body's (or the commit's) own error is the one to report, not a failed undo.
  TScopeGuard undoOnFailure([&] {
    if (outermost) {
      if (!sqlite3_get_autocommit(FHandle)) TDatabaseQuery(*this, "ROLLBACK").Execute();
    } else {
      TDatabaseQuery(*this, "ROLLBACK TO " + AName).Execute();
      TDatabaseQuery(*this, "RELEASE " + AName).Execute();
    }
  });
  if (outermost) {
    FHoldsWriteLock = true;
    FLockedMark = -1;
  }
  // On every way out, before the undo (guards run last first).
  TScopeGuard releaseLock([&] {
    if (!outermost) return;
    FHoldsWriteLock = false;
    FLockedMark = -1;
  });
  ABody();
  TDatabaseQuery(*this, outermost ? std::string("COMMIT") : "RELEASE " + AName).Execute();
  undoOnFailure.Disarm();
}

void TDatabaseConnection::StartTransaction() {
  KOVA_TRACK();
  if (FClient)
    FClient->StartTransaction();
  else
    Execute(Params.ReadOnly ? "BEGIN" : WriteTransaction);
}

void TDatabaseConnection::Commit() {
  KOVA_TRACK();
  if (FClient)
    FClient->Commit();
  else
    Execute("COMMIT");
}

void TDatabaseConnection::Rollback() {
  KOVA_TRACK();
  if (FClient)
    FClient->Rollback();
  else
    Execute("ROLLBACK");
}

sqlite3_stmt* TDatabaseConnection::Acquire(const std::string& ASQL, TKeptStatement*& AKept) {
  KOVA_TRACK();
  AKept = nullptr;
  if (FClient) return nullptr;
  if (!FHandle) throw EDatabaseError("Database connection is not open", SQLITE_MISUSE);
  if (NamesSyncMode(ASQL)) FSyncMode.Known = false;
  const auto found = FStatements.find(ASQL);
  if (found != FStatements.end() && !found->second->InUse) {
    FKept.splice(FKept.begin(), FKept, found->second);
    AKept = &FKept.front();
    AKept->InUse = true;
    return AKept->Statement;
  }
  sqlite3_stmt* statement = nullptr;
  const int result = sqlite3_prepare_v3(FHandle, ASQL.c_str(), static_cast<int>(ASQL.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  if (result != SQLITE_OK) RaiseEngineError(result);
  if (found != FStatements.end()) return statement;
  FKept.push_front({ASQL, statement, true});
  AKept = &FKept.front();
  FStatements.emplace(AKept->SQL, FKept.begin());
  TrimKept();
  return statement;
}

void TDatabaseConnection::Release(TKeptStatement* AKept, sqlite3_stmt* AStatement, uint64_t AGeneration) {
  KOVA_TRACK();
  if (!AStatement) return;
  if (!AKept || !FHandle || AGeneration != FGeneration) {
    sqlite3_finalize(AStatement);
    return;
  }
  sqlite3_reset(AStatement);
  sqlite3_clear_bindings(AStatement);
  AKept->InUse = false;
}

void TDatabaseConnection::TrimKept() {
  KOVA_TRACK();
  for (auto kept = FKept.end(); FKept.size() > kKeptStatements && kept != FKept.begin();) {
    --kept;
    if (kept->InUse) continue;
    FStatements.erase(kept->SQL);
    sqlite3_finalize(kept->Statement);
    kept = FKept.erase(kept);
  }
}

TStatementCounts TDatabaseConnection::StatementCounts() {
  KOVA_TRACK();
  return {GStatements.load(std::memory_order_relaxed), GQueries.load(std::memory_order_relaxed),
          GRowsRead.load(std::memory_order_relaxed), GRowsWritten.load(std::memory_order_relaxed)};
}

void TDatabaseConnection::RaiseEngineError(int AResult) const {
  KOVA_TRACK();
  const int systemError = FHandle ? sqlite3_system_errno(FHandle) : 0;
  throw EDatabaseError(ErrorMessage(AResult, systemError, FHandle ? sqlite3_errmsg(FHandle) : sqlite3_errstr(AResult)),
                       AResult, systemError);
}

std::string TDatabaseConnection::ErrorMessage(int AResult, int ASystemError, const std::string& AEngineText) const {
  KOVA_TRACK();
  const std::string trouble = FileTrouble(AResult, ASystemError, Params);
  return EDatabaseError::AboutFile(Params.Label, Params.Database,
                                   trouble.empty() ? AEngineText : trouble + " (" + AEngineText + ")");
}

void TDatabaseConnection::RunOpeningPragmas(bool AFreshFile) {
  KOVA_TRACK();
  const auto run = [this](const std::string& AName, const std::string& AValue) {
    RetryWhileBusy([&] { Execute("PRAGMA " + AName + "=" + AValue); });
  };
  const bool toLog = std::any_of(Params.Pragmas.begin(), Params.Pragmas.end(), [](const auto& APragma) {
    return SameText(APragma.first, "journal_mode") && SameText(APragma.second, "WAL");
  });
  if (!AFreshFile || !toLog) {
    for (const auto& [name, value] : Params.Pragmas) run(name, value);
    return;
  }
  // A new file's switch to the log's mode writes its first page through a
  // journal, four syncs for a file that holds nothing yet: the pragmas run
  // without any, the sync level they set coming last, and the file is
  // synced once. Its first page must be on the disk before the log holds a
  // commit: an empty file drops its log when it is opened again.
  std::string level = "FULL";
  {
    TDatabaseQuery current(*this, "PRAGMA synchronous");
    if (current.Next()) level = std::to_string(current.Value(0).AsInt32());
  }
  run("synchronous", "OFF");
  for (const auto& [name, value] : Params.Pragmas) {
    if (SameText(name, "synchronous"))
      level = value;
    else
      run(name, value);
  }
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(FHandle, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods) {
    const int synced = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
    if (synced != SQLITE_OK) RaiseEngineError(synced);
  }
  run("synchronous", level);
}

// The engine's progress callback: a result other than 0 interrupts the statement.
int TDatabaseConnection::CheckDeadline(void* AConnection) {
  KOVA_TRACK();
  const auto* connection = static_cast<const TDatabaseConnection*>(AConnection);
  return connection->FTiming && std::chrono::steady_clock::now() > connection->FDeadline ? 1 : 0;
}

void TDatabaseConnection::StartCheckpoints() {
  KOVA_TRACK();
  FCheckpointWanted = false;
  FCatchUpOwed = false;
  FCheckpointStop = false;
  FNextCopyPages = TCheckpointPolicy::FirstCopyPages;
  FCheckpointer = std::thread(&TDatabaseConnection::RunCheckpoints, this, Params.Database);
  // Replaces the engine's own checkpoints after commits.
  sqlite3_wal_hook(
      FHandle,
      [](void* AConnection, sqlite3*, const char* ADatabase, int APages) {
        // Nothing may unwind through the engine's C frames; a checkpoint
        // missed here is asked for again after the next commit.
        try {
          if (std::strcmp(ADatabase, "main") == 0)
            static_cast<TDatabaseConnection*>(AConnection)->AfterLogCommit(APages);
        } catch (...) {
        }
        return SQLITE_OK;
      },
      this);
}

void TDatabaseConnection::AfterLogCommit(int APages) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FCheckpointLock);
  FLastCommit = std::chrono::steady_clock::now();
  FCheckpointPages = APages;
  const TCheckpointPolicy::TAfterCommit after =
      TCheckpointPolicy::AfterCommit(APages, FCheckpointWanted, FNextCopyPages);
  FNextCopyPages = after.NextCopyPages;
  if (after.LogRestarted) FCatchUpOwed = false;
  // The copy waits for the disk, so it never runs on the committing thread.
  if (!after.AskForCopy) return;
  FCheckpointWanted = true;
  FCheckpointSignal.notify_one();
}

void TDatabaseConnection::StopCheckpoints() {
  KOVA_TRACK();
  if (!FCheckpointer.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(FCheckpointLock);
    FCheckpointStop = true;
  }
  FCheckpointSignal.notify_one();
  FCheckpointer.join();
}

bool TDatabaseConnection::AwaitCheckpoint(int& APages) {
  KOVA_TRACK();
  std::unique_lock<std::mutex> lock(FCheckpointLock);
  for (;;) {
    if (FCheckpointStop) return false;
    if (!FCheckpointWanted && FCatchUpOwed) {
      // Commits that went on during a copy are copied once they pause.
      const auto paused = TCheckpointPolicy::CatchUpDue(FLastCommit);
      if (std::chrono::steady_clock::now() >= paused) FCheckpointWanted = true;
      else FCheckpointSignal.wait_until(lock, paused);
    } else if (!FCheckpointWanted) {
      FCheckpointSignal.wait(lock);
    }
    if (FCheckpointWanted && !FCheckpointStop) {
      FCatchUpOwed = false;
      APages = FCheckpointPages;
      return true;
    }
  }
}

void TDatabaseConnection::RunCheckpoints(const std::string& ADatabase) {
  KOVA_TRACK();
  // One connection for the thread's life: the engine syncs the folder the
  // first time a connection syncs the log, so one per copy would cost that
  // sync each time. A passive checkpoint never waits for a lock.
  sqlite3* engine = nullptr;
  int pages = 0;
  while (AwaitCheckpoint(pages)) {
    if (!engine) engine = OpenForCheckpoints(ADatabase);
    int logged = 0;
    int copied = 0;
    // A connection finds the log only when it reads; a checkpoint before that copies nothing.
    if (engine && sqlite3_exec(engine, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK) {
      const bool whole = TCheckpointPolicy::CopyWhole(pages);
      auto deadline = std::chrono::steady_clock::now() + WholeCopyWait;
      sqlite3_busy_handler(engine, whole ? &LookAgainForTheLock : nullptr, &deadline);
      sqlite3_wal_checkpoint_v2(engine, "main", whole ? SQLITE_CHECKPOINT_FULL : SQLITE_CHECKPOINT_PASSIVE, &logged,
                                &copied);
    }
    std::lock_guard<std::mutex> lock(FCheckpointLock);
    FCheckpointWanted = false;
    // Commits during the copy left pages behind it.
    FCatchUpOwed = TCheckpointPolicy::LeftPagesBehind(FCheckpointPages, copied);
  }
  sqlite3_close_v2(engine);
}

TDatabaseQuery::TDatabaseQuery(TDatabaseConnection& AConnection, const std::string& ASQL)
    : FConnection(AConnection), FStatement(AConnection.Acquire(ASQL, FKept)), FGeneration(AConnection.FGeneration) {
  KOVA_TRACK();
  if (!AConnection.FClient) return;
  TClientSQL client = RewriteParameters(ASQL, AConnection.FClient->Style());
  FClient = AConnection.FClient->Prepare(client.SQL);
  FClientParameters = std::move(client.Parameters);
  FClientValues.resize(FClientParameters.size());
}

TDatabaseQuery::~TDatabaseQuery() {
  KOVA_TRACK();
  FConnection.Release(FKept, FStatement, FGeneration);
}

void TDatabaseQuery::Bind(const std::string& AName, const TRelationalValue& AValue) {
  KOVA_TRACK();
  if (FClient) {
    bool found = false;
    for (size_t i = 0; i < FClientParameters.size(); ++i)
      if (FClientParameters[i] == AName) FClientValues[i] = AValue, found = true;
    if (!found) throw EDatabaseError(Format("Parameter not found: %s", AName), SQLITE_RANGE);
    return;
  }
  // Parameters are mostly bound in the order they stand in the statement, so
  // the one after the last bound is tried first: the engine's search by name
  // compares every name before it, which makes long IN lists quadratic.
  int index = 0;
  if (FStatement) {
    const char* next = sqlite3_bind_parameter_name(FStatement, FLastBound + 1);
    const bool inTurn = next && next[0] == ':' && AName == next + 1;
    index = inTurn ? FLastBound + 1 : sqlite3_bind_parameter_index(FStatement, (":" + AName).c_str());
  }
  if (index == 0) throw EDatabaseError(Format("Parameter not found: %s", AName), SQLITE_RANGE);
  FLastBound = index;
  const int result = BindValue(FStatement, index, AValue, SQLITE_TRANSIENT);
  if (result != SQLITE_OK) FConnection.RaiseEngineError(result);
}

void TDatabaseQuery::BindAll(std::initializer_list<const TRelationalRecord*> ARecords) {
  KOVA_TRACK();
  // The values in turn, numbered from 1.
  const auto inTurn = [ARecords](const auto& ABind) {
    int index = 0;
    for (const TRelationalRecord* record : ARecords)
      for (const auto& entry : *record) ABind(++index, entry.second);
  };
  if (FClient) {
    inTurn([this](int AIndex, const TRelationalValue& AValue) { SetClientParameter(AIndex, AValue); });
    return;
  }
  // One call for all: a write binds every column it sets. The values outlive
  // the query and its end clears the bindings, so the engine copies no text.
  const int count = FStatement ? sqlite3_bind_parameter_count(FStatement) : 0;
  inTurn([this, count](int AIndex, const TRelationalValue& AValue) {
    if (AIndex > count) throw EDatabaseError(Format("Parameter not found: %d", AIndex), SQLITE_RANGE);
    const int result = BindValue(FStatement, AIndex, AValue, SQLITE_STATIC);
    if (result != SQLITE_OK) FConnection.RaiseEngineError(result);
  });
}

void TDatabaseQuery::BindText(int AIndex, std::string_view AText) {
  KOVA_TRACK();
  if (FClient) {
    SetClientParameter(AIndex, std::string(AText));
    return;
  }
  if (!FStatement || AIndex < 1 || AIndex > sqlite3_bind_parameter_count(FStatement))
    throw EDatabaseError(Format("Parameter not found: %d", AIndex), SQLITE_RANGE);
  // An empty text has no data of its own, and the engine binds no data as NULL.
  const int result = sqlite3_bind_text64(FStatement, AIndex, AText.empty() ? "" : AText.data(), AText.size(),
                                         SQLITE_STATIC, SQLITE_UTF8);
  if (result != SQLITE_OK) FConnection.RaiseEngineError(result);
}

void TDatabaseQuery::SetClientParameter(int AIndex, const TRelationalValue& AValue) {
  KOVA_TRACK();
  bool found = false;
  KOVA_STRING_REPLACE_WARNING_OFF
  for (size_t i = 0; i < FClientParameters.size(); ++i)
    if (FClientParameters[i] == "#" + std::to_string(AIndex)) FClientValues[i] = AValue, found = true;
  KOVA_STRING_REPLACE_WARNING_ON
  if (!found) throw EDatabaseError(Format("Parameter not found: %d", AIndex), SQLITE_RANGE);
}

void TDatabaseQuery::DeclareKinds(const TColumnKinds& AKinds) {
  KOVA_TRACK();
  if (FClient) {
    // The client knows its result columns once the statement ran.
    FClientKinds = AKinds;
    return;
  }
  // The statement knows its result columns once prepared. A table's columns
  // mostly come in their declared order, so the kind at the same place is
  // tried before a search.
  const int count = FStatement ? sqlite3_column_count(FStatement) : 0;
  FKinds.assign(static_cast<size_t>(count), rvkEmpty);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(FStatement, i);
    const size_t at = static_cast<size_t>(i);
    if (at < AKinds.size() && SameText(AKinds[at].first, name)) {
      FKinds[at] = AKinds[at].second;
      continue;
    }
    for (const auto& [column, kind] : AKinds)
      if (SameText(column, name)) FKinds[at] = kind;
  }
}

void TDatabaseQuery::Execute() {
  KOVA_TRACK();
  while (Next()) {
  }
  if (FClient) {
    FRowsAffected = FClient->RowsAffected();
    return;
  }
  FRowsAffected = FConnection.FHandle ? sqlite3_changes64(FConnection.FHandle) : 0;
}

bool TDatabaseQuery::Next() {
  KOVA_TRACK();
  FHasRow = false;
  if (FClient) {
    if (FDone) return false;
    if (!FStarted) StartClient();
    FHasRow = FClient->Fetch();
    FDone = !FHasRow;
    if (FHasRow) GRowsRead.fetch_add(1, std::memory_order_relaxed);
    return FHasRow;
  }
  if (FDone || !FStatement) return false;
  if (!FStarted) {
    FStarted = true;
    FWrites = !sqlite3_stmt_readonly(FStatement);
    GStatements.fetch_add(1, std::memory_order_relaxed);
    if (sqlite3_column_count(FStatement) > 0) GQueries.fetch_add(1, std::memory_order_relaxed);
  }
  // The engine's running total, not its last-statement count, which DDL leaves stale.
  sqlite3* engine = sqlite3_db_handle(FStatement);
  const int64_t changedBefore = FWrites ? sqlite3_total_changes64(engine) : 0;
  // The time-out counts for each step, so a nested query on the same connection
  // keeps its own; set here, as every row of every query steps through.
  if (FConnection.Params.CommandTimeout > 0) {
    FConnection.FDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(FConnection.Params.CommandTimeout);
    FConnection.FTiming = true;
  }
  const int result = sqlite3_step(FStatement);
  FConnection.FTiming = false;
  if (FWrites)
    GRowsWritten.fetch_add(static_cast<uint64_t>(sqlite3_total_changes64(engine) - changedBefore),
                           std::memory_order_relaxed);
  if (result == SQLITE_ROW) {
    GRowsRead.fetch_add(1, std::memory_order_relaxed);
    FHasRow = true;
    return true;
  }
  FDone = true;
  if (result != SQLITE_DONE) FConnection.RaiseEngineError(result);
  return false;
}

void TDatabaseQuery::StartClient() {
  KOVA_TRACK();
  FStarted = true;
  GStatements.fetch_add(1, std::memory_order_relaxed);
  FClient->Run(FClientValues);
  const int count = FClient->ColumnCount();
  if (count > 0) GQueries.fetch_add(1, std::memory_order_relaxed);
  if (FClientKinds.empty()) return;
  FKinds.assign(static_cast<size_t>(count), rvkEmpty);
  for (int i = 0; i < count; ++i)
    for (const auto& [column, kind] : FClientKinds)
      if (SameText(column, FClient->ColumnName(i))) FKinds[static_cast<size_t>(i)] = kind;
}

TRelationalValue TDatabaseQuery::ClientValue(int AIndex) const {
  KOVA_TRACK();
  const TRelationalValue value = FClient->Value(AIndex);
  return value.Kind() == rvkInt64 ? IntegerValue(value.AsInt64(), KindAt(FKinds, AIndex)) : value;
}

int TDatabaseQuery::ColumnCount() const {
  KOVA_TRACK();
  if (FClient) return FClient->ColumnCount();
  return FStatement ? sqlite3_column_count(FStatement) : 0;
}

std::string TDatabaseQuery::ColumnName(int AIndex) const {
  KOVA_TRACK();
  if (AIndex < 0 || AIndex >= ColumnCount()) throw EDatabaseError(Format("Column index out of range: %d", AIndex), SQLITE_RANGE);
  if (FClient) return FClient->ColumnName(AIndex);
  return sqlite3_column_name(FStatement, AIndex);
}

TRelationalValue TDatabaseQuery::Value(int AIndex) const {
  KOVA_TRACK();
  if (!FHasRow) throw EDatabaseError("The query has no current row", SQLITE_MISUSE);
  if (AIndex < 0 || AIndex >= ColumnCount()) throw EDatabaseError(Format("Column index out of range: %d", AIndex), SQLITE_RANGE);
  if (FClient) return ClientValue(AIndex);
  return ColumnValue(FStatement, AIndex, KindAt(FKinds, AIndex));
}

TRelationalRecord TDatabaseQuery::Row() const {
  KOVA_TRACK();
  // Straight from the statement: a row is read for every result row of every query.
  TRelationalRecord record;
  if (FClient) {
    if (!FHasRow) throw EDatabaseError("The query has no current row", SQLITE_MISUSE);
    for (int i = 0; i < FClient->ColumnCount(); ++i) record[FClient->ColumnName(i)] = ClientValue(i);
    return record;
  }
  const int count = FStatement ? sqlite3_column_count(FStatement) : 0;
  if (count > 0 && !FHasRow) throw EDatabaseError("The query has no current row", SQLITE_MISUSE);
  for (int i = 0; i < count; ++i)
    record[sqlite3_column_name(FStatement, i)] = ColumnValue(FStatement, i, KindAt(FKinds, i));
  return record;
}

void TDatabaseQuery::ReadValues(TRelationalValueList& AValues) const {
  KOVA_TRACK();
  if (FClient) {
    if (!FHasRow) throw EDatabaseError("The query has no current row", SQLITE_MISUSE);
    AValues.resize(static_cast<size_t>(FClient->ColumnCount()));
    for (size_t i = 0; i < AValues.size(); ++i) AValues[i] = ClientValue(static_cast<int>(i));
    return;
  }
  const int count = FStatement ? sqlite3_column_count(FStatement) : 0;
  if (count > 0 && !FHasRow) throw EDatabaseError("The query has no current row", SQLITE_MISUSE);
  AValues.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) AValues[static_cast<size_t>(i)] = ColumnValue(FStatement, i, KindAt(FKinds, i));
}

TRelationalValue TDatabaseQuery::Value(const std::string& AColumn) const {
  KOVA_TRACK();
  const int count = ColumnCount();
  for (int i = 0; i < count; ++i)
    if (AColumn == (FClient ? FClient->ColumnName(i) : std::string(sqlite3_column_name(FStatement, i)))) return Value(i);
  throw EDatabaseError(Format("Column not found: %s", AColumn), SQLITE_RANGE);
}

}  // namespace Kova
