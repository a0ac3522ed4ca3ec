/*
 * Supplies the SQLite side of a relational provider: opening parameters, attached files, file
 * operations, DDL text and catalogue lookups. Settings reach the engine by two routes:
 * ConfigureConnection packs them for a connection about to open, and TuneConnection runs them on
 * one already open. The main connection after connecting and a new thread connection both pass
 * through PrepareOpened, so they get the same attachments. Statements and lookups use the
 * connection GetConnection returns and do nothing, or report nothing found, without one, while
 * file operations use the main connection or, for a backup, a fresh one.
 */
#include "Kova.Storage.Data.Relational.SQLite.h"

#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Indexed by the Synchronous setting, so the order is part of the contract: 0 gives FULL, 1
// NORMAL, 2 OFF. The engine's own numbers run the other way, which is why names are sent.
const char* const SynchronousNames[] = {"FULL", "NORMAL", "OFF"};

// The engine gives this prefix to the indexes it creates itself for UNIQUE and PRIMARY KEY
// constraints.
constexpr const char* AutoIndexPrefix = "sqlite_autoindex_";

// A file the connection only reads keeps its shared lock from its first read
// on: each transaction then spares the engine its lock calls, its look for a
// hot journal and its re-read of the file's change counter, and no writer
// can change the file under the reader (a commit there waits for the reader
// to close). Never for a file in the write-ahead log, where exclusive locking
// would shut every other connection out. ASchema: quoted.
void HoldReadLock(TDatabaseConnection& AConnection, const std::string& ASchema) {
  {
    // The inner scope ends this query before the locking mode changes, so no statement is still
    // open on the connection at that point.
    TDatabaseQuery mode(AConnection, "PRAGMA " + ASchema + ".journal_mode");
    if (mode.Next() && SameText(mode.Value(0).AsText(), "wal")) return;
  }
  AConnection.Execute("PRAGMA " + ASchema + ".locking_mode=EXCLUSIVE");
}
}  // namespace

// --- TSQLiteQueryBuilder ---

TSQLiteQueryBuilder::TSQLiteQueryBuilder(TKovaObject* AOwner) : TKovaObject(AOwner) {
  KOVA_TRACK();
}

std::string TSQLiteQueryBuilder::BuildJsonExtract(const std::string& AColumn, const std::string& APath) {
  KOVA_TRACK();
  // Column data with path a.b gives json_extract(data, '$.a.b'); the path therefore comes without
  // its leading "$.".
  return Format("json_extract(%s, '$.%s')", AColumn, APath);
}

// --- dialect pieces ---

void TSQLiteRelationalProvider::AppendLimitOffsetClause(std::string& ABuilder, int32_t ALimit, int32_t AOffset) {
  KOVA_TRACK();
  // Limit 10 with offset 20 gives " LIMIT 10 OFFSET 20", limit 0 with offset 20 gives " LIMIT -1
  // OFFSET 20", and zero or negative values for both add nothing.
  if (ALimit > 0)
    ABuilder += " LIMIT " + std::to_string(ALimit);
  else if (AOffset > 0)
    ABuilder += " LIMIT -1";  // the engine's "no limit", which an OFFSET needs
  if (AOffset > 0) ABuilder += " OFFSET " + std::to_string(AOffset);
}

void TSQLiteRelationalProvider::AssignBooleanParam(TDatabaseQuery& AQuery, const std::string& AName, bool AValue) {
  KOVA_TRACK();
  // The engine has no Boolean storage class; 1 and 0 match the INTEGER column that FieldTypeToSQL
  // declares for ftBoolean.
  AQuery.Bind(AName, TRelationalValue(int32_t(AValue ? 1 : 0)));
}

std::string TSQLiteRelationalProvider::GetDriverName() {
  KOVA_TRACK();
  return "SQLite";
}

int32_t TSQLiteRelationalProvider::GetDefaultPort() {
  KOVA_TRACK();
  // The engine opens a file instead of a server, so there is no port to name.
  return 0;
}

IDataQueryBuilder* TSQLiteRelationalProvider::CreateQueryBuilder() {
  KOVA_TRACK();
  return New<TSQLiteQueryBuilder>(this);
}

// --- connections ---

