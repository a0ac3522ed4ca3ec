// Table definitions, their builder and their fingerprints.
#include "Kova.Platform.MD5.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.Relational.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Flags enter the fingerprint as one digit, so other strings here would change the hash of
// definitions that did not change.
const char* Flag(bool AValue) { return AValue ? "1" : "0"; }

// A default value in the fingerprint text.
std::string DefaultValueText(const TRelationalValue& AValue) {
  // The value's kind is not written: an Int32 5 and the text "5" both give 5. An empty value gives
  // "(empty)", while an empty string gives no characters at all.
  switch (AValue.Kind()) {
    case rvkEmpty: return "(empty)";
    case rvkInt32: return std::to_string(AValue.AsInt32());
    case rvkInt64: return std::to_string(AValue.AsInt64());
    case rvkBoolean: return BoolToStr(AValue.AsBoolean());
    case rvkDouble: return FloatToStr(AValue.AsDouble(), UserDecimalSeparator());
    default: return AValue.AsText();
  }
}

// Starts from Empty, so uniqueness and foreign key stay off. Whether a DEFAULT clause is written
// later depends on AHasDefault alone, not on what ADefault holds.
TFieldDef DefaultColumn(const char* AName, TRelationalFieldType AType, bool ANullable, TRelationalValue ADefault,
                        bool AHasDefault) {
  TFieldDef field = TFieldDef::Empty();
  field.Name = AName;
  field.FieldType = AType;
  field.Nullable = ANullable;
  field.DefaultValue = std::move(ADefault);
  field.HasDefault = AHasDefault;
  return field;
}

}  // namespace

// --- TFieldDef, TTableDef ---

TRelationalValueKind FieldValueKind(TRelationalFieldType AFieldType) {
  // ftText and ftBlob both reach the default case, so a blob column is written and read as text.
  KOVA_TRACK();
  switch (AFieldType) {
    case ftInteger: return rvkInt32;
    case ftBigInt: return rvkInt64;
    case ftReal: return rvkDouble;
    case ftBoolean: return rvkBoolean;
    default: return rvkText;
  }
}

// The member initialisers make the blank column: nullable, with no default, uniqueness or foreign
// key. Field relies on this to clear whatever the previous column left behind.
TFieldDef TFieldDef::Empty() {
  KOVA_TRACK();
  return TFieldDef();
}

TTableDef::TTableDef(TKovaObject* AOwner, const std::string& ATableName) : TKovaObject(AOwner), FTableName(ATableName) {
  KOVA_TRACK();
}

// Picks one of three static lists by the two flags, so the reference stays valid whatever happens
// to this object. The flags are read on each call, and FNoDefaultColumns wins over FSoftDelete.
const std::vector<TFieldDef>& TTableDef::DefaultColumns() const {
  KOVA_TRACK();
  // Built once: every statement over a declared table asks for its columns.
  static const std::vector<TFieldDef> kept = {
      DefaultColumn("id", ftInteger, false, TRelationalValue(), false),
      DefaultColumn("uuid", ftText, false, TRelationalValue(""), true),
      DefaultColumn("created_at_utc", ftBigInt, false, TRelationalValue(0), true),
      DefaultColumn("modified_at_utc", ftBigInt, false, TRelationalValue(0), true)};
  // Copied from kept, which must therefore be initialised first. The extra column is nullable
  // without a default, so a row inserted without it holds NULL there.
  static const std::vector<TFieldDef> keptSoftDelete = [] {
    std::vector<TFieldDef> columns = kept;
    columns.push_back(DefaultColumn("deleted_at_utc", ftBigInt, true, TRelationalValue(), false));
    return columns;
  }();
  // The function returns a reference, so the empty case needs a list that outlives the call.
  static const std::vector<TFieldDef> none;
  if (FNoDefaultColumns) return none;
  return FSoftDelete ? keptSoftDelete : kept;
}

