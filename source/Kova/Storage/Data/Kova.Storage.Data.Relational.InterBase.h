#pragma once
// TInterBaseRelationalProvider: the InterBase back end, over our client
// layer's "IB" driver (the Firebird client library, which speaks the same
// protocol and dialect, loaded at run time). DatabaseName is the database
// file as the server at Host and Port (3050 when 0) names it; a writable
// provider creates it when missing, a read-only one opens it with read-only
// transactions. With SSL required the database text asks for it ("?ssl=true").
// The settings' VendorLib names the client library (it must exist); without
// it "ibclient64.dll" beside the program is taken when it is there, else the
// client's usual names.
// Nothing runs after connecting; a change of the InterBase settings reconnects
// an open provider. Dropping the database deletes its local file; backup and
// restore are not provided and fail naming gbak, with the password shown as
// "***" (the message reaches error boxes and crash reports).
// Rows are limited with "ROWS m TO n". DDL: no IF NOT EXISTS; "id" is an
// ordinary column, numbered by a generator and a BEFORE INSERT trigger made
// right after the table; DEFAULT comes before NOT NULL; Booleans are
// SMALLINT, 64-bit integers NUMERIC(18,0), text VARCHAR(255). The catalogue
// queries read the RDB$ tables; names come back without their padding.
// A statement or catalogue query that fails is logged with its text and the
// error, which then passes on.
// TInterBaseQueryBuilder: JSON members cannot be read here; it always fails.
#include "Kova.Storage.Data.Relational.h"

namespace Kova {

class TInterBaseQueryBuilder : public TKovaObject, public IDataQueryBuilder {
public:
  explicit TInterBaseQueryBuilder(TKovaObject* AOwner);
  std::string BuildJsonExtract(const std::string& AColumn, const std::string& APath) override;
};

class TInterBaseRelationalProvider : public TRelationalProvider {
public:
  using TRelationalProvider::TRelationalProvider;

  void AppendLimitOffsetClause(std::string& ABuilder, int32_t ALimit, int32_t AOffset) override;
  std::string GetDriverName() override;
  int32_t GetDefaultPort() override;
  void ConfigureConnection(TDatabaseConnection& AConnection) override;
  void DoCreateDatabase() override;
  void DoDropDatabase() override;
  void DoBackup(const std::string& ADestPath) override;
  void DoRestore(const std::string& ASourcePath) override;
  void DoVacuum() override;
  void DoAnalyze() override;
  void InterBaseSettingsChanged() override;
  std::unique_ptr<TDatabaseConnection> CreateThreadConnection() override;
  IDataQueryBuilder* CreateQueryBuilder() override;

  std::string GenerateCreateTableSQL(const TTableDef& ATableDef) override;
  std::vector<std::string> GeneratePostCreateTableSQL(const TTableDef& ATableDef) override;
  std::string GenerateCreateIndexSQL(const TIndexDef& AIndexDef, const std::string& ATableName) override;
  std::string GenerateAddColumnSQL(const std::string& ATableName, const TFieldDef& AFieldDef) override;
  std::string GenerateInsertIgnoreSQL(const std::string& ATableName, const std::vector<std::string>& AColumns,
                                      const std::vector<std::string>& AValues) override;
  std::string GenerateUpsertSQL(const std::string& ATableName, const std::vector<std::string>& AColumns,
                                const std::vector<std::string>& AValues,
                                const std::vector<std::string>& AKeyColumns) override;
  std::string GenerateDropTableSQL(const std::string& ATableName) override;
  std::string LayerIdentifier(const std::string& AName) override;
  std::string FieldTypeToSQL(TRelationalFieldType AFieldType) override;

  void ExecuteSQL(const std::string& ASQL) override;
  bool TableExists(const std::string& ATableName) override;
  TCurrentTableSchema GetTableSchema(const std::string& ATableName) override;
  bool IndexExists(const std::string& ATableName, const std::string& AIndexName) override;

private:
  // Runs AStep; an error is logged with ASQL and passes on.
  void Logged(const std::string& ASQL, const std::function<void()>& AStep);
  bool LoggedHasRow(const std::string& ASQL, const TRelationalRecord& AParams);
};

}  // namespace Kova
