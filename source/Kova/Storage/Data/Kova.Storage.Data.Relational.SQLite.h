#pragma once
// TSQLiteRelationalProvider: the SQLite back end. A connection opens with the
// file read-only or read-write (created when missing), normal locking,
// foreign keys on, the busy time-out and cache size, and, for read-write
// opens only, the page size, journal size limit (when 0 or more), journal
// mode and synchronous level of the SQLite settings, all set by
// ConfigureConnection as the pragmas the connection runs when it opens, and in
// write-ahead-log mode background checkpoints (see TDatabaseConnection). Once
// open, the main connection and every worker thread's connection get each
// registered database attached under its alias. A file opened or attached
// read-only, unless it is in write-ahead-log mode, keeps its shared lock while
// the connection is open: writers elsewhere cannot commit to it meanwhile. A
// settings change runs the tuning as pragmas on the calling thread's open connection.
// Backups are written with VACUUM INTO from a connection of their own (or as
// a file copy while closed) under a temporary name and renamed over the
// destination only when complete; a restore replaces the database file the
// same way, around a Disconnect and Connect when it was connected.
// The catalogue queries read sqlite_master and the table-valued pragmas, with
// every name bound as a parameter.
// DDL: the default column "id" is the INTEGER PRIMARY KEY AUTOINCREMENT, and a
// table with it writes its own declared key as a UNIQUE constraint; 64-bit
// and Boolean columns are INTEGER. A floating-point default is always written
// with ".", whatever the user's locale; one that is not a finite number has no
// literal and raises ERelationalValueError. A unique column added to an existing
// table (the engine refuses ADD COLUMN ... UNIQUE) comes as the ADD COLUMN
// and a unique index "uq_<table>_<column>" over it, two statements that run
// all or nothing.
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

  std::string GenerateCreateTableSQL(const TTableDef& ATableDef) override;
  std::string GenerateCreateIndexSQL(const TIndexDef& AIndexDef, const std::string& ATableName) override;
  std::string GenerateAddColumnSQL(const std::string& ATableName, const TFieldDef& AFieldDef) override;
  std::string GenerateInsertIgnoreSQL(const std::string& ATableName, const std::vector<std::string>& AColumns,
                                      const std::vector<std::string>& AValues) override;
  std::string GenerateUpsertSQL(const std::string& ATableName, const std::vector<std::string>& AColumns,
                                const std::vector<std::string>& AValues,
                                const std::vector<std::string>& AKeyColumns) override;
  std::string FieldTypeToSQL(TRelationalFieldType AFieldType) override;

  // The tuning pragmas on the calling thread's connection, while the main
  // connection is open. The attachments are not repeated: an open connection
  // already has them, and the engine refuses an alias twice.
  void ApplySQLitePragmas();

private:
  // The tuning pragmas on an open connection (read-only: only busy time-out,
  // cache size, foreign keys).
  void TuneConnection(TDatabaseConnection& AConnection);
  // A connection just opened: a read-only file's shared lock held, the registered files attached.
  void PrepareOpened(TDatabaseConnection& AConnection);
  void AttachRegistered(TDatabaseConnection& AConnection);
  void AttachFile(TDatabaseConnection& AConnection, const std::string& AFilePath, const std::string& AAlias);
};

}  // namespace Kova