void TSQLiteRelationalProvider::ConfigureConnection(TDatabaseConnection& AConnection) {
  KOVA_TRACK();
  const TSQLiteSettings& settings = *SQLite();
  TDatabaseParams params;
  params.Database = DatabaseName();
  params.Label = Label();
  params.ReadOnly = ReadOnly();
  // The engine creates new files in UTF-8; normal locking lets other connections in.
  params.Pragmas = {{"locking_mode", "NORMAL"},
                    {"foreign_keys", "ON"},
                    {"busy_timeout", std::to_string(settings.BusyTimeout())},
                    {"cache_size", std::to_string(settings.CacheSize())}};
  if (!ReadOnly()) {
    // The page size first: it only takes effect before the file's first write.
    params.Pragmas.emplace_back("page_size", std::to_string(settings.PageSize()));
    // Zero is a real limit and is sent; a negative setting leaves the engine's default alone.
    if (settings.JournalSizeLimit() >= 0)
      params.Pragmas.emplace_back("journal_size_limit", std::to_string(settings.JournalSizeLimit()));
    params.Pragmas.emplace_back("journal_mode", settings.WALMode() ? "WAL" : "DELETE");
    params.Pragmas.emplace_back("synchronous", SynchronousNames[settings.Synchronous()]);
    // A commit then never waits for the log's copy into the database and its flushes to disk.
    params.BackgroundCheckpoints = settings.WALMode();
  }
  // Zero or less keeps the login time-out that TDatabaseParams starts with.
  if (ConnectionTimeout() > 0) params.LoginTimeout = ConnectionTimeout();
  params.CommandTimeout = CommandTimeoutMilliseconds();
  // Replaces the parameters as a whole, so anything set on the connection earlier is dropped.
  AConnection.Params = std::move(params);
}

// Leaves locking_mode out, unlike ConfigureConnection, so a read lock taken by HoldReadLock
// survives a change of settings.
void TSQLiteRelationalProvider::TuneConnection(TDatabaseConnection& AConnection) {
  KOVA_TRACK();
  const TSQLiteSettings& settings = *SQLite();
  // Has to run outside a transaction: the engine refuses to change the synchronous level or to
  // enter write-ahead-log mode inside one.
  if (!ReadOnly()) {
    AConnection.Execute(Format("PRAGMA journal_mode=%s", settings.WALMode() ? "WAL" : "DELETE"));
    AConnection.Execute(Format("PRAGMA synchronous=%s", SynchronousNames[settings.Synchronous()]));
    // Once the database has content this changes nothing at once; the engine applies the new size
    // at a later VACUUM, and not in write-ahead-log mode.
    AConnection.Execute(Format("PRAGMA page_size=%d", settings.PageSize()));
    if (settings.JournalSizeLimit() >= 0)
      AConnection.Execute(Format("PRAGMA journal_size_limit=%d", settings.JournalSizeLimit()));
  }
  AConnection.Execute(Format("PRAGMA busy_timeout=%d", settings.BusyTimeout()));
  AConnection.Execute(Format("PRAGMA cache_size=%d", settings.CacheSize()));
  AConnection.Execute("PRAGMA foreign_keys=ON");
}

void TSQLiteRelationalProvider::PrepareOpened(TDatabaseConnection& AConnection) {
  KOVA_TRACK();
  if (ReadOnly()) HoldReadLock(AConnection, "main");
  AttachRegistered(AConnection);
}

void TSQLiteRelationalProvider::AttachRegistered(TDatabaseConnection& AConnection) {
  KOVA_TRACK();
  for (const auto& [alias, path] : SQLite()->GetAttachedDatabases()) AttachFile(AConnection, path, alias);
}

void TSQLiteRelationalProvider::AttachFile(TDatabaseConnection& AConnection, const std::string& AFilePath,
                                           const std::string& AAlias) {
  KOVA_TRACK();
  // ATTACH can create a missing file, so without this check a wrong path could attach an empty
  // database unnoticed.
  if (!TDatabaseFiles::Exists(AFilePath)) throw Exception(Format("ATTACH failed: database file not found: %s", AFilePath));
  // Looked up by alias, not by path, so the alias passed here has to be the registered one.
  const bool readOnly = SQLite()->IsAttachedReadOnly(AAlias);
  const std::string schema = QuoteIdentifier(AAlias);
  // The mode=ro parameter limits this one file to reading, even when the main database is open for
  // writing.
  const std::string uri = TDatabaseFiles::URI(AFilePath, readOnly ? "mode=ro" : "");
  AConnection.Execute(Format("ATTACH DATABASE %s AS %s", TRelationalProvider::StringLiteral(uri), schema));
  if (readOnly) HoldReadLock(AConnection, schema);
}

