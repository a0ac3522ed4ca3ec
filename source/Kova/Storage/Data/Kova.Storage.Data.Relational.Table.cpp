// The table gateway: single-row writes and reads by uuid or by key.
#include <algorithm>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Warnings.h"
#include "Kova.Storage.Data.Relational.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// By TRelationalFieldType: what a column of that type takes.
const char* const ExpectedKinds[] = {"Integer", "Int64", "Double", "string", "string", "Boolean"};

// A set of value kinds, one bit each, as a write's entry keeps it.
constexpr uint8_t KindBit(TRelationalValueKind AKind) { return static_cast<uint8_t>(1u << AKind); }
// All eight bits. The set is one byte, so a kind must have a number from 0 to 7; kind 3, for
// example, is the bit 8.
constexpr uint8_t AnyKind = 0xFF;

// Whether AValue is of a kind in AKinds.
bool Takes(uint8_t AKinds, const TRelationalValue& AValue) { return (AKinds & KindBit(AValue.Kind())) != 0; }

// These columns may be written without being declared; MakeWriteShape lets them take any kind of
// value.
bool IsDefaultColumn(const std::string& AName) {
  for (const char* name : {"uuid", "created_at_utc", "modified_at_utc", "deleted_at_utc", "id"})
    if (SameText(AName, name)) return true;
  return false;
}

// The connection, provider and table name every operation needs.
void AssertReady(const TDatabaseConnection* AConnection, const TRelationalProvider* AProvider,
                 const std::string& ATableName, const char* AOperation) {
  // AOperation goes into the text, so the message names the public method that was called.
  KOVA_ASSERT(AConnection, Format("TRelationalTable.%s: Connection is nil", AOperation));
  KOVA_ASSERT(AProvider, Format("TRelationalTable.%s: Provider is nil", AOperation));
  KOVA_ASSERT(!ATableName.empty(), Format("TRelationalTable.%s: TableName is empty", AOperation));
}

// The layer's timestamps (GetNowUtc); every write takes one, so without a tracked call.
int64_t NowSeconds() {
  const int64_t millis = NowUtcMillis();
  // Rounds down also before 1970, where integer division would round towards zero: 1500 gives 1,
  // -1500 gives -1 - 1 = -2, and -2000 gives -2.
  return millis / 1000 - (millis % 1000 < 0 ? 1 : 0);
}

// Runs ASQL with the values of ARecord, then AWhere, bound as parameters 1,
// 2, ...; the rows changed.
int64_t ExecuteWrite(TDatabaseConnection& AConnection, const std::string& ASQL, const TRelationalRecord& ARecord,
                     const TRelationalRecord& AWhere) {
  TDatabaseQuery statement(AConnection, ASQL);
  // The order must be that of the placeholders: first the record's entries, then those of the
  // condition, each in the record's own sorted order.
  statement.BindAll({&ARecord, &AWhere});
  statement.Execute();
  return statement.RowsAffected();
}

// Numbered: bound by position, with no lookup by name.
std::string Parameter(size_t AIndex) {
  KOVA_STRING_REPLACE_WARNING_OFF
  return "?" + std::to_string(AIndex);
  KOVA_STRING_REPLACE_WARNING_ON
}

// A write's kind and names, hashed from the counts and the outer names
// alone: a write does not walk its names twice, and the kept names confirm
// a match.
size_t NamesHash(const TRelationalRecord& ARecord, const TRelationalRecord* AKey) {
  // Records with the names a, b, c and a, x, c share a hash, since only the count and the outer
  // names go in; WriteShape compares all the names before it uses a match.
  size_t hash = 0;
  const auto mix = [&hash](size_t AValue) { hash = (hash ^ AValue) * 0x100000001B3u; };
  const auto add = [&mix](const TRelationalRecord& AEntries) {
    mix(AEntries.size());
    // An empty record has no first or last entry to read.
    if (AEntries.empty()) return;
    mix(std::hash<std::string>()(AEntries.begin()->first));
    mix(std::hash<std::string>()(AEntries.rbegin()->first));
  };
  add(ARecord);
  if (AKey) add(*AKey);
  return hash;
}

}  // namespace

