#pragma once
// The base of the relational layer's SQL back ends and its small shared types.
//
// TRelationalProvider: the abstract base of a back end. It stores the
// connection settings all back ends share (only the back end interprets
// them, at its next ConfigureConnection), owns the main connection and one
// connection for every other thread that asks GetConnection (made on that
// thread's first call, kept until Disconnect or destruction), owns the three
// back-end settings objects and the back end's JSON query builder.
// The main thread always gets the main connection, open or not, without a
// lock; other threads get theirs under the connection lock. Once destruction
// has begun, GetConnection gives no connection on any thread.
//
// TSQLiteSettings, TPostgreSQLSettings, TInterBaseSettings: options only one
// back end understands, owned by the provider. A setter changes nothing on
// another back end or on a read-only provider; an accepted change is passed
// to the provider at once. The SQLite settings also keep the databases to
// attach to every connection, by alias (case matters). An alias whose
// immediate attach fails is not kept.
//
// TRelationalJoinCondition, TRelationalWhereCondition: the condition records
// that callers hand to relational queries.
//
// TTableDef: one declared table (columns, indexes, primary key, the soft-delete
// and no-default-columns flags) and its fingerprint, the MD5 of a canonical
// text of everything declared. Unless switched off, every table has the
// default columns "id", "uuid", "created_at_utc", "modified_at_utc" and,
// with soft delete, "deleted_at_utc" ahead of its own.
// TTableDefinition: the fluent builder of a TTableDef (ITableDefinition,
// IFieldBuilder) and keeper of the table's before-write hooks. A column is
// added when the next table-level call comes; nothing is validated.
//
// TRelationalQuery: the fluent builder of one parameterised SELECT (with its
// count and exists forms) in its provider's dialect. Names are quoted by the
// provider (a field with a space, a parenthesis or a comma is an expression,
// written as given, so a name holding one is given already quoted by the
// provider's QuoteIdentifier), every compared value becomes a parameter :p1,
// :p2, ... numbered on through sub-queries, and json_data.path columns become
// the dialect's JSON extraction. Nothing is built until the statement is asked for.
// Running it (All, First, Count, Exists) leaves the query as it was; an IN
// list of more than 500 values in an all-of group runs in statements of 500,
// the other parameters bound again in each, and the results are merged. A
// query made by a table belongs to the caller and must not outlive that
// table; its rows give each value of a column named as one of the table's
// in that column's declared kind. A sub-query is copied into the query that
// uses it, so it lives as long as that query.
//
// TRelationalTable: the gateway to one declared table: insert, update, soft
// or hard delete and read of single rows by "uuid", filling the default
// columns and checking every written value against its declared type first.
// A row read keeps the declared kinds, so it can be written back as it is.
//
// TSchemaManager: owns one database's provider, the declarations of its
// tables and one gateway per table. A table is synced (created, or extended
// by the columns and indexes it lacks; nothing is dropped) once per manager,
// skipped when its fingerprint in "_schema_fingerprints" still matches; each
// change is logged in "_schema_meta". A table's changes and their log rows
// are applied all or nothing. Apply runs in one write transaction on the
// calling thread's connection, so a second manager on the same file waits
// for it and then finds its tables made. A read-only manager changes nothing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.Core.ObjectUnit.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Data.Value.h"

namespace Kova {

enum TSSLMode : uint8_t { sslDisable, sslAllow, sslPrefer, sslRequire, sslVerifyCA, sslVerifyFull };
enum TSQLiteSynchronous : uint8_t { ssFull, ssNormal, ssOff };
enum TIBDialect : uint8_t { ibDialect1, ibDialect3 };
enum TIBProtocol : uint8_t { ibpLocal, ibpTCPIP, ibpNetBEUI, ibpSPX };

enum TRelationalWhereOperator : uint8_t {
  rwoEquals, rwoNotEquals, rwoGreaterThan, rwoLessThan, rwoGreaterOrEqual, rwoLessOrEqual,
  rwoLike, rwoIn, rwoNotIn, rwoIsNull, rwoIsNotNull
};

struct TRelationalJoinCondition {
  std::string LeftField;
  std::string RightField;
  TRelationalWhereOperator Operator = rwoEquals;

  static TRelationalJoinCondition Create(const std::string& ALeftField, const std::string& ARightField,
                                         TRelationalWhereOperator AOperator);
};

struct TRelationalWhereCondition {
  std::string Field;
  TRelationalWhereOperator Operator = rwoEquals;
  TRelationalValue Value;

  static TRelationalWhereCondition Create(const std::string& AField, TRelationalWhereOperator AOperator,
                                          const TRelationalValue& AValue);
  static TRelationalWhereCondition Create(const std::string& AField, TRelationalWhereOperator AOperator,
                                          int32_t AValue);
  static TRelationalWhereCondition Create(const std::string& AField, TRelationalWhereOperator AOperator,
                                          double AValue);
};

// --- table definitions ---

// The ordinal is part of the fingerprint.
enum TRelationalFieldType : uint8_t { ftInteger, ftBigInt, ftReal, ftText, ftBlob, ftBoolean };

// The kind of value a column of the type holds: written, and read back.
TRelationalValueKind FieldValueKind(TRelationalFieldType AFieldType);

struct TForeignKeyRef {
  std::string TableName;
  std::string ColumnName;
};

struct TFieldDef {
  std::string Name;
  TRelationalFieldType FieldType = ftInteger;
  bool Nullable = true;
  TRelationalValue DefaultValue;
  bool HasDefault = false;
  bool IsUnique = false;
  TForeignKeyRef ForeignKey;
  bool HasForeignKey = false;

  static TFieldDef Empty();
};

struct TIndexDef {
  std::string Name;
  std::vector<std::string> FieldNames;
  bool IsUnique = false;
};

// Before-write hooks; an empty function is no hook. The insert and update
// hooks may change the record; the delete hook chooses a hard (true) or soft
// delete for its one call.
using TBeforeInsertEvent = std::function<void(TRelationalRecord& ARecord)>;
using TBeforeUpdateEvent = std::function<void(TRelationalRecord& ARecord)>;
using TBeforeDeleteEvent = std::function<void(const std::string& AUuid, bool& AHardDelete)>;

class TTableDef : public TKovaObject {
public:
  TTableDef(TKovaObject* AOwner, const std::string& ATableName);