// Reaches one connection only; other threads' open connections keep their earlier tuning. While
// disconnected there is nothing to do, as the settings go into the parameters of the next opening.
void TSQLiteRelationalProvider::ApplySQLitePragmas() {
  KOVA_TRACK();
  if (!IsConnected()) return;
  TDatabaseConnection* connection = GetConnection();
  if (!connection) return;
  TuneConnection(*connection);
}

void TSQLiteRelationalProvider::DoAfterConnect() {
  KOVA_TRACK();
  // The tuning came with the opening parameters; the attachments go on the
  // connection just opened, whichever thread opened it.
  PrepareOpened(MainConnection());
}

void TSQLiteRelationalProvider::SQLiteSettingsChanged() {
  KOVA_TRACK();
  ApplySQLitePragmas();
}

std::unique_ptr<TDatabaseConnection> TSQLiteRelationalProvider::CreateThreadConnection() {
  KOVA_TRACK();
  // Held by the unique_ptr from the start, so if an attachment fails in PrepareOpened the new
  // connection is released as the exception leaves.
  std::unique_ptr<TDatabaseConnection> connection = OpenNewConnection();
  PrepareOpened(*connection);
  return connection;
}

void TSQLiteRelationalProvider::SQLiteExecuteAttach(const std::string& AFilePath, const std::string& AAlias) {
  KOVA_TRACK();
  // Quietly does nothing while disconnected: AttachRegistered attaches the registered files at the
  // next connect.
  if (!IsConnected()) return;
  TDatabaseConnection* connection = GetConnection();
  if (connection) AttachFile(*connection, AFilePath, AAlias);
}

void TSQLiteRelationalProvider::SQLiteDetachDatabase(const std::string& AAlias) {
  KOVA_TRACK();
  if (!IsConnected()) return;
  TDatabaseConnection* connection = GetConnection();
  // Affects this connection alone; an attachment on another thread's open connection stays.
  if (connection) connection->Execute("DETACH DATABASE " + QuoteIdentifier(AAlias));
}

// --- the database file ---

void TSQLiteRelationalProvider::DoCreateDatabase() {
  KOVA_TRACK();
  if (DatabaseName().empty()) throw Exception("DatabaseName is required for SQLite");
  // An open main connection must not get here, because the lines below replace its parameters and
  // then close it.
  if (IsConnected()) return;
  TDatabaseConnection& connection = MainConnection();
  ConfigureConnection(connection);
  connection.Open();
  connection.Close();
}

void TSQLiteRelationalProvider::DoDropDatabase() {
  KOVA_TRACK();
  if (DatabaseName().empty()) return;
  // Comes before the removal, since some platforms refuse to delete a file that is still open.
  Disconnect();
  TDatabaseFiles::Remove(DatabaseName());
}

void TSQLiteRelationalProvider::DoBackup(const std::string& ADestPath) {
  KOVA_TRACK();
  if (DatabaseName().empty()) throw Exception("DatabaseName is required for SQLite backup");
  if (IsConnected()) {
    TDatabaseFiles::WriteReplacing(ADestPath, [this](const std::string& APartial) {
      // A connection no thread holds; gone before the copy is renamed. VACUUM
      // INTO copies the main database only, so nothing is attached to it.
      const std::unique_ptr<TDatabaseConnection> connection = OpenNewConnection();
      // VACUUM INTO accepts only a target that is missing or empty, which the temporary name
      // provides even when an older backup exists at ADestPath.
      connection->Execute("VACUUM INTO " + TRelationalProvider::StringLiteral(APartial));
    });
  } else if (TDatabaseFiles::Exists(DatabaseName())) {
    TDatabaseFiles::CopyReplacing(DatabaseName(), ADestPath);
  }
  // With no database file there is nothing to copy, and an older backup stays.
}

