// The table gateway on a real SQLite file: default columns on insert and
// update, the value checks and every refused call, soft and hard deletes,
// and queries that belong to their caller.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "DataTestSupport.h"
#include "Kova.Platform.Strings.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::Scalar;

// A timestamp as a statement without declared kinds reads it: 32-bit while it fits, 64-bit after.
int64_t Seconds(const TRelationalValue& AValue) {
  // Only the two integer kinds are expected here; an empty value must be ruled out before the
  // call.
  return AValue.Kind() == rvkInt32 ? AValue.AsInt32() : AValue.AsInt64();
}

// Each test starts with three tables in a SQLite file, created through the schema manager. Writes
// and reads go through the gateway from Table(), while Db() runs plain SQL on the manager's
// connection to prepare values the gateway would not write, or to see rows it hides. The gateway
// checks values against the declarations made in SetUp, so a column used in a test has to be
// declared there first, or by the test itself.
class TableTest : public Testing::TDataTest {
protected:
  void SetUp() override {
    Manager = New<TSchemaManager>(Root.get(), &NewProvider<TSQLiteRelationalProvider>, Folder / "table.db", false);
    // The main table has a column of each kind the value checks tell apart, keeps its default
    // columns and uses soft delete. Only user_name has a default of its own.
    Manager->DefineTable("srs_user_state")
        .Field("total_answers", ftInteger)
        .Field("total_response_time_ms", ftBigInt)
        .Field("accuracy", ftReal)
        .Field("user_name", ftText)
        .NotNull()
        .Default("")
        .Field("avatar", ftBlob)
        .Field("is_active", ftBoolean);
    // Keeps the default columns but not soft delete, so deleting from it removes the row.
    Manager->DefineTable("srs_answer_events").Field("card_uuid", ftText).SetSoftDelete(false);
    // Has no uuid column, so Insert has no identifier to fill in or return.
    Manager->DefineTable("srs_card_flags").Field("card_uuid", ftText).SetNoDefaultColumns();
    // Creates the declared tables in the file; the gateway calls in the tests need them to exist.
    Manager->Apply();
  }

  IRelationalTable& Table(const std::string& AName = "srs_user_state") { return Manager->GetTable(AName); }
  TDatabaseConnection& Db() { return *Manager->GetProvider()->Connection(); }
  // Counts with plain SQL, so rows marked as deleted are included, unlike in Get. The name is put
  // between quotes as it is and must not contain a quote itself.
  int32_t Rows(const std::string& ATable) {
    return Scalar(Db(), "SELECT COUNT(*) FROM \"" + ATable + "\"").AsInt32();
  }

  TSchemaManager* Manager = nullptr;
};

TEST_F(TableTest, InsertFillsTheUuidAndBothTimestamps) {
  TRelationalRecord record{{"total_answers", 3}};
  // Insert completes the caller's record in place, so the uuid and the timestamps can be read from
  // it afterwards without another query.
  const std::string uuid = Table().Insert(record);
  EXPECT_EQ(uuid.size(), 22u);
  EXPECT_EQ(record["uuid"], TRelationalValue(uuid));
  ASSERT_EQ(record["created_at_utc"].Kind(), rvkInt64);
  // Equal to the second: both columns get the same moment, so a row that was never updated can be
  // recognised.
  EXPECT_EQ(record["created_at_utc"], record["modified_at_utc"]);
  const int64_t now = TRelationalTable::GetNowUtc();
  // Now is read after the insert; the two seconds allow for the clock moving on between them.
  EXPECT_LE(now - record["created_at_utc"].AsInt64(), 2);

  const TRelationalRecord row = Table().Get(uuid);
  EXPECT_EQ(row.at("total_answers"), TRelationalValue(3));
  EXPECT_EQ(row.at("uuid"), TRelationalValue(uuid));
  EXPECT_EQ(Seconds(row.at("created_at_utc")), record["created_at_utc"].AsInt64());
  EXPECT_TRUE(row.at("deleted_at_utc").IsEmpty());
  EXPECT_EQ(row.at("user_name"), TRelationalValue(""));  // the column's default

  // A given uuid is kept; an empty one is replaced.
  TRelationalRecord given{{"uuid", "my-own-id"}, {"total_answers", 1}};
  EXPECT_EQ(Table().Insert(given), "my-own-id");
  // The column is present but holds an empty value, which for uuid counts the same as leaving it
  // out. Timestamps behave differently, as the next test shows.
  TRelationalRecord empty{{"uuid", TRelationalValue()}, {"total_answers", 1}};
  const std::string replaced = Table().Insert(empty);
  EXPECT_EQ(replaced.size(), 22u);
  EXPECT_NE(replaced, uuid);
  EXPECT_EQ(Rows("srs_user_state"), 3);

  // Without default columns nothing is added, and no uuid is given back.
  TRelationalRecord flag{{"card_uuid", "c1"}};
  // The empty string is the result for a table without a uuid; the insert itself did succeed, as
  // the row count shows.
  EXPECT_EQ(Table("srs_card_flags").Insert(flag), "");
  EXPECT_EQ(flag, (TRelationalRecord{{"card_uuid", "c1"}}));
  EXPECT_EQ(Rows("srs_card_flags"), 1);
}

