// The SQLite DDL of table definitions: exact statement texts, each run on a
// real database file, and columns added to tables that already hold rows.
#include <gtest/gtest.h>

#include <cmath>

#include "DataTestSupport.h"
#include "Kova.Platform.Strings.h"
#include "RaisedMessage.h"

#include "UserDecimalSeparator.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::Scalar;

// Checks the SQL written for table definitions in two ways: by its exact text, and by running it
// on a real SQLite file to see the engine apply the defaults, keys and constraints. A definition
// is built with chained calls on the object from Define, GetTableDef hands its description to the
// provider, and the provider turns it into text. Generating runs nothing, so a test must pass the
// text to ExecuteSQL before it uses the table. The expected texts break lines with \r\n whatever
// the platform.
class DDLTest : public Testing::TDataTest {
protected:
  void SetUp() override { Provider = Connected("ddl.db"); }

  TTableDefinition* Define(const std::string& ATableName) { return New<TTableDefinition>(Root.get(), ATableName); }
  TDatabaseConnection& Db() { return *Provider->Connection(); }
  // Asks the engine what the table really holds, in column order, rather than trusting the
  // definition.
  std::vector<std::string> ColumnNames(const std::string& ATable) {
    std::vector<std::string> names;
    for (const TCurrentColumnInfo& column : Provider->GetTableSchema(ATable).Columns) names.push_back(column.Name);
    return names;
  }

  TSQLiteRelationalProvider* Provider = nullptr;
};

TEST_F(DDLTest, ADefaultTableGetsItsKeyTimestampsAndDeclaredColumns) {
  TTableDefinition* table = Define("card_tags");
  // A modifier acts on the field declared just before it, so moving one along the chain changes
  // another column.
  table->Field("card_uuid", ftText).NotNull().Default("")
      .Field("tag", ftText).Unique()
      .Field("weight", ftReal).Default(0.5)
      .Field("active", ftBoolean).NotNull().Default(true);
  const std::string sql = Provider->GenerateCreateTableSQL(*table->GetTableDef());
  EXPECT_EQ(sql,
            "CREATE TABLE IF NOT EXISTS \"card_tags\" (\r\n"
            "  \"id\" INTEGER PRIMARY KEY AUTOINCREMENT,\r\n"
            "  \"uuid\" TEXT NOT NULL DEFAULT '',\r\n"
            "  \"created_at_utc\" INTEGER NOT NULL DEFAULT 0,\r\n"
            "  \"modified_at_utc\" INTEGER NOT NULL DEFAULT 0,\r\n"
            "  \"deleted_at_utc\" INTEGER,\r\n"
            "  \"card_uuid\" TEXT NOT NULL DEFAULT '',\r\n"
            "  \"tag\" TEXT UNIQUE,\r\n"
            "  \"weight\" REAL DEFAULT 0.5,\r\n"
            "  \"active\" INTEGER NOT NULL DEFAULT 1\r\n"
            ")");
  Provider->ExecuteSQL(sql);
  // Only the tag is given: every NOT NULL column has to fill itself from its default, or these
  // inserts would fail.
  Db().Execute("INSERT INTO card_tags (tag) VALUES ('verb'); INSERT INTO card_tags (tag) VALUES ('noun')");
  EXPECT_EQ(Scalar(Db(), "SELECT max(id) FROM card_tags"), TRelationalValue(2));
  // The parts are weight 0.5, active 1 (a true is stored as the integer 1) and the default
  // creation time 0.
  EXPECT_EQ(Scalar(Db(), "SELECT weight || '/' || active || '/' || created_at_utc FROM card_tags WHERE tag = 'noun'"),
            TRelationalValue("0.5/1/0"));
  // The tag 'verb' is taken, so the UNIQUE of the column definition must refuse it.
  EXPECT_THROW(Db().Execute("INSERT INTO card_tags (tag) VALUES ('verb')"), EDatabaseError);
}

