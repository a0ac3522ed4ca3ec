#pragma once
// The vocabulary of the data-store layer: the back-end kinds, a store's
// options, the records of a document query and the four interfaces.
// IDataStore: one database on one relational back end, with its schema
// manager (for relational clients), its named document collections, the
// transaction switch of its main connection and its back end's settings.
// IBackupSupport: a consistent copy of the database to a file, and back.
// IDataCollection, IDataQuery: named collections of JSON documents and the
// simple queries over them.
// References through these interfaces are not counted: they keep nothing
// alive; each object belongs to its owner.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kova.Storage.Data.Relational.h"

namespace Kova {

enum TDataBackend : uint8_t { dbSQLite, dbPostgreSQL, dbInterBase, dbMemory };

struct TDataStoreOptions {
  bool ReadOnly = false;
  // What the database is to the user ("Deck", "Learner database"): its
  // errors name it so, with the file.
  std::string Label;
  // For the server back ends: their host, port and login, and on PostgreSQL
  // the database's name on the server in place of the store's file.
  TProviderSetup Setup;

  static TDataStoreOptions Default();
};

enum TWhereOperator : uint8_t {
  woEquals, woNotEquals, woGreaterThan, woLessThan, woGreaterOrEqual, woLessOrEqual,
  woLike, woIn, woIsNull, woIsNotNull
};

enum TOrderDirection : uint8_t { odAscending, odDescending };

struct TWhereCondition {
  std::string Field;
  TWhereOperator Operator = woEquals;
  TRelationalValue Value;
};

struct TOrderByClause {
  std::string Field;
  TOrderDirection Direction = odAscending;
};

// One document. Times are whole Unix seconds (UTC), 0 when not set; a record
// handed out carries its own copy of the body.
struct TKovaDataRecord {
  std::string Uuid;
  int64_t CreatedAtUtc = 0;
  int64_t ModifiedAtUtc = 0;
  int64_t DeletedAtUtc = 0;
  std::optional<nlohmann::ordered_json> Data;
};

class IDataQuery;

class IDataCollection {
public:
  virtual ~IDataCollection() = default;
  virtual IDataQuery& Query() = 0;
  // The new document's uuid.
  virtual std::string Insert(const TKovaDataRecord& ARecord) = 0;
  virtual bool Update(const std::string& AUuid, const TKovaDataRecord& ARecord) = 0;
  virtual bool Delete(const std::string& AUuid) = 0;
  // The empty record when there is none.
  virtual TKovaDataRecord Get(const std::string& AUuid) = 0;
  virtual bool HasIndex(const std::string& AField) = 0;
  virtual bool CreateIndex(const std::string& AField) = 0;
  virtual bool DropIndex(const std::string& AField) = 0;
  virtual IDataQuery& Search() = 0;
};

// Every building call returns the same query, so calls chain.
class IDataQuery {
public:
  virtual ~IDataQuery() = default;
  virtual IDataQuery& Where(const std::string& AField, TWhereOperator AOperator, const TRelationalValue& AValue) = 0;
  // Equality.
  virtual IDataQuery& Where(const std::string& AField, const TRelationalValue& AValue) = 0;
  virtual IDataQuery& OrderBy(const std::string& AField, TOrderDirection ADirection) = 0;
  virtual IDataQuery& Limit(int32_t ACount) = 0;
  virtual IDataQuery& Offset(int32_t ACount) = 0;
  virtual std::vector<TKovaDataRecord> All() = 0;
  // The empty record when there is none.
  virtual TKovaDataRecord First() = 0;
  virtual int32_t Count() = 0;
  virtual bool Exists() = 0;
  virtual IDataQuery& IncludeDeleted() = 0;
};

class IDataStore {
public:
  virtual ~IDataStore() = default;
  virtual IDataCollection& Collection(const std::string& AName) = 0;
  virtual IDataCollection& CreateCollection(const std::string& AName) = 0;
  // True when the collection's table existed and was dropped.
  virtual bool DropCollection(const std::string& AName) = 0;
  virtual bool CollectionExists(const std::string& AName) = 0;
  virtual std::vector<std::string> ListCollections() = 0;
  // On the main connection; no nesting: calls that do not match the state do nothing.
  virtual void BeginTransaction() = 0;
  virtual void CommitTransaction() = 0;
  virtual void RollbackTransaction() = 0;
  virtual bool InTransaction() = 0;
  // Forgets the collection objects; the connection stays open.
  virtual void Close() = 0;
  virtual TDataBackend GetBackend() = 0;
  virtual std::string GetDatabasePath() = 0;
  // The same object on every call.
  virtual ISchemaManager& GetSchema() = 0;
  virtual TSQLiteSettings* GetSQLite() = 0;
  virtual TPostgreSQLSettings* GetPostgreSQL() = 0;
  virtual TInterBaseSettings* GetInterBase() = 0;
};

class IBackupSupport {
public:
  virtual ~IBackupSupport() = default;
  // Replaces ADestPath only with a complete copy.
  virtual void Backup(const std::string& ADestPath) = 0;
  virtual void Restore(const std::string& ASourcePath) = 0;
};

}  // namespace Kova
