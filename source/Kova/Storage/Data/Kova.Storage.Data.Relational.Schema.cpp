// The schema manager: declarations, syncing by fingerprint, the schema log.
#include <exception>

#include "Kova.Core.AppInfo.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.Relational.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Both tables live beside the tables they describe: the first holds one row per table with the
// hash of the declaration last synced, the second one row per statement that changed a table.
const char* const FingerprintTable = "_schema_fingerprints";
const char* const MetaTable = "_schema_meta";
// By TSchemaDiffKind; the dropped kinds are never written.
const char* const ChangeTypes[] = {"CREATE_TABLE", "ADD_COLUMN", "CREATE_INDEX", "DROP_COLUMN_WARNING",
                                   "DROP_INDEX_WARNING"};

// Starts from the empty definition, so whatever is not set here, such as a default, stays as
// Empty() leaves it.
TFieldDef MetaColumn(const char* AName, TRelationalFieldType AType, bool ANullable) {
  TFieldDef field = TFieldDef::Empty();
  field.Name = AName;
  field.FieldType = AType;
  field.Nullable = ANullable;
  return field;
}

// A column the statement may lack (older fingerprint layout): its text, or empty.
std::string OptionalText(const TDatabaseQuery& ARow, const std::string& AColumn) {
  // The columns are searched by position because the rows come from SELECT *, whose column list
  // depends on the layout found in the database.
  for (int i = 0; i < ARow.ColumnCount(); ++i) {
    if (ARow.ColumnName(i) != AColumn) continue;
    const TRelationalValue value = ARow.Value(i);
    // A NULL, or a value of another kind, reads as empty text, the same as a missing column.
    return value.Kind() == rvkText ? value.AsText() : std::string();
  }
  return std::string();
}

// Whether an item of AItems (columns or indexes, declared or found) bears
// AName; case does not matter.
template <class TItems>
bool HasItemNamed(const TItems& AItems, const std::string& AName) {
  // With a declared "Id" and a found "ID" this is a match, so ComputeDiff does not ask for the
  // column a second time.
  for (const auto& item : AItems)
    if (SameText(item.Name, AName)) return true;
  return false;
}

}  // namespace

// Makes the provider, sets it up and connects, in that order. No table is looked at here; that
// waits for Apply or for the first GetTable.
TSchemaManager::TSchemaManager(TKovaObject* AOwner, TRelationalProviderClass AProviderClass,
                               const std::string& ADatabasePath, bool AReadOnly, const std::string& ALabel,
                               const TProviderSetup& ASetup)
    : TKovaObject(AOwner) {
  KOVA_TRACK();
  FProvider = AProviderClass(this);
  FProvider->DatabaseName(ADatabasePath);
  FProvider->ReadOnly(AReadOnly);
  FProvider->Label(ALabel);
  // Runs before Connect, so the caller's settings are in place when the connection is opened.
  if (ASetup) ASetup(*FProvider);
  FProvider->Connect();
  // Read after Connect; GetTable hands this pointer to each table it makes.
  FConnection = FProvider->Connection();
}

// The table maps hold plain pointers to objects made with this manager as their owner. They are
// emptied before the base class goes on, so that no lookup finds an entry during the rest of the
// destruction.
void TSchemaManager::BeforeDestruction() {
  KOVA_TRACK();
  ClearPreloadedInfo();
  FSyncedTables.clear();
  FTableHandles.clear();
  FTables.clear();
  TKovaObject::BeforeDestruction();
}

// Finds or makes the definition: a second call with the same name goes on with the one begun
// earlier, so a table can be declared in several steps.
ITableDefinition& TSchemaManager::DefineTable(const std::string& ATableName) {
  KOVA_TRACK();
  // A reference to the map's own slot: a new name gets a null entry, which the next line fills in
  // place.
  TTableDefinition*& definition = FTables[ATableName];
  if (!definition) definition = New<TTableDefinition>(this, ATableName);
  return *definition;
}

int32_t TSchemaManager::GetCurrentVersion() {
  KOVA_TRACK();
  // Counts in ApplyTableChanges: one step for a new table with all its indexes, one for each
  // column or index added to an existing table.
  return FSchemaVersion;
}

// An unknown name gives null here, where GetTable throws.
TTableDef* TSchemaManager::GetTableDef(const std::string& ATableName) {
  KOVA_TRACK();
  const auto found = FTables.find(ATableName);
  return found == FTables.end() ? nullptr : found->second->GetTableDef();
}