TEST_F(DDLTest, ATableWithoutDefaultColumnsKeepsItsOwnKey) {
  TTableDefinition* table = Define("_schema_meta");
  // Leaves out id, uuid and the time columns, so the "id" declared next does not collide with a
  // default one and the table may name its own primary key.
  table->SetNoDefaultColumns()
      .Field("id", ftInteger).NotNull()
      .Field("table_name", ftText).NotNull()
      .Field("schema_version", ftInteger).NotNull().Default(0)
      .PrimaryKey({"id"});
  const std::string sql = Provider->GenerateCreateTableSQL(*table->GetTableDef());
  EXPECT_EQ(sql,
            "CREATE TABLE IF NOT EXISTS \"_schema_meta\" (\r\n"
            "  \"id\" INTEGER NOT NULL,\r\n"
            "  \"table_name\" TEXT NOT NULL,\r\n"
            "  \"schema_version\" INTEGER NOT NULL DEFAULT 0,\r\n"
            "  PRIMARY KEY (\"id\")\r\n"
            ")");
  Provider->ExecuteSQL(sql);
  // The engine numbers the rows itself.
  Db().Execute("INSERT INTO _schema_meta (table_name) VALUES ('a'); INSERT INTO _schema_meta (table_name) VALUES ('b')");
  // SQLite treats a lone INTEGER primary key as its row number. That is why the inserts may omit a
  // NOT NULL id without a default, and the second row gets 2.
  EXPECT_EQ(Scalar(Db(), "SELECT id FROM _schema_meta WHERE table_name = 'b'"), TRelationalValue(2));
}

// The default "id" holds the engine's one primary key; the declared key still
// keeps its rows apart.
TEST_F(DDLTest, ADeclaredKeyBesideTheDefaultColumnsIsKept) {
  TTableDefinition* table = Define("card_flags");
  // Without soft delete there is no deleted_at_utc column. SQLite allows one PRIMARY KEY per table
  // and the default id has it, so the declared key is written as a UNIQUE clause.
  table->SetSoftDelete(false).Field("card_uuid", ftText).Field("flag", ftInteger).PrimaryKey({"card_uuid", "flag"});
  const std::string sql = Provider->GenerateCreateTableSQL(*table->GetTableDef());
  EXPECT_EQ(sql,
            "CREATE TABLE IF NOT EXISTS \"card_flags\" (\r\n"
            "  \"id\" INTEGER PRIMARY KEY AUTOINCREMENT,\r\n"
            "  \"uuid\" TEXT NOT NULL DEFAULT '',\r\n"
            "  \"created_at_utc\" INTEGER NOT NULL DEFAULT 0,\r\n"
            "  \"modified_at_utc\" INTEGER NOT NULL DEFAULT 0,\r\n"
            "  \"card_uuid\" TEXT,\r\n"
            "  \"flag\" INTEGER,\r\n"
            "  UNIQUE (\"card_uuid\", \"flag\")\r\n"
            ")");
  Provider->ExecuteSQL(sql);
  // Both rows share 'c1' and are accepted, since the key covers the pair and not each column
  // alone.
  Db().Execute("INSERT INTO card_flags (card_uuid, flag) VALUES ('c1', 1); "
               "INSERT INTO card_flags (card_uuid, flag) VALUES ('c1', 2)");
  EXPECT_EQ(Scalar(Db(), "SELECT max(id) FROM card_flags"), TRelationalValue(2));
  EXPECT_THROW(Db().Execute("INSERT INTO card_flags (card_uuid, flag) VALUES ('c1', 2)"), EDatabaseError);
}

TEST_F(DDLTest, ForeignKeysFollowTheColumnsAndAreEnforced) {
  // The parents must exist with a UNIQUE uuid, because SQLite accepts only a unique column as the
  // target of a foreign key.
  Db().Execute("CREATE TABLE cards (uuid TEXT UNIQUE); CREATE TABLE decks (uuid TEXT UNIQUE);"
               "INSERT INTO cards VALUES ('c1')");
  TTableDefinition* table = Define("card_state");
  table->SetSoftDelete(false)
      .Field("card_uuid", ftText).NotNull().References("cards", "uuid")
      .Field("deck_uuid", ftText).References("decks", "uuid")
      .Field("due", ftBigInt);
  const std::string sql = Provider->GenerateCreateTableSQL(*table->GetTableDef());
  // The foreign keys come last, after an empty line, and the closing parenthesis follows the final
  // clause directly instead of standing on its own line.
  EXPECT_EQ(sql,
            "CREATE TABLE IF NOT EXISTS \"card_state\" (\r\n"
            "  \"id\" INTEGER PRIMARY KEY AUTOINCREMENT,\r\n"
            "  \"uuid\" TEXT NOT NULL DEFAULT '',\r\n"
            "  \"created_at_utc\" INTEGER NOT NULL DEFAULT 0,\r\n"
            "  \"modified_at_utc\" INTEGER NOT NULL DEFAULT 0,\r\n"
            "  \"card_uuid\" TEXT NOT NULL,\r\n"
            "  \"deck_uuid\" TEXT,\r\n"
            "  \"due\" INTEGER,\r\n"
            "\r\n"
            "  FOREIGN KEY (\"card_uuid\") REFERENCES \"cards\"(\"uuid\"),\r\n"
            "  FOREIGN KEY (\"deck_uuid\") REFERENCES \"decks\"(\"uuid\"))");
  Provider->ExecuteSQL(sql);
  // deck_uuid stays NULL, and a NULL is not checked against the parent table, so the empty decks
  // table does no harm.
  Db().Execute("INSERT INTO card_state (card_uuid) VALUES ('c1')");
  // SQLite checks foreign keys only on a connection where that is switched on, so this also proves
  // the setting of the provider's connection.
  EXPECT_THROW(Db().Execute("INSERT INTO card_state (card_uuid) VALUES ('missing')"), EDatabaseError);
}

