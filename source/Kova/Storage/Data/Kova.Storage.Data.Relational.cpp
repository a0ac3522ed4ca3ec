/*
 * Manages the connections of a relational back end and writes the SQL text its dialects have in
 * common. A provider either makes its main connection itself, and then gives other threads
 * connections of their own, or borrows one that all threads share. Connect configures the main
 * connection, opens it and then lets the back end act through DoAfterConnect; other threads'
 * connections are made on demand in GetConnection. The map of those connections is guarded by one
 * lock, and an atomic flag stops new ones once destruction begins. Dialects pass their own column
 * lines and keywords into the shared DDL builders, which quote names through the virtual
 * QuoteIdentifier.
 */
#include "Kova.Storage.Data.Relational.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Thread.h"
#include "Kova.Storage.Data.Client.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// AText between two AQuote characters, each AQuote inside doubled: SQL's one
// escape inside quoted names and string literals alike.
std::string Enclosed(const std::string& AText, char AQuote) {
  std::string enclosed(1, AQuote);
  // With a single quote as AQuote, it's becomes 'it''s'.
  for (const char c : AText) {
    if (c == AQuote) enclosed += AQuote;
    enclosed += c;
  }
  return enclosed + AQuote;
}

const std::string LineBreak = "\r\n";

}  // namespace

// Both public constructors end here. AOwnsConnection decides two things together: who deletes the
// main connection, and whether other threads get their own. When it is true, AConnection is
// ignored.
TRelationalProvider::TRelationalProvider(TKovaObject* AOwner, TDatabaseConnection* AConnection, bool AOwnsConnection)
    : TKovaObject(AOwner), FAllowThreadConnections(AOwnsConnection), FConnection(nullptr), FOwnsConnection(AOwnsConnection) {
  KOVA_TRACK();
  FSQLiteSettings = New<TSQLiteSettings>(this);
  FPostgreSQLSettings = New<TPostgreSQLSettings>(this);
  FInterBaseSettings = New<TInterBaseSettings>(this);
  // Last, so that nothing can raise after the provider holds a connection it owns.
  FConnection = AOwnsConnection ? new TDatabaseConnection() : AConnection;
}

TRelationalProvider::TRelationalProvider(TKovaObject* AOwner) : TRelationalProvider(AOwner, nullptr, true) {
  KOVA_TRACK();
}

