// Table declarations through the builder, the canonical text they are
// fingerprinted over and the fingerprint itself.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "DataTestSupport.h"
#include "Kova.Platform.MD5.h"

namespace Kova {
namespace {

// Each test builds definitions through TTableDefinition and reads the result from the TTableDef
// that GetTableDef hands out, so nothing here needs a database. Root is passed as the owner of
// each definition; no test frees one itself.
class TableDefTest : public ::testing::Test {
protected:
  // Nothing is looked up by name: two calls with the same name give two separate definitions. The
  // tests that declare "t" again and again rely on starting from a blank one.
  TTableDefinition* Define(const std::string& ATableName) { return New<TTableDefinition>(Root.get(), ATableName); }

  TOwnedPtr<Testing::TTestRoot> Root{New<Testing::TTestRoot>()};
};

TEST_F(TableDefTest, TheCardTagsExampleHasItsTextAndFingerprint) {
  TTableDefinition* tags = Define("card_tags");
  tags->Field("card_uuid", ftText).Field("tag", ftText);
  const TTableDef* def = tags->GetTableDef();
  // The type goes in as a number (ftText as 3), followed by flags: N:1 for a column that allows
  // null, U for unique, HD for a default, HFK for a reference. SD:1 shows that soft delete is on
  // unless it is switched off.
  const std::string text = "card_tags|NDC:0|SD:1|F:card_uuid:3:N:1:U:0:HD:0:HFK:0|F:tag:3:N:1:U:0:HD:0:HFK:0";
  EXPECT_EQ(def->DefinitionText(), text);
  EXPECT_EQ(def->ComputeDefinitionHash(), MD5Hex(text));
  // The line before ties the hash to the text, but would still pass if MD5Hex itself changed. The
  // literal pins the outcome, so a change in either the text or the digest shows.
  EXPECT_EQ(def->ComputeDefinitionHash(), "e133d55fa36db4a60bfb2aa03c207433");
}

TEST_F(TableDefTest, TheTextCarriesEveryDeclaredPart) {
  // Each case declares on a blank table "t" and compares the whole text, so a part that is added,
  // dropped or moved fails the case.
  const struct {
    const char* Name;
    std::function<void(ITableDefinition&)> Declare;
    const char* Text;
  } cases[] = {
      {"fresh", [](ITableDefinition&) {}, "t|NDC:0|SD:1"},
      {"flags", [](ITableDefinition& t) { t.SetSoftDelete(false).SetNoDefaultColumns(); }, "t|NDC:1|SD:0"},
      {"column attributes",
       [](ITableDefinition& t) { t.Field("n", ftBigInt).NotNull().Unique().References("decks", "uuid"); },
       "t|NDC:0|SD:1|F:n:1:N:0:U:1:HD:0:HFK:1:FK:decks:uuid"},
      {"defaults of every kind",
       [](ITableDefinition& t) {
         // An empty value is still a default: column a gets HD:1 and D:(empty), where a column
         // without one has HD:0 and no D part. The others fix the spelling of each kind: the quote
         // in it's is not doubled, true becomes True, 0.0 becomes 0 and 1e20 becomes 1E+20.
         t.Field("a", ftText).Default(TRelationalValue())
             .Field("b", ftText).Default("it's")
             .Field("c", ftInteger).Default(-7)
             .Field("d", ftBigInt).Default(int64_t(-9000000000))
             .Field("e", ftBoolean).Default(true)
             .Field("f", ftReal).Default(0.0)
             .Field("g", ftReal).Default(1e20);
       },
       "t|NDC:0|SD:1|F:a:3:N:1:U:0:HD:1:D:(empty):HFK:0|F:b:3:N:1:U:0:HD:1:D:it's:HFK:0"
       "|F:c:0:N:1:U:0:HD:1:D:-7:HFK:0|F:d:1:N:1:U:0:HD:1:D:-9000000000:HFK:0|F:e:5:N:1:U:0:HD:1:D:True:HFK:0"
       "|F:f:2:N:1:U:0:HD:1:D:0:HFK:0|F:g:2:N:1:U:0:HD:1:D:1E+20:HFK:0"},
      {"indexes and key",
       [](ITableDefinition& t) {
         // The second PrimaryKey call replaces the first, so x does not appear in the text. An
         // index without columns keeps its entry, with nothing between the two colons.
         t.Index("idx_a", {"a", "b"}).Index("idx_empty", {}, true).PrimaryKey({"x"}).PrimaryKey({"a", "b"});
       },
       "t|NDC:0|SD:1|IDX:idx_a:a,b:U:0|IDX:idx_empty::U:1|PK:a,b"},
      // Nothing is escaped: separators inside names go in as they are.
      {"names as given", [](ITableDefinition& t) { t.Field("a|b:c", ftBlob); }, "t|NDC:0|SD:1|F:a|b:c:4:N:1:U:0:HD:0:HFK:0"},
      {"empty names keep their separators", [](ITableDefinition& t) { t.Index("i", {"", "a"}).PrimaryKey({"", "b"}); },
       "t|NDC:0|SD:1|IDX:i:,a:U:0|PK:,b"},
      // Without a column under construction the attribute calls keep nothing.
      {"attributes before any column",
       [](ITableDefinition& t) { static_cast<IFieldBuilder&>(t).NotNull().Default(1).Field("a", ftText); },
       "t|NDC:0|SD:1|F:a:3:N:1:U:0:HD:0:HFK:0"},
  };
  for (const auto& c : cases) {
    TTableDefinition* table = Define("t");
    c.Declare(*table);
    // GetTableDef also closes the column still under construction; without that the last Field of
    // a case would be absent from the text.
    EXPECT_EQ(table->GetTableDef()->DefinitionText(), c.Text) << c.Name;
  }
}

TEST_F(TableDefTest, AColumnJoinsTheDefinitionAtTheNextTableLevelCall) {
  TTableDefinition* table = Define("t");
  table->Field("a", ftText).NotNull();
  // The pointer is kept across the later builder calls: columns flushed afterwards appear in this
  // same object.
  TTableDef* def = table->GetTableDef();
  ASSERT_EQ(def->Fields().size(), 1u);  // GetTableDef flushed it
  table->Field("b", ftInteger).Default(5);
  EXPECT_EQ(def->Fields().size(), 1u);  // pending until the next flush
  // Index is a table-level call, so it first closes the pending column b, together with the
  // default already set on it.
  table->Index("idx_b", {"b"});
  ASSERT_EQ(def->Fields().size(), 2u);
  EXPECT_FALSE(def->Fields()[0].Nullable);
  EXPECT_EQ(def->Fields()[1].DefaultValue, TRelationalValue(5));
}

TEST_F(TableDefTest, EveryKindOfChangeGivesAnotherFingerprint) {
  // The baseline gives a and b different attributes, and the two indexes different names and
  // columns, so that each change below, the swaps included, really alters something.
  const auto declare = [&](const std::string& ATableName) {
    TTableDefinition* table = Define(ATableName);
    table->Field("a", ftText).NotNull().Default("x").Field("b", ftInteger).References("o", "id");
    table->Index("i1", {"a"}).Index("i2", {"b"});
    return table->GetTableDef();
  };
  const std::string fingerprint = declare("t")->ComputeDefinitionHash();
  // Two separate definitions declared alike must agree, otherwise the differences checked below
  // would prove nothing.
  EXPECT_EQ(declare("t")->ComputeDefinitionHash(), fingerprint);
  EXPECT_NE(declare("u")->ComputeDefinitionHash(), fingerprint);

  // The changes write straight into the TTableDef, past the builder, so each touches one part
  // alone. Dropping the default, for instance, clears only HasDefault and leaves the value "x" in
  // place.
  const struct {
    const char* Change;
    std::function<void(TTableDef&)> Apply;
  } changes[] = {
      {"column name", [](TTableDef& d) { d.Fields()[0].Name = "A"; }},
      {"column type", [](TTableDef& d) { d.Fields()[0].FieldType = ftBlob; }},
      {"nullable", [](TTableDef& d) { d.Fields()[0].Nullable = true; }},
      {"unique", [](TTableDef& d) { d.Fields()[0].IsUnique = true; }},
      {"default value", [](TTableDef& d) { d.Fields()[0].DefaultValue = "y"; }},
      {"default dropped", [](TTableDef& d) { d.Fields()[0].HasDefault = false; }},
      {"reference", [](TTableDef& d) { d.Fields()[1].ForeignKey.ColumnName = "uuid"; }},
      {"reference dropped", [](TTableDef& d) { d.Fields()[1].HasForeignKey = false; }},
      {"index name", [](TTableDef& d) { d.Indexes()[0].Name = "i0"; }},
      {"index columns", [](TTableDef& d) { d.Indexes()[0].FieldNames.push_back("b"); }},
      {"index unique", [](TTableDef& d) { d.Indexes()[0].IsUnique = true; }},
      {"column order", [](TTableDef& d) { std::swap(d.Fields()[0], d.Fields()[1]); }},
      {"index order", [](TTableDef& d) { std::swap(d.Indexes()[0], d.Indexes()[1]); }},
      {"primary key", [](TTableDef& d) { d.PrimaryKeyFields({"a"}); }},
      {"soft delete", [](TTableDef& d) { d.SoftDelete(false); }},
      {"default columns", [](TTableDef& d) { d.NoDefaultColumns(true); }},
  };
  for (const auto& c : changes) {
    // A newly declared table for each change: on a shared one the changes would add up, and one
    // that leaves the fingerprint alone would hide behind an earlier one.
    TTableDef* changed = declare("t");
    c.Apply(*changed);
    EXPECT_NE(changed->ComputeDefinitionHash(), fingerprint) << c.Change;
  }
}

TEST_F(TableDefTest, TheDefaultColumnsFollowTheTwoFlags) {
  // Collects the names in the order FieldsWithDefaults returns them, so the comparisons below
  // check the order as well as the set.
  const auto names = [](const TTableDef& ADef) {
    std::vector<std::string> result;
    for (const TFieldDef& field : ADef.FieldsWithDefaults()) result.push_back(field.Name);
    return result;
  };
  TTableDefinition* table = Define("t");
  table->Field("own", ftText);
  EXPECT_EQ(names(*table->GetTableDef()),
            (std::vector<std::string>{"id", "uuid", "created_at_utc", "modified_at_utc", "deleted_at_utc", "own"}));
  // Changes the same definition again. Without soft delete just deleted_at_utc goes; the other
  // default columns stay ahead of the table's own.
  table->SetSoftDelete(false);
  EXPECT_EQ(names(*table->GetTableDef()),
            (std::vector<std::string>{"id", "uuid", "created_at_utc", "modified_at_utc", "own"}));
  // This flag removes every default column, leaving what was declared with Field.
  table->SetNoDefaultColumns();
  EXPECT_EQ(names(*table->GetTableDef()), (std::vector<std::string>{"own"}));
}

TEST_F(TableDefTest, HooksAreKeptUntilReplaced) {
  TTableDefinition* table = Define("t");
  // A hook that was never set converts to false, which is how a caller can tell that there is
  // nothing to run.
  EXPECT_FALSE(table->GetBeforeInsertEvent());
  table->OnBeforeInsert([](TRelationalRecord& r) { r["a"] = 1; });
  // Replaces the hook set just before instead of adding to it: the record below gets b and no a.
  table->OnBeforeInsert([](TRelationalRecord& r) { r["b"] = 2; });
  // Flips the flag instead of setting it, so the true seen below shows both that the hook received
  // the caller's false and that its answer came back through the reference.
  table->OnBeforeDelete([](const std::string&, bool& hard) { hard = !hard; });
  TRelationalRecord record;
  table->GetBeforeInsertEvent()(record);
  EXPECT_EQ(record, (TRelationalRecord{{"b", 2}}));
  bool hard = false;
  table->GetBeforeDeleteEvent()("u", hard);
  EXPECT_TRUE(hard);
  EXPECT_FALSE(table->GetBeforeUpdateEvent());
}

}  // namespace
}  // namespace Kova