TEST_F(TableTest, AnExplicitEmptyTimestampIsWrittenAsNullAndRefused) {
  TRelationalRecord record{{"created_at_utc", TRelationalValue()}, {"total_answers", 1}};
  // A timestamp is filled in only when its column is absent from the record. Here it is present
  // and empty, so it reaches the database as NULL and the refusal comes from there, not from the
  // gateway's own checks.
  EXPECT_THROW(Table().Insert(record), EDatabaseError);
  EXPECT_TRUE(record.at("created_at_utc").IsEmpty());
  EXPECT_EQ(Rows("srs_user_state"), 0);
}

TEST_F(TableTest, UpdateStampsTheRowAndMayRenameIt) {
  TRelationalRecord record{{"total_answers", 1}};
  const std::string uuid = Table().Insert(record);
  // Moves both timestamps far into the past. Otherwise the update could fall within the same
  // second as the insert and a stamp would not be noticed.
  Db().Execute("UPDATE srs_user_state SET modified_at_utc = 5, created_at_utc = 5");

  // Its own modified_at_utc is overwritten; a name differing in case is the declared column.
  TRelationalRecord change{{"TOTAL_answers", 7}, {"modified_at_utc", int64_t(1)}};
  EXPECT_TRUE(Table().Update(uuid, change));
  EXPECT_GE(change.at("modified_at_utc").AsInt64(), TRelationalTable::GetNowUtc() - 2);
  TRelationalRecord row = Table().Get(uuid);
  EXPECT_EQ(row.at("total_answers"), TRelationalValue(7));
  // The update leaves created_at_utc at the 5 set by hand.
  EXPECT_EQ(row.at("created_at_utc"), TRelationalValue(int64_t(5)));
  EXPECT_EQ(Seconds(row.at("modified_at_utc")), change.at("modified_at_utc").AsInt64());

  // The uuid argument finds the row and the uuid in the record is the new value, so the old name
  // finds nothing afterwards.
  TRelationalRecord rename{{"uuid", "renamed"}};
  EXPECT_TRUE(Table().Update(uuid, rename));
  EXPECT_TRUE(Table().Get(uuid).empty());
  EXPECT_EQ(Table().Get("renamed").at("total_answers"), TRelationalValue(7));

  TRelationalRecord nobody{{"total_answers", 1}};
  // No matching row is reported as false and is not an error.
  EXPECT_FALSE(Table().Update("no-such-row", nobody));
}

