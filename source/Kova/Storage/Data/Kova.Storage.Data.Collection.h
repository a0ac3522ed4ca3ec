#pragma once
// TRelationalDataCollection: one collection of JSON documents kept in the
// table of its name. Every document is stored whole as compact JSON text in
// "json_data"; the few keys its layout knows (by the collection type the name
// selects) are copied into columns of their own, with indexes, so that
// queries filter and sort on them. All tables, indexes and the "_indexes"
// bookkeeping row are written in the provider's dialect. Rows are soft
// deleted: Get still returns them, queries skip them unless told otherwise.
// HasIndex knows only the fields indexed through this object.
// TRelationalDataQuery: a document query run as a relational query over the
// collection's table; it belongs to the collection.
#include <string>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.Storage.Data.Core.h"

namespace Kova {

class TRelationalDataCollection : public TKovaObject, public IDataCollection {
public:
  // Declares and syncs the table at once; schema errors raise.
  TRelationalDataCollection(TKovaObject* AOwner, ISchemaManager* ASchema, const std::string& ACollectionName);

  IDataQuery& Query() override;
  std::string Insert(const TKovaDataRecord& ARecord) override;
  bool Update(const std::string& AUuid, const TKovaDataRecord& ARecord) override;
  bool Delete(const std::string& AUuid) override;
  TKovaDataRecord Get(const std::string& AUuid) override;
  bool HasIndex(const std::string& AField) override;
  bool CreateIndex(const std::string& AField) override;
  bool DropIndex(const std::string& AField) override;
  IDataQuery& Search() override;

  const std::string& TableName() const { return FTableName; }
  TCollectionType CollectionType() const { return FCollectionType; }
  IRelationalTable& Table() const { return *FTable; }

  // The row a document is written as: only the fixed fields that are set,
  // "json_data" and the layout's promoted keys the document has. A promoted
  // integer key that is not a number raises the JSON layer's error.
  TRelationalRecord RecordToRelational(const TKovaDataRecord& ARecord) const;
  // A row read by a query back into a document, with every promoted column.
  TKovaDataRecord RelationalToRecord(const TRelationalRecord& ARow) const;

private:
  void EnsureTableExists();
  // The document of a row Get read: only the identifying promoted columns.
  TKovaDataRecord DataSetToRecord(const TDatabaseQuery& ARow) const;

  ISchemaManager* FSchema;
  std::string FTableName;
  TCollectionType FCollectionType;
  IRelationalTable* FTable = nullptr;
  std::vector<std::string> FIndexedFields;
};

class TRelationalDataQuery : public TDataQuery {
public:
  explicit TRelationalDataQuery(TRelationalDataCollection* ACollection);

  std::vector<TKovaDataRecord> All() override;
  // Ignores order, limit and offset.
  int32_t Count() override;

private:
  // A relational query with the conditions and the deleted switch.
  TRelationalQueryPtr FilteredQuery();

  TRelationalDataCollection* FRelCollection;
};

}  // namespace Kova
