/*
 * Supplies the InterBase side of a relational provider: the connection settings, the SQL text of
 * the dialect and the reading of the system catalogue. Settings are gathered into the parameters
 * of a connection, which is opened elsewhere or, for creating a database, right here. The DDL and
 * upsert methods only return text, while the catalogue methods run queries on the connection
 * GetConnection gives and answer empty or false when there is none. Those queries pass through one
 * wrapper that logs a failing statement and lets the exception go on. Names are quoted nearly
 * throughout, since the server turns unquoted ones into capitals and the catalogue lookups compare
 * names as they are stored.
 */
#include "Kova.Storage.Data.Relational.InterBase.h"

#include <algorithm>
#include <filesystem>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Version.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Indexed by the Protocol setting, so the order here must stay that of its enumeration.
const char* const Protocols[] = {"Local", "TCPIP", "NetBEUI", "SPX"};
// What a backup or restore message shows for the password.
const char* const HiddenPassword = "***";

// The client library the provider looks for beside the program.
std::string LibraryBesideProgram() {
  // Returns the path whether or not a file is there; the caller checks that. It is empty when the
  // program's own path is unknown.
  PlatformVersion::TProgramVersion program;
  PlatformVersion::ReadProgramVersion(program);
  if (program.Path.empty()) return std::string();
  return (std::filesystem::path(program.Path).parent_path() / "ibclient64.dll").string();
}

// The catalogue keeps names in fixed-width columns filled up with blanks; "IX_A   " must become
// "IX_A" before it is compared or quoted.
std::string Unpadded(const TRelationalValue& AValue) {
  return std::string(Trim(TRelationalProvider::CatalogueText(AValue)));
}
}  // namespace

// --- TInterBaseQueryBuilder ---

TInterBaseQueryBuilder::TInterBaseQueryBuilder(TKovaObject* AOwner) : TKovaObject(AOwner) {
  KOVA_TRACK();
}

// Raises on every call, so a query that needs a JSON path fails while it is being built and not on
// the server.
std::string TInterBaseQueryBuilder::BuildJsonExtract(const std::string&, const std::string&) {
  KOVA_TRACK();
  throw Exception("JSON extraction is not supported on InterBase");
}

// --- dialect pieces ---

void TInterBaseRelationalProvider::AppendLimitOffsetClause(std::string& ABuilder, int32_t ALimit, int32_t AOffset) {
  // A limit of 10 with an offset of 20 gives ROWS 21 TO 30, both ends included; the limit alone
  // gives ROWS 10. Without a positive limit nothing is appended.
  KOVA_TRACK();
  // ROWS counts from 1 and needs a last row: an offset alone is dropped.
  if (ALimit > 0 && AOffset > 0)
    ABuilder += " ROWS " + std::to_string(AOffset + 1) + " TO " + std::to_string(ALimit + AOffset);
  else if (ALimit > 0)
    ABuilder += " ROWS " + std::to_string(ALimit);
}

std::string TInterBaseRelationalProvider::GetDriverName() {
  KOVA_TRACK();
  return "IB";
}

// Stands in when the Port setting is zero or negative.
int32_t TInterBaseRelationalProvider::GetDefaultPort() {
  KOVA_TRACK();
  return 3050;
}

IDataQueryBuilder* TInterBaseRelationalProvider::CreateQueryBuilder() {
  KOVA_TRACK();
  return New<TInterBaseQueryBuilder>(this);
}

// --- connections ---