// A write by key reaches the one row that holds every value of the key,
// even when a key column is also set, and reports when there is none.
TEST_F(TableTest, UpdateByKeyWritesOnlyTheRowOfItsKey) {
  const auto insert = [&](const char* AName, int32_t AAnswers) {
    TRelationalRecord record{{"user_name", AName}, {"total_answers", AAnswers}};
    return Table().Insert(record);
  };
  const std::string ann = insert("ann", 1);
  const std::string bob = insert("bob", 1);
  // Now (ann, 1), (bob, 1) and (ann, 2) exist: neither column alone identifies the first row, so a
  // key matched on only one of its columns would reach a wrong one.
  insert("ann", 2);

  TRelationalRecord change{{"total_answers", 5}};
  // total_answers is in both the key and the change: the row is found by the old value 1 and then
  // gets 5.
  EXPECT_TRUE(Table().UpdateByKey({{"user_name", "bob"}, {"total_answers", 1}}, change));
  EXPECT_TRUE(change.contains("modified_at_utc"));
  EXPECT_EQ(Table().Get(bob).at("total_answers"), TRelationalValue(5));
  EXPECT_EQ(Table().Get(ann).at("total_answers"), TRelationalValue(1));

  TRelationalRecord rename{{"user_name", "cid"}};
  EXPECT_TRUE(Table().UpdateByKey({{"user_name", "ann"}, {"total_answers", 1}}, rename));
  EXPECT_EQ(Table().Get(ann).at("user_name"), TRelationalValue("cid"));
  // The one left is (ann, 2), which shares only the name with the key.
  EXPECT_EQ(Scalar(Db(), "SELECT COUNT(*) FROM srs_user_state WHERE user_name = 'ann'"), TRelationalValue(1));

  TRelationalRecord nobody{{"total_answers", 9}};
  EXPECT_FALSE(Table().UpdateByKey({{"user_name", "dan"}}, nobody));
  EXPECT_EQ(Scalar(Db(), "SELECT COUNT(*) FROM srs_user_state WHERE total_answers = 9"), TRelationalValue(0));
}

// Every read of the table gives each column's declared kind, however small
// the value, so that a row read can be written back as it is.
TEST_F(TableTest, ARowReadBackKeepsItsDeclaredKindsAndWritesBackUnchanged) {
  // The 7 would fit in 32 bits and the 2.0 could pass for an integer, so only the declared kind
  // can tell how they must be read back.
  TRelationalRecord record{{"total_answers", 3}, {"total_response_time_ms", int64_t(7)}, {"accuracy", 2.0},
                           {"is_active", true}};
  const std::string uuid = Table().Insert(record);
  // Written by hand, as another program might: integers in the 64-bit, Boolean and real columns.
  TRelationalRecord other{{"total_answers", 4}};
  const std::string otherUuid = Table().Insert(other);
  // Plain SQL goes past the gateway's checks: a number too large for 32 bits, an integer in the
  // real column, and a 2 where a Boolean is expected.
  Db().Execute("UPDATE srs_user_state SET total_response_time_ms = 5000000000, accuracy = 1, is_active = 2 WHERE uuid = '" +
               otherUuid + "'");

  // Text columns and those that are empty in these rows are left out, since an empty value has no
  // declared kind to show.
  const std::map<std::string, TRelationalValueKind> kinds{
      {"id", rvkInt32},      {"created_at_utc", rvkInt64}, {"modified_at_utc", rvkInt64},
      {"total_answers", rvkInt32}, {"total_response_time_ms", rvkInt64}, {"accuracy", rvkDouble},
      {"is_active", rvkBoolean}};
  const auto expectKinds = [&](const TRelationalRecord& ARow) {
    for (const auto& [column, kind] : kinds) EXPECT_EQ(ARow.at(column).Kind(), kind) << column;
  };
  TRelationalRecord row = Table().Get(uuid);
  expectKinds(row);
  EXPECT_EQ(row.at("total_response_time_ms"), TRelationalValue(int64_t(7)));
  EXPECT_EQ(row.at("is_active"), TRelationalValue(true));
  // Writes the whole row back, id and default columns included. A column read with another kind
  // than declared would be refused by Update's check.
  EXPECT_TRUE(Table().Update(uuid, row));
  // Update has put a new stamp into row as well, so this column is taken out of both records and
  // the rest must match exactly.
  row.erase("modified_at_utc");
  TRelationalRecord again = Table().Get(uuid);
  again.erase("modified_at_utc");
  EXPECT_EQ(again, row);

  TRelationalRecord byHand = Table().Get(otherUuid);
  expectKinds(byHand);
  EXPECT_EQ(byHand.at("total_response_time_ms"), TRelationalValue(int64_t(5000000000)));
  EXPECT_EQ(byHand.at("accuracy"), TRelationalValue(1.0));
  // The 2 written by hand reads as true: any whole number other than zero would be lost as a
  // Boolean if only 1 counted.
  EXPECT_EQ(byHand.at("is_active"), TRelationalValue(true));
  EXPECT_TRUE(Table().Update(otherUuid, byHand));

  // The table's queries read the same kinds, in records and in value lists.
  TRelationalQueryPtr query = Table().Query();
  // The order matters for the value lists below, where the row with 7 must come before the one
  // with 5000000000.
  query->OrderBy("id", rodAscending);
  const std::vector<TRelationalRecord> rows = query->All();
  ASSERT_EQ(rows.size(), 2u);
  for (const TRelationalRecord& each : rows) expectKinds(each);
  expectKinds(Table().Query()->Where("uuid", rwoEquals, uuid).First());
  // The query is used again after All: the new selection applies and the order set earlier still
  // holds.
  query->Select({"total_response_time_ms", "is_active", "accuracy"});
  std::vector<TRelationalValueList> lists;
  query->Each([&](const TRelationalValueList& AValues) { lists.push_back(AValues); });
  // Values come in the order of the selection, not of the declaration, and carry the same kinds as
  // in records.
  EXPECT_EQ(lists, (std::vector<TRelationalValueList>{{int64_t(7), true, 2.0}, {int64_t(5000000000), true, 1.0}}));
  // A statement told nothing reads integers as the engine keeps them, 32 bits when they fit.
  EXPECT_EQ(Scalar(Db(), "SELECT total_response_time_ms FROM srs_user_state WHERE uuid = '" + uuid + "'"),
            TRelationalValue(7));
}

