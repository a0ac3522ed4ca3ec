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
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kova.Core.KovaObject.h"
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
  // fails, in which case the alias is not kept.
  void AttachDatabase(const std::string& AFilePath, const std::string& AAlias);
  // Alias -> file path, in the map's order.
  const std::map<std::string, std::string>& GetAttachedDatabases() const { return FAttachedDatabases; }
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
  // file and read-only setting.
  TRelationalProvider(TKovaObject* AOwner, TDatabaseConnection* AConnection);

  // For the relational layer's own classes.
  virtual std::string FormatSelectClause(const std::string& ASelectList, int32_t ALimit, int32_t AOffset);
  virtual void AppendLimitOffsetClause(std::string& ABuilder, int32_t ALimit, int32_t AOffset);
  virtual void AssignBooleanParam(TDatabaseQuery& AQuery, const std::string& AName, bool AValue);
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

  // For every caller.
  // Runs a statement that returns no rows on the calling thread's connection.
  virtual void ExecuteSQL(const std::string& ASQL) = 0;
  virtual bool TableExists(const std::string& ATableName) = 0;
  virtual TCurrentTableSchema GetTableSchema(const std::string& ATableName) = 0;
  virtual bool IndexExists(const std::string& ATableName, const std::string& AIndexName) = 0;
  // The name between double quotes; nothing inside is escaped.
  virtual std::string QuoteIdentifier(const std::string& AName);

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

protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // The main connection; raises when there is none.
  TDatabaseConnection& MainConnection() const;

private:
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

}  // namespace Kova