void TInterBaseRelationalProvider::ConfigureConnection(TDatabaseConnection& AConnection) {
  KOVA_TRACK();
  const TInterBaseSettings& settings = *InterBase();
  std::string database = DatabaseName();
  // The option travels in the database name: "a.ib" becomes "a.ib?ssl=true" and "a.ib?x=1" becomes
  // "a.ib?x=1&ssl=true". A name with options that already contain "ssl=" stays as written.
  if (SSLMode() >= sslRequire) {
    if (database.find('?') == std::string::npos)
      database += "?ssl=true";
    else if (database.find("ssl=") == std::string::npos)
      database += "&ssl=true";
  }
  TDatabaseParams params;
  params.DriverID = GetDriverName();
  // The plain name, without the ssl option; only the "Database" entry of Settings carries the
  // extended one.
  params.Database = DatabaseName();
  params.Label = Label();
  // Read-only transactions.
  params.ReadOnly = ReadOnly();
  params.Settings = {{"DriverID", GetDriverName()},
                     {"Server", Host()},
                     {"Port", std::to_string(Port() > 0 ? Port() : GetDefaultPort())},
                     {"Database", database},
                     {"User_Name", Username()},
                     {"Password", Password()},
                     {"CharacterSet", CharacterSet()},
                     {"Protocol", Protocols[settings.Protocol()]},
                     {"SQLDialect", settings.Dialect() == ibDialect1 ? "1" : "3"}};
  if (!settings.VendorLib().empty()) {
    // A library named in the settings must exist, or the call ends here with its path in the
    // message. The one beside the program is optional: if it is missing, no VendorLib entry is
    // added.
    if (!std::filesystem::exists(std::filesystem::u8path(settings.VendorLib())))
      throw Exception(Format("InterBase client library (VendorLib) not found: %s", settings.VendorLib()));
    params.Settings.emplace_back("VendorLib", settings.VendorLib());
  } else {
    const std::string beside = LibraryBesideProgram();
    if (!beside.empty() && std::filesystem::exists(beside)) params.Settings.emplace_back("VendorLib", beside);
  }
  // A read-only provider must find its database; otherwise opening creates a missing one.
  params.Settings.emplace_back("OpenMode", ReadOnly() ? "Open" : "OpenOrCreate");
  // For a database the opening creates: the server's default pages hold
  // index keys too short for the layer's own tables' keys of text.
  if (!ReadOnly()) params.Settings.emplace_back("PageSize", std::to_string(settings.PageSize()));
  // With no positive time-out the entry is left out and no login limit is passed on.
  if (ConnectionTimeout() > 0) params.Settings.emplace_back("LoginTimeout", std::to_string(ConnectionTimeout()));
  params.CommandTimeout = CommandTimeoutMilliseconds();
  AConnection.Params = std::move(params);
}

std::unique_ptr<TDatabaseConnection> TInterBaseRelationalProvider::CreateThreadConnection() {
  KOVA_TRACK();
  return OpenNewConnection();
}

// An open connection keeps the parameters it was configured with, so changed settings need a new
// one to take effect.
void TInterBaseRelationalProvider::InterBaseSettingsChanged() {
  KOVA_TRACK();
  Reconnect();
}

// --- the database ---

void TInterBaseRelationalProvider::DoCreateDatabase() {
  KOVA_TRACK();
  // A connection of its own, used only to make the database and closed at once; the provider's
  // main connection is not touched.
  TDatabaseConnection connection;
  ConfigureConnection(connection);
  // Has to follow ConfigureConnection, which replaces the whole of Params and would drop the
  // entry.
  connection.Params.Settings.emplace_back("CreateDatabase", "Yes");
  connection.Open();
  connection.Close();
}

void TInterBaseRelationalProvider::DoDropDatabase() {
  KOVA_TRACK();
  // Comes first, so that the provider does not hold the database open while its file is removed.
  Disconnect();
  // An empty name, or one for which no file is found, is passed over without an error.
  if (!DatabaseName().empty() && TDatabaseFiles::Exists(DatabaseName())) TDatabaseFiles::Remove(DatabaseName());
}

// Makes no backup: it raises with the gbak command to run by hand. The password shows as "***",
// because exception texts tend to end up in logs and dialogs.
void TInterBaseRelationalProvider::DoBackup(const std::string& ADestPath) {
  KOVA_TRACK();
  throw ENotImplemented(Format("InterBase backup requires gbak. Use: gbak -b -v -user %s -password %s %s:%s %s",
                               Username(), HiddenPassword, Host(), DatabaseName(), ADestPath));
}