// Each column list writes its own columns, whichever list came before it,
// also with two threads writing the same table at once.
TEST_F(TableTest, WritesOfDifferentColumnListsEachWriteTheirOwnColumns) {
  // Mixes two insert lists with two update lists. For i = 6 the row gets the name n6, accuracy 3.0
  // and is_active true; for i = 7 it gets neither name nor flag, only accuracy 3.5.
  const auto write = [this](int32_t AFrom) {
    for (int32_t i = AFrom; i < AFrom + 40; ++i) {
      TRelationalRecord record = i % 2 ? TRelationalRecord{{"total_answers", i}}
                                       : TRelationalRecord{{"total_answers", i}, {"user_name", Format("n%d", i)}};
      const std::string uuid = Table().Insert(record);
      TRelationalRecord change = i % 3 ? TRelationalRecord{{"accuracy", i / 2.0}}
                                       : TRelationalRecord{{"accuracy", i / 2.0}, {"is_active", true}};
      EXPECT_TRUE(Table().Update(uuid, change)) << i;
    }
  };
  // The check is inside the thread because an exception leaving a thread function ends the whole
  // program. Starting at 1000 keeps its numbers apart from the 0 to 39 written here.
  std::thread other([&] { EXPECT_NO_THROW(write(1000)); });
  EXPECT_NO_THROW(write(0));
  // Must come before the count, which needs both sets of 40 rows to be complete.
  other.join();

  ASSERT_EQ(Rows("srs_user_state"), 80);
  for (const TRelationalRecord& row : Table().Query()->All()) {
    // total_answers holds the i the row was written with, so the expected values can be worked out
    // again without knowing the order of the rows.
    const int32_t i = row.at("total_answers").AsInt32();
    // Odd rows were inserted without a name and therefore show the column's default, an empty
    // string and not an empty value.
    EXPECT_EQ(row.at("user_name"), TRelationalValue(i % 2 ? std::string() : Format("n%d", i))) << i;
    EXPECT_EQ(row.at("accuracy"), TRelationalValue(i / 2.0)) << i;
    EXPECT_EQ(row.at("is_active"), i % 3 ? TRelationalValue() : TRelationalValue(true)) << i;
  }
}

