#pragma once
// TDataStore: one database file, "<name>.db" in a smart folder (by default
// "Data" under the user-data folder), opened on a relational back end through
// its own schema manager, read-only or read-write. A writable store creates
// its folder and declares the layer tables "_collections" and "_indexes"; a
// read-only store never creates anything on disk. Backup and restore go to
// the provider, which replaces a file only with a complete copy.
// Only the SQLite back end is available: the others raise at creation.
// Collection makes one document collection object per name (owned by the
// store, kept after Close or DropCollection) and caches it; CreateCollection
// also registers the name in "_collections".
// FLock (re-entrant) serialises the collection operations, the transaction
// switch and Close; the accessors, Backup and Restore take no lock.
// TDataQuery: the conditions, order, limit, offset and deleted switch of one
// document query, kept as given; a subclass runs it (the base finds nothing).
// DetectCollectionType: the table layout a collection name selects.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.Storage.Data.Interfaces.h"

namespace Kova {

class TSmartFolder;

enum TCollectionType : uint8_t { ctGeneric, ctObjects, ctEvents, ctSmartFolders };

// Case does not matter: "objects", "events", "smartfolders", else generic.
TCollectionType DetectCollectionType(const std::string& AName);

class TDataStore : public TKovaObject, public IBackupSupport, public IDataStore {
public:
  // AFolder may be nil; it is not owned. Connects at once: a failure raises
  // and no store is made.
  TDataStore(TKovaObject* AOwner, const std::string& AAppName, TDataBackend ABackend, TSmartFolder* AFolder,
             const TDataStoreOptions& AOptions = TDataStoreOptions::Default());
  // The file of the store AAppName in AFolder, without touching the disk.
  static std::string DatabasePath(TSmartFolder* AFolder, const std::string& AAppName);

  IDataCollection& Collection(const std::string& AName) override;
  IDataCollection& CreateCollection(const std::string& AName) override;
  bool DropCollection(const std::string& AName) override;
  bool CollectionExists(const std::string& AName) override;
  std::vector<std::string> ListCollections() override;
  void BeginTransaction() override;
  void CommitTransaction() override;
  void RollbackTransaction() override;
  bool InTransaction() override;
  void Close() override;
  TDataBackend GetBackend() override;
  std::string GetDatabasePath() override;
  ISchemaManager& GetSchema() override;
  TSQLiteSettings* GetSQLite() override;
  TPostgreSQLSettings* GetPostgreSQL() override;
  TInterBaseSettings* GetInterBase() override;

  void Backup(const std::string& ADestPath) override;
  void Restore(const std::string& ASourcePath) override;

  const std::string& AppName() const { return FAppName; }
  TSmartFolder* Folder() const { return FFolder; }
  bool ReadOnly() const { return FOptions.ReadOnly; }

protected:
  void BeforeDestruction() override;

private:
  void CreateSystemTables();
  // The collection object of a name not yet cached.
  IDataCollection& NewCollection(const std::string& AName);
  // Runs ASQL on the main connection and sets the transaction state to AOpen,
  // unless the state is AOpen already.
  void SwitchTransaction(bool AOpen, void (TDatabaseConnection::*AStep)());

  std::string FAppName;
  TDataBackend FBackend;
  TSmartFolder* FFolder;
  TDataStoreOptions FOptions;
  std::string FDatabasePath;
  ISchemaManager* FSchema = nullptr;
  std::map<std::string, IDataCollection*> FCollections;
  std::recursive_mutex FLock;
  bool FInTransaction = false;
};

class TDataQuery : public TKovaObject, public IDataQuery {
public:
  // ACollection may be nil for a query that no subclass runs.
  TDataQuery(TKovaObject* AOwner, IDataCollection* ACollection);

  IDataQuery& Where(const std::string& AField, TWhereOperator AOperator, const TRelationalValue& AValue) override;
  IDataQuery& Where(const std::string& AField, const TRelationalValue& AValue) override;
  IDataQuery& OrderBy(const std::string& AField, TOrderDirection ADirection) override;
  IDataQuery& Limit(int32_t ACount) override;
  IDataQuery& Offset(int32_t ACount) override;
  // The base finds nothing.
  std::vector<TKovaDataRecord> All() override;
  // Sets the limit to 1 for good, then runs All.
  TKovaDataRecord First() override;
  int32_t Count() override;
  bool Exists() override;
  // There is no way back.
  IDataQuery& IncludeDeleted() override;

  const std::vector<TWhereCondition>& Conditions() const { return FConditions; }
  const std::vector<TOrderByClause>& OrderByClauses() const { return FOrderBy; }
  // -1: no limit.
  int32_t LimitValue() const { return FLimit; }
  int32_t OffsetValue() const { return FOffset; }
  bool IncludeDeletedValue() const { return FIncludeDeleted; }

protected:
  IDataCollection* FCollection;

private:
  std::vector<TWhereCondition> FConditions;
  std::vector<TOrderByClause> FOrderBy;
  int32_t FLimit = -1;
  int32_t FOffset = 0;
  bool FIncludeDeleted = false;
};

}  // namespace Kova