TRelationalProvider* TSchemaManager::GetProvider() {
  KOVA_TRACK();
  return FProvider;
}

TSQLiteSettings* TSchemaManager::SQLite() {
  KOVA_TRACK();
  return FProvider->SQLite();
}

TPostgreSQLSettings* TSchemaManager::PostgreSQL() {
  KOVA_TRACK();
  return FProvider->PostgreSQL();
}

TInterBaseSettings* TSchemaManager::InterBase() {
  KOVA_TRACK();
  return FProvider->InterBase();
}

// Syncs the declared tables in one go and stops at the first that fails. With tables a, b and c
// and a failure in b, a stays synced, c is not tried, and the caller gets b's exception.
void TSchemaManager::Apply() {
  KOVA_TRACK();
  if (!FConnection) throw Exception("Schema manager has no database connection");
  // Nothing can be created on a read-only database; there SyncTable checks that a table exists
  // when GetTable first asks for it.
  if (FProvider->ReadOnly()) return;
  std::lock_guard<std::recursive_mutex> lock(FSyncLock);
  TDatabaseConnection& connection = FProvider->CallingConnection();
  // The members below mirror what is in the database. They are copied first, so that they can go
  // back together with a transaction that is undone.
  const std::map<std::string, bool> synced = FSyncedTables;
  const int32_t schemaVersion = FSchemaVersion;
  const bool metaTableCreated = FMetaTableCreated;
  const bool fingerprintTableCreated = FFingerprintTableCreated;
  const bool migrationChecked = FFingerprintMigrationChecked;
  std::exception_ptr tableFailure;
  // Nothing of the transaction stayed.
  TScopeGuard restoreOnFailure([&] {
    FSyncedTables = synced;
    FSchemaVersion = schemaVersion;
    FMetaTableCreated = metaTableCreated;
    FFingerprintTableCreated = fingerprintTableCreated;
    FFingerprintMigrationChecked = migrationChecked;
  });
  // The preloaded names and fingerprints are a snapshot that holds for this run; they must go on
  // every way out, or later lookups would answer from old data.
  TScopeGuard clearPreloaded([this] { ClearPreloadedInfo(); });
  try {
    const auto apply = [&] {
      // The preload reads sqlite_master, which exists on SQLite alone. It comes first, so that the
      // fingerprint table's own check can already use it.
      if (FProvider->GetDriverName() == "SQLite") PreloadSchemaInfo();
      EnsureFingerprintTableExists();
      try {
        for (const auto& entry : FTables) EnsureTableSynced(entry.first);
      } catch (...) {
        // Kept instead of thrown on, so that the body ends normally and the savepoint around it
        // keeps the tables synced so far.
        tableFailure = std::current_exception();
      }
    };
    // On a file, one write transaction from the first look to the last
    // fingerprint, all on this thread's connection, so that no statement
    // waits for the transaction's own lock: a second starter on the same file
    // waits at its start and then finds every table made. A table that fails
    // is undone by its own savepoint; the tables synced before it are kept.
    // A server's client ends its transaction at DDL (InterBase), so there
    // each table keeps a transaction of its own. Tables are made again by
    // the next start that misses them, so their commit waits for the next
    // one that syncs.
    if (FProvider->GetDriverName() == "SQLite")
      connection.RunInSavepoint("kova_schema_apply", apply, csWithNextSync);
    else
      apply();
  } catch (...) {
    // A table's own failure is the one to report, not the failed transaction after it.
    if (tableFailure) std::rethrow_exception(tableFailure);
    // A failure outside the table loop, for instance in making the fingerprint table, goes out as
    // it is, and the guard puts the members back.
    throw;
  }
  // Reached also when a table failed: the tables before it were kept, so their entries in
  // FSyncedTables must stay too.
  restoreOnFailure.Disarm();
  clearPreloaded.Run();
  // Thrown last, once the members agree with the database and the snapshot is gone.
  if (tableFailure) std::rethrow_exception(tableFailure);
}

// The mark is set after SyncTable returns, so a table whose sync threw is tried again at the next
// call.
void TSchemaManager::EnsureTableSynced(const std::string& ATableName) {
  KOVA_TRACK();
  if (FSyncedTables.count(ATableName)) return;
  SyncTable(ATableName);
  FSyncedTables[ATableName] = true;
}