  const std::string& TableName() const { return FTableName; }
  std::vector<TFieldDef>& Fields() { return FFields; }
  const std::vector<TFieldDef>& Fields() const { return FFields; }
  std::vector<TIndexDef>& Indexes() { return FIndexes; }
  const std::vector<TIndexDef>& Indexes() const { return FIndexes; }
  // Empty: no primary key declared.
  const std::vector<std::string>& PrimaryKeyFields() const { return FPrimaryKeyFields; }
  void PrimaryKeyFields(const std::vector<std::string>& value) { FPrimaryKeyFields = value; }
  bool SoftDelete() const { return FSoftDelete; }
  void SoftDelete(bool value) { FSoftDelete = value; }
  bool NoDefaultColumns() const { return FNoDefaultColumns; }
  void NoDefaultColumns(bool value) { FNoDefaultColumns = value; }

  // The default columns the two flags give, then the declared ones.
  std::vector<TFieldDef> FieldsWithDefaults() const;
  // The value kind of each of those columns.
  TColumnKinds ValueKinds() const;
  // The canonical text the fingerprint is taken over. A floating-point
  // default is written with the user's decimal separator, as stored
  // fingerprints were.
  std::string DefinitionText() const;
  // MD5 of DefinitionText as 32 lower-case hexadecimal digits.
  std::string ComputeDefinitionHash() const;

private:
  std::string FTableName;
  std::vector<TFieldDef> FFields;
  std::vector<TIndexDef> FIndexes;
  std::vector<std::string> FPrimaryKeyFields;
  bool FSoftDelete = true;
  bool FNoDefaultColumns = false;

  // The default columns the two flags give.
  const std::vector<TFieldDef>& DefaultColumns() const;
};

class IFieldBuilder;

// References through these interfaces are not counted: they keep nothing alive.
// The table and the hooks a definition gives are the same objects for its whole
// life, so that a gateway may keep them.
class ITableDefinition {
public:
  virtual ~ITableDefinition() = default;
  virtual IFieldBuilder& Field(const std::string& AName, TRelationalFieldType AFieldType) = 0;
  virtual ITableDefinition& Index(const std::string& AName, const std::vector<std::string>& AFieldNames) = 0;
  virtual ITableDefinition& Index(const std::string& AName, const std::vector<std::string>& AFieldNames,
                                  bool AUnique) = 0;
  // Replaces an earlier primary key.
  virtual ITableDefinition& PrimaryKey(const std::vector<std::string>& AFieldNames) = 0;
  virtual ITableDefinition& SetSoftDelete(bool AEnabled) = 0;
  virtual ITableDefinition& SetNoDefaultColumns() = 0;
  // Owned by the builder.
  virtual TTableDef* GetTableDef() = 0;
  virtual ITableDefinition& OnBeforeInsert(TBeforeInsertEvent AEvent) = 0;
  virtual ITableDefinition& OnBeforeUpdate(TBeforeUpdateEvent AEvent) = 0;
  virtual ITableDefinition& OnBeforeDelete(TBeforeDeleteEvent AEvent) = 0;
  virtual const TBeforeInsertEvent& GetBeforeInsertEvent() = 0;
  virtual const TBeforeUpdateEvent& GetBeforeUpdateEvent() = 0;
  virtual const TBeforeDeleteEvent& GetBeforeDeleteEvent() = 0;
};

// The column under construction; the chain goes on with the table's calls.
class IFieldBuilder : public ITableDefinition {
public:
  virtual IFieldBuilder& NotNull() = 0;
  virtual IFieldBuilder& Default(const TRelationalValue& AValue) = 0;
  virtual IFieldBuilder& Unique() = 0;
  virtual IFieldBuilder& References(const std::string& ATableName, const std::string& AColumnName) = 0;
};

class TTableDefinition : public TKovaObject, public IFieldBuilder {
public:
  TTableDefinition(TKovaObject* AOwner, const std::string& ATableName);

  IFieldBuilder& Field(const std::string& AName, TRelationalFieldType AFieldType) override;
  ITableDefinition& Index(const std::string& AName, const std::vector<std::string>& AFieldNames) override;
  ITableDefinition& Index(const std::string& AName, const std::vector<std::string>& AFieldNames,
                          bool AUnique) override;
  ITableDefinition& PrimaryKey(const std::vector<std::string>& AFieldNames) override;
  ITableDefinition& SetSoftDelete(bool AEnabled) override;
  ITableDefinition& SetNoDefaultColumns() override;
  TTableDef* GetTableDef() override;
  ITableDefinition& OnBeforeInsert(TBeforeInsertEvent AEvent) override;
  ITableDefinition& OnBeforeUpdate(TBeforeUpdateEvent AEvent) override;
  ITableDefinition& OnBeforeDelete(TBeforeDeleteEvent AEvent) override;
  const TBeforeInsertEvent& GetBeforeInsertEvent() override;
  const TBeforeUpdateEvent& GetBeforeUpdateEvent() override;
  const TBeforeDeleteEvent& GetBeforeDeleteEvent() override;
  // Without a column under construction these change nothing that is kept.
  IFieldBuilder& NotNull() override;
  IFieldBuilder& Default(const TRelationalValue& AValue) override;
  IFieldBuilder& Unique() override;
  IFieldBuilder& References(const std::string& ATableName, const std::string& AColumnName) override;

private:
  void FlushCurrentField();

  TTableDef* FTableDef;
  TFieldDef FCurrentField;
  bool FHasCurrentField = false;
  TBeforeInsertEvent FOnBeforeInsert;
  TBeforeUpdateEvent FOnBeforeUpdate;
  TBeforeDeleteEvent FOnBeforeDelete;
};

// A table as the database reports it.
struct TCurrentColumnInfo {
  std::string Name;
  std::string DataType;
  bool NotNull = false;
  std::string DefaultValue;
  bool HasDefault = false;
  bool IsPrimaryKey = false;
};

struct TCurrentIndexInfo {
  std::string Name;
  std::vector<std::string> FieldNames;
  bool IsUnique = false;
};

struct TCurrentTableSchema {
  std::string TableName;
  std::vector<TCurrentColumnInfo> Columns;
  std::vector<TCurrentIndexInfo> Indexes;
};

// A back end's SQL for reading a member of a JSON text column. The provider
// owns the object behind it.
class IDataQueryBuilder {
public:
  virtual ~IDataQueryBuilder() = default;
  // AColumn: the column's SQL expression, already quoted; APath: the member
  // path after the column name, possibly dotted.
  virtual std::string BuildJsonExtract(const std::string& AColumn, const std::string& APath) = 0;
};

class TRelationalProvider;

class TSQLiteSettings : public TKovaObject {
public:
  explicit TSQLiteSettings(TRelationalProvider* AOwner);

