/*
 * Stores JSON documents as rows of one table per collection and turns the rows back into
 * documents. A fixed layout, chosen by the collection type, drives all of it: which columns and
 * indexes are declared, which keys are copied out of the JSON on writing, and which columns are
 * laid over the JSON on reading. Insert and Update pass through RecordToRelational; queries come
 * back through RelationalToRecord, while Get runs its own SELECT and uses DataSetToRecord. The
 * constructor has to sync the table first, because the write methods and the queries work through
 * the table pointer it then keeps. TRelationalDataQuery adds no state of its own beyond the
 * collection: it replays the gathered conditions on a new relational query at each run.
 */
#include "Kova.Storage.Data.Collection.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

struct TLayoutColumn {
  const char* Name;
  TRelationalFieldType FieldType;
};

// How a promoted key's value goes into its column.
enum TPromotedForm : uint8_t { pfPlain, pfJson, pfInt64, pfInt32 };

// Ties a document key to its column. ReadByAll lets a query's result take the value from the
// column, ReadByGet does the same for Get. With both false, as for Tags, the column is only
// written and the document's value comes from "json_data". Keys match with case, so "eventType" is
// not promoted.
struct TPromotedKey {
  const char* Key;
  const char* Column;
  TPromotedForm Form;
  bool ReadByAll;
  bool ReadByGet;
};

struct TLayout {
  std::vector<TLayoutColumn> Columns;
  // Each index is T + "_" + suffix + "_idx" over the column.
  std::vector<std::pair<const char*, const char*>> Indexes;
  std::vector<TPromotedKey> Keys;
};

// The entries stand in the order of TCollectionType, which is their index: a new type needs its
// entry at the same position. The table is built once, at the first call, and callers get a
// reference into it.
const TLayout& LayoutOf(TCollectionType AType) {
  static const TLayout Layouts[] = {
      // ctGeneric
      {{{"json_data", ftText}, {"json_data_ref", ftText}}, {}, {}},
      // ctObjects
      {{{"object_type", ftText},
        {"title", ftText},
        {"author", ftText},
        {"content", ftText},
        {"status", ftText},
        {"source", ftText},
        {"source_ref", ftText},
        {"tags", ftText},
        {"json_data", ftText},
        {"json_data_ref", ftText},
        {"_fts_content", ftText}},
       {{"object_type", "object_type"}, {"status", "status"}, {"source", "source"}},
       {{"ObjectType", "object_type", pfPlain, true, true},
        {"Title", "title", pfPlain, true, false},
        {"Author", "author", pfPlain, true, false},
        {"Content", "content", pfPlain, true, false},
        {"Status", "status", pfPlain, true, true},
        {"Source", "source", pfPlain, true, false},
        {"SourceRef", "source_ref", pfPlain, true, true},
        {"Tags", "tags", pfJson, false, false}}},
      // ctEvents
      {{{"event_type", ftText},
        {"target_uuid", ftText},
        {"timestamp", ftBigInt},
        {"actor", ftText},
        {"payload", ftText},
        {"json_data", ftText},
        {"json_data_ref", ftText}},
       {{"event_type", "event_type"}, {"target_uuid", "target_uuid"}, {"timestamp", "timestamp"}},
       {{"EventType", "event_type", pfPlain, true, true},
        {"TargetUuid", "target_uuid", pfPlain, true, true},
        {"Timestamp", "timestamp", pfInt64, true, false},
        {"Actor", "actor", pfPlain, true, true},
        {"Payload", "payload", pfJson, true, false}}},
      // ctSmartFolders
      {{{"name", ftText},
        {"sql_query", ftText},
        {"description", ftText},
        {"icon", ftText},
        {"sort_order", ftInteger},
        {"json_data", ftText},
        {"json_data_ref", ftText}},
       {{"sort_order", "sort_order"}},
       {{"Name", "name", pfPlain, true, false},
        {"SqlQuery", "sql_query", pfPlain, true, false},
        {"Description", "description", pfPlain, true, false},
        {"Icon", "icon", pfPlain, true, false},
        {"SortOrder", "sort_order", pfInt32, true, false}}}};
  // The bound has to name the last type that has an entry; a value beyond it gets the generic
  // layout instead of reading past the array.
  return Layouts[AType <= ctSmartFolders ? AType : ctGeneric];
}