// Gives the table's one handle, syncing the table first if Apply has not done so. The manager owns
// the handle, so the reference must not be used after the manager is gone.
IRelationalTable& TSchemaManager::GetTable(const std::string& ATableName) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FSyncLock);
  const auto handle = FTableHandles.find(ATableName);
  if (handle != FTableHandles.end()) return *handle->second;
  const auto definition = FTables.find(ATableName);
  if (definition == FTables.end()) throw Exception(Format("Table \"%s\" is not defined in schema", ATableName));
  // Before the handle is made: if the sync throws, no handle is stored and the next call starts
  // over.
  EnsureTableSynced(ATableName);
  TRelationalTable* table = New<TRelationalTable>(this, FConnection, ATableName, definition->second, FProvider);
  FTableHandles[ATableName] = table;
  return *table;
}

bool TSchemaManager::TableExistsNow(const std::string& ATableName) {
  KOVA_TRACK();
  // During Apply on SQLite the snapshot answers without a query. It does not know tables made
  // since it was taken, which is why SyncTable asks the provider again before it creates one.
  if (FCachedTableNames) return FCachedTableNames->count(ATableName) > 0;
  return FProvider->TableExists(ATableName);
}

// Brings one table up to its declaration: an equal stored hash ends the work at once, otherwise
// the table is created or compared, and the new hash is stored.
void TSchemaManager::SyncTable(const std::string& ATableName) {
  KOVA_TRACK();
  const auto definition = FTables.find(ATableName);
  if (definition == FTables.end()) throw Exception(Format("Table \"%s\" is not defined in schema", ATableName));
  TTableDef& tableDef = *definition->second->GetTableDef();
  const bool exists = TableExistsNow(ATableName);
  if (FProvider->ReadOnly()) {
    // On a read-only database existence is the whole check; the columns are not compared with the
    // declaration.
    if (!exists) throw Exception(Format("Cannot use readonly database: table \"%s\" does not exist", ATableName));
    return;
  }
  const std::string current = tableDef.ComputeDefinitionHash();
  TStoredFingerprintInfo stored;
  // A hash counts only while the table exists: if the table was dropped but its fingerprint row
  // stayed, the table is made again.
  if (exists && TryGetStoredFingerprint(ATableName, stored) && stored.Hash == current) return;

  // One table's changes and their log rows go in together or not at all, so
  // that a failure part-way leaves the table as it was.
  const bool metaTableCreated = FMetaTableCreated;
  const int32_t schemaVersion = FSchemaVersion;
  FProvider->CallingConnection().RunInSavepoint("kova_schema_sync", [&] {
    // Inside the body, so it runs when the changes are undone: a log table made in this savepoint
    // is gone with it, and its flag must not claim otherwise.
    TScopeGuard restoreOnFailure([&] {
      FMetaTableCreated = metaTableCreated;
      FSchemaVersion = schemaVersion;
    });
    // Looked at again under the write lock: outside Apply another process
    // may have made the table since, and its changes are then in the log already.
    ApplyTableChanges(tableDef, exists || FProvider->TableExists(ATableName));
    // After the changes and within their savepoint, so that a stored hash does not outlive changes
    // that were undone.
    StoreFingerprint(ATableName, current);
    restoreOnFailure.Disarm();
  });
}

// Creates the table with its indexes, or adds what an existing one lacks. Log rows carry the
// version before it is raised: from version 3, a new table with two indexes writes three rows with
// 3 and leaves 4, while two added columns log 3 and 4 and leave 5.
void TSchemaManager::ApplyTableChanges(TTableDef& ATableDef, bool AExists) {
  KOVA_TRACK();
  const std::string& name = ATableDef.TableName();
  if (!AExists) {
    const std::string create = FProvider->GenerateCreateTableSQL(ATableDef);
    FProvider->ExecuteSQL(create);
    // Whatever the back end needs beside the CREATE TABLE; these statements run but get no log
    // rows of their own.
    for (const std::string& statement : FProvider->GeneratePostCreateTableSQL(ATableDef))
      FProvider->ExecuteSQL(statement);
    LogSchemaChange(sdkNewTable, name, "", create);
    for (const TIndexDef& index : ATableDef.Indexes()) {
      const std::string sql = FProvider->GenerateCreateIndexSQL(index, name);
      FProvider->ExecuteSQL(sql);
      LogSchemaChange(sdkNewIndex, name, index.Name, sql);
    }
    ++FSchemaVersion;
    return;
  }
  // The whole difference is worked out before the first statement runs, so a column refused by
  // ValidateNewColumn stops the sync with the table untouched.
  for (const TSchemaDiff& diff : ComputeDiff(ATableDef, FProvider->GetTableSchema(name))) {
    if (diff.Kind != sdkNewColumn && diff.Kind != sdkNewIndex) continue;  // nothing is dropped
    FProvider->ExecuteSQL(diff.SQL);
    LogSchemaChange(diff.Kind, name, diff.ItemName, diff.SQL);
    ++FSchemaVersion;
  }
}