  bool WALMode() const { return FWALMode; }
  void WALMode(bool value);
  // Milliseconds.
  int32_t BusyTimeout() const { return FBusyTimeout; }
  void BusyTimeout(int32_t value);
  TSQLiteSynchronous Synchronous() const { return FSynchronous; }
  void Synchronous(TSQLiteSynchronous value);
  // Negative: kibibytes; positive: pages.
  int32_t CacheSize() const { return FCacheSize; }
  void CacheSize(int32_t value);
  int32_t PageSize() const { return FPageSize; }
  void PageSize(int32_t value);
  // Bytes; negative: no limit.
  int32_t JournalSizeLimit() const { return FJournalSizeLimit; }
  void JournalSizeLimit(int32_t value);

  // Registers AFilePath under AAlias and attaches it at once on the calling
  // thread's connection when the provider is connected. Raises on another
  // back end, for an alias already registered, and when the immediate attach
  // fails, in which case the alias is not kept. A read-only attachment is
  // never locked for writing: a write transaction only reads it.
  void AttachDatabase(const std::string& AFilePath, const std::string& AAlias, bool AReadOnly = false);
  // Alias -> file path, in the map's order.
  const std::map<std::string, std::string>& GetAttachedDatabases() const { return FAttachedDatabases; }
  bool IsAttachedReadOnly(const std::string& AAlias) const { return FReadOnlyAttachments.count(AAlias) > 0; }
  bool IsSQLiteBackend() const;

private:
  template <class T>
  void SetValue(T& AField, const T& AValue);

  TRelationalProvider* FOwner;
  bool FWALMode = true;
  int32_t FBusyTimeout = 5000;
  TSQLiteSynchronous FSynchronous = ssNormal;
  int32_t FCacheSize = -2000;
  int32_t FPageSize = 4096;
  int32_t FJournalSizeLimit = -1;
  std::map<std::string, std::string> FAttachedDatabases;
  std::set<std::string> FReadOnlyAttachments;
};

class TPostgreSQLSettings : public TKovaObject {
public:
  explicit TPostgreSQLSettings(TRelationalProvider* AOwner);

  const std::string& SearchPath() const { return FSearchPath; }
  void SearchPath(const std::string& value);
  // Milliseconds; 0 or less sets none.
  int32_t StatementTimeout() const { return FStatementTimeout; }
  void StatementTimeout(int32_t value);
  int32_t LockTimeout() const { return FLockTimeout; }
  void LockTimeout(int32_t value);
  bool IsPostgreSQLBackend() const;

private:
  template <class T>
  void SetValue(T& AField, const T& AValue);

  TRelationalProvider* FOwner;
  std::string FSearchPath;
  int32_t FStatementTimeout = 0;
  int32_t FLockTimeout = 0;
};

class TInterBaseSettings : public TKovaObject {
public:
  explicit TInterBaseSettings(TRelationalProvider* AOwner);

  TIBDialect Dialect() const { return FDialect; }
  void Dialect(TIBDialect value);
  int32_t PageSize() const { return FPageSize; }
  void PageSize(int32_t value);
  bool ForcedWrites() const { return FForcedWrites; }
  void ForcedWrites(bool value);
  int32_t SweepInterval() const { return FSweepInterval; }
  void SweepInterval(int32_t value);
  int32_t CachePages() const { return FCachePages; }
  void CachePages(int32_t value);
  TIBProtocol Protocol() const { return FProtocol; }
  void Protocol(TIBProtocol value);
  const std::string& VendorLib() const { return FVendorLib; }
  void VendorLib(const std::string& value);
  bool IsInterBaseBackend() const;

private:
  template <class T>
  void SetValue(T& AField, const T& AValue);

  TRelationalProvider* FOwner;
  TIBDialect FDialect = ibDialect3;
  int32_t FPageSize = 16384;
  bool FForcedWrites = true;
  int32_t FSweepInterval = 20000;
  int32_t FCachePages = 2048;
  TIBProtocol FProtocol = ibpTCPIP;
  std::string FVendorLib;
};

class ERelationalProviderError : public EKovaException {
public:
  using EKovaException::EKovaException;
};

class TRelationalProvider : public TKovaObject {
public:
  explicit TRelationalProvider(TKovaObject* AOwner);
  // Over a connection that the caller keeps owning (may be nil); only the
  // main connection is then used, by every thread. Takes the connection's
  // label and each of its settings that is given: the database (the Params'
  // own, else the setting "Database"), "Server", "User_Name", "Password",
  // "CharacterSet", "ApplicationName", "Port" when it is a whole number, and
  // read-only from the Params or an "OpenMode" of "ReadOnly" in any case.
  TRelationalProvider(TKovaObject* AOwner, TDatabaseConnection* AConnection);