// Keeps pointers to the definition's events, not copies, so a handler set later is still called,
// and the definition must outlive this table. The soft-delete setting is copied once. Without a
// definition the event pointers are null: Query and Get can do without them, the writes cannot.
TRelationalTable::TRelationalTable(TKovaObject* AOwner, TDatabaseConnection* AConnection,
                                   const std::string& ATableName, ITableDefinition* ATableDef,
                                   TRelationalProvider* AProvider)
    : TKovaObject(AOwner),
      FConnection(AConnection),
      FProvider(AProvider),
      FTableName(ATableName),
      FTableDef(ATableDef),
      FDeclared(ATableDef ? ATableDef->GetTableDef() : nullptr),
      FBeforeInsert(ATableDef ? &ATableDef->GetBeforeInsertEvent() : nullptr),
      FBeforeUpdate(ATableDef ? &ATableDef->GetBeforeUpdateEvent() : nullptr),
      FBeforeDelete(ATableDef ? &ATableDef->GetBeforeDeleteEvent() : nullptr),
      FSoftDelete(FDeclared && FDeclared->SoftDelete()) {
  KOVA_TRACK();
}

int64_t TRelationalTable::GetNowUtc() {
  KOVA_TRACK();
  return NowSeconds();
}

// One pass over the entries beside their shape, no call per column.
void TRelationalTable::AssertKinds(const TWriteShape& AShape, const char* AOperation,
                                   const TRelationalRecord& ARecord, const TRelationalRecord* AKey) {
  KOVA_TRACK();
  // Moves on with each entry, through the record and then the key, so the shape must be one that
  // fits exactly these names.
  auto column = AShape.Columns.begin();
  const auto check = [&](const TRelationalRecord& AEntries) {
    for (const auto& [name, value] : AEntries) {
      const TWriteColumn& expected = *column++;
      // Only a column of the table names the kind it expects.
      KOVA_ASSERT(Takes(expected.Kinds, value),
                  expected.Expected
                      ? Format("TRelationalTable.%s: Field \"%s\" expects %s", AOperation, name, expected.Expected)
                      : Format("TRelationalTable.%s: Field \"%s\" not declared in schema", AOperation, name));
    }
  };
  check(ARecord);
  if (AKey) check(*AKey);
}

// Finds or makes the SQL and the expected kinds for a write with these names, so that repeated
// writes of the same columns build no text. The values are not part of a shape and are checked at
// each call.
std::shared_ptr<const TRelationalTable::TWriteShape> TRelationalTable::WriteShape(const char* AOperation,
                                                                                 const TRelationalRecord& ARecord,
                                                                                 const TRelationalRecord* AKey) {
  KOVA_TRACK();
  const auto fits = [&](const TWriteShape& AShape) {
    const auto names = [](const TRelationalRecord& AEntries, auto AFirst, auto ALast) {
      return std::equal(AEntries.begin(), AEntries.end(), AFirst, ALast,
                        [](const auto& AEntry, const TWriteColumn& AColumn) { return AEntry.first == AColumn.Name; });
    };
    // The columns are one list, record first and then key. For a record with "name" and "qty" and
    // a key with "uuid", RecordColumns is 2 and the key part starts at the third.
    const auto keyColumns = AShape.Columns.begin() + static_cast<std::ptrdiff_t>(AShape.RecordColumns);
    return AShape.Update == (AKey != nullptr) && names(ARecord, AShape.Columns.begin(), keyColumns) &&
           (!AKey || names(*AKey, keyColumns, AShape.Columns.end()));
  };
  const size_t hash = NamesHash(ARecord, AKey);
  std::shared_ptr<const TWriteShape> shape;
  {
    // Held for the search only; building a shape happens outside the lock, so that other writers
    // do not wait for it.
    const std::lock_guard<std::mutex> lock(FWriteShapesLock);
    const auto [first, last] = FWriteShapes.equal_range(hash);
    for (auto kept = first; kept != last && !shape; ++kept)
      if (fits(*kept->second)) shape = kept->second;
  }
  if (!shape) {
    shape = std::make_shared<const TWriteShape>(MakeWriteShape(AOperation, ARecord, AKey));
    const std::lock_guard<std::mutex> lock(FWriteShapesLock);
    // The store is emptied as a whole when full, which keeps its size bounded. A shape another
    // thread is using lives on through its shared pointer.
    if (FWriteShapes.size() >= kWriteShapesKept) FWriteShapes.clear();
    // Two threads that made one shape at once both keep theirs; either fits.
    FWriteShapes.emplace(hash, shape);
  }
  // Also for a kept shape: that one matched by names, which says nothing about the kinds of this
  // call's values.
  AssertKinds(*shape, AOperation, ARecord, AKey);
  return shape;
}

