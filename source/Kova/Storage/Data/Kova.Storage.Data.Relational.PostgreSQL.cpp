/*
 * Builds what PostgreSQL needs from the relational provider: connection settings, DDL and upsert
 * text, and catalogue reads. ConfigureConnection turns the provider's properties into client
 * parameters for ordinary work, while creating and dropping the database go through a separate
 * connection made by OpenAdminConnection. The generator methods only return text and touch no
 * connection. ExecuteSQL and the catalogue methods take theirs from GetConnection and quietly do
 * nothing, or report nothing found, when it gives none. GetTableSchema relies on TableExists first
 * and on ParseIndexDefColumns to read index columns back out of the server's definition text.
 */
#include "Kova.Storage.Data.Relational.PostgreSQL.h"

#include <algorithm>

#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.PgClient.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Indexed by SSLMode(), so the order has to follow that enumeration. The texts are the values
// libpq accepts for its "sslmode" keyword.
const char* const SSLModes[] = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};


// The parts of AText between the ASeparator characters, empty ones included.
std::vector<std::string> Split(const std::string& AText, char ASeparator) {
  // Starting with one empty part means there is a last part to append to from the first character
  // on. An empty text therefore gives one empty part, and "a..b" gives "a", "" and "b".
  std::vector<std::string> parts(1);
  for (const char c : AText) {
    if (c == ASeparator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}
}  // namespace

// A database name cannot be bound as a parameter in CREATE DATABASE or DROP DATABASE, so it is
// pasted into the statement. This check has to run before either text is built, as it keeps out a
// double quote that would end the quoted name early.
void ValidateDatabaseName(const std::string& AName) {
  KOVA_TRACK();
  if (AName.empty()) throw Exception("Database name cannot be empty");
  for (const char c : AName) {
    // Plain range tests rather than isalnum, which depends on the locale and would need care with
    // negative char values. Each byte of a UTF-8 letter outside ASCII fails here.
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!allowed) throw Exception(Format("Invalid character \"%s\" in database name \"%s\"", std::string(1, c), AName));
  }
}

// Adds to AColumns without clearing it, and leaves it as it was when the text holds no
// parenthesised list.
void ParseIndexDefColumns(const std::string& AIndexDef, std::vector<std::string>& AColumns) {
  KOVA_TRACK();
  const size_t close = AIndexDef.rfind(')');
  if (close == std::string::npos) return;
  // Searching backwards from the closing parenthesis finds the nearest opening one before it, so
  // the pair encloses the text in between without either parenthesis.
  const size_t open = AIndexDef.rfind('(', close);
  if (open == std::string::npos) return;
  for (const std::string& piece : Split(AIndexDef.substr(open + 1, close - open - 1), ',')) {
    // The blank after a comma has to go first: " rank DESC" cut at its first space would give an
    // empty name, while "rank DESC" gives "rank". Without a space, find returns npos and substr
    // keeps the whole piece.
    const std::string column(Trim(piece));
    const std::string first = column.substr(0, column.find(' '));
    if (!first.empty()) AColumns.push_back(first);
  }
}

// --- TPostgreSQLQueryBuilder ---

TPostgreSQLQueryBuilder::TPostgreSQLQueryBuilder(TKovaObject* AOwner) : TKovaObject(AOwner) {
  KOVA_TRACK();
}

std::string TPostgreSQLQueryBuilder::BuildJsonExtract(const std::string& AColumn, const std::string& APath) {
  KOVA_TRACK();
  // The column holds the JSON as TEXT, which has no JSON operators.
  if (APath.find('.') == std::string::npos) return Format("%s::jsonb->>'%s'", AColumn, APath);
  // The "#>>" operator takes its path as a text array, so the dots become commas: column "data"
  // with path "stats.hp" gives data::jsonb #>> '{stats,hp}'.
  return Format("%s::jsonb #>> '{%s}'", AColumn, JoinText(Split(APath, '.'), ","));
}

// --- connections ---

std::string TPostgreSQLRelationalProvider::GetDriverName() {
  KOVA_TRACK();
  return "PG";
}

int32_t TPostgreSQLRelationalProvider::GetDefaultPort() {
  KOVA_TRACK();
  return 5432;
}