  // For the relational layer's own classes.
  virtual std::string FormatSelectClause(const std::string& ASelectList, int32_t ALimit, int32_t AOffset);
  virtual void AppendLimitOffsetClause(std::string& ABuilder, int32_t ALimit, int32_t AOffset);
  virtual void AssignBooleanParam(TDatabaseQuery& AQuery, const std::string& AName, bool AValue);
  // Binds a value by its kind, a Boolean through AssignBooleanParam; a list raises.
  void AssignParam(TDatabaseQuery& AQuery, const std::string& AName, const TRelationalValue& AValue);
  // Exactly "SQLite", "PG" or "IB".
  virtual std::string GetDriverName() = 0;
  virtual int32_t GetDefaultPort() = 0;
  // Sets a connection's parameters from this provider's fields and settings, before it opens.
  virtual void ConfigureConnection(TDatabaseConnection& AConnection) = 0;
  virtual void DoCreateDatabase() = 0;
  virtual void DoDropDatabase() = 0;
  virtual void DoBackup(const std::string& ADestPath) = 0;
  virtual void DoRestore(const std::string& ASourcePath) = 0;
  virtual void DoVacuum() = 0;
  virtual void DoAnalyze() = 0;
  virtual void DoAfterConnect();
  virtual void SQLiteSettingsChanged();
  virtual void SQLiteExecuteAttach(const std::string& AFilePath, const std::string& AAlias);
  virtual void SQLiteDetachDatabase(const std::string& AAlias);
  virtual void PostgreSQLSettingsChanged();
  virtual void InterBaseSettingsChanged();
  // A new, configured and open connection for the calling thread; on failure
  // nothing is left of it and the error passes on.
  virtual std::unique_ptr<TDatabaseConnection> CreateThreadConnection() = 0;
  // Nil: no JSON support.
  virtual IDataQueryBuilder* CreateQueryBuilder();

  // The table definitions in the back end's dialect.
  virtual std::string GenerateCreateTableSQL(const TTableDef& ATableDef) = 0;
  // Statements to run right after the CREATE TABLE; none by default.
  virtual std::vector<std::string> GeneratePostCreateTableSQL(const TTableDef& ATableDef);
  virtual std::string GenerateCreateIndexSQL(const TIndexDef& AIndexDef, const std::string& ATableName) = 0;
  // For an existing table; the text may hold more than one statement.
  virtual std::string GenerateAddColumnSQL(const std::string& ATableName, const TFieldDef& AFieldDef) = 0;
  // Drops a table; by default "DROP TABLE IF EXISTS" and the quoted name.
  virtual std::string GenerateDropTableSQL(const std::string& ATableName);
  // A name of the layer's own tables and columns ("_collections", "name") as
  // the dialect's statements write it: as given (the default) where the back
  // end reads such an unquoted name as the one it was created with.
  virtual std::string LayerIdentifier(const std::string& AName);
  // The insert of one row that leaves a row with the same key alone; the
  // values are SQL literals, the names written as given where the dialect
  // reads them so.
  virtual std::string GenerateInsertIgnoreSQL(const std::string& ATableName, const std::vector<std::string>& AColumns,
                                              const std::vector<std::string>& AValues) = 0;
  // The insert of one row that replaces the row with the same AKeyColumns;
  // the values are SQL expressions (literals or parameters), the names are
  // quoted here.
  virtual std::string GenerateUpsertSQL(const std::string& ATableName, const std::vector<std::string>& AColumns,
                                        const std::vector<std::string>& AValues,
                                        const std::vector<std::string>& AKeyColumns) = 0;
  // The column type of a field type.
  virtual std::string FieldTypeToSQL(TRelationalFieldType AFieldType) = 0;
  // The SQL literal of a default value: NULL for the empty value, 1 or 0 for
  // a Boolean, whole numbers as they are, a floating-point one always with
  // "." whatever the user's locale (one that is not a finite number has no
  // literal and raises ERelationalValueError), anything else as a string literal.
  virtual std::string ValueToSQL(const TRelationalValue& AValue);

  // For every caller.
  // Runs the statements of the text, which return no rows, on the calling
  // thread's connection.
  virtual void ExecuteSQL(const std::string& ASQL) = 0;
  virtual bool TableExists(const std::string& ATableName) = 0;
  virtual TCurrentTableSchema GetTableSchema(const std::string& ATableName) = 0;
  virtual bool IndexExists(const std::string& ATableName, const std::string& AIndexName) = 0;
  // The name between double quotes, each double quote inside doubled: any
  // name, keywords and names with spaces or brackets included, stays one name.
  virtual std::string QuoteIdentifier(const std::string& AName);
  // AText is one name exactly as QuoteIdentifier writes it.
  bool IsQuotedIdentifier(const std::string& AText);
  // An SQL string literal: between single quotes, each single quote inside doubled.
  static std::string StringLiteral(const std::string& AText);
  // Whether ASQL, run with AParams bound, gives a row.
  static bool HasRow(TDatabaseConnection& AConnection, const std::string& ASQL, const TRelationalRecord& AParams);
  // A catalogue column as text; NULL gives the empty text.
  static std::string CatalogueText(const TRelationalValue& AValue);

  // Opens the main connection unless it is open; raises without one.
  void Connect();
  // Closes and destroys every thread connection, then closes the main one.
  void Disconnect();
  // True when the main connection exists and is open.
  bool IsConnected() const;
  // The calling thread's connection; nil once destruction has begun.
  TDatabaseConnection* GetConnection();
  IDataQueryBuilder* GetQueryBuilder();
  void Backup(const std::string& ADestPath);
  void Restore(const std::string& ASourcePath);

  TDatabaseConnection* Connection() const { return FConnection; }
  const std::string& DatabaseName() const { return FDatabaseName; }
  void DatabaseName(const std::string& value) { FDatabaseName = value; }
  // What the database is to the user, for the connections' errors (TDatabaseParams).
  const std::string& Label() const { return FLabel; }
  void Label(const std::string& value) { FLabel = value; }
  const std::string& Host() const { return FHost; }
  void Host(const std::string& value) { FHost = value; }
  int32_t Port() const { return FPort; }
  void Port(int32_t value) { FPort = value; }
  const std::string& Username() const { return FUsername; }
  void Username(const std::string& value) { FUsername = value; }
  const std::string& Password() const { return FPassword; }
  void Password(const std::string& value) { FPassword = value; }
  TSSLMode SSLMode() const { return FSSLMode; }
  void SSLMode(TSSLMode value) { FSSLMode = value; }
  const std::string& SSLCertPath() const { return FSSLCertPath; }
  void SSLCertPath(const std::string& value) { FSSLCertPath = value; }
  const std::string& SSLKeyPath() const { return FSSLKeyPath; }
  void SSLKeyPath(const std::string& value) { FSSLKeyPath = value; }
  const std::string& SSLCAPath() const { return FSSLCAPath; }
  void SSLCAPath(const std::string& value) { FSSLCAPath = value; }
  // Seconds.
  int32_t ConnectionTimeout() const { return FConnectionTimeout; }
  void ConnectionTimeout(int32_t value) { FConnectionTimeout = value; }
  int32_t CommandTimeout() const { return FCommandTimeout; }
  void CommandTimeout(int32_t value) { FCommandTimeout = value; }
  const std::string& CharacterSet() const { return FCharacterSet; }
  void CharacterSet(const std::string& value) { FCharacterSet = value; }
  const std::string& ApplicationName() const { return FApplicationName; }
  void ApplicationName(const std::string& value) { FApplicationName = value; }
  bool ReadOnly() const { return FReadOnly; }
  void ReadOnly(bool value) { FReadOnly = value; }
  TSQLiteSettings* SQLite() const { return FSQLiteSettings; }
  TPostgreSQLSettings* PostgreSQL() const { return FPostgreSQLSettings; }
  TInterBaseSettings* InterBase() const { return FInterBaseSettings; }
  IDataQueryBuilder* QueryBuilder() { return GetQueryBuilder(); }