TRelationalTable::TWriteShape TRelationalTable::MakeWriteShape(const char* AOperation, const TRelationalRecord& ARecord,
                                                               const TRelationalRecord* AKey) {
  KOVA_TRACK();
  // Through the builder, which first adds the column it still holds.
  const TTableDef& tableDef = *FTableDef->GetTableDef();
  TWriteShape shape;
  shape.Update = AKey != nullptr;
  const auto resolve = [&](const std::string& AName) {
    KOVA_ASSERT(!AName.empty(), Format("TRelationalTable.%s: Field name is empty", AOperation));
    // Case does not matter for finding the declared field, but the shape keeps the caller's
    // spelling, which is what later calls are compared with.
    const auto field = std::find_if(tableDef.Fields().begin(), tableDef.Fields().end(),
                                    [&](const TFieldDef& AField) { return SameText(AField.Name, AName); });
    // NULL passes every check; a NOT NULL column is the database's to refuse.
    if (field == tableDef.Fields().end()) {
      // A name that is neither declared nor a default column gets no Expected text and takes NULL
      // alone; any other value fails in AssertKinds with "not declared in schema".
      shape.Columns.push_back({AName, IsDefaultColumn(AName) ? AnyKind : KindBit(rvkEmpty)});
      return;
    }
    const auto kinds = static_cast<uint8_t>(KindBit(rvkEmpty) | KindBit(FieldValueKind(field->FieldType)));
    // The field type is the position in ExpectedKinds, so that array must keep the order of the
    // enumeration.
    shape.Columns.push_back({AName, kinds, ExpectedKinds[field->FieldType]});
  };
  std::vector<std::string> columns, params;
  shape.RecordColumns = ARecord.size();
  for (const auto& entry : ARecord) {
    resolve(entry.first);
    columns.push_back(FProvider->QuoteIdentifier(entry.first));
    params.push_back(Parameter(params.size() + 1));
  }
  if (AKey) {
    // A record with "name" and "qty" and the key "uuid" gives SET name = ?1, qty = ?2 WHERE uuid =
    // ?3, with the names quoted.
    std::vector<std::string> assignments, conditions;
    for (size_t i = 0; i < columns.size(); ++i) assignments.push_back(columns[i] + " = " + params[i]);
    // Parameters of their own, so that a key column in the record (a "uuid"
    // entry renames the row) does not clash.
    for (const auto& entry : *AKey) {
      resolve(entry.first);
      // The numbers go on after the record's. A NULL in the key passes the kind check, but "=
      // NULL" is true for no row in SQL, so such an update changes nothing.
      conditions.push_back(FProvider->QuoteIdentifier(entry.first) + " = " +
                           Parameter(columns.size() + conditions.size() + 1));
    }
    shape.SQL = "UPDATE " + FProvider->QuoteIdentifier(FTableName) + " SET " + JoinText(assignments, ", ") +
                " WHERE " + JoinText(conditions, " AND ");
  } else {
    // Names and parameters were collected in one loop, so the two lists agree in number and order.
    shape.SQL = "INSERT INTO " + FProvider->QuoteIdentifier(FTableName) + " (" + JoinText(columns, ", ") +
                ") VALUES (" + JoinText(params, ", ") + ")";
  }
  return shape;
}