TEST_F(DDLTest, KeyAndForeignKeyClausesShareTheCommaRule) {
  Db().Execute("CREATE TABLE decks (uuid TEXT UNIQUE)");
  TTableDefinition* table = Define("links");
  // With both clauses present, the key clause must end in a comma and the last foreign key must
  // not; a mistake in either would be a syntax error.
  table->SetNoDefaultColumns().Field("deck", ftText).References("decks", "uuid").Field("Id", ftInteger).PrimaryKey(
      {"deck", "Id"});
  const std::string sql = Provider->GenerateCreateTableSQL(*table->GetTableDef());
  EXPECT_EQ(sql,
            "CREATE TABLE IF NOT EXISTS \"links\" (\r\n"
            "  \"deck\" TEXT,\r\n"
            "  \"Id\" INTEGER,\r\n"
            "  PRIMARY KEY (\"deck\", \"Id\"),\r\n"
            "\r\n"
            "  FOREIGN KEY (\"deck\") REFERENCES \"decks\"(\"uuid\"))");
  Provider->ExecuteSQL(sql);
  // "Id" keeps its capital from the definition to the schema read back.
  EXPECT_EQ(ColumnNames("links"), (std::vector<std::string>{"deck", "Id"}));
}

TEST_F(DDLTest, IndexStatements) {
  // The statements are run as well as compared, so the table and the indexed columns have to
  // exist.
  Db().Execute("CREATE TABLE events (user_uuid TEXT, timestamp_utc INTEGER)");
  const struct {
    TIndexDef Index;
    const char* SQL;
  } cases[] = {
      {{"idx_events_user_time", {"user_uuid", "timestamp_utc"}, false},
       "CREATE INDEX IF NOT EXISTS \"idx_events_user_time\" ON \"events\" (\"user_uuid\", \"timestamp_utc\")"},
      {{"idx_events_time", {"timestamp_utc"}, true},
       "CREATE UNIQUE INDEX IF NOT EXISTS \"idx_events_time\" ON \"events\" (\"timestamp_utc\")"},
  };
  // The columns of an index keep their declared order, which matters to the engine: an index on
  // user and time serves a search by user, not one by time alone.
  for (const auto& c : cases) {
    EXPECT_EQ(Provider->GenerateCreateIndexSQL(c.Index, "events"), c.SQL);
    Provider->ExecuteSQL(c.SQL);
    EXPECT_TRUE(Provider->IndexExists("events", c.Index.Name)) << c.Index.Name;
  }
}