int32_t TPostgreSQLRelationalProvider::EffectivePort() {
  KOVA_TRACK();
  return Port() > 0 ? Port() : GetDefaultPort();
}

// The builder is created with this provider as its owner.
IDataQueryBuilder* TPostgreSQLRelationalProvider::CreateQueryBuilder() {
  KOVA_TRACK();
  return New<TPostgreSQLQueryBuilder>(this);
}

// Fills the parameters in a local first and moves them over at the end, so AConnection keeps its
// old ones if a step on the way throws. It does not open the connection.
void TPostgreSQLRelationalProvider::ConfigureConnection(TDatabaseConnection& AConnection) {
  KOVA_TRACK();
  const TPostgreSQLSettings& settings = *PostgreSQL();
  TDatabaseParams params;
  params.DriverID = GetDriverName();
  params.Database = DatabaseName();
  params.Label = Label();
  params.ReadOnly = ReadOnly();
  params.Settings = {{"DriverID", GetDriverName()},
                     {"Server", Host()},
                     {"Port", std::to_string(EffectivePort())},
                     {"Database", DatabaseName()},
                     {"User_Name", Username()},
                     {"Password", Password()},
                     {"CharacterSet", CharacterSet()}};
  // Optional entries are added only when they are set; otherwise the client's own default stays in
  // force.
  if (!ApplicationName().empty()) params.Settings.emplace_back("ApplicationName", ApplicationName());
  // The server settings travel as one "options" entry: of several, the client keeps the last.
  std::vector<std::string> options;
  if (!settings.SearchPath().empty()) options.push_back("-c search_path=" + settings.SearchPath());
  // PostgreSQL reads a bare number here as milliseconds. A value of 0 or less adds no option,
  // which leaves the server's configured time-out in force instead of switching it off.
  if (settings.StatementTimeout() > 0)
    options.push_back("-c statement_timeout=" + std::to_string(settings.StatementTimeout()));
  if (settings.LockTimeout() > 0) options.push_back("-c lock_timeout=" + std::to_string(settings.LockTimeout()));
  if (ReadOnly()) options.push_back("-c default_transaction_read_only=on");
  std::string keywords = std::string("sslmode=") + SSLModes[SSLMode()];
  // The options are joined by blanks, and a blank also separates keywords, so the joined text has
  // to be quoted to stay one value. With search path "app" and a lock time-out of 500 it is "-c
  // search_path=app -c lock_timeout=500".
  if (!options.empty()) keywords += " options=" + TPgClientConnection::QuotedValue(JoinText(options, " "));
  params.Settings.emplace_back("PGAdvanced", keywords);
  if (ConnectionTimeout() > 0) params.Settings.emplace_back("LoginTimeout", std::to_string(ConnectionTimeout()));
  params.CommandTimeout = CommandTimeoutMilliseconds();
  AConnection.Params = std::move(params);
}

std::unique_ptr<TDatabaseConnection> TPostgreSQLRelationalProvider::CreateThreadConnection() {
  KOVA_TRACK();
  return OpenNewConnection();
}

// The search path and time-outs are handed over when a session starts, so a session already open
// would keep the old ones.
void TPostgreSQLRelationalProvider::PostgreSQLSettingsChanged() {
  KOVA_TRACK();
  Reconnect();
}

// --- the database on the server ---

std::unique_ptr<TDatabaseConnection> TPostgreSQLRelationalProvider::OpenAdminConnection() {
  KOVA_TRACK();
  auto connection = std::make_unique<TDatabaseConnection>();
  connection->Params.DriverID = GetDriverName();
  connection->Params.Label = Label();
  connection->Params.Settings = {{"DriverID", GetDriverName()},
                                 {"Server", Host()},
                                 {"Port", std::to_string(EffectivePort())},
                                 {"Database", "postgres"},
                                 {"User_Name", Username()},
                                 {"Password", Password()}};
  // A failure to connect leaves through here as an exception, and the unique_ptr then frees the
  // connection.
  connection->Open();
  return connection;
}

void TPostgreSQLRelationalProvider::DoCreateDatabase() {
  KOVA_TRACK();
  ValidateDatabaseName(DatabaseName());
  const std::unique_ptr<TDatabaseConnection> admin = OpenAdminConnection();
  // PostgreSQL has no CREATE DATABASE IF NOT EXISTS, so the catalogue is asked first and an
  // existing database is left as it is. Here the name is an ordinary value and can be bound.
  if (!HasRow(*admin, "SELECT 1 FROM pg_database WHERE datname = :dbname", {{"dbname", DatabaseName()}}))
    admin->Execute(Format("CREATE DATABASE \"%s\"", DatabaseName()));
}

