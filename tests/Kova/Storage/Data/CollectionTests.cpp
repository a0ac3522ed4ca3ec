// Document collections on real SQLite files: the table layouts the names
// select, documents written as rows and read back, soft deletes, queries by
// column and by JSON path, indexes and their bookkeeping, and the statements
// going through the provider's dialect.
#include <gtest/gtest.h>

#include <algorithm>

#include "DataTestSupport.h"
#include "Kova.Storage.Data.Collection.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Folder.h"

namespace Kova {
namespace {

using json = nlohmann::ordered_json;
using Testing::Scalar;

// Runs document collections against a real SQLite file and checks both ends of each operation: the
// record a collection hands back, and the row as plain SQL sees it. SetUp builds a store for every
// test; Store->Collection(name) then gives the collection, while Provider() and Column() look at
// the same database underneath it. Most checks concern the mapping between JSON keys such as
// "EventType" and columns such as event_type. The last test leaves the store aside and builds a
// collection directly over a schema manager, so that it can put in its own SQL dialect and record
// the statements.
class CollectionTest : public Testing::TDataTest {
protected:
  void SetUp() override {
    Store = New<TDataStore>(Root.get(), "docs", dbSQLite, New<TSmartFolder>(Root.get(), nullptr, Folder / "data"));
  }
  TRelationalProvider* Provider() { return Store->GetSchema().GetProvider(); }
  // Reads through the provider's own connection, past the collection's mapping of columns to keys,
  // so a test sees the stored value itself.
  TRelationalValue Column(const std::string& ASQL) { return Scalar(*Provider()->Connection(), ASQL); }
  // The uuid stays empty and the numbers 0, which leaves it to Insert to supply the identity and
  // times.
  static TKovaDataRecord Doc(const json& AData) { return TKovaDataRecord{"", 0, 0, 0, AData}; }