  // The main connection; raises when there is none.
  TDatabaseConnection& MainConnection() const;
  // The calling thread's connection (GetConnection); raises when there is none.
  TDatabaseConnection& CallingConnection();

protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // A new connection, configured and open, that no thread holds.
  std::unique_ptr<TDatabaseConnection> OpenNewConnection();
  // Closes every connection and opens the main one again, when it is open:
  // changed settings then reach fresh connections.
  void Reconnect();
  // The command time-out as a connection's Params take it: milliseconds, 0
  // when none is set.
  int CommandTimeoutMilliseconds() const;

  // The DDL every dialect writes alike.
  // The names quoted, joined with ", ".
  std::string QuotedNames(const std::vector<std::string>& ANames);
  // A column's parts after its type: NOT NULL, DEFAULT and (with AUnique)
  // UNIQUE, each after one space; with ADefaultFirst the DEFAULT before the
  // NOT NULL. A default without a literal raises naming the column.
  std::string ColumnConstraints(const TFieldDef& AField, bool ADefaultFirst, bool AUnique);
  // The statement AStatement (e.g. "CREATE TABLE"), the quoted table name and
  // " (", then a line for each column (two spaces and AColumnLine of it), the
  // key clause (AKeyClause, e.g. "PRIMARY KEY", over the key fields; none when
  // empty or without key fields) and the foreign keys, each line ended by a
  // comma while another follows, lines broken with CR LF, and ")".
  std::string BuildCreateTableSQL(const TTableDef& ATableDef, const std::string& AStatement,
                                  const std::function<std::string(const TFieldDef&)>& AColumnLine,
                                  const std::string& AKeyClause);
  // AStatement (e.g. "CREATE INDEX"), the quoted index name, " ON ", the
  // quoted table and its quoted fields in parentheses.
  std::string BuildCreateIndexSQL(const TIndexDef& AIndexDef, const std::string& ATableName,
                                  const std::string& AStatement);
  // " REFERENCES ", the quoted table and "(" the quoted column ")" of a column's foreign key.
  std::string ReferencesClause(const TFieldDef& AField);

private:
  // AConnection; raises when it is nil.
  static TDatabaseConnection& Required(TDatabaseConnection* AConnection);
  TRelationalProvider(TKovaObject* AOwner, TDatabaseConnection* AConnection, bool AOwnsConnection);