// This order becomes the column order of CREATE TABLE. With soft delete on and one declared field
// the result has 5 + 1 = 6 columns.
std::vector<TFieldDef> TTableDef::FieldsWithDefaults() const {
  KOVA_TRACK();
  std::vector<TFieldDef> fields = DefaultColumns();
  fields.insert(fields.end(), FFields.begin(), FFields.end());
  return fields;
}

TColumnKinds TTableDef::ValueKinds() const {
  KOVA_TRACK();
  TColumnKinds kinds;
  kinds.reserve(DefaultColumns().size() + FFields.size());
  // Pointers to both lists let one loop walk them in the order of FieldsWithDefaults without
  // copying any field.
  for (const std::vector<TFieldDef>* fields : {&DefaultColumns(), &FFields})
    for (const TFieldDef& field : *fields) kinds.emplace_back(field.Name, FieldValueKind(field.FieldType));
  return kinds;
}

// Default columns show only through the NDC and SD flags. A table "notes" with soft delete and one
// plain nullable text column "title" gives notes|NDC:0|SD:1|F:title:3:N:1:U:0:HD:0:HFK:0, where 3
// is the ordinal of ftText.
std::string TTableDef::DefinitionText() const {
  KOVA_TRACK();
  // Names go in as they are: stored fingerprints were taken over this exact text.
  std::string text = FTableName + "|NDC:" + Flag(FNoDefaultColumns) + "|SD:" + Flag(FSoftDelete);
  // Fields are written in declaration order, so the same columns declared in another order give
  // another fingerprint.
  for (const TFieldDef& field : FFields) {
    // The type goes in as its number: a new field type belongs at the end of the enum, or the
    // existing ones shift and stored hashes stop matching.
    text += "|F:" + field.Name + ":" + std::to_string(field.FieldType) + ":N:" + Flag(field.Nullable) + ":U:" +
            Flag(field.IsUnique) + ":HD:" + Flag(field.HasDefault);
    if (field.HasDefault) text += ":D:" + DefaultValueText(field.DefaultValue);
    // The explicit std::string is needed because two character pointers cannot be added.
    text += std::string(":HFK:") + Flag(field.HasForeignKey);
    if (field.HasForeignKey) text += ":FK:" + field.ForeignKey.TableName + ":" + field.ForeignKey.ColumnName;
  }
  for (const TIndexDef& index : FIndexes)
    text += "|IDX:" + index.Name + ":" + JoinText(index.FieldNames, ",") + ":U:" + Flag(index.IsUnique);
  // Without a primary key the whole part is left out, not written empty.
  if (!FPrimaryKeyFields.empty()) text += "|PK:" + JoinText(FPrimaryKeyFields, ",");
  return text;
}

std::string TTableDef::ComputeDefinitionHash() const {
  KOVA_TRACK();
  return MD5Hex(DefinitionText());
}

// --- TTableDefinition ---

TTableDefinition::TTableDefinition(TKovaObject* AOwner, const std::string& ATableName)
    : TKovaObject(AOwner), FTableDef(New<TTableDef>(this, ATableName)) {
  KOVA_TRACK();
}

// Moves the pending column into the table. FCurrentField keeps its old content afterwards;
// FHasCurrentField alone says whether it still counts, so repeated calls add nothing twice.
void TTableDefinition::FlushCurrentField() {
  KOVA_TRACK();
  if (!FHasCurrentField) return;
  FTableDef->Fields().push_back(FCurrentField);
  FHasCurrentField = false;
}

// The new column waits in FCurrentField, where NotNull, Default, Unique and References edit it,
// until a later call flushes it.
IFieldBuilder& TTableDefinition::Field(const std::string& AName, TRelationalFieldType AFieldType) {
  KOVA_TRACK();
  // Must come before the reset below, or the column declared just before would be lost.
  FlushCurrentField();
  FCurrentField = TFieldDef::Empty();
  FCurrentField.Name = AName;
  FCurrentField.FieldType = AFieldType;
  FHasCurrentField = true;
  return *this;
}