TRelationalQueryPtr TRelationalTable::Query() {
  KOVA_TRACK();
  // Checked here, so that a missing connection or name is reported at this call and not when the
  // query runs.
  AssertReady(FConnection, FProvider, FTableName, "Query");
  // Made under this table, so it is freed at the latest with it; the caller's
  // holder frees it as soon as the caller is done.
  return TRelationalQueryPtr(
      New<TRelationalQuery>(this, FConnection, FProvider, FTableName, FTableDef ? FTableDef->GetTableDef() : nullptr));
}

// Writes one row and gives its uuid. The caller's record is changed: afterwards it also holds what
// the event and the defaults put in.
std::string TRelationalTable::Insert(TRelationalRecord& ARecord) {
  KOVA_TRACK();
  AssertReady(FConnection, FProvider, FTableName, "Insert");
  KOVA_ASSERT(!ARecord.empty(), "TRelationalTable.Insert: Record is empty");
  // Before the defaults are filled in, so a "uuid" or timestamp set by the handler is kept.
  if (*FBeforeInsert) (*FBeforeInsert)(ARecord);
  const int64_t now = NowSeconds();

  std::string uuid;
  if (!FDeclared->NoDefaultColumns()) {
    const auto found = ARecord.find("uuid");
    // An entry that is present but NULL counts as missing and gets a new uuid.
    if (found != ARecord.end() && !found->second.IsEmpty()) {
      uuid = found->second.AsText();
    } else {
      uuid = NewCompactUuidv4();
      ARecord["uuid"] = uuid;
    }
    // Adds the timestamp only when there is no such entry, so an import can keep its own times.
    // Both columns get the same second.
    ARecord.try_emplace("created_at_utc", now);
    ARecord.try_emplace("modified_at_utc", now);
  }

  TDatabaseConnection* connection = FProvider->GetConnection();
  // Nothing was written, although the record already has its defaults; the empty result tells the
  // caller.
  if (!connection) return std::string();
  const std::shared_ptr<const TWriteShape> shape = WriteShape("Insert", ARecord, nullptr);
  ExecuteWrite(*connection, shape->SQL, ARecord, {});
  // Also empty for a table without default columns, even though the row was inserted.
  return uuid;
}

bool TRelationalTable::Update(const std::string& AUuid, TRelationalRecord& ARecord) {
  KOVA_TRACK();
  KOVA_ASSERT(!AUuid.empty(), "TRelationalTable.Update: Uuid is empty");
  return UpdateWhere("Update", {{"uuid", AUuid}}, ARecord);
}

// All key columns must match, and every row that does is changed, which may be more than one if
// the key is not unique.
bool TRelationalTable::UpdateByKey(const TRelationalRecord& AKey, TRelationalRecord& ARecord) {
  KOVA_TRACK();
  KOVA_ASSERT(!AKey.empty(), "TRelationalTable.UpdateByKey: Key is empty");
  return UpdateWhere("UpdateByKey", AKey, ARecord);
}