  // Null until SetUp has run; Provider() and Column() both go through it.
  TDataStore* Store = nullptr;
};

// Keeps the order the schema reports, because the layout test compares column order as well as
// names.
std::vector<std::string> ColumnNames(const TCurrentTableSchema& ASchema) {
  std::vector<std::string> names;
  for (const TCurrentColumnInfo& column : ASchema.Columns) names.push_back(column.Name);
  return names;
}

// Sorted, so the order in which the engine lists its indexes does not matter. Expected lists must
// therefore be written in sorted order too.
std::vector<std::string> IndexNames(const TCurrentTableSchema& ASchema) {
  std::vector<std::string> names;
  for (const TCurrentIndexInfo& index : ASchema.Indexes) names.push_back(index.Name);
  std::sort(names.begin(), names.end());
  return names;
}

// Each table begins with the same five default columns, and a case lists only what its layout adds
// after them. Index names carry the collection name exactly as it was given, capitals included.
TEST_F(CollectionTest, TheNameSelectsTheTableLayout) {
  const std::vector<std::string> defaults{"id", "uuid", "created_at_utc", "modified_at_utc", "deleted_at_utc"};
  const struct {
    const char* Name;
    std::vector<std::string> Columns;
    std::vector<std::string> Indexes;
  } cases[] = {
      {"event", {"json_data", "json_data_ref"}, {"event_created_at_idx", "event_modified_at_idx"}},
      {"Events",
       {"event_type", "target_uuid", "timestamp", "actor", "payload", "json_data", "json_data_ref"},
       {"Events_created_at_idx", "Events_event_type_idx", "Events_modified_at_idx", "Events_target_uuid_idx",
        "Events_timestamp_idx"}},
      {"objects",
       {"object_type", "title", "author", "content", "status", "source", "source_ref", "tags", "json_data",
        "json_data_ref", "_fts_content"},
       {"objects_created_at_idx", "objects_modified_at_idx", "objects_object_type_idx", "objects_source_idx",
        "objects_status_idx"}},
      {"SmartFolders",
       {"name", "sql_query", "description", "icon", "sort_order", "json_data", "json_data_ref"},
       {"SmartFolders_created_at_idx", "SmartFolders_modified_at_idx", "SmartFolders_sort_order_idx"}},
  };
  for (const auto& c : cases) {
    // The cast to a reference throws std::bad_cast if the collection is of another kind, which
    // ends the test instead of going on with a null pointer.
    auto& collection = dynamic_cast<TRelationalDataCollection&>(Store->Collection(c.Name));
    // Asking again by the same name must return the same object, not a second one over the same
    // table.
    EXPECT_EQ(&Store->Collection(c.Name), &collection) << c.Name;
    const TCurrentTableSchema schema = Provider()->GetTableSchema(c.Name);
    std::vector<std::string> expected = defaults;
    expected.insert(expected.end(), c.Columns.begin(), c.Columns.end());
    EXPECT_EQ(ColumnNames(schema), expected) << c.Name;
    EXPECT_EQ(IndexNames(schema), c.Indexes) << c.Name;
  }
  // Capitals do not matter when a name is matched to a layout, but the whole word does: "Events"
  // gets the events layout, "event" the generic one.
  EXPECT_EQ(dynamic_cast<TRelationalDataCollection&>(Store->Collection("Events")).CollectionType(), ctEvents);
  EXPECT_EQ(dynamic_cast<TRelationalDataCollection&>(Store->Collection("event")).CollectionType(), ctGeneric);
}

TEST_F(CollectionTest, AnEmptyRecordIsAnEmptyObjectWithTheGatewaysUuidAndTimes) {
  IDataCollection& notes = Store->Collection("notes");
  const std::string uuid = notes.Insert(TKovaDataRecord{});
  ASSERT_FALSE(uuid.empty());
  // A record whose Data holds no value is stored as an empty object, so json_data still parses
  // when it is read back.
  EXPECT_EQ(Column("SELECT json_data FROM notes").AsText(), "{}");
  const TKovaDataRecord read = notes.Get(uuid);
  EXPECT_EQ(read.Uuid, uuid);
  EXPECT_GT(read.CreatedAtUtc, 0);
  EXPECT_EQ(read.ModifiedAtUtc, read.CreatedAtUtc);
  EXPECT_EQ(read.DeletedAtUtc, 0);
  EXPECT_EQ(read.Data, json::object());
  // An unknown uuid raises nothing: Get returns a record without uuid or data, and callers have to
  // check for that.
  EXPECT_TRUE(notes.Get("missing").Uuid.empty());
  EXPECT_FALSE(notes.Get("missing").Data.has_value());
}

// Promotion copies and does not move: the document stays whole in json_data, and chosen keys are
// also written to columns of their own.
TEST_F(CollectionTest, PromotedKeysGoIntoTheirColumnsAndComeBack) {
  IDataCollection& events = Store->Collection("events");
  const json data = {{"EventType", "answer"}, {"Timestamp", 1700000000123}, {"Payload", {{"right", true}}},
                     {"CRDTDocRef", 7}, {"note", "é"}};
  const std::string uuid = events.Insert(Doc(data));
  // The text can be compared exactly because ordered_json keeps the keys in the order they were
  // written.
  EXPECT_EQ(Column("SELECT json_data FROM events").AsText(), data.dump());
  EXPECT_EQ(Column("SELECT timestamp FROM events").AsInt64(), 1700000000123);
  EXPECT_EQ(Column("SELECT payload FROM events").AsText(), "{\"right\":true}");
  // CRDTDocRef is the key behind json_data_ref. That column holds text, so the number 7 is stored
  // as "7" and comes back from a query as a string.
  EXPECT_EQ(Column("SELECT json_data_ref FROM events").AsText(), "7");

  // A query puts every promoted column back: integers as numbers, the rest as strings.
  const std::vector<TKovaDataRecord> all = events.Query().All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Uuid, uuid);
  EXPECT_EQ((*all[0].Data)["Timestamp"], json(1700000000123));
  // The expected value is a JSON string that contains an object's text, not an object: the
  // column's value has replaced the one from json_data.
  EXPECT_EQ((*all[0].Data)["Payload"], json("{\"right\":true}"));
  EXPECT_EQ((*all[0].Data)["CRDTDocRef"], json("7"));
  // "note" has no column in this layout, so it can only have come from json_data.
  EXPECT_EQ((*all[0].Data)["note"], json("é"));
  // Get adds only the identifying columns.
  EXPECT_EQ((*events.Get(uuid).Data)["Payload"], data["Payload"]);