void TPostgreSQLRelationalProvider::DoDropDatabase() {
  KOVA_TRACK();
  // An empty name means there is nothing to drop and ends quietly, whereas DoCreateDatabase fails
  // for it through ValidateDatabaseName.
  if (DatabaseName().empty()) return;
  ValidateDatabaseName(DatabaseName());
  // Comes after the name check, so a rejected name leaves the provider connected, and before the
  // drop, which fails while sessions are using the database.
  Disconnect();
  const std::unique_ptr<TDatabaseConnection> admin = OpenAdminConnection();
  // Ends this user's other sessions on the database, which would block the drop.
  TDatabaseQuery terminate(*admin,
                           "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = :dbname AND pid <> "
                           "pg_backend_pid() AND usename = current_user");
  terminate.Bind("dbname", DatabaseName());
  // The rows carry nothing of use. Reading to the end makes sure the function has been called for
  // every session found before the drop is sent.
  while (terminate.Next()) {
  }
  admin->Execute(Format("DROP DATABASE IF EXISTS \"%s\"", DatabaseName()));
}

void TPostgreSQLRelationalProvider::DoBackup(const std::string& ADestPath) {
  KOVA_TRACK();
  // Always throws. The message gives a command to run by hand, with the effective port instead of
  // a configured 0, and does not contain the password.
  throw ENotImplemented(Format("PostgreSQL backup requires pg_dump. Use: pg_dump -h %s -p %d -U %s %s > %s", Host(),
                               EffectivePort(), Username(), DatabaseName(), ADestPath));
}

void TPostgreSQLRelationalProvider::DoRestore(const std::string& ASourcePath) {
  KOVA_TRACK();
  throw ENotImplemented(Format("PostgreSQL restore requires psql. Use: psql -h %s -p %d -U %s %s < %s", Host(),
                               EffectivePort(), Username(), DatabaseName(), ASourcePath));
}

// Does nothing without an open connection and does not open one. PostgreSQL refuses VACUUM inside
// a transaction block, so no transaction may be open on the main connection.
void TPostgreSQLRelationalProvider::DoVacuum() {
  KOVA_TRACK();
  if (IsConnected()) MainConnection().Execute("VACUUM");
}

void TPostgreSQLRelationalProvider::DoAnalyze() {
  KOVA_TRACK();
  if (IsConnected()) MainConnection().Execute("ANALYZE");
}

// --- DDL ---

std::string TPostgreSQLRelationalProvider::FieldTypeToSQL(TRelationalFieldType AFieldType) {
  KOVA_TRACK();
  switch (AFieldType) {
    case ftInteger: return "INTEGER";
    case ftBigInt: return "BIGINT";
    case ftReal: return "DOUBLE PRECISION";
    case ftBlob: return "BYTEA";
    case ftBoolean: return "BOOLEAN";
    // Text and every type not listed above become TEXT, so a new field type that needs something
    // else must get its own case.
    default: return "TEXT";
  }
}

std::string TPostgreSQLRelationalProvider::ValueToSQL(const TRelationalValue& AValue) {
  KOVA_TRACK();
  // PostgreSQL does not accept the integers 0 and 1 as the default of a BOOLEAN column, so
  // Booleans need their own literals. Other kinds keep the base class's form.
  if (AValue.Kind() == rvkBoolean) return AValue.AsBoolean() ? "TRUE" : "FALSE";
  return TRelationalProvider::ValueToSQL(AValue);
}

