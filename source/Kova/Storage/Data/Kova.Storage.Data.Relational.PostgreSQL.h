#pragma once
// TPostgreSQLRelationalProvider: the PostgreSQL back end, over our client
// layer's "PG" driver (libpq, loaded at run time). DatabaseName names a
// database on the server at Host and Port (5432 when 0), reached as Username
// with Password. The SSL mode, and the PostgreSQL settings' search path,
// statement and lock time-outs, together with ReadOnly (transactions
// read-only by default on the server), go to the client as its connection
// keywords; the server settings as one "options" entry, since the client
// keeps only the last of several. Nothing runs after connecting; a change of
// the PostgreSQL settings reconnects an open provider.
// Creating and dropping the database work through a short-lived connection to
// the server's "postgres" database, after ValidateDatabaseName; backup and
// restore are not provided and fail naming the server's own tools.
// DDL: an integer "id" (of the default columns, or of a table with a primary
// key) is "SERIAL PRIMARY KEY", without a second key clause when the key is
// that "id" alone; Booleans are BOOLEAN (and their defaults TRUE or FALSE),
// blobs BYTEA, reals DOUBLE PRECISION. The catalogue queries read the schema
// "public".
// TPostgreSQLQueryBuilder: a member of a JSON text column, read as text
// through the column cast to jsonb ("->>" for one member, "#>>" for a dotted path).
#include "Kova.Storage.Data.Relational.h"

namespace Kova {

// Fails for an empty name and at the first character that is not an ASCII
// letter, digit or underscore: such a name is safe between double quotes.
void ValidateDatabaseName(const std::string& AName);
// Appends the column names of the last parenthesised list of an index
// definition ("... USING btree (deck_uuid, rank DESC)" gives deck_uuid and rank).
void ParseIndexDefColumns(const std::string& AIndexDef, std::vector<std::string>& AColumns);

class TPostgreSQLQueryBuilder : public TKovaObject, public IDataQueryBuilder {
public:
  explicit TPostgreSQLQueryBuilder(TKovaObject* AOwner);
  std::string BuildJsonExtract(const std::string& AColumn, const std::string& APath) override;
};

class TPostgreSQLRelationalProvider : public TRelationalProvider {
public:
  using TRelationalProvider::TRelationalProvider;

  std::string GetDriverName() override;
  int32_t GetDefaultPort() override;
  void ConfigureConnection(TDatabaseConnection& AConnection) override;
  void DoCreateDatabase() override;
  void DoDropDatabase() override;
  void DoBackup(const std::string& ADestPath) override;
  void DoRestore(const std::string& ASourcePath) override;
  void DoVacuum() override;
  void DoAnalyze() override;
  void PostgreSQLSettingsChanged() override;
  std::unique_ptr<TDatabaseConnection> CreateThreadConnection() override;
  IDataQueryBuilder* CreateQueryBuilder() override;

  std::string GenerateCreateTableSQL(const TTableDef& ATableDef) override;
  std::string GenerateCreateIndexSQL(const TIndexDef& AIndexDef, const std::string& ATableName) override;
  std::string GenerateAddColumnSQL(const std::string& ATableName, const TFieldDef& AFieldDef) override;
  std::string GenerateInsertIgnoreSQL(const std::string& ATableName, const std::vector<std::string>& AColumns,
                                      const std::vector<std::string>& AValues) override;
  std::string GenerateUpsertSQL(const std::string& ATableName, const std::vector<std::string>& AColumns,
                                const std::vector<std::string>& AValues,
                                const std::vector<std::string>& AKeyColumns) override;
  std::string FieldTypeToSQL(TRelationalFieldType AFieldType) override;
  std::string ValueToSQL(const TRelationalValue& AValue) override;

  void ExecuteSQL(const std::string& ASQL) override;
  bool TableExists(const std::string& ATableName) override;
  TCurrentTableSchema GetTableSchema(const std::string& ATableName) override;
  bool IndexExists(const std::string& ATableName, const std::string& AIndexName) override;

private:
  // Port, or the default port when it is 0 or less.
  int32_t EffectivePort();
  // An open connection to the server's "postgres" database, with the login alone.
  std::unique_ptr<TDatabaseConnection> OpenAdminConnection();
};

}  // namespace Kova