  // An objects document: plain text for the title, JSON text for the tags.
  IDataCollection& objects = Store->Collection("objects");
  // A string enters its column without JSON quotes. Other values enter as their JSON text, so the
  // array becomes ["a","b"] and the number 3 becomes "3".
  objects.Insert(Doc({{"Title", "Hola"}, {"Tags", {"a", "b"}}, {"Status", 3}}));
  EXPECT_EQ(Column("SELECT title FROM objects").AsText(), "Hola");
  EXPECT_EQ(Column("SELECT tags FROM objects").AsText(), "[\"a\",\"b\"]");
  EXPECT_EQ(Column("SELECT status FROM objects").AsText(), "3");
}

TEST_F(CollectionTest, AnIntegerKeyThatIsNoNumberRaisesAndWritesNothing) {
  for (const char* name : {"events", "smartfolders"}) {
    IDataCollection& collection = Store->Collection(name);
    // One document serves both layouts: "Timestamp" fails for events and "SortOrder" for
    // smartfolders, each being an integer column there.
    const json bad = {{"Timestamp", "soon"}, {"SortOrder", "first"}};
    EXPECT_THROW(collection.Insert(Doc(bad)), nlohmann::json::type_error) << name;
    // The count of 0 shows that the conversion fails before a row is left behind.
    EXPECT_EQ(Column(std::string("SELECT count(*) FROM ") + name).AsInt32(), 0) << name;
  }
}

TEST_F(CollectionTest, GetReturnsSoftDeletedDocumentsWhileQueriesSkipThem) {
  IDataCollection& notes = Store->Collection("notes");
  const std::string kept = notes.Insert(Doc({{"n", 1}}));
  const std::string gone = notes.Insert(Doc({{"n", 2}}));
  EXPECT_TRUE(notes.Delete(gone));
  // Deleting only stamps the row with a time. Get by uuid still finds it, data included, so a
  // caller that wants live documents must look at DeletedAtUtc.
  EXPECT_GT(notes.Get(gone).DeletedAtUtc, 0);
  EXPECT_EQ((*notes.Get(gone).Data)["n"], json(2));
  const std::vector<TKovaDataRecord> live = notes.Query().All();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].Uuid, kept);
  EXPECT_EQ(notes.Query().Count(), 1);
  EXPECT_EQ(notes.Query().IncludeDeleted().Count(), 2);
  EXPECT_EQ(notes.Search().IncludeDeleted().All().size(), 2u);
}

TEST_F(CollectionTest, QueriesFilterByJsonPathAndColumnAndPage) {
  IDataCollection& words = Store->Collection("words");
  // Inserted out of order, so a sorted result cannot come from the order of insertion.
  for (int level : {4, 1, 3, 2, 5}) words.Insert(Doc({{"word", "w" + std::to_string(level)}, {"level", level}}));
  // Level 9 would pass the level filter below; only its reference keeps it out, which proves that
  // both conditions apply.
  words.Insert(Doc({{"word", "ref"}, {"level", 9}, {"CRDTDocRef", "r"}}));
  auto levels = [](const std::vector<TKovaDataRecord>& ARecords) {
    std::vector<int> result;
    for (const TKovaDataRecord& record : ARecords) result.push_back((*record.Data)["level"].get<int>());
    return result;
  };
  // A name with the "json_data." prefix reaches into the document, a bare name is a column. Levels
  // above 1 without a reference are 5, 4, 3, 2 in descending order; skipping one and taking two
  // leaves 4 and 3.
  IDataQuery& query = words.Query().Where("json_data.level", woGreaterThan, int32_t{1})
                          .Where("json_data_ref", woIsNull, TRelationalValue())
                          .OrderBy("json_data.level", odDescending).Limit(2).Offset(1);
  EXPECT_EQ(levels(query.All()), (std::vector<int>{4, 3}));
  // Order, limit and offset do not count.
  EXPECT_EQ(query.Count(), 4);
  // The operator needs no operand, so the value passed is empty.
  EXPECT_EQ(levels(words.Query().Where("json_data_ref", woIsNotNull, TRelationalValue()).All()), std::vector<int>{9});
  // No limit, no offset at 0 or below.
  EXPECT_EQ(words.Query().Limit(0).Offset(-1).All().size(), 6u);
  // First returns a single record; the braces wrap it in a list for the helper.
  EXPECT_EQ(levels({words.Query().Where("json_data.word", "w3").First()}), std::vector<int>{3});
}