// Every layout has it: the reference to a document's CRDT copy.
const TPromotedKey DocRefKey{"CRDTDocRef", "json_data_ref", pfPlain, true, false};

// Lower-case key spellings and the columns they stand for, used by CreateIndex. Fields whose
// column is just the lower-case name, such as "Status", need no pair.
const char* const FieldToColumn[][2] = {
    {"createdat", "created_at_utc"}, {"modifiedat", "modified_at_utc"}, {"deletedat", "deleted_at_utc"},
    {"objecttype", "object_type"},   {"sourceref", "source_ref"},       {"eventtype", "event_type"},
    {"targetuuid", "target_uuid"},   {"sqlquery", "sql_query"},         {"sortorder", "sort_order"}};

// The search goes on behind the inserted text, so a replacement that contains AFrom is not
// replaced again. AFrom must not be empty: it would match at every position and the loop would not
// end.
std::string ReplaceAll(std::string AText, const std::string& AFrom, const std::string& ATo) {
  for (size_t at = AText.find(AFrom); at != std::string::npos; at = AText.find(AFrom, at + ATo.size()))
    AText.replace(at, AFrom.size(), ATo);
  return AText;
}

// A string without its quotes; anything else as written.
std::string PlainText(const nlohmann::ordered_json& AValue) {
  return AValue.is_string() ? AValue.get<std::string>() : AValue.dump();
}

// pfJson keeps the JSON spelling, so a string keeps its quotes there, while pfPlain drops them:
// the value "a" is stored as three characters in the first form and one in the second. The integer
// forms raise a type error for a string, an array or an object.
TRelationalValue ColumnValue(const nlohmann::ordered_json& AValue, TPromotedForm AForm) {
  switch (AForm) {
    case pfJson: return AValue.dump();
    case pfInt64: return AValue.get<int64_t>();
    case pfInt32: return AValue.get<int32_t>();
    default: return PlainText(AValue);
  }
}

// A missing, null or non-integer column gives 0, the same value RecordToRelational takes as "not
// set", so an unset time survives a round trip.
int64_t TimeOf(const TRelationalValue& AValue) {
  if (AValue.Kind() == rvkInt64) return AValue.AsInt64();
  if (AValue.Kind() == rvkInt32) return AValue.AsInt32();
  return 0;
}

// A promoted column read back: the integers as numbers, the rest as strings.
nlohmann::ordered_json JsonOf(const TRelationalValue& AValue) {
  switch (AValue.Kind()) {
    case rvkInt32: return AValue.AsInt32();
    case rvkInt64: return AValue.AsInt64();
    case rvkDouble: return AValue.AsDouble();
    case rvkBoolean: return AValue.AsBoolean();
    case rvkText: return AValue.AsText();
    default: return nullptr;
  }
}

// Without text the result is an empty object, not null, so the readers can add promoted keys to
// it. Text that is not valid JSON raises the parser's error.
nlohmann::ordered_json ParseData(const TRelationalValue& AValue) {
  if (AValue.Kind() == rvkText && !AValue.AsText().empty()) return nlohmann::ordered_json::parse(AValue.AsText());
  return nlohmann::ordered_json::object();
}

TRelationalValue ColumnOf(const TRelationalRecord& ARow, const char* AColumn) {
  const auto found = ARow.find(AColumn);
  return found == ARow.end() ? TRelationalValue() : found->second;
}

// The same lookup for a live query row, by a scan over its columns. Both overloads give a default
// value for a column the row lacks, which lets RecordBase serve both kinds of row.
TRelationalValue ColumnOf(const TDatabaseQuery& ARow, const char* AColumn) {
  for (int i = 0; i < ARow.ColumnCount(); ++i)
    if (ARow.ColumnName(i) == AColumn) return ARow.Value(i);
  return TRelationalValue();
}