// Compares by name alone: a column whose type or nullability changed gives no entry. New columns
// come before new indexes, so an index may cover a column added in the same sync.
std::vector<TSchemaDiff> TSchemaManager::ComputeDiff(const TTableDef& ATableDef, const TCurrentTableSchema& ASchema) {
  KOVA_TRACK();
  const std::string& name = ATableDef.TableName();
  std::vector<TSchemaDiff> diffs;
  // With the default columns included: an older table that lacks one gets it, and those present
  // are not listed as dropped.
  const std::vector<TFieldDef> declared = ATableDef.FieldsWithDefaults();
  for (const TFieldDef& field : declared) {
    if (HasItemNamed(ASchema.Columns, field.Name)) continue;
    ValidateNewColumn(name, field);
    diffs.push_back({sdkNewColumn, name, field.Name, FProvider->GenerateAddColumnSQL(name, field)});
  }
  // Entries for dropped items carry no SQL; ApplyTableChanges passes over them.
  for (const TCurrentColumnInfo& column : ASchema.Columns)
    if (!HasItemNamed(declared, column.Name)) diffs.push_back({sdkDroppedColumn, name, column.Name, ""});
  for (const TIndexDef& index : ATableDef.Indexes())
    if (!HasItemNamed(ASchema.Indexes, index.Name))
      diffs.push_back({sdkNewIndex, name, index.Name, FProvider->GenerateCreateIndexSQL(index, name)});
  for (const TCurrentIndexInfo& current : ASchema.Indexes)
    if (!HasItemNamed(ATableDef.Indexes(), current.Name))
      diffs.push_back({sdkDroppedIndex, name, current.Name, ""});
  return diffs;
}

// Rows already in the table would have no value for such a column. A nullable column passes, and
// so does a NOT NULL one with a default. Newly created tables do not come through here.
void TSchemaManager::ValidateNewColumn(const std::string& ATableName, const TFieldDef& AField) {
  KOVA_TRACK();
  if (AField.Nullable || AField.HasDefault) return;
  throw Exception(Format("Cannot add NOT NULL column \"%s\" to table \"%s\" without a default value. Use "
                         ".NotNull.Default(value) or make the column nullable.",
                         AField.Name, ATableName));
}

// Reads all table names and all fingerprints with two queries, in place of two lookups for each
// declared table.
void TSchemaManager::PreloadSchemaInfo() {
  KOVA_TRACK();
  // A map that exists means "loaded", even when it is empty: the lookups then answer "not there"
  // without asking the database.
  FCachedTableNames = std::make_unique<std::map<std::string, bool>>();
  FCachedFingerprints = std::make_unique<std::map<std::string, TStoredFingerprintInfo>>();
  TDatabaseConnection& connection = FProvider->CallingConnection();
  {
    // In a block of its own, so that this query is finished before the next one starts.
    TDatabaseQuery tables(connection, "SELECT name FROM sqlite_master WHERE type='table'");
    while (tables.Next()) (*FCachedTableNames)[tables.Value(0).AsText()] = true;
  }
  // On a new database the fingerprint map stays empty, and every table is then looked at in full.
  if (!FCachedTableNames->count(FingerprintTable)) return;
  // All columns, not a named list: this runs before the migration, when an older table may still
  // lack the app columns.
  TDatabaseQuery rows(connection, "SELECT * FROM " + FProvider->QuoteIdentifier(FingerprintTable));
  while (rows.Next()) (*FCachedFingerprints)[OptionalText(rows, "table_name")] = ReadFingerprintRow(rows);
}

void TSchemaManager::ClearPreloadedInfo() {
  KOVA_TRACK();
  // With both maps gone, TableExistsNow and TryGetStoredFingerprint go to the database again.
  FCachedTableNames.reset();
  FCachedFingerprints.reset();
}