  // Other threads' connections, by OS thread id.
  std::map<uint64_t, std::unique_ptr<TDatabaseConnection>> FThreadConnections;
  std::mutex FConnectionLock;
  // Read by every thread's GetConnection.
  std::atomic<bool> FShuttingDown{false};
  bool FAllowThreadConnections;
  IDataQueryBuilder* FQueryBuilder = nullptr;
  TDatabaseConnection* FConnection;
  bool FOwnsConnection;
  std::string FDatabaseName;
  std::string FLabel;
  std::string FHost = "localhost";
  int32_t FPort = 0;
  std::string FUsername;
  std::string FPassword;
  TSSLMode FSSLMode = sslPrefer;
  std::string FSSLCertPath;
  std::string FSSLKeyPath;
  std::string FSSLCAPath;
  int32_t FConnectionTimeout = 30;
  int32_t FCommandTimeout = 30;
  std::string FCharacterSet = "UTF8";
  std::string FApplicationName;
  bool FReadOnly = false;
  TSQLiteSettings* FSQLiteSettings = nullptr;
  TPostgreSQLSettings* FPostgreSQLSettings = nullptr;
  TInterBaseSettings* FInterBaseSettings = nullptr;
};

// --- relational queries ---

enum TRelationalOrderDirection : uint8_t { rodAscending, rodDescending };
enum TRelationalJoinType : uint8_t { rjtInner, rjtLeft };
// The forms of a query's statement: its rows, COUNT(*) of them, or one row at most.
enum TRelationalQueryMode : uint8_t { rqmNormal, rqmCount, rqmExists };

struct TRelationalQueryJoin {
  std::string TableName;
  std::string Alias;  // may be empty
  TRelationalJoinType JoinType = rjtInner;
  std::vector<TRelationalJoinCondition> Conditions;
};

struct TRelationalOrderBy {
  std::string Field;
  TRelationalOrderDirection Direction = rodAscending;
};

struct TRelationalWhereGroup {
  bool IsOrGroup = false;
  std::vector<TRelationalWhereCondition> Conditions;
};

struct TRelationalQueryParam {
  std::string Name;
  TRelationalValue Value;
};

class TRelationalQuery;

// The sub-query is the holding query's own copy, freed with it.
struct TRelationalSubQueryCondition {
  std::string Field;
  TRelationalQuery* SubQuery = nullptr;
  bool Negated = false;
};

struct TRelationalExistsCondition {
  TRelationalQuery* SubQuery = nullptr;
  bool Negated = false;
};

struct TRelationalFieldCompareCondition {
  std::string LeftField;
  TRelationalWhereOperator Operator = rwoEquals;
  std::string RightField;
};

// Every building call returns the same query, so calls chain. References are
// not counted.
class IRelationalQuery {
public:
  virtual ~IRelationalQuery() = default;
  // Replaces the select list; empty means all columns.
  virtual IRelationalQuery& Select(const std::vector<std::string>& AFields) = 0;
  virtual IRelationalQuery& From(const std::string& ATableName, const std::string& AAlias) = 0;
  virtual IRelationalQuery& Join(const std::string& ATableName, const std::string& AAlias,
                                 TRelationalJoinType AJoinType, const std::vector<TRelationalJoinCondition>& AOn) = 0;
  // For rwoIn and rwoNotIn the value may be a list.
  virtual IRelationalQuery& Where(const std::string& AField, TRelationalWhereOperator AOperator,
                                  const TRelationalValue& AValue) = 0;
  virtual IRelationalQuery& Where(const TRelationalWhereCondition& ACondition) = 0;
  // Any one of the conditions; an empty list adds nothing.
  virtual IRelationalQuery& WhereAny(const std::vector<TRelationalWhereCondition>& AConditions) = 0;
  virtual IRelationalQuery& OrderBy(const std::string& AField, TRelationalOrderDirection ADirection) = 0;
  // 0: none.
  virtual IRelationalQuery& Limit(int32_t ALimit) = 0;
  virtual IRelationalQuery& Offset(int32_t AOffset) = 0;
  virtual IRelationalQuery& Distinct() = 0;
  // The four sub-query conditions take a copy of the sub-query as it stands;
  // the caller keeps its own.
  virtual IRelationalQuery& WhereIn(const std::string& AField, IRelationalQuery* ASubQuery) = 0;
  virtual IRelationalQuery& WhereNotIn(const std::string& AField, IRelationalQuery* ASubQuery) = 0;
  virtual IRelationalQuery& WhereExists(IRelationalQuery* ASubQuery) = 0;
  virtual IRelationalQuery& WhereNotExists(IRelationalQuery* ASubQuery) = 0;
  // Column against column, with one of the six comparisons.
  virtual IRelationalQuery& WhereFieldCompare(const std::string& AField, TRelationalWhereOperator AOperator,
                                              const std::string& AOtherField) = 0;
  // Without a provider or connection: no rows, an empty record, 0, false.
  virtual std::vector<TRelationalRecord> All() = 0;
  // The rows of All, each as its values in the order of the select list and
  // without a record: for reads of thousands of rows. The list is the
  // query's own and changes with the next row.
  virtual void Each(const std::function<void(const TRelationalValueList&)>& AOnRow) = 0;
  // The first row (at most Limit rows are asked for, 1 when none is set); empty without one.
  virtual TRelationalRecord First() = 0;
  virtual int32_t Count() = 0;
  virtual bool Exists() = 0;
};

class TRelationalQuery : public TKovaObject, public IRelationalQuery {
public:
  // ADefaultTable is read while no From is given. With ADeclared, the rows
  // read give the integers of the columns it declares in their declared kinds.
  TRelationalQuery(TKovaObject* AOwner, TDatabaseConnection* AConnection, TRelationalProvider* AProvider,
                   const std::string& ADefaultTable, const TTableDef* ADeclared = nullptr);

  IRelationalQuery& Select(const std::vector<std::string>& AFields) override;
  IRelationalQuery& From(const std::string& ATableName, const std::string& AAlias) override;
  IRelationalQuery& Join(const std::string& ATableName, const std::string& AAlias, TRelationalJoinType AJoinType,
                         const std::vector<TRelationalJoinCondition>& AOn) override;
  IRelationalQuery& Where(const std::string& AField, TRelationalWhereOperator AOperator,
                          const TRelationalValue& AValue) override;
  IRelationalQuery& Where(const TRelationalWhereCondition& ACondition) override;
  IRelationalQuery& WhereAny(const std::vector<TRelationalWhereCondition>& AConditions) override;
  IRelationalQuery& OrderBy(const std::string& AField, TRelationalOrderDirection ADirection) override;
  IRelationalQuery& Limit(int32_t ALimit) override;
  IRelationalQuery& Offset(int32_t AOffset) override;
  IRelationalQuery& Distinct() override;
  IRelationalQuery& WhereIn(const std::string& AField, IRelationalQuery* ASubQuery) override;
  IRelationalQuery& WhereNotIn(const std::string& AField, IRelationalQuery* ASubQuery) override;
  IRelationalQuery& WhereExists(IRelationalQuery* ASubQuery) override;
  IRelationalQuery& WhereNotExists(IRelationalQuery* ASubQuery) override;
  IRelationalQuery& WhereFieldCompare(const std::string& AField, TRelationalWhereOperator AOperator,
                                      const std::string& AOtherField) override;
  std::vector<TRelationalRecord> All() override;
  void Each(const std::function<void(const TRelationalValueList&)>& AOnRow) override;
  TRelationalRecord First() override;
  int32_t Count() override;
  bool Exists() override;

  // The statement of a mode, with its parameters in the order they appear
  // (p1 first). Its text is built once per shape (the provider's kind, the
  // names, operators, list lengths, order and bounds: all but the values) on
  // each thread, and taken from there after.
  std::string BuildSQL(TRelationalQueryMode AMode, std::vector<TRelationalQueryParam>& AParams);
  // Binds one parameter by its value's kind; a list raises.
  void AssignParamValue(TDatabaseQuery& AQuery, const std::string& AName, const TRelationalValue& AValue);

private:
  // A field: a wildcard, a number, an expression (with a space, a parenthesis
  // or a comma) and a name quoted whole stay as they are; anything else is a
  // name, quoted as QuoteQualifiedName does. A name with a space in it is
  // given quoted.
  std::string QuoteIdentifierIfNeeded(const std::string& AName);
  // A name, maybe qualified ("deck.cards", "c.card_uuid", "c.*"): each dotted
  // part quoted, "*" and parts quoted already left as they are.
  std::string QuoteQualifiedName(const std::string& AName);
  // One name (a table's own, an alias), quoted unless quoted already.
  std::string QuoteName(const std::string& AName);
  bool IsQualifiedField(const std::string& AField) const;
  std::string BuildFieldExpression(const std::string& AField);
  // "left op right" of two fields, for join conditions and field comparisons.
  std::string BuildFieldComparison(const std::string& ALeftField, TRelationalWhereOperator AOperator,
                                   const std::string& ARightField);
  std::string BuildSelectFields(TRelationalQueryMode AMode);
  // The quoted table of FROM: the one given (maybe qualified), else the default table.
  std::string BuildFromTable();
  std::string BuildJoinsClause();
  std::string BuildWhereClause(int32_t& AParamCounter, std::vector<TRelationalQueryParam>& AParams);
  std::string BuildConditionSQL(const TRelationalWhereCondition& ACondition, int32_t& AParamCounter,
                                std::vector<TRelationalQueryParam>& AParams);
  std::string BuildOrderByClause();
  // Goes on with the enclosing statement's counter and list.
  std::string BuildSubSQL(TRelationalQueryMode AMode, int32_t& AParamCounter,
                          std::vector<TRelationalQueryParam>& AParams);
  // Appends what the statement's text of AMode depends on, sub-queries included.
  void AppendShape(TRelationalQueryMode AMode, std::string& AKey) const;
  // The parameters BuildSubSQL would add, in its order, without the text.
  void CollectParams(int32_t& AParamCounter, std::vector<TRelationalQueryParam>& AParams) const;
  IRelationalQuery& AddSubQueryCondition(const char* AOperation, const std::string& AField,
                                         IRelationalQuery* ASubQuery, bool ANegated);
  IRelationalQuery& AddExistsCondition(const char* AOperation, IRelationalQuery* ASubQuery, bool ANegated);
  // A copy of this query's building state, sub-queries included, owned by AOwner.
  TRelationalQuery* CopyFor(TKovaObject* AOwner) const;