// Lists of one length whose first and last names agree, as the default
// columns make them, differ only inside: each writes its own columns, in turn.
TEST_F(TableTest, ColumnListsThatDifferOnlyInsideEachWriteTheirOwnColumns) {
  // Both inserts have two columns of their own and share total_answers; both updates share
  // accuracy. A statement chosen by length and outer names alone would put the second case's
  // values into the first case's columns.
  const struct {
    TRelationalRecord Insert;
    TRelationalRecord Update;
  } cases[] = {
      {{{"total_answers", 1}, {"is_active", true}}, {{"accuracy", 1.5}, {"avatar", "a"}}},
      {{{"total_answers", 2}, {"user_name", "b"}}, {{"accuracy", 2.5}, {"is_active", false}}},
  };
  // The second round comes back to each list after the other has been used, so a statement that
  // was kept is tried as well as a new one.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      // Works on copies, because the calls add default columns to the record they are given; the
      // cases must stay as declared for the next round and for the comparison.
      TRelationalRecord insert = c.Insert, update = c.Update;
      const std::string uuid = Table().Insert(insert);
      ASSERT_TRUE(Table().Update(uuid, update));
      const TRelationalRecord row = Table().Get(uuid);
      for (const TRelationalRecord& written : {c.Insert, c.Update})
        for (const auto& [name, value] : written) EXPECT_EQ(row.at(name), value) << name << " in round " << round;
    }
  }
}

TEST_F(TableTest, SoftDeleteMarksOnceAndHardDeleteRemoves) {
  TRelationalRecord record{{"total_answers", 1}};
  const std::string uuid = Table().Insert(record);
  // An old value that a soft delete must leave alone; a stamp by Delete would replace the 5.
  Db().Execute("UPDATE srs_user_state SET modified_at_utc = 5");

  EXPECT_TRUE(Table().Delete(uuid));
  // Read with plain SQL, since Get no longer returns a marked row.
  const TRelationalValue mark = Scalar(Db(), "SELECT deleted_at_utc FROM srs_user_state");
  EXPECT_GE(Seconds(mark), TRelationalTable::GetNowUtc() - 2);
  EXPECT_EQ(Scalar(Db(), "SELECT modified_at_utc FROM srs_user_state"), TRelationalValue(5));
  // A mark that the clock could not give, so a second Delete writing a new one would be seen.
  Db().Execute("UPDATE srs_user_state SET deleted_at_utc = 9");
  EXPECT_FALSE(Table().Delete(uuid));  // already marked: the first mark stays
  EXPECT_EQ(Scalar(Db(), "SELECT deleted_at_utc FROM srs_user_state"), TRelationalValue(9));
  EXPECT_TRUE(Table().Get(uuid).empty());
  TRelationalRecord change{{"total_answers", 2}};
  EXPECT_TRUE(Table().Update(uuid, change));  // updates see marked rows
  // The row is still stored after the delete; it is only hidden from Get.
  EXPECT_EQ(Rows("srs_user_state"), 1);

  TRelationalRecord event{{"card_uuid", "c1"}};
  const std::string eventUuid = Table("srs_answer_events").Insert(event);
  EXPECT_TRUE(Table("srs_answer_events").Delete(eventUuid));
  EXPECT_EQ(Rows("srs_answer_events"), 0);
  // The row is really gone, so there is nothing left to delete and the result is false.
  EXPECT_FALSE(Table("srs_answer_events").Delete(eventUuid));
}

