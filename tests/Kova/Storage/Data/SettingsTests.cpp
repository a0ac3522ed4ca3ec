// The back-end settings' rules on real providers, the alias registry of the
// SQLite settings, and the condition records.
#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::Scalar;
using Testing::TDataTest;

// Counts the settings notifications that reach it.
class TCountingProvider : public TSQLiteRelationalProvider {
public:
  using TSQLiteRelationalProvider::TSQLiteRelationalProvider;
  // The count rises before the base class does its own work, so the provider still behaves as the
  // SQLite provider it derives from and the notification is counted even if that work throws.
  void SQLiteSettingsChanged() override {
    ++SQLiteChanges;
    TSQLiteRelationalProvider::SQLiteSettingsChanged();
  }
  // Unlike the SQLite override, this one and the InterBase one only count and do not pass the call
  // on to the base class.
  void PostgreSQLSettingsChanged() override { ++PostgreSQLChanges; }
  void InterBaseSettingsChanged() override { ++InterBaseChanges; }
  int SQLiteChanges = 0;
  int PostgreSQLChanges = 0;
  int InterBaseChanges = 0;
};

// The same, but answering as the PostgreSQL driver.
class TPostgreSQLDriverProvider : public TCountingProvider {
public:
  using TCountingProvider::TCountingProvider;
  // The class still derives from the SQLite provider; this answer alone makes the PostgreSQL
  // settings accept changes and the SQLite settings ignore them.
  std::string GetDriverName() override { return "PG"; }
};

using SettingsTest = TDataTest;

TEST_F(SettingsTest, FreshSQLiteSettingsHoldTheDefaults) {
  const TSQLiteSettings& s = *MakeProvider("fresh.db")->SQLite();
  EXPECT_TRUE(s.WALMode());
  EXPECT_EQ(s.BusyTimeout(), 5000);
  EXPECT_EQ(s.Synchronous(), ssNormal);
  // SQLite reads a negative cache size as KiB rather than pages, so -2000 is about 2 MB whatever
  // the page size.
  EXPECT_EQ(s.CacheSize(), -2000);
  EXPECT_EQ(s.PageSize(), 4096);
  EXPECT_EQ(s.JournalSizeLimit(), -1);
  EXPECT_TRUE(s.GetAttachedDatabases().empty());
}

TEST_F(SettingsTest, OnlyTheOwnBackEndOfAWritableProviderTakesChanges) {
  auto* sqlite = MakeProvider<TCountingProvider>("sqlite.db");
  sqlite->SQLite()->BusyTimeout(5000);  // equal: nothing to tell
  EXPECT_EQ(sqlite->SQLiteChanges, 0);
  sqlite->SQLite()->BusyTimeout(0);  // no range check
  EXPECT_EQ(sqlite->SQLite()->BusyTimeout(), 0);
  EXPECT_EQ(sqlite->SQLiteChanges, 1);
  // Setters of a back end that is not the provider's own drop the value without raising: the
  // timeout stays 0 instead of 100, and the InterBase page size stays 16384 instead of 8192.
  sqlite->PostgreSQL()->StatementTimeout(100);
  sqlite->PostgreSQL()->SearchPath("app");
  sqlite->InterBase()->PageSize(8192);
  EXPECT_EQ(sqlite->PostgreSQL()->StatementTimeout(), 0);
  EXPECT_EQ(sqlite->PostgreSQL()->SearchPath(), "");
  EXPECT_EQ(sqlite->InterBase()->PageSize(), 16384);
  // Counters only go up, so a sum of zero proves that both are zero.
  EXPECT_EQ(sqlite->PostgreSQLChanges + sqlite->InterBaseChanges, 0);

  auto* pg = MakeProvider<TPostgreSQLDriverProvider>("pg.db");
  pg->PostgreSQL()->SearchPath("app");
  pg->SQLite()->WALMode(false);
  EXPECT_EQ(pg->PostgreSQL()->SearchPath(), "app");
  EXPECT_EQ(pg->PostgreSQLChanges, 1);
  EXPECT_TRUE(pg->SQLite()->WALMode());
  EXPECT_EQ(pg->SQLiteChanges, 0);
  // Attaching is stricter than the setters: on another back end it raises instead of doing
  // nothing, and the alias must not be registered.
  EXPECT_EQ(RaisedMessage([&] { pg->SQLite()->AttachDatabase((Folder / "deck.db"), "deck"); }),
            "AttachDatabase is only supported on SQLite backends");
  EXPECT_TRUE(pg->SQLite()->GetAttachedDatabases().empty());

  // This provider answers as SQLite, so being read-only is the only reason left for the WALMode
  // change to be ignored and not notified.
  auto* readOnly = MakeProvider<TCountingProvider>("ro.db", true);
  readOnly->SQLite()->WALMode(false);
  EXPECT_TRUE(readOnly->SQLite()->WALMode());
  EXPECT_EQ(readOnly->SQLiteChanges, 0);
  // Attachments are no setting: a read-only provider accepts them.
  readOnly->SQLite()->AttachDatabase((Folder / "deck.db"), "deck");
  EXPECT_EQ(readOnly->SQLite()->GetAttachedDatabases().at("deck"), (Folder / "deck.db"));
}