// Makes the fingerprint table, or brings an older one up to the present layout, at most once while
// the flag stands. TryGetStoredFingerprint (without the snapshot) and StoreFingerprint do nothing
// until that flag is set.
void TSchemaManager::EnsureFingerprintTableExists() {
  KOVA_TRACK();
  if (FFingerprintTableCreated || FProvider->ReadOnly()) return;
  if (!TableExistsNow(FingerprintTable)) {
    // In the back end's own DDL; where it has IF NOT EXISTS, another process
    // may have made the table since the look.
    const TOwnedPtr<TTableDef> definition(New<TTableDef>(this, FingerprintTable));
    // No default columns and no soft delete, so that the table has just the columns listed here.
    definition->NoDefaultColumns(true);
    definition->SoftDelete(false);
    definition->Fields() = {MetaColumn("table_name", ftText, false), MetaColumn("definition_hash", ftText, false),
                            MetaColumn("app_name", ftText, true), MetaColumn("app_version", ftText, true),
                            MetaColumn("synced_at_utc", ftBigInt, false)};
    // One row per table; StoreFingerprint's upsert relies on this key to find the row to replace.
    definition->PrimaryKeyFields({"table_name"});
    FProvider->ExecuteSQL(FProvider->GenerateCreateTableSQL(*definition));
    // Just made with both app columns, so there is nothing to migrate.
    FFingerprintMigrationChecked = true;
  } else if (!FFingerprintMigrationChecked) {
    MigrateFingerprintTableIfNeeded();
    FFingerprintMigrationChecked = true;
  }
  FFingerprintTableCreated = true;
}

void TSchemaManager::MigrateFingerprintTableIfNeeded() {
  KOVA_TRACK();
  // A table that has a column already refuses it, and nothing changes; the
  // savepoint keeps the transaction around it usable after the refusal.
  TDatabaseConnection& connection = FProvider->CallingConnection();
  // Each column has its own attempt: a table that already has "app_name" can still get
  // "app_version".
  for (const char* column : {"app_name", "app_version"}) {
    try {
      connection.RunInSavepoint("kova_schema_migrate", [&] {
        FProvider->ExecuteSQL(FProvider->GenerateAddColumnSQL(FingerprintTable, MetaColumn(column, ftText, true)));
      });
    } catch (const std::exception&) {
    }
  }
}

TStoredFingerprintInfo TSchemaManager::ReadFingerprintRow(const TDatabaseQuery& ARow) {
  KOVA_TRACK();
  // The hash is part of every layout and is read directly; the app columns may be missing and then
  // read as empty.
  return {ARow.Value("definition_hash").AsText(), OptionalText(ARow, "app_name"), OptionalText(ARow, "app_version")};
}

bool TSchemaManager::TryGetStoredFingerprint(const std::string& ATableName, TStoredFingerprintInfo& AInfo) {
  KOVA_TRACK();
  // Cleared first, so that a result of false does not leave an earlier table's values in AInfo.
  AInfo = TStoredFingerprintInfo();
  if (FCachedFingerprints) {
    const auto cached = FCachedFingerprints->find(ATableName);
    // The snapshot has the last word: a table missing from it has no fingerprint, and no query
    // follows.
    if (cached == FCachedFingerprints->end()) return false;
    AInfo = cached->second;
    return true;
  }
  // Without a fingerprint table made ready there is nothing to read, and the caller compares the
  // actual table instead.
  if (!FFingerprintTableCreated) return false;
  const std::string sql = "SELECT * FROM " + FProvider->QuoteIdentifier(FingerprintTable) + " WHERE " +
                          FProvider->QuoteIdentifier("table_name") + " = :name";
  TDatabaseQuery row(FProvider->CallingConnection(), sql);
  row.Bind("name", ATableName);
  if (!row.Next()) return false;
  AInfo = ReadFingerprintRow(row);
  return true;
}

