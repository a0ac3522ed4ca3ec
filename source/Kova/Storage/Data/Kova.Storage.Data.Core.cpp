/*
 * Opens the database of one application, hands out its collections and holds the settings of a
 * document query. A store settles its folder and path first, then the provider class, then the
 * schema manager that the later calls work through; a writable store also declares its two
 * bookkeeping tables. The collection methods share the name cache and the lock, and DropCollection
 * has to keep the cache, the table and the bookkeeping rows in step. The query part only gathers
 * settings, each setter returning the same object so that calls chain; a subclass reads them when
 * All or Count runs.
 */
#include "Kova.Storage.Data.Core.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.Collection.h"
#include "Kova.Storage.Data.Relational.InterBase.h"
#include "Kova.Storage.Data.Relational.PostgreSQL.h"
#include "Kova.Storage.Data.Relational.SQLite.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

const char* const CollectionsTable = "_collections";
// CreateIndex in the collection code spells this name out itself, so the two must change together.
const char* const IndexesTable = "_indexes";

// The names follow the order of TDataBackend. A value past dbMemory is shown as its number, which
// keeps the error message and the array access valid for a bad cast.
std::string BackendName(TDataBackend ABackend) {
  static const char* const Names[] = {"dbSQLite", "dbPostgreSQL", "dbInterBase", "dbMemory"};
  return ABackend <= dbMemory ? Names[ABackend] : std::to_string(static_cast<int>(ABackend));
}

// Gives back a factory function, not a provider; the schema manager receives it together with the
// path. dbMemory has a name but no provider, so it raises here.
TRelationalProviderClass ProviderClassFor(TDataBackend ABackend) {
  if (ABackend == dbSQLite) return &NewProvider<TSQLiteRelationalProvider>;
  if (ABackend == dbPostgreSQL) return &NewProvider<TPostgreSQLRelationalProvider>;
  if (ABackend == dbInterBase) return &NewProvider<TInterBaseRelationalProvider>;
  throw Exception(Format("Backend %s is not available on this platform. Use dbSQLite instead.", BackendName(ABackend)));
}

}  // namespace

// The whole name has to match once its case is removed: "SmartFolders" selects ctSmartFolders,
// "smart_folders" the generic layout. The type decides the columns, so a collection's name also
// fixes its table's shape.
TCollectionType DetectCollectionType(const std::string& AName) {
  KOVA_TRACK();
  const std::string name = LowerCase(AName);
  if (name == "objects") return ctObjects;
  if (name == "events") return ctEvents;
  if (name == "smartfolders") return ctSmartFolders;
  return ctGeneric;
}

// --- TDataStore ---

TDataStore::TDataStore(TKovaObject* AOwner, const std::string& AAppName, TDataBackend ABackend, TSmartFolder* AFolder,
                       const TDataStoreOptions& AOptions)
    : TKovaObject(AOwner), FAppName(AAppName), FBackend(ABackend), FOptions(AOptions) {
  KOVA_TRACK();
  FFolder = AFolder ? AFolder : Storage().GetUserData()->GetItem("Data");
  // Skipped for a read-only store, which must leave the disk as it is.
  if (!ReadOnly()) FFolder->CreateFolder();
  FDatabasePath = DatabasePath(FFolder, FAppName);
  DevLogger->Log(Format("TDataStore.Create: %s backend=%d path=%s (ReadOnly=%s)", FAppName, static_cast<int>(FBackend),
                        FDatabasePath, std::string(BoolToStr(ReadOnly()))),
                 LogDataStores);
  // Chosen before the schema manager is made, so an unsupported back end raises without one.
  const TRelationalProviderClass providerClass = ProviderClassFor(FBackend);
  FSchema = New<TSchemaManager>(this, providerClass, FDatabasePath, ReadOnly(), FOptions.Label, FOptions.Setup);
  if (!ReadOnly()) CreateSystemTables();
}

std::string TDataStore::DatabasePath(TSmartFolder* AFolder, const std::string& AAppName) {
  KOVA_TRACK();
  // Built from the folder's path: asking the smart folder for a file would create it.
  return AFolder->GetPath() + PlatformFiles::PathDelim + AAppName + ".db";
}

// Drops only the pointers, and does so before the base class runs: the collections and the schema
// manager were made with this store as their owner.
void TDataStore::BeforeDestruction() {
  KOVA_TRACK();
  Close();
  FSchema = nullptr;
  TKovaObject::BeforeDestruction();
}