  // Runs the statement of AMode and hands each row to AOnRow until it returns
  // false; without a connection nothing runs.
  void RunStatement(TRelationalQueryMode AMode, const std::function<bool(TDatabaseQuery&)>& AOnRow);
  // Adds the rows of the statement to ARows.
  void ExecuteAll(std::vector<TRelationalRecord>& ARows);
  int32_t ExecuteCount();
  bool ExecuteExists();
  // The first IN list of more than BatchSize values in an all-of group:
  // false when there is none.
  bool FindLargeInClause(size_t& AGroupIndex, size_t& AConditionIndex) const;
  // Runs ABatch once when there is no such list, else once per slice of it,
  // put in its place, until ABatch returns false; the list is put back on
  // every path.
  void ExecuteBatched(const std::function<bool()>& ABatch);

  TDatabaseConnection* FConnection;
  TRelationalProvider* FProvider;
  std::vector<std::string> FSelectFields;
  std::string FFromTable;
  std::string FFromAlias;
  std::vector<TRelationalQueryJoin> FJoins;
  std::vector<TRelationalWhereGroup> FWhereGroups;
  std::vector<TRelationalOrderBy> FOrderBy;
  int32_t FLimit = 0;
  int32_t FOffset = 0;
  std::string FDefaultTable;
  const TTableDef* FDeclared;
  bool FDistinct = false;
  std::vector<TRelationalSubQueryCondition> FSubQueryConditions;
  std::vector<TRelationalExistsCondition> FExistsConditions;
  std::vector<TRelationalFieldCompareCondition> FFieldCompareConditions;
};

// A query that belongs to its holder.
using TRelationalQueryPtr = TOwnedPtr<TRelationalQuery>;

// --- table gateways ---

// References are not counted: the schema manager owns the table.
class IRelationalTable {
public:
  virtual ~IRelationalTable() = default;
  // A new query over this table, for the caller to keep.
  virtual TRelationalQueryPtr Query() = 0;
  // Adds the default columns the table has to ARecord; the new row's uuid,
  // empty without default columns or connection.
  virtual std::string Insert(TRelationalRecord& ARecord) = 0;
  // Sets "modified_at_utc" in ARecord (with default columns); true when a row changed.
  virtual bool Update(const std::string& AUuid, TRelationalRecord& ARecord) = 0;
  // Update of the rows whose columns hold every value of AKey (a unique key
  // finds one row); true when a row changed, so a caller inserts on false.
  virtual bool UpdateByKey(const TRelationalRecord& AKey, TRelationalRecord& ARecord) = 0;
  virtual bool Delete(const std::string& AUuid) = 0;
  // A live row; empty when there is none.
  virtual TRelationalRecord Get(const std::string& AUuid) = 0;
  virtual std::string TableName() = 0;
};

class TRelationalTable : public TKovaObject, public IRelationalTable {
public:
  TRelationalTable(TKovaObject* AOwner, TDatabaseConnection* AConnection, const std::string& ATableName,
                   ITableDefinition* ATableDef, TRelationalProvider* AProvider);

  TRelationalQueryPtr Query() override;
  std::string Insert(TRelationalRecord& ARecord) override;
  bool Update(const std::string& AUuid, TRelationalRecord& ARecord) override;
  bool UpdateByKey(const TRelationalRecord& AKey, TRelationalRecord& ARecord) override;
  bool Delete(const std::string& AUuid) override;
  TRelationalRecord Get(const std::string& AUuid) override;
  std::string TableName() override;

  // Whole seconds since 1970-01-01 UTC: the layer's timestamps.
  static int64_t GetNowUtc();

private:
  // One entry of a write: its name and the kinds of value it may hold, one
  // bit each: any (a default column), NULL and one kind (a declared column,
  // named in errors by Expected), or NULL alone (no column of the table).
  struct TWriteColumn {
    std::string Name;
    uint8_t Kinds = 0;
    const char* Expected = nullptr;
  };
  // A write of one column list: its statement and, in record order then key
  // order, its entries. The names and the definition make it, and a
  // definition stands once its table is synced; the names tell it from
  // another list of the same hash.
  struct TWriteShape {
    std::string SQL;
    std::vector<TWriteColumn> Columns;
    // An UPDATE's, its key's entries after the record's first RecordColumns.
    bool Update = false;
    size_t RecordColumns = 0;
  };