TEST_F(DDLTest, ColumnsAddedToATableWithRowsKeepTheRows) {
  Db().Execute("CREATE TABLE words (word TEXT); INSERT INTO words VALUES ('casa'); INSERT INTO words VALUES ('perro')");
  // Builds a field by hand instead of through a table definition, as GenerateAddColumnSQL takes a
  // single field.
  const auto field = [](const char* AName, TRelationalFieldType AType, bool ANullable, TRelationalValue ADefault,
                        bool AUnique) {
    // Starts from Empty() so that members not set here have defined values.
    TFieldDef f = TFieldDef::Empty();
    f.Name = AName;
    f.FieldType = AType;
    f.Nullable = ANullable;
    // An empty value means that there is no default, so passing {} leaves the DEFAULT clause out,
    // while 3 or 2.5 brings it in.
    f.HasDefault = !ADefault.IsEmpty();
    f.DefaultValue = ADefault;
    f.IsUnique = AUnique;
    f.HasForeignKey = true;  // not written by ADD COLUMN
    f.ForeignKey = {"other", "id"};
    return f;
  };
  const struct {
    TFieldDef Field;
    const char* SQL;
  } cases[] = {
      {field("note", ftText, true, {}, false), "ALTER TABLE \"words\" ADD COLUMN \"note\" TEXT"},
      {field("level", ftInteger, false, 3, false), "ALTER TABLE \"words\" ADD COLUMN \"level\" INTEGER NOT NULL DEFAULT 3"},
      {field("ease", ftReal, true, 2.5, false), "ALTER TABLE \"words\" ADD COLUMN \"ease\" REAL DEFAULT 2.5"},
      {field("name", ftText, true, "O'Brien", false), "ALTER TABLE \"words\" ADD COLUMN \"name\" TEXT DEFAULT 'O''Brien'"},
      // The engine refuses ADD COLUMN ... UNIQUE: a unique index stands in.
      {field("code", ftText, true, {}, true),
       "ALTER TABLE \"words\" ADD COLUMN \"code\" TEXT;\r\n"
       "CREATE UNIQUE INDEX IF NOT EXISTS \"uq_words_code\" ON \"words\" (\"code\")"},
  };
  // The cases build on one another: each adds its column to the same table, so the names must
  // differ and their order is the column order checked below.
  for (const auto& c : cases) {
    const std::string sql = Provider->GenerateAddColumnSQL("words", c.Field);
    EXPECT_EQ(sql, c.SQL);
    Provider->ExecuteSQL(sql);
  }
  EXPECT_EQ(ColumnNames("words"), (std::vector<std::string>{"word", "note", "level", "ease", "name", "code"}));
  // Rows that were there before take the new defaults: "casa" with 3, 2.5 and O'Brien gives
  // casa32.5O'Brien. "note" and "code" are left out because they are NULL, and joining a NULL
  // would make the whole text NULL.
  EXPECT_EQ(Scalar(Db(), "SELECT group_concat(word || level || ease || name, ',') FROM words"),
            TRelationalValue("casa32.5O'Brien,perro32.5O'Brien"));
  // Both old rows have NULL in code, which a unique index allows more than once. The first 'x' is
  // accepted and only the second breaks the rule.
  Db().Execute("UPDATE words SET code = 'x' WHERE word = 'casa'");
  EXPECT_THROW(Db().Execute("UPDATE words SET code = 'x' WHERE word = 'perro'"), EDatabaseError);
}

TEST_F(DDLTest, AUniqueColumnThatCannotBeUniqueLeavesTheTableAsItWas) {
  Db().Execute("CREATE TABLE words (word TEXT); INSERT INTO words VALUES ('casa'); INSERT INTO words VALUES ('perro')");
  TFieldDef code = TFieldDef::Empty();
  code.Name = "code";
  code.FieldType = ftText;
  code.HasDefault = true;
  code.DefaultValue = "same";
  code.IsUnique = true;
  // Both rows would get the same code: the index fails, and the column goes with it.
  EXPECT_THROW(Provider->ExecuteSQL(Provider->GenerateAddColumnSQL("words", code)), EDatabaseError);
  // Adding the column succeeds by itself, so it can be gone only if the failure of the index
  // undoes the statement before it as well.
  EXPECT_EQ(ColumnNames("words"), (std::vector<std::string>{"word"}));
  EXPECT_EQ(Scalar(Db(), "SELECT group_concat(word, ',') FROM words"), TRelationalValue("casa,perro"));
}