// Records the hash for the next start. The app's name, version and the time are for the reader of
// the table; SyncTable compares the hash alone.
void TSchemaManager::StoreFingerprint(const std::string& ATableName, const std::string& AHash) {
  KOVA_TRACK();
  if (FProvider->ReadOnly() || !FFingerprintTableCreated) return;
  TDatabaseConnection& connection = FProvider->CallingConnection();
  try {
    // Its own savepoint: a failed store leaves the table's changes around it.
    connection.RunInSavepoint("kova_schema_fingerprint", [&] {
      // Inserts the first time and, when "table_name" is already there, replaces the other values.
      const std::string sql = FProvider->GenerateUpsertSQL(
          FingerprintTable, {"table_name", "definition_hash", "app_name", "app_version", "synced_at_utc"},
          {":name", ":hash", ":app_name", ":app_version", ":ts"}, {"table_name"});
      TDatabaseQuery insert(connection, sql);
      insert.Bind("name", ATableName);
      insert.Bind("hash", AHash);
      insert.Bind("app_name", TAppInfo::GetName());
      insert.Bind("app_version", TAppInfo::GetVersion());
      insert.Bind("ts", TRelationalTable::GetNowUtc());
      insert.Execute();
    });
  } catch (const std::exception& e) {
    // Without it the next manager compares the actual schema: slower, not wrong.
    DevLogger->Log("[Schema] Warning: Failed to store fingerprint for " + ATableName + ": " + ExceptionMessage(e),
                   LogDataStores);
  }
}

// Makes the log table when the first change is logged, so a database in which nothing changes does
// not get one.
void TSchemaManager::EnsureMetaTableExists() {
  KOVA_TRACK();
  if (FMetaTableCreated || FProvider->ReadOnly()) return;
  // The table may be there from an earlier run; the flag then spares the next log rows this look.
  if (TableExistsNow(MetaTable)) {
    FMetaTableCreated = true;
    return;
  }
  // The detail is the statement logged, longer than some back ends' text
  // columns hold; SQLite keeps the text written to it as text.
  const TOwnedPtr<TTableDef> definition(New<TTableDef>(this, MetaTable));
  definition->NoDefaultColumns(true);
  definition->SoftDelete(false);
  // LogSchemaChange names no "id" in its insert, so the database has to supply it; the statements
  // run after the CREATE TABLE are part of that table's setup.
  definition->Fields() = {MetaColumn("id", ftInteger, false),         MetaColumn("table_name", ftText, false),
                          MetaColumn("item_name", ftText, true),      MetaColumn("change_type", ftText, false),
                          MetaColumn("change_detail", ftBlob, true),  MetaColumn("applied_at_utc", ftBigInt, false),
                          MetaColumn("schema_version", ftInteger, false)};
  definition->PrimaryKeyFields({"id"});
  FProvider->ExecuteSQL(FProvider->GenerateCreateTableSQL(*definition));
  for (const std::string& statement : FProvider->GeneratePostCreateTableSQL(*definition))
    FProvider->ExecuteSQL(statement);
  // One table has many log rows, and this index serves a search for them by table name.
  FProvider->ExecuteSQL(FProvider->GenerateCreateIndexSQL({"idx_schema_meta_table", {"table_name"}, false}, MetaTable));
  FMetaTableCreated = true;
}

// Writes one log row within the savepoint of the change it describes. A failure here is thrown,
// unlike one in StoreFingerprint, so a change that cannot be logged is undone.
void TSchemaManager::LogSchemaChange(TSchemaDiffKind AKind, const std::string& ATableName,
                                     const std::string& AItemName, const std::string& ADetail) {
  KOVA_TRACK();
  if (FProvider->ReadOnly()) return;
  EnsureMetaTableExists();
  TDatabaseConnection& connection = FProvider->CallingConnection();
  const auto q = [this](const char* AName) { return FProvider->QuoteIdentifier(AName); };
  const std::string sql = "INSERT INTO " + q(MetaTable) + " (" + q("table_name") + ", " + q("item_name") + ", " +
                          q("change_type") + ", " + q("change_detail") + ", " + q("applied_at_utc") + ", " +
                          q("schema_version") +
                          ") VALUES (:table_name, :item_name, :change_type, :change_detail, :applied_at_utc, "
                          ":schema_version)";
  try {
    TDatabaseQuery insert(connection, sql);
    insert.Bind("table_name", ATableName);
    // Empty for a new table, otherwise the name of the column or index.
    insert.Bind("item_name", AItemName);
    // The kind is the position in ChangeTypes, so that array must keep the order of the
    // enumeration.
    insert.Bind("change_type", ChangeTypes[AKind]);
    insert.Bind("change_detail", ADetail);
    insert.Bind("applied_at_utc", TRelationalTable::GetNowUtc());
    insert.Bind("schema_version", FSchemaVersion);
    insert.Execute();
  } catch (const std::exception& e) {
    // The message holds the statement with its parameter names, not the values bound to them.
    throw Exception(Format("Exception executing SQL: %s | %s", sql, ExceptionMessage(e)));
  }
}

}  // namespace Kova