// The common part of Update and UpdateByKey; AOperation names the one that was called in the
// messages. Rows already marked as deleted are not left out.
bool TRelationalTable::UpdateWhere(const char* AOperation, const TRelationalRecord& AKey,
                                   TRelationalRecord& ARecord) {
  KOVA_TRACK();
  AssertReady(FConnection, FProvider, FTableName, AOperation);
  KOVA_ASSERT(!ARecord.empty(), Format("TRelationalTable.%s: Record is empty", AOperation));
  if (*FBeforeUpdate) (*FBeforeUpdate)(ARecord);
  // Overwrites a time given by the caller or the handler, where Insert would keep it.
  if (!FDeclared->NoDefaultColumns()) ARecord["modified_at_utc"] = NowSeconds();

  TDatabaseConnection* connection = FProvider->GetConnection();
  if (!connection) return false;
  const std::shared_ptr<const TWriteShape> shape = WriteShape(AOperation, ARecord, &AKey);
  // False means that no row matched, or above, that there was no connection.
  return ExecuteWrite(*connection, shape->SQL, ARecord, AKey) > 0;
}

// Removes the row, or marks it when the table uses soft delete. True means that a row was removed
// or newly marked.
bool TRelationalTable::Delete(const std::string& AUuid) {
  KOVA_TRACK();
  AssertReady(FConnection, FProvider, FTableName, "Delete");
  KOVA_ASSERT(!AUuid.empty(), "TRelationalTable.Delete: Uuid is empty");
  // The table's setting is the starting value; the event is given it before the branch below reads
  // it.
  bool hardDelete = !FSoftDelete;
  if (*FBeforeDelete) (*FBeforeDelete)(AUuid, hardDelete);

  TDatabaseConnection* connection = FProvider->GetConnection();
  if (!connection) return false;
  const std::string table = FProvider->QuoteIdentifier(FTableName);
  const std::string uuid = FProvider->QuoteIdentifier("uuid");
  // No record part here, so the uuid is parameter 1. The statements of Delete have fixed columns
  // and go without a kept shape.
  if (hardDelete)
    return ExecuteWrite(*connection, "DELETE FROM " + table + " WHERE " + uuid + " = " + Parameter(1), {},
                        {{"uuid", AUuid}}) > 0;
  // A row already marked keeps its first mark; "modified_at_utc" stays.
  const std::string deletedAt = FProvider->QuoteIdentifier("deleted_at_utc");
  // The time is parameter 1 and the uuid parameter 2, in the order ExecuteWrite binds them. A
  // second Delete of the same row finds no unmarked row and gives false.
  return ExecuteWrite(*connection,
                      "UPDATE " + table + " SET " + deletedAt + " = " + Parameter(1) + " WHERE " + uuid + " = " +
                          Parameter(2) + " AND " + deletedAt + " IS NULL",
                      {{"deleted_at_utc", NowSeconds()}}, {{"uuid", AUuid}}) > 0;
}

// An empty record stands for an unknown uuid, for a row marked as deleted, and for no connection;
// the caller cannot tell these apart.
TRelationalRecord TRelationalTable::Get(const std::string& AUuid) {
  KOVA_TRACK();
  AssertReady(FConnection, FProvider, FTableName, "Get");
  KOVA_ASSERT(!AUuid.empty(), "TRelationalTable.Get: Uuid is empty");
  TRelationalRecord record;
  TDatabaseConnection* connection = FProvider->GetConnection();
  if (!connection) return record;
  std::string sql = "SELECT * FROM " + FProvider->QuoteIdentifier(FTableName) + " WHERE " +
                    FProvider->QuoteIdentifier("uuid") + " = :uuid";
  // Only with soft delete: a table without it need not have the column.
  if (FSoftDelete) sql += " AND " + FProvider->QuoteIdentifier("deleted_at_utc") + " IS NULL";
  TDatabaseQuery statement(*connection, sql);
  statement.Bind("uuid", AUuid);
  // Before the first row is read, so that the statement knows the declared kinds when it makes the
  // values.
  if (FTableDef) statement.DeclareKinds(FTableDef->GetTableDef()->ValueKinds());
  if (statement.Next()) record = statement.Row();
  return record;
}

std::string TRelationalTable::TableName() {
  KOVA_TRACK();
  // The name as it was given, not quoted; statements quote it where they use it.
  return FTableName;
}

}  // namespace Kova