TEST_F(CollectionTest, CreateIndexMakesTheIndexAndItsRowHasIndexIsExact) {
  IDataCollection& notes = Store->Collection("notes");
  // The key "CreatedAt" is translated to the column created_at_utc, and the index name is built
  // from that column: notes_created_at_utc_idx.
  EXPECT_TRUE(notes.CreateIndex("CreatedAt"));
  const TCurrentTableSchema schema = Provider()->GetTableSchema("notes");
  bool found = false;
  for (const TCurrentIndexInfo& index : schema.Indexes)
    if (index.Name == "notes_created_at_utc_idx") {
      found = true;
      EXPECT_EQ(index.FieldNames, std::vector<std::string>{"created_at_utc"});
    }
  EXPECT_TRUE(found);
  // The bookkeeping row keeps the key as the caller spelled it, not the column name.
  EXPECT_EQ(Column("SELECT collection || '/' || field FROM _indexes").AsText(), "notes/CreatedAt");
  EXPECT_TRUE(notes.HasIndex("CreatedAt"));
  EXPECT_FALSE(notes.HasIndex("createdat"));
  // A second call keeps one row.
  EXPECT_TRUE(notes.CreateIndex("CreatedAt"));
  EXPECT_EQ(Column("SELECT count(*) FROM _indexes").AsInt32(), 1);

  // Although _indexes holds one row, both CreateIndex calls were counted, so it takes two
  // DropIndex calls before HasIndex turns false.
  EXPECT_TRUE(notes.DropIndex("CreatedAt"));
  EXPECT_TRUE(notes.HasIndex("CreatedAt"));  // it was added twice
  EXPECT_TRUE(notes.DropIndex("CreatedAt"));
  EXPECT_FALSE(notes.HasIndex("CreatedAt"));
  // DropIndex leaves the index itself in the database.
  EXPECT_TRUE(Provider()->IndexExists("notes", "notes_created_at_utc_idx"));
}

TEST_F(CollectionTest, OnSQLiteTheIndexesRowIsAnInsertOrIgnore) {
  // The values arrive as finished SQL literals and are inserted as they are: the quote in O'Hara
  // is already doubled and must not be doubled again.
  EXPECT_EQ(Provider()->GenerateInsertIgnoreSQL("_indexes", {"collection", "field"}, {"'notes'", "'O''Hara'"}),
            "INSERT OR IGNORE INTO _indexes (collection, field) VALUES ('notes', 'O''Hara')");
}

// A dialect that writes its upsert and indexes its own way (the engine
// understands both) and keeps what it wrote.
class TOtherDialect : public TSQLiteRelationalProvider {
public:
  using TSQLiteRelationalProvider::TSQLiteRelationalProvider;
  std::string GenerateInsertIgnoreSQL(const std::string& ATableName, const std::vector<std::string>& AColumns,
                                      const std::vector<std::string>& AValues) override {
    // Has the same effect here as INSERT OR IGNORE but different wording, so the recorded text
    // shows whether this override was used.
    Written.push_back("INSERT INTO " + ATableName + " (" + JoinText(AColumns, ", ") + ") VALUES (" +
                      JoinText(AValues, ", ") + ") ON CONFLICT DO NOTHING");
    return Written.back();
  }
  std::string GenerateCreateIndexSQL(const TIndexDef& AIndexDef, const std::string& ATableName) override {
    // The base class's text is unchanged; it is only recorded.
    Written.push_back(TSQLiteRelationalProvider::GenerateCreateIndexSQL(AIndexDef, ATableName));
    return Written.back();
  }
  std::vector<std::string> Written;
};

TEST_F(CollectionTest, TablesIndexesAndTheIndexesRowGoThroughTheDialect) {
  TSchemaManager* schema = New<TSchemaManager>(Root.get(), &NewProvider<TOtherDialect>, Folder / "other.db", false);
  // The static_cast holds because the manager was given the factory for this very class.
  auto* dialect = static_cast<TOtherDialect*>(schema->GetProvider());
  // No data store is involved here, so the test makes the bookkeeping table itself. The primary
  // key is what gives ON CONFLICT something to act on.
  dialect->ExecuteSQL("CREATE TABLE _indexes (collection TEXT, field TEXT, PRIMARY KEY (collection, field))");
  TRelationalDataCollection* events = New<TRelationalDataCollection>(Root.get(), schema, "events");
  EXPECT_EQ(dialect->Written.back(), "CREATE INDEX IF NOT EXISTS \"events_timestamp_idx\" ON \"events\" (\"timestamp\")");
  // Forgets the statements written while the collection set up its table, so that the comparison
  // below sees only those of CreateIndex.
  dialect->Written.clear();
  events->CreateIndex("Actor");
  events->CreateIndex("Actor");
  const std::string row = "INSERT INTO _indexes (collection, field) VALUES ('events', 'Actor') ON CONFLICT DO NOTHING";
  // The first call writes the index and the row. The second finds the index in place and writes
  // the row again, which the primary key turns into nothing.
  EXPECT_EQ(dialect->Written,
            (std::vector<std::string>{"CREATE INDEX IF NOT EXISTS \"events_actor_idx\" ON \"events\" (\"actor\")", row, row}));
  EXPECT_EQ(Scalar(*dialect->Connection(), "SELECT count(*) FROM _indexes").AsInt32(), 1);
}

}  // namespace
}  // namespace Kova