std::string TPostgreSQLRelationalProvider::GenerateCreateTableSQL(const TTableDef& ATableDef) {
  KOVA_TRACK();
  // A table that declines the default columns and names no key gets a plain INTEGER "id", since
  // the serial form would give it a primary key it did not ask for.
  const bool serialAllowed = !ATableDef.NoDefaultColumns() || !ATableDef.PrimaryKeyFields().empty();
  const auto isSerial = [&](const TFieldDef& AColumn) {
    // Only ftInteger qualifies: an "id" of type ftBigInt is written as an ordinary BIGINT column.
    return serialAllowed && AColumn.Name == "id" && AColumn.FieldType == ftInteger;
  };
  bool serial = false;
  // Looks through the same columns for a serial one beforehand, because whether the table needs a
  // key clause of its own depends on it.
  for (const TFieldDef& column : ATableDef.FieldsWithDefaults()) serial = serial || isSerial(column);
  const auto columnLine = [&](const TFieldDef& AColumn) {
    if (isSerial(AColumn)) return QuoteIdentifier(AColumn.Name) + " SERIAL PRIMARY KEY";
    return QuoteIdentifier(AColumn.Name) + " " + FieldTypeToSQL(AColumn.FieldType) + ColumnConstraints(AColumn, false, true);
  };
  // The serial column is the key already when the key is that column alone.
  const bool keyIsSerial = serial && ATableDef.PrimaryKeyFields() == std::vector<std::string>{"id"};
  // PostgreSQL rejects a table with two primary key clauses. With the key "id" alone and a serial
  // "id" the clause text is empty; with a key such as "code" it is "PRIMARY KEY".
  return BuildCreateTableSQL(ATableDef, "CREATE TABLE IF NOT EXISTS", columnLine, keyIsSerial ? "" : "PRIMARY KEY");
}

std::string TPostgreSQLRelationalProvider::GenerateCreateIndexSQL(const TIndexDef& AIndexDef,
                                                                  const std::string& ATableName) {
  KOVA_TRACK();
  return BuildCreateIndexSQL(AIndexDef, ATableName,
                             AIndexDef.IsUnique ? "CREATE UNIQUE INDEX IF NOT EXISTS" : "CREATE INDEX IF NOT EXISTS");
}

std::string TPostgreSQLRelationalProvider::GenerateAddColumnSQL(const std::string& ATableName,
                                                                const TFieldDef& AFieldDef) {
  KOVA_TRACK();
  // Takes the type straight from FieldTypeToSQL, so an added integer "id" becomes a plain INTEGER
  // and not the serial key that GenerateCreateTableSQL makes. A foreign key follows as a clause of
  // the column itself.
  return "ALTER TABLE " + QuoteIdentifier(ATableName) + " ADD COLUMN " + QuoteIdentifier(AFieldDef.Name) + " " +
         FieldTypeToSQL(AFieldDef.FieldType) + ColumnConstraints(AFieldDef, false, true) +
         (AFieldDef.HasForeignKey ? ReferencesClause(AFieldDef) : "");
}

std::string TPostgreSQLRelationalProvider::GenerateInsertIgnoreSQL(const std::string& ATableName,
                                                                   const std::vector<std::string>& AColumns,
                                                                   const std::vector<std::string>& AValues) {
  KOVA_TRACK();
  // Without a conflict target, a clash with any unique constraint skips the row. The table and
  // column names go in as they are given, while GenerateUpsertSQL quotes its own.
  return "INSERT INTO " + ATableName + " (" + JoinText(AColumns, ", ") + ") VALUES (" + JoinText(AValues, ", ") +
         ") ON CONFLICT DO NOTHING";
}

std::string TPostgreSQLRelationalProvider::GenerateUpsertSQL(const std::string& ATableName,
                                                             const std::vector<std::string>& AColumns,
                                                             const std::vector<std::string>& AValues,
                                                             const std::vector<std::string>& AKeyColumns) {
  KOVA_TRACK();
  // Only columns outside the key are assigned. EXCLUDED is PostgreSQL's name for the row that was
  // to be inserted, so for columns id and name with key id the update reads name = EXCLUDED.name,
  // names quoted.
  std::vector<std::string> assignments;
  for (const std::string& column : AColumns)
    if (std::find(AKeyColumns.begin(), AKeyColumns.end(), column) == AKeyColumns.end())
      assignments.push_back(QuoteIdentifier(column) + " = EXCLUDED." + QuoteIdentifier(column));
  // The key columns must be covered by a unique index or constraint, or PostgreSQL rejects the
  // conflict target. When every column belongs to the key there is nothing to assign, and as an
  // empty SET list is invalid the statement ends in DO NOTHING.
  return "INSERT INTO " + QuoteIdentifier(ATableName) + " (" + QuotedNames(AColumns) + ") VALUES (" +
         JoinText(AValues, ", ") + ") ON CONFLICT (" + QuotedNames(AKeyColumns) + ") DO " +
         (assignments.empty() ? std::string("NOTHING") : "UPDATE SET " + JoinText(assignments, ", "));
}