// woEquals has no case of its own and takes the default, as would an operator added without a case
// here.
TRelationalWhereOperator RelationalOperator(TWhereOperator AOperator) {
  switch (AOperator) {
    case woNotEquals: return rwoNotEquals;
    case woGreaterThan: return rwoGreaterThan;
    case woLessThan: return rwoLessThan;
    case woGreaterOrEqual: return rwoGreaterOrEqual;
    case woLessOrEqual: return rwoLessOrEqual;
    case woLike: return rwoLike;
    case woIn: return rwoIn;
    case woIsNull: return rwoIsNull;
    case woIsNotNull: return rwoIsNotNull;
    default: return rwoEquals;
  }
}

// The fixed fields and "json_data" of a row, as both readers take them.
template <class R>
TKovaDataRecord RecordBase(const R& ARow) {
  TKovaDataRecord record;
  const TRelationalValue uuid = ColumnOf(ARow, "uuid");
  if (uuid.Kind() == rvkText) record.Uuid = uuid.AsText();
  record.CreatedAtUtc = TimeOf(ColumnOf(ARow, "created_at_utc"));
  record.ModifiedAtUtc = TimeOf(ColumnOf(ARow, "modified_at_utc"));
  record.DeletedAtUtc = TimeOf(ColumnOf(ARow, "deleted_at_utc"));
  // Data is set on every path through here, so both readers may dereference it without a test.
  record.Data = ParseData(ColumnOf(ARow, "json_data"));
  return record;
}

}  // namespace

// --- TRelationalDataCollection ---

TRelationalDataCollection::TRelationalDataCollection(TKovaObject* AOwner, ISchemaManager* ASchema,
                                                     const std::string& ACollectionName)
    : TKovaObject(AOwner),
      FSchema(ASchema),
      FTableName(ACollectionName),
      FCollectionType(DetectCollectionType(ACollectionName)) {
  KOVA_TRACK();
  EnsureTableExists();
  // Looked up once, after the sync, and kept: Insert, Update, Delete and the queries all go
  // through this pointer.
  FTable = &FSchema->GetTable(FTableName);
}

void TRelationalDataCollection::EnsureTableExists() {
  KOVA_TRACK();
  ITableDefinition& definition = FSchema->DefineTable(FTableName);
  // A declaration that has the layout already is left as it is: declared
  // twice, every column would be written twice.
  if (definition.GetTableDef()->Fields().empty()) {
    // The layouts leave out uuid and the created, modified and deleted times, though the code
    // reads, writes and indexes them: the table definition has to bring these columns itself.
    const TLayout& layout = LayoutOf(FCollectionType);
    for (const TLayoutColumn& column : layout.Columns) definition.Field(column.Name, column.FieldType);
    definition.Index(FTableName + "_created_at_idx", {"created_at_utc"});
    definition.Index(FTableName + "_modified_at_idx", {"modified_at_utc"});
    // For a table "events" the suffix "timestamp" gives "events_timestamp_idx". CreateIndex builds
    // names by the same pattern, which is how it recognises an index declared here.
    for (const auto& [suffix, column] : layout.Indexes)
      definition.Index(FTableName + "_" + suffix + "_idx", {column});
  }
  FSchema->Apply();
}

TRelationalRecord TRelationalDataCollection::RecordToRelational(const TKovaDataRecord& ARecord) const {
  KOVA_TRACK();
  TRelationalRecord row;
  // Empty and zero fields are left out of the row rather than written as values. For
  // deleted_at_utc this matters: FilteredQuery takes a row as live only while that column is null,
  // so a written 0 would hide it.
  if (!ARecord.Uuid.empty()) row["uuid"] = ARecord.Uuid;
  if (ARecord.CreatedAtUtc != 0) row["created_at_utc"] = ARecord.CreatedAtUtc;
  if (ARecord.ModifiedAtUtc != 0) row["modified_at_utc"] = ARecord.ModifiedAtUtc;
  if (ARecord.DeletedAtUtc != 0) row["deleted_at_utc"] = ARecord.DeletedAtUtc;
  if (!ARecord.Data) {
    row["json_data"] = "{}";
    return row;
  }
  const nlohmann::ordered_json& data = *ARecord.Data;
  row["json_data"] = data.dump();
  // An array or a bare value is stored whole, but has no keys to promote.
  if (!data.is_object()) return row;
  // With {"EventType":"open","Timestamp":5,"Payload":{"a":1}} in an events collection, event_type
  // becomes the text open, timestamp the integer 5 and payload the text {"a":1}. A key the
  // document lacks leaves its column out of the row.
  auto promote = [&](const TPromotedKey& AKey) {
    const auto value = data.find(AKey.Key);
    if (value != data.end()) row[AKey.Column] = ColumnValue(*value, AKey.Form);
  };
  promote(DocRefKey);
  for (const TPromotedKey& key : LayoutOf(FCollectionType).Keys) promote(key);
  return row;
}