// Declares the tables without calling Apply. NotNull and Default refer to the Field called just
// before them, so the order within each chain matters.
void TDataStore::CreateSystemTables() {
  KOVA_TRACK();
  FSchema->DefineTable(CollectionsTable)
      .SetNoDefaultColumns()
      .Field("name", ftText)
      .NotNull()
      .Field("created_at", ftReal)
      .Field("schema_version", ftInteger)
      .Default(int32_t{1})
      .PrimaryKey({"name"});
  // The key over both columns allows one row per field of a collection, which the insert-ignore in
  // CreateIndex relies on.
  FSchema->DefineTable(IndexesTable)
      .SetNoDefaultColumns()
      .Field("collection", ftText)
      .NotNull()
      .Field("field", ftText)
      .NotNull()
      .Field("created_at", ftReal)
      .PrimaryKey({"collection", "field"});
}

// Does not touch the cache; Collection calls it with FLock held and stores the result.
IDataCollection& TDataStore::NewCollection(const std::string& AName) {
  KOVA_TRACK();
  return *New<TRelationalDataCollection>(this, FSchema, AName);
}

// The cache key is the name with its case, so "Objects" and "objects" get separate objects. The
// lock covers both lookup and creation, so two threads asking for one name share one object.
IDataCollection& TDataStore::Collection(const std::string& AName) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  const auto cached = FCollections.find(AName);
  if (cached != FCollections.end()) return *cached->second;
  IDataCollection& collection = NewCollection(AName);
  // Cached only after the constructor has returned: if the schema raises, no entry stays behind
  // and the next call tries again.
  FCollections[AName] = &collection;
  return collection;
}

IDataCollection& TDataStore::CreateCollection(const std::string& AName) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // Takes FLock a second time on the same thread, which is why the mutex has to be recursive.
  IDataCollection& collection = Collection(AName);
  IRelationalTable& table = FSchema->GetTable(CollectionsTable);
  // The column created_at is declared ftReal, hence the cast of the time to double.
  TRelationalRecord row{{"name", AName},
                        {"created_at", static_cast<double>(TRelationalTable::GetNowUtc())},
                        {"schema_version", int32_t{1}}};
  try {
    table.Insert(row);
  } catch (const std::exception&) {
    // A second CreateCollection of a name meets the primary key: the row is there.
  }
  return collection;
}

// The result says whether a table was there to drop. The bookkeeping rows are removed in either
// case, so a name registered without a table is cleared too.
bool TDataStore::DropCollection(const std::string& AName) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  TRelationalProvider* provider = FSchema->GetProvider();
  // Without this, the next Collection call would return the old object and not declare and sync
  // the table again.
  FCollections.erase(AName);
  bool dropped = false;
  if (provider->TableExists(AName)) {
    provider->ExecuteSQL(provider->GenerateDropTableSQL(AName));
    dropped = true;
  }
  // The existence test comes first because a DELETE on a missing table would fail, and a read-only
  // store does not declare these tables.
  const auto forget = [&](const char* ATable, const char* AColumn) {
    if (!provider->TableExists(ATable)) return;
    provider->ExecuteSQL(Format("DELETE FROM %s WHERE %s = %s", provider->LayerIdentifier(ATable),
                                provider->LayerIdentifier(AColumn), TRelationalProvider::StringLiteral(AName)));
  };
  forget(CollectionsTable, "name");
  forget(IndexesTable, "collection");
  return dropped;
}

bool TDataStore::CollectionExists(const std::string& AName) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FSchema->GetProvider()->TableExists(AName);
}

// Lists what CreateCollection registered. A collection opened only through Collection is missing
// here, though CollectionExists finds its table.
std::vector<std::string> TDataStore::ListCollections() {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  TRelationalQueryPtr query = FSchema->GetTable(CollectionsTable).Query();
  query->OrderBy("name", rodAscending);
  std::vector<std::string> names;
  for (const TRelationalRecord& row : query->All()) {
    const auto name = row.find("name");
    if (name != row.end() && name->second.Kind() == rvkText) names.push_back(name->second.AsText());
  }
  return names;
}