// --- statements and the catalogue ---

void TPostgreSQLRelationalProvider::ExecuteSQL(const std::string& ASQL) {
  KOVA_TRACK();
  TDatabaseConnection* connection = GetConnection();
  // Without a connection the statement is dropped with no error, so a normal return does not prove
  // that it ran.
  if (connection) connection->Execute(ASQL);
}

bool TPostgreSQLRelationalProvider::TableExists(const std::string& ATableName) {
  KOVA_TRACK();
  TDatabaseConnection* connection = GetConnection();
  return connection &&
         HasRow(*connection,
                "SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' AND table_name = :name",
                {{"name", ATableName}});
}

bool TPostgreSQLRelationalProvider::IndexExists(const std::string& ATableName, const std::string& AIndexName) {
  KOVA_TRACK();
  TDatabaseConnection* connection = GetConnection();
  return connection && HasRow(*connection,
                              "SELECT indexname FROM pg_indexes WHERE schemaname = 'public' AND tablename = :table "
                              "AND indexname = :name",
                              {{"table", ATableName}, {"name", AIndexName}});
}

TCurrentTableSchema TPostgreSQLRelationalProvider::GetTableSchema(const std::string& ATableName) {
  KOVA_TRACK();
  TCurrentTableSchema schema;
  schema.TableName = ATableName;
  TDatabaseConnection* connection = GetConnection();
  // The caller gets a schema with just the table name for a missing table as well as for a missing
  // connection; the empty column list is the sign.
  if (!connection || !TableExists(ATableName)) return schema;

  // The loop below reads this select list by position, so both must change together. The left join
  // keeps columns outside the primary key, whose is_pk then comes out as FALSE, and the last
  // clause returns columns in table order.
  TDatabaseQuery columns(
      *connection,
      "SELECT c.column_name, c.data_type, c.is_nullable, c.column_default,   CASE WHEN pk.column_name IS NOT NULL "
      "THEN TRUE ELSE FALSE END AS is_pk FROM information_schema.columns c LEFT JOIN (   SELECT kcu.column_name   "
      "FROM information_schema.table_constraints tc   JOIN information_schema.key_column_usage kcu     ON "
      "tc.constraint_name = kcu.constraint_name     AND tc.table_schema = kcu.table_schema   WHERE tc.constraint_type "
      "= 'PRIMARY KEY'     AND tc.table_schema = 'public'     AND tc.table_name = :name ) pk ON c.column_name = "
      "pk.column_name WHERE c.table_schema = 'public' AND c.table_name = :name ORDER BY c.ordinal_position");
  columns.Bind("name", ATableName);
  while (columns.Next()) {
    TCurrentColumnInfo column;
    column.Name = CatalogueText(columns.Value(0));
    column.DataType = CatalogueText(columns.Value(1));
    column.NotNull = CatalogueText(columns.Value(2)) == "NO";
    column.DefaultValue = CatalogueText(columns.Value(3));
    // DefaultValue is text either way, so this flag tells whether the catalogue gave a default at
    // all.
    column.HasDefault = !columns.Value(3).IsEmpty();
    column.IsPrimaryKey = columns.Value(4) == TRelationalValue(true);
    schema.Columns.push_back(std::move(column));
  }

  // PostgreSQL names the index behind a primary key after the table with "_pkey" added. It is left
  // out, since the key is already reported through IsPrimaryKey.
  TDatabaseQuery indexes(*connection,
                         "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'public' AND tablename = "
                         ":name AND indexname NOT LIKE :name || '_pkey' ORDER BY indexname");
  indexes.Bind("name", ATableName);
  while (indexes.Next()) {
    TCurrentIndexInfo index;
    index.Name = CatalogueText(indexes.Value(0));
    const std::string definition = CatalogueText(indexes.Value(1));
    index.IsUnique = UpperCase(definition).find("UNIQUE") != std::string::npos;
    ParseIndexDefColumns(definition, index.FieldNames);
    schema.Indexes.push_back(std::move(index));
  }
  return schema;
}

}  // namespace Kova