// Starts from the parsed "json_data" and lets each non-empty promoted column overwrite its key, so
// the column wins where the two differ. Payload is replaced by its JSON text, while Tags keeps the
// structure it has in the document.
TKovaDataRecord TRelationalDataCollection::RelationalToRecord(const TRelationalRecord& ARow) const {
  KOVA_TRACK();
  TKovaDataRecord record = RecordBase(ARow);
  auto readBack = [&](const TPromotedKey& AKey) {
    const TRelationalValue value = ColumnOf(ARow, AKey.Column);
    if (AKey.ReadByAll && !value.IsEmpty()) (*record.Data)[AKey.Key] = JsonOf(value);
  };
  readBack(DocRefKey);
  for (const TPromotedKey& key : LayoutOf(FCollectionType).Keys) readBack(key);
  return record;
}

// Takes fewer keys from columns than RelationalToRecord: for an object these are ObjectType,
// Status and SourceRef, and only when they hold text. The other keys, CRDTDocRef among them, are
// those found in "json_data".
TKovaDataRecord TRelationalDataCollection::DataSetToRecord(const TDatabaseQuery& ARow) const {
  KOVA_TRACK();
  TKovaDataRecord record = RecordBase(ARow);
  for (const TPromotedKey& key : LayoutOf(FCollectionType).Keys) {
    const TRelationalValue value = ColumnOf(ARow, key.Column);
    if (key.ReadByGet && value.Kind() == rvkText) (*record.Data)[key.Key] = value.AsText();
  }
  return record;
}

IDataQuery& TRelationalDataCollection::Query() {
  KOVA_TRACK();
  // Each call makes a new query object, so conditions from an earlier query do not carry over.
  return *New<TRelationalDataQuery>(this);
}

IDataQuery& TRelationalDataCollection::Search() {
  KOVA_TRACK();
  return Query();
}

std::string TRelationalDataCollection::Insert(const TKovaDataRecord& ARecord) {
  KOVA_TRACK();
  TRelationalRecord row = RecordToRelational(ARecord);
  return FTable->Insert(row);
}

bool TRelationalDataCollection::Update(const std::string& AUuid, const TKovaDataRecord& ARecord) {
  KOVA_TRACK();
  TRelationalRecord row = RecordToRelational(ARecord);
  return FTable->Update(AUuid, row);
}

bool TRelationalDataCollection::Delete(const std::string& AUuid) {
  KOVA_TRACK();
  return FTable->Delete(AUuid);
}

TKovaDataRecord TRelationalDataCollection::Get(const std::string& AUuid) {
  KOVA_TRACK();
  EnsureTableExists();
  TRelationalProvider* provider = FSchema->GetProvider();
  TDatabaseQuery query(provider->MainConnection(), Format("SELECT * FROM %s WHERE %s = :uuid", provider->QuoteIdentifier(FTableName),
                                           provider->QuoteIdentifier("uuid")));
  // The kinds come before the first Next because the readers go by them: a time is taken only from
  // an integer value, a document only from a text one.
  query.DeclareKinds(FSchema->GetTableDef(FTableName)->ValueKinds());
  query.Bind("uuid", AUuid);
  // An unknown uuid gives an empty record and no error; the caller can tell by its empty Uuid.
  if (!query.Next()) return TKovaDataRecord{};
  return DataSetToRecord(query);
}