// Transactions do not nest. After Begin, Begin, Commit the first Commit ends the transaction, and
// a second Commit does nothing because the state is closed already.
void TDataStore::SwitchTransaction(bool AOpen, void (TDatabaseConnection::*AStep)()) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (FInTransaction == AOpen) return;
  (FSchema->GetProvider()->MainConnection().*AStep)();
  // Set after the step has returned, so a step that raises leaves the state as it was.
  FInTransaction = AOpen;
}

void TDataStore::BeginTransaction() {
  KOVA_TRACK();
  SwitchTransaction(true, &TDatabaseConnection::StartTransaction);
}

void TDataStore::CommitTransaction() {
  KOVA_TRACK();
  SwitchTransaction(false, &TDatabaseConnection::Commit);
}

void TDataStore::RollbackTransaction() {
  KOVA_TRACK();
  SwitchTransaction(false, &TDatabaseConnection::Rollback);
}

bool TDataStore::InTransaction() {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FInTransaction;
}

// Empties the name cache and leaves the schema manager in place; a later Collection call builds a
// new object for its name.
void TDataStore::Close() {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FCollections.clear();
}

TDataBackend TDataStore::GetBackend() {
  KOVA_TRACK();
  return FBackend;
}

std::string TDataStore::GetDatabasePath() {
  KOVA_TRACK();
  return FDatabasePath;
}

ISchemaManager& TDataStore::GetSchema() {
  KOVA_TRACK();
  return *FSchema;
}

TSQLiteSettings* TDataStore::GetSQLite() {
  KOVA_TRACK();
  return FSchema->SQLite();
}

TPostgreSQLSettings* TDataStore::GetPostgreSQL() {
  KOVA_TRACK();
  return FSchema->PostgreSQL();
}

TInterBaseSettings* TDataStore::GetInterBase() {
  KOVA_TRACK();
  return FSchema->InterBase();
}

void TDataStore::Backup(const std::string& ADestPath) {
  KOVA_TRACK();
  FSchema->GetProvider()->Backup(ADestPath);
}

void TDataStore::Restore(const std::string& ASourcePath) {
  KOVA_TRACK();
  FSchema->GetProvider()->Restore(ASourcePath);
}

// --- TDataQuery ---

TDataQuery::TDataQuery(TKovaObject* AOwner, IDataCollection* ACollection)
    : TKovaObject(AOwner), FCollection(ACollection) {
  KOVA_TRACK();
}

IDataQuery& TDataQuery::Where(const std::string& AField, TWhereOperator AOperator, const TRelationalValue& AValue) {
  KOVA_TRACK();
  FConditions.push_back(TWhereCondition{AField, AOperator, AValue});
  return *this;
}

IDataQuery& TDataQuery::Where(const std::string& AField, const TRelationalValue& AValue) {
  KOVA_TRACK();
  return Where(AField, woEquals, AValue);
}

IDataQuery& TDataQuery::OrderBy(const std::string& AField, TOrderDirection ADirection) {
  KOVA_TRACK();
  FOrderBy.push_back(TOrderByClause{AField, ADirection});
  return *this;
}

// A later call replaces the earlier value, while Where and OrderBy add to theirs.
IDataQuery& TDataQuery::Limit(int32_t ACount) {
  KOVA_TRACK();
  FLimit = ACount;
  return *this;
}

IDataQuery& TDataQuery::Offset(int32_t ACount) {
  KOVA_TRACK();
  FOffset = ACount;
  return *this;
}

IDataQuery& TDataQuery::IncludeDeleted() {
  KOVA_TRACK();
  FIncludeDeleted = true;
  return *this;
}

std::vector<TKovaDataRecord> TDataQuery::All() {
  KOVA_TRACK();
  return {};
}

int32_t TDataQuery::Count() {
  KOVA_TRACK();
  return 0;
}

// Order and offset still count: in a subclass that applies them, Offset(5) gives the sixth match.
// With no match the result is an empty record.
TKovaDataRecord TDataQuery::First() {
  KOVA_TRACK();
  FLimit = 1;
  std::vector<TKovaDataRecord> records = All();
  return records.empty() ? TKovaDataRecord{} : std::move(records.front());
}

// Goes through Count, which in the relational query ignores the offset: with three matches and
// Offset(10), Exists is true while First gives an empty record.
bool TDataQuery::Exists() {
  KOVA_TRACK();
  return Count() > 0;
}

}  // namespace Kova