void TSQLiteRelationalProvider::DoRestore(const std::string& ASourcePath) {
  KOVA_TRACK();
  if (DatabaseName().empty()) throw Exception("DatabaseName is required for SQLite restore");
  // Checked before disconnecting, so a missing source leaves both the database and its connection
  // as they were.
  if (!TDatabaseFiles::Exists(ASourcePath)) throw Exception(Format("Restore source file not found: %s", ASourcePath));
  // Remembered now because Disconnect changes the answer; the Connect at the end runs
  // DoAfterConnect, which brings the attachments back.
  const bool wasConnected = IsConnected();
  if (wasConnected) Disconnect();
  TDatabaseFiles::CopyReplacing(ASourcePath, DatabaseName());
  if (wasConnected) Connect();
}

void TSQLiteRelationalProvider::DoVacuum() {
  KOVA_TRACK();
  // The engine refuses VACUUM inside a transaction, so none may be open on the main connection.
  if (IsConnected()) MainConnection().Execute("VACUUM");
}

void TSQLiteRelationalProvider::DoAnalyze() {
  KOVA_TRACK();
  // Gathers the index statistics that the engine's query planner uses.
  if (IsConnected()) MainConnection().Execute("ANALYZE");
}

// --- DDL ---

std::string TSQLiteRelationalProvider::FieldTypeToSQL(TRelationalFieldType AFieldType) {
  KOVA_TRACK();
  // An INTEGER holds up to 64 bits, so both integer types share it. Types without a case of their
  // own are stored as TEXT.
  switch (AFieldType) {
    case ftInteger:
    case ftBigInt:
    case ftBoolean: return "INTEGER";
    case ftReal: return "REAL";
    case ftBlob: return "BLOB";
    default: return "TEXT";
  }
}

std::string TSQLiteRelationalProvider::GenerateCreateTableSQL(const TTableDef& ATableDef) {
  KOVA_TRACK();
  const bool defaultColumns = !ATableDef.NoDefaultColumns();
  const auto columnLine = [&](const TFieldDef& AColumn) {
    const std::string head = QuoteIdentifier(AColumn.Name) + " " + FieldTypeToSQL(AColumn.FieldType);
    // The engine allows AUTOINCREMENT only on an INTEGER PRIMARY KEY, so this column's field type
    // must be one that maps to INTEGER. With NoDefaultColumns set, a column called "id" is treated
    // like the others.
    if (AColumn.Name == "id" && defaultColumns) return head + " PRIMARY KEY AUTOINCREMENT";
    return head + ColumnConstraints(AColumn, false, true);
  };
  // The engine takes one primary key, and the default "id" holds it.
  return BuildCreateTableSQL(ATableDef, "CREATE TABLE IF NOT EXISTS", columnLine,
                             defaultColumns ? "UNIQUE" : "PRIMARY KEY");
}

std::string TSQLiteRelationalProvider::GenerateCreateIndexSQL(const TIndexDef& AIndexDef,
                                                              const std::string& ATableName) {
  KOVA_TRACK();
  return BuildCreateIndexSQL(AIndexDef, ATableName,
                             AIndexDef.IsUnique ? "CREATE UNIQUE INDEX IF NOT EXISTS" : "CREATE INDEX IF NOT EXISTS");
}

std::string TSQLiteRelationalProvider::GenerateAddColumnSQL(const std::string& ATableName, const TFieldDef& AFieldDef) {
  KOVA_TRACK();
  std::string sql = "ALTER TABLE " + QuoteIdentifier(ATableName) + " ADD COLUMN " + QuoteIdentifier(AFieldDef.Name) +
                    " " + FieldTypeToSQL(AFieldDef.FieldType) + ColumnConstraints(AFieldDef, false, false);
  // The index comes second because it names the column just added. For table users and column
  // email it is called uq_users_email, and the returned text then holds two statements.
  if (AFieldDef.IsUnique)
    sql += ";\r\n" +
           GenerateCreateIndexSQL({"uq_" + ATableName + "_" + AFieldDef.Name, {AFieldDef.Name}, true}, ATableName);
  return sql;
}

std::string TSQLiteRelationalProvider::GenerateInsertIgnoreSQL(const std::string& ATableName,
                                                              const std::vector<std::string>& AColumns,
                                                              const std::vector<std::string>& AValues) {
  KOVA_TRACK();
  // OR IGNORE skips a row that breaks a unique, NOT NULL or CHECK rule without raising an error,
  // though foreign key violations still fail. AValues holds SQL text in the order of AColumns.
  return "INSERT OR IGNORE INTO " + ATableName + " (" + JoinText(AColumns, ", ") + ") VALUES (" +
         JoinText(AValues, ", ") + ")";
}