TRelationalProvider::TRelationalProvider(TKovaObject* AOwner, TDatabaseConnection* AConnection)
    : TRelationalProvider(AOwner, AConnection, false) {
  KOVA_TRACK();
  // Without a connection the fields keep their defaults, and a later Connect raises.
  if (!AConnection) return;
  const TDatabaseParams& params = AConnection->Params;
  // A setting that is missing or empty leaves the field alone, so defaults such as "localhost" and
  // "UTF8" survive.
  const auto take = [&](const char* AName, std::string& AField) {
    const std::string value = SettingOf(params, AName);
    if (!value.empty()) AField = value;
  };
  // A SQLite file is the Params' own Database; a server's client may carry it only among the settings.
  if (!params.Database.empty())
    FDatabaseName = params.Database;
  else
    take("Database", FDatabaseName);
  take("Server", FHost);
  take("User_Name", FUsername);
  take("Password", FPassword);
  take("CharacterSet", FCharacterSet);
  take("ApplicationName", FApplicationName);
  const std::string port = SettingOf(params, "Port");
  int32_t number = 0;
  // The whole text must be digits that fit: "5432" is taken, while "5432x" stops early and is
  // ignored, as is a number too large for 32 bits. FPort then stays 0.
  const auto [stop, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (!port.empty() && error == std::errc() && stop == port.data() + port.size()) FPort = number;
  FLabel = params.Label;
  if (params.ReadOnly || SameText(SettingOf(params, "OpenMode"), "ReadOnly")) FReadOnly = true;
}

void TRelationalProvider::AfterConstruction() {
  KOVA_TRACK();
  TKovaObject::AfterConstruction();
  // Here, not in the constructor, so that the back end's own builder is made.
  FQueryBuilder = CreateQueryBuilder();
}

void TRelationalProvider::BeforeDestruction() {
  KOVA_TRACK();
  // Set before the lock is taken, so threads arriving from now on leave GetConnection at its first
  // check and those waiting for the lock leave at its second.
  FShuttingDown = true;
  FQueryBuilder = nullptr;
  {
    // Under the lock, so that a thread already inside GetConnection cannot
    // store a connection into the map while it is emptied.
    std::lock_guard<std::mutex> lock(FConnectionLock);
    FThreadConnections.clear();
  }
  FInterBaseSettings->Free();
  FInterBaseSettings = nullptr;
  FPostgreSQLSettings->Free();
  FPostgreSQLSettings = nullptr;
  FSQLiteSettings->Free();
  FSQLiteSettings = nullptr;
  // A borrowed connection is left untouched, and still open if it was, for the caller that owns
  // it.
  if (FOwnsConnection) delete FConnection;
  FConnection = nullptr;
  TKovaObject::BeforeDestruction();
}

// The bounds are ignored because AppendLimitOffsetClause writes them at the end of the statement;
// they are passed for a dialect that puts them right after SELECT.
std::string TRelationalProvider::FormatSelectClause(const std::string& ASelectList, int32_t ALimit, int32_t AOffset) {
  KOVA_TRACK();
  return "SELECT " + ASelectList;
}

// Zero and negative bounds write nothing: 10 and 20 give " LIMIT 10 OFFSET 20", 0 and 20 only "
// OFFSET 20".
void TRelationalProvider::AppendLimitOffsetClause(std::string& ABuilder, int32_t ALimit, int32_t AOffset) {
  KOVA_TRACK();
  if (ALimit > 0) ABuilder += " LIMIT " + std::to_string(ALimit);
  if (AOffset > 0) ABuilder += " OFFSET " + std::to_string(AOffset);
}

void TRelationalProvider::AssignBooleanParam(TDatabaseQuery& AQuery, const std::string& AName, bool AValue) {
  KOVA_TRACK();
  AQuery.Bind(AName, TRelationalValue(AValue));
}

// Booleans take a separate path so that a dialect can override their binding alone.
void TRelationalProvider::AssignParam(TDatabaseQuery& AQuery, const std::string& AName, const TRelationalValue& AValue) {
  KOVA_TRACK();
  if (AValue.Kind() == rvkBoolean)
    AssignBooleanParam(AQuery, AName, AValue.AsBoolean());
  else
    AQuery.Bind(AName, AValue);  // a list has no parameter form and raises
}

// Connect calls this for the main connection only; OpenNewConnection does not, so per-connection
// set-up for other threads has to happen elsewhere.
void TRelationalProvider::DoAfterConnect() {
  KOVA_TRACK();
}

// This and the other settings hooks do nothing here, so a back end overrides just the ones that
// concern it.
void TRelationalProvider::SQLiteSettingsChanged() {
  KOVA_TRACK();
}

void TRelationalProvider::SQLiteExecuteAttach(const std::string& AFilePath, const std::string& AAlias) {
  KOVA_TRACK();
}

void TRelationalProvider::SQLiteDetachDatabase(const std::string& AAlias) {
  KOVA_TRACK();
}

void TRelationalProvider::PostgreSQLSettingsChanged() {
  KOVA_TRACK();
}

void TRelationalProvider::InterBaseSettingsChanged() {
  KOVA_TRACK();
}

IDataQueryBuilder* TRelationalProvider::CreateQueryBuilder() {
  KOVA_TRACK();
  return nullptr;
}

std::vector<std::string> TRelationalProvider::GeneratePostCreateTableSQL(const TTableDef& ATableDef) {
  KOVA_TRACK();
  return {};
}

std::string TRelationalProvider::GenerateDropTableSQL(const std::string& ATableName) {
  KOVA_TRACK();
  return "DROP TABLE IF EXISTS " + QuoteIdentifier(ATableName);
}

std::string TRelationalProvider::LayerIdentifier(const std::string& AName) {
  KOVA_TRACK();
  return AName;
}

std::string TRelationalProvider::QuoteIdentifier(const std::string& AName) {
  KOVA_TRACK();
  return Enclosed(AName, '"');
}

bool TRelationalProvider::IsQuotedIdentifier(const std::string& AText) {
  KOVA_TRACK();
  // Most names asked about are plain: no quote at either end.
  if (AText.size() < 2 || AText.front() != '"' || AText.back() != '"') return false;
  // The name inside, each doubled quote taken once; quoted again, it must give the text back.
  std::string name;
  // A quote inside is taken once and the character after it skipped unseen. For "a""b" the name is
  // a"b, which quotes back to the same text. For "a"."b" the skipped characters are lost, the
  // texts differ and the answer is false, so a qualified name does not pass as one name.
  for (size_t i = 1; i + 1 < AText.size(); ++i) {
    name += AText[i];
    if (AText[i] == '"') ++i;
  }
  return QuoteIdentifier(name) == AText;
}

std::string TRelationalProvider::StringLiteral(const std::string& AText) {
  KOVA_TRACK();
  return Enclosed(AText, '\'');
}

// Turns a missing connection into an error at one place, so callers can work with a reference.
TDatabaseConnection& TRelationalProvider::Required(TDatabaseConnection* AConnection) {
  KOVA_TRACK();
  if (!AConnection) throw ERelationalProviderError("Relational provider has no connection");
  return *AConnection;
}

TDatabaseConnection& TRelationalProvider::MainConnection() const {
  KOVA_TRACK();
  return Required(FConnection);
}

TDatabaseConnection& TRelationalProvider::CallingConnection() {
  KOVA_TRACK();
  return Required(GetConnection());
}

void TRelationalProvider::Connect() {
  KOVA_TRACK();
  TDatabaseConnection& connection = MainConnection();
  if (connection.IsOpen()) return;
  // Must precede Open, because the parameters are set for the opening that follows.
  ConfigureConnection(connection);
  connection.Open();
  DoAfterConnect();
}

// Thread connections are destroyed, not just closed: a pointer another thread got from
// GetConnection is dead afterwards, so no thread may still be using one. The main connection
// object stays and can be opened again by Connect.
void TRelationalProvider::Disconnect() {
  KOVA_TRACK();
  {
    std::lock_guard<std::mutex> lock(FConnectionLock);
    FThreadConnections.clear();
  }
  if (FConnection) FConnection->Close();
}

bool TRelationalProvider::IsConnected() const {
  KOVA_TRACK();
  return FConnection && FConnection->IsOpen();
}

TDatabaseConnection* TRelationalProvider::GetConnection() {
  KOVA_TRACK();
  if (FShuttingDown) return nullptr;
  // A borrowed connection serves every thread. This path takes no lock and may return a closed
  // connection, or nil when none was given.
  if (!FAllowThreadConnections || IsMainThread()) return FConnection;
  std::lock_guard<std::mutex> lock(FConnectionLock);
  // Checked again because destruction may have begun while this thread waited for the lock; a
  // connection stored now would come after the map was emptied.
  if (FShuttingDown) return nullptr;
  // An entry stays when its thread ends, so a later thread that the system gives the same id takes
  // over that connection.
  const uint64_t thread = CurrentThreadId();
  const auto found = FThreadConnections.find(thread);
  if (found != FThreadConnections.end()) return found->second.get();
  // Made under the lock, so other threads' calls wait while it opens. If it raises, the map is
  // unchanged and the thread's next call tries again.
  std::unique_ptr<TDatabaseConnection> connection = CreateThreadConnection();
  // Taken before the move below, which leaves the unique_ptr empty.
  TDatabaseConnection* result = connection.get();
  FThreadConnections.emplace(thread, std::move(connection));
  return result;
}

// Also covers a builder that is still nil; for a back end without one, CreateQueryBuilder is
// simply asked again on each call.
IDataQueryBuilder* TRelationalProvider::GetQueryBuilder() {
  KOVA_TRACK();
  if (!FQueryBuilder) FQueryBuilder = CreateQueryBuilder();
  return FQueryBuilder;
}

void TRelationalProvider::Backup(const std::string& ADestPath) {
  KOVA_TRACK();
  DoBackup(ADestPath);
}

void TRelationalProvider::Restore(const std::string& ASourcePath) {
  KOVA_TRACK();
  DoRestore(ASourcePath);
}

// --- DDL shared by the dialects ---

std::string TRelationalProvider::ValueToSQL(const TRelationalValue& AValue) {
  KOVA_TRACK();
  switch (AValue.Kind()) {
    case rvkEmpty: return "NULL";
    case rvkBoolean: return AValue.AsBoolean() ? "1" : "0";
    case rvkInt32: return std::to_string(AValue.AsInt32());
    case rvkInt64: return std::to_string(AValue.AsInt64());
    case rvkDouble: {
      // Never the user's decimal comma: in SQL it would end the literal.
      const std::string text = FloatToStr(AValue.AsDouble(), ".");
      // SQL has no literal for these; "nan" or "inf" would name a column.
      if (!std::isfinite(AValue.AsDouble()))
        throw ERelationalValueError(Format("The default %s is not a finite number", text));
      return text;
    }
    default: return StringLiteral(AValue.AsText());
  }
}

std::string TRelationalProvider::QuotedNames(const std::vector<std::string>& ANames) {
  KOVA_TRACK();
  std::vector<std::string> quoted;
  for (const std::string& name : ANames) quoted.push_back(QuoteIdentifier(name));
  return JoinText(quoted, ", ");
}

// For a NOT NULL column with default 0 the result is " NOT NULL DEFAULT 0", or " DEFAULT 0 NOT
// NULL" with ADefaultFirst. AUnique false drops UNIQUE even from a unique column, for statements
// that cannot carry it.
std::string TRelationalProvider::ColumnConstraints(const TFieldDef& AField, bool ADefaultFirst, bool AUnique) {
  KOVA_TRACK();
  std::string defaultPart;
  if (AField.HasDefault) {
    // ValueToSQL does not know the column, so its error is raised again with the name in front.
    try {
      defaultPart = " DEFAULT " + ValueToSQL(AField.DefaultValue);
    } catch (const ERelationalValueError& e) {
      throw ERelationalValueError(Format("Column \"%s\": %s", AField.Name, e.Message));
    }
  }
  const std::string notNull = AField.Nullable ? "" : " NOT NULL";
  return (ADefaultFirst ? defaultPart + notNull : notNull + defaultPart) + (AUnique && AField.IsUnique ? " UNIQUE" : "");
}

int TRelationalProvider::CommandTimeoutMilliseconds() const {
  KOVA_TRACK();
  if (FCommandTimeout <= 0) return 0;
  // Multiplied in 64 bits and then capped: 30 seconds give 30000, while 3000000 seconds would be
  // 3000000000 and are cut to 2147483647 instead of overflowing.
  return static_cast<int>(std::min<int64_t>(int64_t{FCommandTimeout} * 1000, std::numeric_limits<int>::max()));
}

std::string TRelationalProvider::ReferencesClause(const TFieldDef& AField) {
  KOVA_TRACK();
  return " REFERENCES " + QuoteIdentifier(AField.ForeignKey.TableName) + "(" +
         QuoteIdentifier(AField.ForeignKey.ColumnName) + ")";
}

std::string TRelationalProvider::BuildCreateTableSQL(const TTableDef& ATableDef, const std::string& AStatement,
                                                     const std::function<std::string(const TFieldDef&)>& AColumnLine,
                                                     const std::string& AKeyClause) {
  KOVA_TRACK();
  const std::vector<TFieldDef> columns = ATableDef.FieldsWithDefaults();
  const std::vector<std::string>& primaryKey = ATableDef.PrimaryKeyFields();
  // An empty AKeyClause lets a dialect leave the table-level key out even when key fields are
  // declared.
  const bool keyClause = !primaryKey.empty() && !AKeyClause.empty();
  // Foreign keys are collected during the column loop and appended last, since table constraints
  // follow the columns.
  std::string foreignKeys;
  std::string sql = AStatement + " " + QuoteIdentifier(ATableDef.TableName()) + " (" + LineBreak;
  for (size_t i = 0; i < columns.size(); ++i) {
    const TFieldDef& column = columns[i];
    sql += "  " + AColumnLine(column);
    if (column.HasForeignKey) {
      if (!foreignKeys.empty()) foreignKeys += ",";
      foreignKeys += LineBreak + "  FOREIGN KEY (" + QuoteIdentifier(column.Name) + ")" + ReferencesClause(column);
    }
    // The last column gets a comma only if a key clause or foreign key follows. Its own foreign
    // key was added just above, so it already counts here.
    if (i + 1 < columns.size() || !foreignKeys.empty() || keyClause) sql += ",";
    sql += LineBreak;
  }
  if (keyClause)
    sql += "  " + AKeyClause + " (" + QuotedNames(primaryKey) + ")" + (foreignKeys.empty() ? "" : ",") + LineBreak;
  return sql + foreignKeys + ")";
}

std::string TRelationalProvider::BuildCreateIndexSQL(const TIndexDef& AIndexDef, const std::string& ATableName,
                                                     const std::string& AStatement) {
  KOVA_TRACK();
  return AStatement + " " + QuoteIdentifier(AIndexDef.Name) + " ON " + QuoteIdentifier(ATableName) + " (" +
         QuotedNames(AIndexDef.FieldNames) + ")";
}

// Being static, it binds values directly, so a Boolean in AParams does not go through a dialect's
// AssignBooleanParam. Only the first row is asked for.
bool TRelationalProvider::HasRow(TDatabaseConnection& AConnection, const std::string& ASQL,
                                 const TRelationalRecord& AParams) {
  KOVA_TRACK();
  TDatabaseQuery query(AConnection, ASQL);
  for (const auto& [name, value] : AParams) query.Bind(name, value);
  return query.Next();
}

std::string TRelationalProvider::CatalogueText(const TRelationalValue& AValue) {
  KOVA_TRACK();
  return AValue.IsEmpty() ? std::string() : AValue.AsText();
}

// The unique_ptr frees the connection if configuring or opening raises. Storing it for a thread is
// left to GetConnection.
std::unique_ptr<TDatabaseConnection> TRelationalProvider::OpenNewConnection() {
  KOVA_TRACK();
  auto connection = std::make_unique<TDatabaseConnection>();
  ConfigureConnection(*connection);
  connection->Open();
  return connection;
}

void TRelationalProvider::Reconnect() {
  KOVA_TRACK();
  // A closed provider needs nothing, as its next Connect configures the connection anyway.
  if (!IsConnected()) return;
  // Also drops the other threads' connections; each is made anew with the current settings on that
  // thread's next GetConnection.
  Disconnect();
  Connect();
}

}  // namespace Kova