// Raises as DoBackup does; the command has -c in place of -b, and the backup file comes before the
// target database.
void TInterBaseRelationalProvider::DoRestore(const std::string& ASourcePath) {
  KOVA_TRACK();
  throw ENotImplemented(Format("InterBase restore requires gbak. Use: gbak -c -v -user %s -password %s %s %s:%s",
                               Username(), HiddenPassword, ASourcePath, Host(), DatabaseName()));
}

void TInterBaseRelationalProvider::DoVacuum() {
  KOVA_TRACK();
  // The server sweeps old row versions itself.
}

void TInterBaseRelationalProvider::DoAnalyze() {
  KOVA_TRACK();
  if (!IsConnected()) return;
  // The server recomputes the statistics of one index at a time.
  std::vector<std::string> indexes;
  {
    // The block ends the catalogue query before the first SET STATISTICS runs on the same
    // connection, which is why the names are collected first. COALESCE also lets in indexes whose
    // system flag is NULL.
    TDatabaseQuery query(MainConnection(),
                         "SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    while (query.Next()) indexes.push_back(Unpadded(query.Value(0)));
  }
  // Quoted, since an index created under a quoted name may contain small letters that an unquoted
  // name would lose.
  for (const std::string& index : indexes) MainConnection().Execute("SET STATISTICS INDEX " + QuoteIdentifier(index));
}

// --- DDL ---

std::string TInterBaseRelationalProvider::GenerateDropTableSQL(const std::string& ATableName) {
  KOVA_TRACK();
  // The dialect has no IF EXISTS here.
  return "DROP TABLE " + QuoteIdentifier(ATableName);
}

std::string TInterBaseRelationalProvider::LayerIdentifier(const std::string& AName) {
  KOVA_TRACK();
  // Unquoted names are read in capitals, and only quoted ones may begin with "_".
  return QuoteIdentifier(AName);
}

std::string TInterBaseRelationalProvider::FieldTypeToSQL(TRelationalFieldType AFieldType) {
  KOVA_TRACK();
  // ftBoolean is stored as a SMALLINT. Types without a case of their own, text among them, become
  // VARCHAR(255), so longer text does not fit such a column.
  switch (AFieldType) {
    case ftInteger: return "INTEGER";
    case ftBigInt: return "NUMERIC(18,0)";
    case ftReal: return "DOUBLE PRECISION";
    case ftBlob: return "BLOB";
    case ftBoolean: return "SMALLINT";
    default: return "VARCHAR(255)";
  }
}

std::string TInterBaseRelationalProvider::GenerateCreateTableSQL(const TTableDef& ATableDef) {
  KOVA_TRACK();
  // The shared builder puts the statement together and calls the lambda for the definition of a
  // column: quoted name, type, constraints.
  return BuildCreateTableSQL(
      ATableDef, "CREATE TABLE",
      [this](const TFieldDef& AColumn) {
        return QuoteIdentifier(AColumn.Name) + " " + FieldTypeToSQL(AColumn.FieldType) +
               ColumnConstraints(AColumn, true, true);
      },
      "PRIMARY KEY");
}

std::vector<std::string> TInterBaseRelationalProvider::GeneratePostCreateTableSQL(const TTableDef& ATableDef) {
  KOVA_TRACK();
  // Ids are numbered if the table has the default columns, or if it declares its own "id" that is
  // an ftInteger and not nullable. Other tables get no extra statements.
  bool numbered = !ATableDef.NoDefaultColumns();
  for (const TFieldDef& field : ATableDef.Fields())
    numbered = numbered || (field.Name == "id" && field.FieldType == ftInteger && !field.Nullable);
  if (!numbered) return {};
  std::string base = ATableDef.TableName();
  // For the table "_my_table" the base is "mytable", which gives gen_mytable_id and tr_mytable_bi.
  // These two names are unquoted, so the server stores them in capitals.
  base.erase(std::remove(base.begin(), base.end(), '_'), base.end());
  const std::string generator = "gen_" + base + "_id";
  const std::string id = QuoteIdentifier("id");
  // The generator must be created before the trigger that refers to it, so the order of the list
  // matters. The trigger draws the next number when the id is NULL or 0; any other id given by the
  // insert is kept.
  return {"CREATE GENERATOR " + generator,
          "CREATE TRIGGER tr_" + base + "_bi FOR " + QuoteIdentifier(ATableDef.TableName()) +
              " ACTIVE BEFORE INSERT POSITION 0 AS BEGIN IF (NEW." + id + " IS NULL OR NEW." + id + " = 0) THEN NEW." +
              id + " = GEN_ID(" + generator + ", 1); END"};
}

std::string TInterBaseRelationalProvider::GenerateCreateIndexSQL(const TIndexDef& AIndexDef,
                                                                 const std::string& ATableName) {
  KOVA_TRACK();
  return BuildCreateIndexSQL(AIndexDef, ATableName, AIndexDef.IsUnique ? "CREATE UNIQUE INDEX" : "CREATE INDEX");
}

std::string TInterBaseRelationalProvider::GenerateAddColumnSQL(const std::string& ATableName,
                                                               const TFieldDef& AFieldDef) {
  KOVA_TRACK();
  // The column is written as in GenerateCreateTableSQL, so one added later matches one created
  // with the table. A foreign key is attached to the column itself, as ALTER TABLE ... ADD has no
  // list of table constraints to carry it.
  return "ALTER TABLE " + QuoteIdentifier(ATableName) + " ADD " + QuoteIdentifier(AFieldDef.Name) + " " +
         FieldTypeToSQL(AFieldDef.FieldType) + ColumnConstraints(AFieldDef, true, true) +
         (AFieldDef.HasForeignKey ? ReferencesClause(AFieldDef) : "");
}

std::string TInterBaseRelationalProvider::GenerateInsertIgnoreSQL(const std::string& ATableName,
                                                                  const std::vector<std::string>& AColumns,
                                                                  const std::vector<std::string>& AValues) {
  KOVA_TRACK();
  // Unquoted names would be read in capitals, and the layer's names begin with "_", which only quoted names may.
  // A row with these very values is matched and written again unchanged.
  return GenerateUpsertSQL(ATableName, AColumns, AValues, AColumns);
}

std::string TInterBaseRelationalProvider::GenerateUpsertSQL(const std::string& ATableName,
                                                            const std::vector<std::string>& AColumns,
                                                            const std::vector<std::string>& AValues,
                                                            const std::vector<std::string>& AKeyColumns) {
  KOVA_TRACK();
  // Columns and values are paired by position, so both lists need the same length and order. With
  // columns id and name and the key id, a row whose id exists is updated and any other is
  // inserted.
  return "UPDATE OR INSERT INTO " + QuoteIdentifier(ATableName) + " (" + QuotedNames(AColumns) + ") VALUES (" +
         JoinText(AValues, ", ") + ") MATCHING (" + QuotedNames(AKeyColumns) + ")";
}

// --- statements and the catalogue ---

void TInterBaseRelationalProvider::Logged(const std::string& ASQL, const std::function<void()>& AStep) {
  KOVA_TRACK();
  try {
    AStep();
  } catch (const std::exception& e) {
    DevLogger->Log(Format("Exception executing SQL: %s | %s", ASQL, ExceptionMessage(e)), LogDataStores);
    throw;
  }
}

// Returns false both for no row and for no connection; a failing query raises instead.
bool TInterBaseRelationalProvider::LoggedHasRow(const std::string& ASQL, const TRelationalRecord& AParams) {
  KOVA_TRACK();
  TDatabaseConnection* connection = GetConnection();
  bool found = false;
  if (connection) Logged(ASQL, [&] { found = HasRow(*connection, ASQL, AParams); });
  return found;
}

// Without a connection the statement is skipped silently.
void TInterBaseRelationalProvider::ExecuteSQL(const std::string& ASQL) {
  KOVA_TRACK();
  TDatabaseConnection* connection = GetConnection();
  if (connection) Logged(ASQL, [&] { connection->Execute(ASQL); });
}

// The name is compared exactly, so ATableName needs the capitals and small letters under which the
// table is stored. System tables are not found.
bool TInterBaseRelationalProvider::TableExists(const std::string& ATableName) {
  KOVA_TRACK();
  return LoggedHasRow(
      "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$RELATION_NAME = :name",
      {{"name", ATableName}});
}

// The index must belong to the given table; an index of that name on another table gives false.
bool TInterBaseRelationalProvider::IndexExists(const std::string& ATableName, const std::string& AIndexName) {
  KOVA_TRACK();
  return LoggedHasRow("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$RELATION_NAME = :table AND RDB$INDEX_NAME = :name",
                      {{"table", ATableName}, {"name", AIndexName}});
}

TCurrentTableSchema TInterBaseRelationalProvider::GetTableSchema(const std::string& ATableName) {
  KOVA_TRACK();
  TCurrentTableSchema schema;
  schema.TableName = ATableName;
  TDatabaseConnection* connection = GetConnection();
  // With no connection or no such table, the result has just the name and no columns or indexes,
  // which callers have to tell apart from a real table.
  if (!connection || !TableExists(ATableName)) return schema;

  const std::string columnsSQL =
      "SELECT RDB$FIELD_NAME AS column_name, RDB$NULL_FLAG AS not_null FROM RDB$RELATION_FIELDS WHERE "
      "RDB$RELATION_NAME = :name";
  Logged(columnsSQL, [&] {
    TDatabaseQuery columns(*connection, columnsSQL);
    columns.Bind("name", ATableName);
    while (columns.Next()) {
      TCurrentColumnInfo column;
      column.Name = Unpadded(columns.Value(0));
      // The flag is 1 for a NOT NULL column; a nullable one usually has NULL there, not 0.
      column.NotNull = columns.Value(1) == TRelationalValue(1);
      schema.Columns.push_back(std::move(column));
    }
  });

  // Indexes that the server made for foreign keys are left out.
  const std::string indexesSQL =
      "SELECT RDB$INDEX_NAME, RDB$UNIQUE_FLAG FROM RDB$INDICES WHERE RDB$RELATION_NAME = :name AND RDB$SYSTEM_FLAG = 0 "
      "AND RDB$FOREIGN_KEY IS NULL ORDER BY RDB$INDEX_NAME";
  // Ordered by position because the order of the columns is part of an index: (a, b) and (b, a)
  // are different ones.
  const std::string segmentsSQL =
      "SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :name ORDER BY RDB$FIELD_POSITION";
  Logged(indexesSQL, [&] {
    TDatabaseQuery indexes(*connection, indexesSQL);
    indexes.Bind("name", ATableName);
    while (indexes.Next()) {
      TCurrentIndexInfo index;
      // Kept as read, since the segments query below is bound with this value; only the copy
      // stored in the schema is trimmed.
      const TRelationalValue name = indexes.Value(0);
      index.Name = Unpadded(name);
      index.IsUnique = indexes.Value(1) == TRelationalValue(1);
      // Runs while the outer query is still being read, so the connection has two open at once. A
      // failure here is logged twice, first with this SQL and then with that of the outer query.
      Logged(segmentsSQL, [&] {
        TDatabaseQuery segments(*connection, segmentsSQL);
        segments.Bind("name", name);
        while (segments.Next()) index.FieldNames.push_back(Unpadded(segments.Value(0)));
      });
      schema.Indexes.push_back(std::move(index));
    }
  });
  return schema;
}

}  // namespace Kova