std::string TSQLiteRelationalProvider::GenerateUpsertSQL(const std::string& ATableName,
                                                        const std::vector<std::string>& AColumns,
                                                        const std::vector<std::string>& AValues,
                                                        const std::vector<std::string>&) {
  // The key columns go unused because REPLACE checks every unique key itself. It deletes the old
  // row and inserts a new one, so columns missing from AColumns take their defaults instead of
  // keeping their values.
  KOVA_TRACK();
  // The row of the same key goes, whichever unique key it is.
  return "INSERT OR REPLACE INTO " + QuoteIdentifier(ATableName) + " (" + QuotedNames(AColumns) + ") VALUES (" +
         JoinText(AValues, ", ") + ")";
}

// --- statements and the catalogue ---

void TSQLiteRelationalProvider::ExecuteSQL(const std::string& ASQL) {
  KOVA_TRACK();
  TDatabaseConnection* connection = GetConnection();
  if (connection) connection->Execute(ASQL);
}

bool TSQLiteRelationalProvider::TableExists(const std::string& ATableName) {
  KOVA_TRACK();
  TDatabaseConnection* connection = GetConnection();
  // Unqualified sqlite_master lists the main database only, so attached tables are not found, and
  // type='table' leaves views out. The comparison is case-sensitive: the name must be spelled as
  // it was created.
  return connection && HasRow(*connection, "SELECT name FROM sqlite_master WHERE type='table' AND name=:name",
                              {{"name", ATableName}});
}

bool TSQLiteRelationalProvider::IndexExists(const std::string& ATableName, const std::string& AIndexName) {
  KOVA_TRACK();
  TDatabaseConnection* connection = GetConnection();
  // Both names must match, so an index of this name on another table counts as absent.
  return connection &&
         HasRow(*connection, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=:table AND name=:name",
                {{"table", ATableName}, {"name", AIndexName}});
}

TCurrentTableSchema TSQLiteRelationalProvider::GetTableSchema(const std::string& ATableName) {
  KOVA_TRACK();
  TCurrentTableSchema schema;
  schema.TableName = ATableName;
  TDatabaseConnection* connection = GetConnection();
  // A missing table yields a schema with its name set and no columns, which is how a caller can
  // tell.
  if (!connection || !TableExists(ATableName)) return schema;

  // The table-valued pragmas take the names as bound values, whatever they hold.
  TDatabaseQuery columns(*connection, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(:table)");
  columns.Bind("table", ATableName);
  while (columns.Next()) {
    TCurrentColumnInfo column;
    column.Name = CatalogueText(columns.Value(0));
    column.DataType = CatalogueText(columns.Value(1));
    column.NotNull = columns.Value(2) == TRelationalValue(1);
    column.DefaultValue = CatalogueText(columns.Value(3));
    // The engine reports NULL for a column without a default, and otherwise the default as SQL
    // text, so a text default arrives with its quotes.
    column.HasDefault = !columns.Value(3).IsEmpty();
    // pk is the column's place in the key, counted from 1, or 0 outside it; a two-column key gives
    // 1 and 2, hence the test for more than 0.
    column.IsPrimaryKey = columns.Value(4).AsInt32() > 0;
    schema.Columns.push_back(std::move(column));
  }

  TDatabaseQuery indexes(*connection, "SELECT name, \"unique\" FROM pragma_index_list(:table)");
  indexes.Bind("table", ATableName);
  while (indexes.Next()) {
    TCurrentIndexInfo index;
    index.Name = CatalogueText(indexes.Value(0));
    // Skips names that start with the prefix, so only indexes made by CREATE INDEX are listed and
    // a UNIQUE constraint of the table does not show up here.
    if (index.Name.rfind(AutoIndexPrefix, 0) == 0) continue;
    index.IsUnique = indexes.Value(1) == TRelationalValue(1);
    // Sorted by seqno because column order is part of an index: one over (a, b) differs from one
    // over (b, a).
    TDatabaseQuery fields(*connection, "SELECT name FROM pragma_index_info(:index) ORDER BY seqno");
    fields.Bind("index", index.Name);
    while (fields.Next()) index.FieldNames.push_back(CatalogueText(fields.Value(0)));
    schema.Indexes.push_back(std::move(index));
  }
  return schema;
}

}  // namespace Kova