TEST_F(TableTest, ABeforeDeleteHookChoosesHardDeleteForItsCall) {
  bool hard = true;
  // The hook captures hard by reference, so changing the variable later changes what the same hook
  // answers.
  Manager->DefineTable("srs_user_state").OnBeforeDelete([&](const std::string&, bool& AHardDelete) {
    // The flag arrives as false in the second call too: the hard delete chosen in the first one
    // does not carry over.
    EXPECT_FALSE(AHardDelete);
    AHardDelete = hard;
  });
  TRelationalRecord first{{"total_answers", 1}}, second{{"total_answers", 2}};
  const std::string removed = Table().Insert(first);
  const std::string marked = Table().Insert(second);
  EXPECT_TRUE(Table().Delete(removed));
  hard = false;
  EXPECT_TRUE(Table().Delete(marked));
  // The first row was removed and the second only marked, so one row remains and it has a deletion
  // time.
  EXPECT_EQ(Rows("srs_user_state"), 1);
  EXPECT_FALSE(Scalar(Db(), "SELECT deleted_at_utc FROM srs_user_state").IsEmpty());
}

// Hooks set once the gateway exists see each of its writes first.
TEST_F(TableTest, HooksSetLaterSeeEveryWrite) {
  // Taken before the hooks are set on purpose: a gateway that copied its hooks when it was created
  // would miss them.
  IRelationalTable& table = Table();
  Manager->DefineTable("srs_user_state")
      .OnBeforeInsert([](TRelationalRecord& ARecord) { ARecord["user_name"] = "inserted"; })
      .OnBeforeUpdate([](TRelationalRecord& ARecord) { ARecord["user_name"] = "updated"; })
      .OnBeforeDelete([](const std::string&, bool& AHardDelete) { AHardDelete = true; });
  TRelationalRecord record{{"total_answers", 1}};
  const std::string uuid = table.Insert(record);
  // The record had no user_name at all; a column added by the hook is written like one given by
  // the caller.
  EXPECT_EQ(table.Get(uuid).at("user_name"), TRelationalValue("inserted"));
  TRelationalRecord change{{"total_answers", 2}};
  EXPECT_TRUE(table.Update(uuid, change));
  EXPECT_EQ(table.Get(uuid).at("user_name"), TRelationalValue("updated"));
  EXPECT_TRUE(table.Delete(uuid));
  // The table uses soft delete, so an empty table shows that the hook's choice was followed.
  EXPECT_EQ(Rows("srs_user_state"), 0);
}