IFieldBuilder& TTableDefinition::NotNull() {
  KOVA_TRACK();
  FCurrentField.Nullable = false;
  return *this;
}

// An empty value still counts as a default, because HasDefault is set: ValueToSQL then gives
// DEFAULT NULL.
IFieldBuilder& TTableDefinition::Default(const TRelationalValue& AValue) {
  KOVA_TRACK();
  FCurrentField.DefaultValue = AValue;
  FCurrentField.HasDefault = true;
  return *this;
}

IFieldBuilder& TTableDefinition::Unique() {
  KOVA_TRACK();
  FCurrentField.IsUnique = true;
  return *this;
}

// Only the two names are stored; whether that table or column is declared is not checked here.
IFieldBuilder& TTableDefinition::References(const std::string& ATableName, const std::string& AColumnName) {
  KOVA_TRACK();
  FCurrentField.ForeignKey = {ATableName, AColumnName};
  FCurrentField.HasForeignKey = true;
  return *this;
}

ITableDefinition& TTableDefinition::Index(const std::string& AName, const std::vector<std::string>& AFieldNames) {
  KOVA_TRACK();
  return Index(AName, AFieldNames, false);
}

// The order of AFieldNames is kept and is part of both the index SQL and the fingerprint.
ITableDefinition& TTableDefinition::Index(const std::string& AName, const std::vector<std::string>& AFieldNames,
                                          bool AUnique) {
  KOVA_TRACK();
  FlushCurrentField();
  FTableDef->Indexes().push_back({AName, AFieldNames, AUnique});
  return *this;
}

ITableDefinition& TTableDefinition::PrimaryKey(const std::vector<std::string>& AFieldNames) {
  KOVA_TRACK();
  FlushCurrentField();
  FTableDef->PrimaryKeyFields(AFieldNames);
  return *this;
}

ITableDefinition& TTableDefinition::SetSoftDelete(bool AEnabled) {
  KOVA_TRACK();
  FlushCurrentField();
  FTableDef->SoftDelete(AEnabled);
  return *this;
}

// Leaves the soft-delete flag as it is: DefaultColumns then gives nothing, but the fingerprint
// still carries the SD value. The builder has no call to turn this off again.
ITableDefinition& TTableDefinition::SetNoDefaultColumns() {
  KOVA_TRACK();
  FlushCurrentField();
  FTableDef->NoDefaultColumns(true);
  return *this;
}

// The flush catches a chain that ended in a column call, whose last column would otherwise be
// missing. Column modifiers called after this no longer reach that column.
TTableDef* TTableDefinition::GetTableDef() {
  KOVA_TRACK();
  FlushCurrentField();
  return FTableDef;
}

// The three hook setters do not flush, since hooks are no part of the table definition or its
// fingerprint. A second call replaces the first hook.
ITableDefinition& TTableDefinition::OnBeforeInsert(TBeforeInsertEvent AEvent) {
  KOVA_TRACK();
  FOnBeforeInsert = std::move(AEvent);
  return *this;
}

ITableDefinition& TTableDefinition::OnBeforeUpdate(TBeforeUpdateEvent AEvent) {
  KOVA_TRACK();
  FOnBeforeUpdate = std::move(AEvent);
  return *this;
}

ITableDefinition& TTableDefinition::OnBeforeDelete(TBeforeDeleteEvent AEvent) {
  KOVA_TRACK();
  FOnBeforeDelete = std::move(AEvent);
  return *this;
}

// Returns the member itself, so a caller that keeps its address also sees a hook set later.
const TBeforeInsertEvent& TTableDefinition::GetBeforeInsertEvent() {
  KOVA_TRACK();
  return FOnBeforeInsert;
}

const TBeforeUpdateEvent& TTableDefinition::GetBeforeUpdateEvent() {
  KOVA_TRACK();
  return FOnBeforeUpdate;
}

const TBeforeDeleteEvent& TTableDefinition::GetBeforeDeleteEvent() {
  KOVA_TRACK();
  return FOnBeforeDelete;
}

}  // namespace Kova