  // Raises at the first entry of ARecord, then AKey, of another kind than
  // its column or in no column of the table.
  static void AssertKinds(const TWriteShape& AShape, const char* AOperation, const TRelationalRecord& ARecord,
                          const TRelationalRecord* AKey);
  // The update behind Update and UpdateByKey; AOperation names it in errors.
  bool UpdateWhere(const char* AOperation, const TRelationalRecord& AKey, TRelationalRecord& ARecord);
  // The shape of the INSERT of the columns of ARecord, or with AKey of the
  // UPDATE of the rows of that key; numbered parameters in record order, then
  // key order. Made once per column list; raises at an entry with no name,
  // then as AssertKinds does.
  std::shared_ptr<const TWriteShape> WriteShape(const char* AOperation, const TRelationalRecord& ARecord,
                                                const TRelationalRecord* AKey);
  // The new shape WriteShape keeps.
  TWriteShape MakeWriteShape(const char* AOperation, const TRelationalRecord& ARecord, const TRelationalRecord* AKey);

  TDatabaseConnection* FConnection;
  TRelationalProvider* FProvider;
  std::string FTableName;
  ITableDefinition* FTableDef;
  // FTableDef's table and hooks, which every write reads; nil without one.
  const TTableDef* FDeclared;
  const TBeforeInsertEvent* FBeforeInsert;
  const TBeforeUpdateEvent* FBeforeUpdate;
  const TBeforeDeleteEvent* FBeforeDelete;
  // Write shapes by the hash of their kind and names; callers on other threads share them.
  static constexpr size_t kWriteShapesKept = 64;
  std::mutex FWriteShapesLock;
  std::unordered_multimap<size_t, std::shared_ptr<const TWriteShape>> FWriteShapes;
  bool FSoftDelete;
};

// --- the schema manager ---

enum TSchemaDiffKind : uint8_t { sdkNewTable, sdkNewColumn, sdkNewIndex, sdkDroppedColumn, sdkDroppedIndex };

struct TSchemaDiff {
  TSchemaDiffKind Kind = sdkNewTable;
  std::string TableName;
  std::string ItemName;
  // Empty for the dropped kinds.
  std::string SQL;
};

struct TStoredFingerprintInfo {
  std::string Hash;
  std::string AppName;
  std::string AppVersion;
};

// Makes a back end's provider with the given owner.
using TRelationalProviderClass = TRelationalProvider* (*)(TKovaObject* AOwner);

template <class P>
TRelationalProvider* NewProvider(TKovaObject* AOwner) {
  return New<P>(AOwner);
}

// Sets what a server back end needs (host, port, login, a server's database
// name) on a provider just made, before it connects.
using TProviderSetup = std::function<void(TRelationalProvider& AProvider)>;

// References are not counted: the manager's owner frees it.
class ISchemaManager {
public:
  virtual ~ISchemaManager() = default;
  // The one builder of that exact name, made on the first call.
  virtual ITableDefinition& DefineTable(const std::string& ATableName) = 0;
  // Syncs every declared table not synced yet.
  virtual void Apply() = 0;
  // The changes this manager made.
  virtual int32_t GetCurrentVersion() = 0;
  // Nil when the name is not declared.
  virtual TTableDef* GetTableDef(const std::string& ATableName) = 0;
  // Synced on first use; the manager owns it.
  virtual IRelationalTable& GetTable(const std::string& ATableName) = 0;
  virtual TRelationalProvider* GetProvider() = 0;
  virtual TSQLiteSettings* SQLite() = 0;
  virtual TPostgreSQLSettings* PostgreSQL() = 0;
  virtual TInterBaseSettings* InterBase() = 0;
};

class TSchemaManager : public TKovaObject, public ISchemaManager {
public:
  // Makes the provider, sets its file, mode and label (for errors), lets
  // ASetup (when given) set the rest and connects it; a failure raises.
  TSchemaManager(TKovaObject* AOwner, TRelationalProviderClass AProviderClass, const std::string& ADatabasePath,
                 bool AReadOnly, const std::string& ALabel = "", const TProviderSetup& ASetup = nullptr);

  ITableDefinition& DefineTable(const std::string& ATableName) override;
  void Apply() override;
  int32_t GetCurrentVersion() override;
  TTableDef* GetTableDef(const std::string& ATableName) override;
  IRelationalTable& GetTable(const std::string& ATableName) override;
  TRelationalProvider* GetProvider() override;
  TSQLiteSettings* SQLite() override;
  TPostgreSQLSettings* PostgreSQL() override;
  TInterBaseSettings* InterBase() override;

protected:
  void BeforeDestruction() override;

private:
  void EnsureTableSynced(const std::string& ATableName);
  void SyncTable(const std::string& ATableName);
  // The statements of one table's sync, run inside its savepoint.
  void ApplyTableChanges(TTableDef& ATableDef, bool AExists);
  std::vector<TSchemaDiff> ComputeDiff(const TTableDef& ATableDef, const TCurrentTableSchema& ASchema);
  static void ValidateNewColumn(const std::string& ATableName, const TFieldDef& AField);
  // From what PreloadSchemaInfo cached while Apply runs, else from the database.
  bool TableExistsNow(const std::string& ATableName);
  void PreloadSchemaInfo();
  void ClearPreloadedInfo();
  void EnsureFingerprintTableExists();
  void MigrateFingerprintTableIfNeeded();
  // Like TableExistsNow: the cached row while Apply runs.
  bool TryGetStoredFingerprint(const std::string& ATableName, TStoredFingerprintInfo& AInfo);
  static TStoredFingerprintInfo ReadFingerprintRow(const TDatabaseQuery& ARow);
  void StoreFingerprint(const std::string& ATableName, const std::string& AHash);
  void EnsureMetaTableExists();
  void LogSchemaChange(TSchemaDiffKind AKind, const std::string& ATableName, const std::string& AItemName,
                       const std::string& ADetail);

  TDatabaseConnection* FConnection = nullptr;
  TRelationalProvider* FProvider = nullptr;
  std::map<std::string, TTableDefinition*> FTables;
  std::map<std::string, TRelationalTable*> FTableHandles;
  int32_t FSchemaVersion = 0;
  bool FMetaTableCreated = false;
  bool FFingerprintTableCreated = false;
  bool FFingerprintMigrationChecked = false;
  // Present only while Apply runs on SQLite.
  std::unique_ptr<std::map<std::string, bool>> FCachedTableNames;
  std::unique_ptr<std::map<std::string, TStoredFingerprintInfo>> FCachedFingerprints;
  std::map<std::string, bool> FSyncedTables;
  std::recursive_mutex FSyncLock;
};

}  // namespace Kova