TEST_F(TableTest, EveryRefusedCallHasItsMessageAndWritesNothing) {
  TRelationalRecord existing{{"total_answers", 1}};
  const std::string uuid = Table().Insert(existing);
  ITableDefinition& definition = Manager->DefineTable("srs_user_state");
  TSQLiteRelationalProvider* provider = Connected("other.db");
  // Builds a gateway directly, past the manager, so that one part at a time can be left out: the
  // connection, the provider or the name.
  const auto table = [&](TDatabaseConnection* AConnection, TRelationalProvider* AProvider, const char* AName) {
    return New<TRelationalTable>(Root.get(), AConnection, AName, &definition, AProvider);
  };
  TRelationalTable* noConnection = table(nullptr, provider, "t");
  TRelationalTable* noProvider = table(provider->Connection(), nullptr, "t");
  TRelationalTable* noName = table(provider->Connection(), provider, "");
  // Takes the record by value: Insert wants one it can change, and the cases pass temporary ones.
  const auto insert = [&](TRelationalRecord ARecord) { Table().Insert(ARecord); };
  const auto update = [&](TRelationalRecord ARecord) { Table().Update(uuid, ARecord); };
  // A valid record, so that a refusal can only come from the uuid, the key or the gateway's
  // missing part.
  TRelationalRecord some{{"total_answers", 1}};

  // Kinds must match exactly, with no widening: a 32-bit 1 is refused for the 64-bit and the real
  // column, and a 64-bit 1 for the 32-bit one. A blob column takes strings.
  const struct {
    std::function<void()> Call;
    const char* Message;
  } cases[] = {
      {[&] { insert({{"total_answers", int64_t(1)}}); }, "TRelationalTable.Insert: Field \"total_answers\" expects Integer"},
      {[&] { insert({{"total_response_time_ms", 1}}); },
       "TRelationalTable.Insert: Field \"total_response_time_ms\" expects Int64"},
      {[&] { insert({{"accuracy", 1}}); }, "TRelationalTable.Insert: Field \"accuracy\" expects Double"},
      {[&] { insert({{"user_name", true}}); }, "TRelationalTable.Insert: Field \"user_name\" expects string"},
      {[&] { insert({{"avatar", 1}}); }, "TRelationalTable.Insert: Field \"avatar\" expects string"},
      {[&] { insert({{"is_active", "yes"}}); }, "TRelationalTable.Insert: Field \"is_active\" expects Boolean"},
      {[&] { insert({{"nickname", "x"}}); }, "TRelationalTable.Insert: Field \"nickname\" not declared in schema"},
      {[&] { insert({{"", 1}}); }, "TRelationalTable.Insert: Field name is empty"},
      {[&] { insert({}); }, "TRelationalTable.Insert: Record is empty"},
      {[&] { update({{"is_active", 1}}); }, "TRelationalTable.Update: Field \"is_active\" expects Boolean"},
      {[&] { update({{"nickname", "x"}}); }, "TRelationalTable.Update: Field \"nickname\" not declared in schema"},
      {[&] { update({{"", 1}}); }, "TRelationalTable.Update: Field name is empty"},
      {[&] { update({}); }, "TRelationalTable.Update: Record is empty"},
      {[&] { Table().Update("", some); }, "TRelationalTable.Update: Uuid is empty"},
      {[&] { Table().UpdateByKey({}, some); }, "TRelationalTable.UpdateByKey: Key is empty"},
      {[&] { Table().UpdateByKey({{"nickname", "x"}}, some); },
       "TRelationalTable.UpdateByKey: Field \"nickname\" not declared in schema"},
      {[&] { Table().Delete(""); }, "TRelationalTable.Delete: Uuid is empty"},
      {[&] { Table().Get(""); }, "TRelationalTable.Get: Uuid is empty"},
      {[&] { noConnection->Query(); }, "TRelationalTable.Query: Connection is nil"},
      {[&] { noConnection->Insert(some); }, "TRelationalTable.Insert: Connection is nil"},
      {[&] { noProvider->Update(uuid, some); }, "TRelationalTable.Update: Provider is nil"},
      {[&] { noProvider->Delete(uuid); }, "TRelationalTable.Delete: Provider is nil"},
      {[&] { noName->Get(uuid); }, "TRelationalTable.Get: TableName is empty"},
      {[&] { noName->Query(); }, "TRelationalTable.Query: TableName is empty"},
  };
  // Twice: the second time a refused write finds its column list kept.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      const std::string message = RaisedMessage<EAssertionFailed>(c.Call);
      // Compares only the text before the first " (", leaving out whatever the assertion appends
      // there. Without such a part find returns npos and substr keeps the whole message.
      EXPECT_EQ(message.substr(0, message.find(" (")), c.Message) << "in round " << round;
    }
  }
  // The old row is as it was and nothing else was written.
  EXPECT_EQ(Rows("srs_user_state"), 1);
  EXPECT_EQ(Table().Get(uuid).at("total_answers"), TRelationalValue(1));
  // Empty values pass every check.
  TRelationalRecord nulls{{"total_answers", TRelationalValue()}, {"is_active", TRelationalValue()}};
  EXPECT_EQ(Table().Insert(nulls).size(), 22u);
}