TEST_F(DDLTest, TypesAndDefaultLiterals) {
  const struct {
    TRelationalFieldType Type;
    const char* SQL;
  } types[] = {{ftInteger, "INTEGER"}, {ftBigInt, "INTEGER"}, {ftReal, "REAL"},
               {ftText, "TEXT"},       {ftBlob, "BLOB"},      {ftBoolean, "INTEGER"}};
  // SQLite has no separate boolean or 64-bit type: both are kept as INTEGER, whose values may take
  // up to eight bytes.
  for (const auto& t : types) EXPECT_EQ(Provider->FieldTypeToSQL(t.Type), t.SQL) << int(t.Type);

  const struct {
    TRelationalValue Value;
    const char* SQL;
  } literals[] = {{TRelationalValue(), "NULL"},       {false, "0"},       {true, "1"},
                  {int32_t(42), "42"},                {int64_t(-5000000000), "-5000000000"},
                  {"O'Brien", "'O''Brien'"},          {0.1, "0.1"},       {-2.0, "-2"},
                  {1e-7, "1E-07"}};
  // Numbers take their short form: 0.1 stays 0.1, -2.0 loses its fraction, and 1e-7 becomes 1E-07
  // with a two-digit exponent. -5000000000 does not fit in 32 bits and so checks the wide integer
  // path. A quote inside text is doubled.
  for (const auto& l : literals) EXPECT_EQ(Provider->ValueToSQL(l.Value), l.SQL) << l.SQL;
}

// SQL has no literal for them: written out, "nan" and "inf" would name columns.
TEST_F(DDLTest, ADefaultThatIsNoFiniteNumberIsRefusedWithItsColumn) {
  const struct {
    double Value;
    const char* Text;
  } cases[] = {{std::nan(""), "nan"}, {HUGE_VAL, "inf"}, {-HUGE_VAL, "-inf"}};
  for (const auto& c : cases) {
    const std::string expected = Format("Column \"factor\": The default %s is not a finite number", std::string(c.Text));
    // The same table name can be defined in each round because none of these definitions is ever
    // run.
    TTableDefinition* table = Define("ease");
    table->Field("factor", ftReal).Default(c.Value);
    // The refusal comes while the text is being written, before any SQL reaches the engine, and
    // the message names the column at fault.
    EXPECT_EQ(RaisedMessage<ERelationalValueError>([&] { Provider->GenerateCreateTableSQL(*table->GetTableDef()); }),
              expected);
    // front() is "factor" itself: the default columns are not among Fields().
    EXPECT_EQ(RaisedMessage<ERelationalValueError>(
                  [&] { Provider->GenerateAddColumnSQL("ease", table->GetTableDef()->Fields().front()); }),
              expected);
  }
  // Through the schema manager: the error passes on, and no table is made.
  auto* manager = New<TSchemaManager>(Root.get(), &NewProvider<TSQLiteRelationalProvider>, Folder / "nan.db", false);
  // Defining accepts the value without complaint; the error appears only when Apply writes the
  // SQL.
  manager->DefineTable("ease").Field("factor", ftReal).Default(std::nan(""));
  EXPECT_THROW(manager->Apply(), ERelationalValueError);
  EXPECT_FALSE(manager->GetProvider()->TableExists("ease"));
}

#ifdef _WIN32
TEST_F(DDLTest, UnderADecimalCommaTheFingerprintFollowsTheLocaleAndTheSQLDoesNot) {
  TTableDefinition* table = Define("ease");
  table->Field("factor", ftReal).Default(2.5);
  TTableDef* def = table->GetTableDef();
  // Taken before the separator changes, to have something to compare with afterwards.
  const std::string pointFingerprint = def->ComputeDefinitionHash();
  Testing::TUserDecimalSeparator comma(L",");
  // If the switch had not taken effect, the checks below would prove nothing, so the test stops
  // here.
  ASSERT_EQ(UserDecimalSeparator(), ",");
  // The default 2.5 appears as "2,5", so the same definition gives another fingerprint under
  // another separator.
  EXPECT_EQ(def->DefinitionText(), "ease|NDC:0|SD:1|F:factor:2:N:1:U:0:HD:1:D:2,5:HFK:0");
  EXPECT_NE(def->ComputeDefinitionHash(), pointFingerprint);
  const std::string sql = Provider->GenerateCreateTableSQL(*def);
  // SQL must keep the point: in a column list a comma ends the column, and "DEFAULT 2,5" would no
  // longer be one number.
  EXPECT_NE(sql.find("\"factor\" REAL DEFAULT 2.5\r\n"), std::string::npos) << sql;
  Provider->ExecuteSQL(sql);
  Db().Execute("INSERT INTO ease (uuid) VALUES ('u')");
  // Reading 2.5 back shows that the engine took the literal as a number.
  EXPECT_EQ(Scalar(Db(), "SELECT factor FROM ease"), TRelationalValue(2.5));
}
#endif

}  // namespace
}  // namespace Kova