// Compares the field as it was given to CreateIndex, with case: after CreateIndex("Status") the
// name "status" is not found.
bool TRelationalDataCollection::HasIndex(const std::string& AField) {
  KOVA_TRACK();
  for (const std::string& field : FIndexedFields)
    if (field == AField) return true;
  return false;
}

// Turns the field into a column name, declares the index if its name is new, and makes sure the
// database has it. On a table "events", "EventType" becomes "eventtype", then "event_type", and
// the index "events_event_type_idx". The layout declared that name already, so it is not declared
// twice.
bool TRelationalDataCollection::CreateIndex(const std::string& AField) {
  KOVA_TRACK();
  std::string column = LowerCase(AField);
  for (const auto& [from, to] : FieldToColumn) column = ReplaceAll(column, from, to);
  const TIndexDef index{FTableName + "_" + column + "_idx", {column}, false};
  ITableDefinition& definition = FSchema->DefineTable(FTableName);
  bool declared = false;
  for (const TIndexDef& existing : definition.GetTableDef()->Indexes()) declared = declared || existing.Name == index.Name;
  if (!declared) definition.Index(index.Name, index.FieldNames);
  FSchema->Apply();
  TRelationalProvider* provider = FSchema->GetProvider();
  // The manager syncs a table once; an index declared after that is made here.
  if (!provider->IndexExists(FTableName, index.Name))
    provider->ExecuteSQL(provider->GenerateCreateIndexSQL(index, FTableName));
  // The row goes in only where the table exists. A repeated call meets the primary key over
  // collection and field, and the insert is then ignored. The field is stored as the caller wrote
  // it, not as the column name.
  if (provider->TableExists("_indexes"))
    provider->ExecuteSQL(provider->GenerateInsertIgnoreSQL(
        "_indexes", {"collection", "field"},
        {TRelationalProvider::StringLiteral(FTableName), TRelationalProvider::StringLiteral(AField)}));
  FIndexedFields.push_back(AField);
  return true;
}

bool TRelationalDataCollection::DropIndex(const std::string& AField) {
  KOVA_TRACK();
  for (auto field = FIndexedFields.begin(); field != FIndexedFields.end(); ++field)
    if (*field == AField) {
      FIndexedFields.erase(field);
      // The erase invalidates the iterator, so the loop must not go on with it.
      break;
    }
  return true;
}

// --- TRelationalDataQuery ---

TRelationalDataQuery::TRelationalDataQuery(TRelationalDataCollection* ACollection)
    : TDataQuery(ACollection, ACollection), FRelCollection(ACollection) {
  KOVA_TRACK();
}

// All and Count both start here, so they select by the same conditions. The relational query is
// built anew each time; running a document query twice does not add its conditions twice. Field
// names are passed on as given, without the translation CreateIndex does.
TRelationalQueryPtr TRelationalDataQuery::FilteredQuery() {
  KOVA_TRACK();
  TRelationalQueryPtr query = FRelCollection->Table().Query();
  for (const TWhereCondition& condition : Conditions())
    query->Where(condition.Field, RelationalOperator(condition.Operator), condition.Value);
  if (!IncludeDeletedValue()) query->Where("deleted_at_utc", rwoIsNull, TRelationalValue());
  return query;
}

std::vector<TKovaDataRecord> TRelationalDataQuery::All() {
  KOVA_TRACK();
  TRelationalQueryPtr query = FilteredQuery();
  // Clauses are added in the order of the OrderBy calls.
  for (const TOrderByClause& clause : OrderByClauses())
    query->OrderBy(clause.Field, clause.Direction == odDescending ? rodDescending : rodAscending);
  // Limit(0) acts like the default of -1: no limit is passed on and all matching rows come back.
  if (LimitValue() > 0) query->Limit(LimitValue());
  if (OffsetValue() > 0) query->Offset(OffsetValue());
  std::vector<TKovaDataRecord> records;
  for (const TRelationalRecord& row : query->All()) records.push_back(FRelCollection->RelationalToRecord(row));
  return records;
}

int32_t TRelationalDataQuery::Count() {
  KOVA_TRACK();
  return FilteredQuery()->Count();
}

}  // namespace Kova