TEST_F(SettingsTest, AChangeReachesTheOpenMainConnection) {
  auto* provider = Connected("open.db");
  provider->SQLite()->CacheSize(-4000);
  provider->SQLite()->Synchronous(ssFull);
  // Both values are read back from the connection, not from the settings object, so a setter that
  // only stored its value would fail here. Reading the cache size after the second change also
  // shows that the later change keeps the earlier one.
  EXPECT_EQ(Scalar(*provider->Connection(), "PRAGMA cache_size").AsInt32(), -4000);
  EXPECT_EQ(Scalar(*provider->Connection(), "PRAGMA synchronous").AsInt32(), 2);
}

TEST_F(SettingsTest, AChangeAfterAnAttachKeepsTheAttachedDatabase) {
  Testing::OpenFile((Folder / "deck.db"))->Execute("CREATE TABLE cards (word TEXT)");
  auto* provider = Connected("attached.db");
  provider->SQLite()->AttachDatabase((Folder / "deck.db"), "deck");
  provider->SQLite()->CacheSize(-3000);
  EXPECT_EQ(Scalar(*provider->Connection(), "PRAGMA cache_size").AsInt32(), -3000);
  // The table is empty, so 0 is the right count; had the settings change dropped the attachment,
  // the query would fail for want of the table rather than return 0.
  EXPECT_EQ(Scalar(*provider->Connection(), "SELECT count(*) FROM deck.cards").AsInt32(), 0);
}

TEST_F(SettingsTest, AliasesAreRegisteredOnceAndCaseMatters) {
  auto* provider = MakeProvider("closed.db");
  TSQLiteSettings& s = *provider->SQLite();
  s.AttachDatabase((Folder / "a.db"), "deck");
  // The alias alone decides: a different file under a taken alias is refused, and the map compared
  // below shows that the first path stays.
  EXPECT_EQ(RaisedMessage([&] { s.AttachDatabase((Folder / "b.db"), "deck"); }),
            "Database alias \"deck\" is already attached");
  s.AttachDatabase((Folder / "c.db"), "Deck");
  const std::map<std::string, std::string> expected{{"Deck", (Folder / "c.db")}, {"deck", (Folder / "a.db")}};
  EXPECT_EQ(s.GetAttachedDatabases(), expected);
}

TEST(ConditionRecordTest, CreateKeepsTheValueKind) {
  // IS NULL needs no operand, yet the record keeps the 5 it was given; Create does not match the
  // value against the operator.
  const auto byInt = TRelationalWhereCondition::Create("card_state.due_date", rwoIsNull, 5);
  EXPECT_EQ(byInt.Field, "card_state.due_date");
  EXPECT_EQ(byInt.Operator, rwoIsNull);
  EXPECT_EQ(byInt.Value.Kind(), rvkInt32);
  EXPECT_EQ(byInt.Value.AsInt32(), 5);
  EXPECT_EQ(TRelationalWhereCondition::Create("f", rwoLessThan, 2.5).Value.Kind(), rvkDouble);
  // The same number 5 keeps its wider kind when it arrives as a 64-bit value, whereas the plain
  // int literal above became rvkInt32.
  const auto byValue = TRelationalWhereCondition::Create("f", rwoEquals, TRelationalValue(int64_t(5)));
  EXPECT_EQ(byValue.Value.Kind(), rvkInt64);

  const auto join = TRelationalJoinCondition::Create("card_state.card_uuid", "cards.card_uuid", rwoEquals);
  EXPECT_EQ(join.LeftField, "card_state.card_uuid");
  EXPECT_EQ(join.RightField, "cards.card_uuid");
  EXPECT_EQ(join.Operator, rwoEquals);
}

}  // namespace
}  // namespace Kova