// Names holding a quote, brackets, spaces or keywords, through every
// statement the layer writes: the table, its index and a column added later,
// the gateway's writes and reads, and a query with an alias.
TEST_F(TableTest, AnyNameStaysOneName) {
  // The name holds the quote that ends a quoted SQL name, so it stays in one piece only if each
  // statement doubles it.
  const std::string table = "say \"hi\" [order]";
  Manager->DefineTable(table)
      .Field("select", ftText)
      .Field("a\"b", ftInteger)
      .Field("x]", ftText)
      .Field("my \"col\"", ftText)
      .Index("by \"a\"", {"a\"b"}, true);
  // Adds the new table to the file that SetUp has already prepared.
  Manager->Apply();
  TRelationalRecord row{{"select", "s"}, {"a\"b", 1}, {"x]", "x"}, {"my \"col\"", "m"}};
  const std::string uuid = Table(table).Insert(row);
  EXPECT_THROW(Table(table).Insert(row), EDatabaseError);  // the unique index holds

  // A second manager adds a unique column, and its index named after the table.
  auto* later = New<TSchemaManager>(Root.get(), &NewProvider<TSQLiteRelationalProvider>, Folder / "table.db", false);
  // Repeats the full declaration and adds group, a keyword, as a unique column. The table exists
  // by now, so Apply has to add the column to it.
  later->DefineTable(table)
      .Field("select", ftText)
      .Field("a\"b", ftInteger)
      .Field("x]", ftText)
      .Field("my \"col\"", ftText)
      .Field("group", ftText)
      .Unique()
      .Index("by \"a\"", {"a\"b"}, true);
  later->Apply();
  // The index for the added column is named uq_, table, _, column, so the quotes and brackets of
  // the table name end up inside an index name too.
  EXPECT_TRUE(later->GetProvider()->IndexExists(table, "uq_" + table + "_group"));

  TRelationalRecord change{{"a\"b", 2}, {"group", "g"}};
  EXPECT_TRUE(later->GetTable(table).Update(uuid, change));
  const TRelationalRecord stored = later->GetTable(table).Get(uuid);
  EXPECT_EQ(stored.at("a\"b"), TRelationalValue(2));
  EXPECT_EQ(stored.at("group"), TRelationalValue("g"));

  TRelationalQueryPtr query = later->GetTable(table).Query();
  // A name with a space is given to the query already quoted by the provider, in Select as well as
  // in Where.
  const std::string spaced = later->GetProvider()->QuoteIdentifier("my \"col\"");
  // The part before the dot is the alias t", the part after it the column; the record below is
  // keyed by the plain column name, without alias or quotes.
  query->Select({"t\".select", "a\"b", spaced})
      .From(table, "t\"")
      .Where("x]", rwoEquals, "x")
      .Where(spaced, rwoEquals, "m")
      .OrderBy("t\".a\"b", rodAscending);
  EXPECT_EQ(query->First(), (TRelationalRecord{{"select", "s"}, {"a\"b", 2}, {"my \"col\"", "m"}}));
  EXPECT_TRUE(later->GetTable(table).Delete(uuid));
  EXPECT_TRUE(later->GetTable(table).Get(uuid).empty());
}

TEST_F(TableTest, QueriesBelongToTheirCaller) {
  // The number of owned objects is read from the concrete gateway, so the cast has to succeed
  // before the rest makes sense.
  auto* table = dynamic_cast<TRelationalTable*>(&Table());
  ASSERT_NE(table, nullptr);
  const int before = table->OwnedObjectCount();
  // Each query is released at the end of its statement. If the gateway owned them, the count would
  // have grown by 100.
  for (int i = 0; i < 100; ++i) table->Query()->Where("total_answers", rwoEquals, i).Count();
  EXPECT_EQ(table->OwnedObjectCount(), before);

  for (int i = 1; i <= 3; ++i) {
    TRelationalRecord record{{"total_answers", i}, {"user_name", "u" + std::to_string(i)}};
    Table().Insert(record);
  }
  TRelationalQueryPtr parent = Table().Query();
  {
    // Lives only in this block and is destroyed before the parent runs, so the parent cannot
    // depend on the caller's pointer.
    TRelationalQueryPtr sub = Table().Query();
    // Selects the names u2 and u3; u1 has 1 answer and falls below the limit.
    sub->Select({"user_name"}).Where("total_answers", rwoGreaterOrEqual, 2);
    parent->WhereIn("user_name", sub.get()).OrderBy("user_name", rodAscending);
  }
  // The caller's sub-query is gone; the parent still has its own.
  const std::vector<TRelationalRecord> rows = parent->All();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("user_name"), TRelationalValue("u2"));
  EXPECT_EQ(rows[1].at("user_name"), TRelationalValue("u3"));
  parent.reset();
  // Releasing the parent, with the sub-query it holds, leaves nothing behind in the gateway.
  EXPECT_EQ(table->OwnedObjectCount(), before);
}

}  // namespace
}  // namespace Kova
