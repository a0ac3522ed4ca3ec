#pragma once
// TSQLiteRelationalProvider: the SQLite back end. A connection opens with the
// file read-only or read-write (created when missing), normal locking,
// foreign keys on, the busy time-out and cache size, and, for read-write
// opens only, the page size, journal size limit (when 0 or more), journal
// mode and synchronous level of the SQLite settings, all set by
// ConfigureConnection as the pragmas the connection runs when it opens. Once
// open, the main connection and every worker thread's connection get each
// registered database attached under its alias. A settings change runs the
// tuning as pragmas on the calling thread's open connection.
// Backups are written with VACUUM INTO from a connection of their own (or as
// a file copy while closed) under a temporary name and renamed over the
// destination only when complete; a restore replaces the database file the
// same way, around a Disconnect and Connect when it was connected.
// The catalogue queries read sqlite_master and the table-valued pragmas, with
// every name bound as a parameter.
// TSQLiteQueryBuilder: json_extract over a JSON text column.
#include "Kova.Storage.Data.Relational.h"

namespace Kova {

class TSQLiteQueryBuilder : public TKovaObject, public IDataQueryBuilder {
public:
  explicit TSQLiteQueryBuilder(TKovaObject* AOwner);
  std::string BuildJsonExtract(const std::string& AColumn, const std::string& APath) override;
};

class TSQLiteRelationalProvider : public TRelationalProvider {
public:
  using TRelationalProvider::TRelationalProvider;

  void AppendLimitOffsetClause(std::string& ABuilder, int32_t ALimit, int32_t AOffset) override;
  void AssignBooleanParam(TDatabaseQuery& AQuery, const std::string& AName, bool AValue) override;
  std::string GetDriverName() override;
  int32_t GetDefaultPort() override;
  void ConfigureConnection(TDatabaseConnection& AConnection) override;
  void DoCreateDatabase() override;
  void DoDropDatabase() override;
  void DoBackup(const std::string& ADestPath) override;
  void DoRestore(const std::string& ASourcePath) override;
  void DoVacuum() override;
  void DoAnalyze() override;
  void DoAfterConnect() override;
  void SQLiteSettingsChanged() override;
  void SQLiteExecuteAttach(const std::string& AFilePath, const std::string& AAlias) override;
  void SQLiteDetachDatabase(const std::string& AAlias) override;
  std::unique_ptr<TDatabaseConnection> CreateThreadConnection() override;
  IDataQueryBuilder* CreateQueryBuilder() override;

  void ExecuteSQL(const std::string& ASQL) override;
  bool TableExists(const std::string& ATableName) override;
  TCurrentTableSchema GetTableSchema(const std::string& ATableName) override;
  bool IndexExists(const std::string& ATableName, const std::string& AIndexName) override;

  // The tuning pragmas on the calling thread's connection, while the main
  // connection is open. The attachments are not repeated: an open connection
  // already has them, and the engine refuses an alias twice.
  void ApplySQLitePragmas();

private:
  // A new connection, configured and open, with nothing attached.
  std::unique_ptr<TDatabaseConnection> OpenOwnConnection();
  // The tuning pragmas on an open connection (read-only: only busy time-out,
  // cache size, foreign keys).
  void TuneConnection(TDatabaseConnection& AConnection);
  void AttachRegistered(TDatabaseConnection& AConnection);
  void AttachFile(TDatabaseConnection& AConnection, const std::string& AFilePath, const std::string& AAlias);
};

}  // namespace Kova
