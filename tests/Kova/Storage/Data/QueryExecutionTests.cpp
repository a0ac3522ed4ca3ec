// Running relational queries on a real SQLite file: rows (as records and as
// value lists), first row, count and existence, and long IN lists split into
// statements of 500 values with the other parameters bound again in each, the
// query left as it was.
#include <gtest/gtest.h>

#include "Kova.Platform.Strings.h"

#include "DataTestSupport.h"

namespace Kova {
namespace {

// "v0000", "v0001", ...: the uuid of row i.
std::string Key(int AIndex) { return Format("v%04d", AIndex); }

TRelationalValueList Keys(int ACount, int AFirst = 0) {
  TRelationalValueList keys;
  for (int i = AFirst; i < AFirst + ACount; ++i) keys.push_back(Key(i));
  return keys;
}

class QueryExecutionTest : public Testing::TDataTest {
protected:
  void SetUp() override {
    Provider = MakeProvider("run.db");
    // Every statement on the cards as it starts to run.
    Provider->Connection()->OnTrace = [this](const std::string& ASQL) {
      if (ASQL.find("FROM \"cards\"") != std::string::npos) Statements.push_back(ASQL);
    };
    Provider->Connect();
    // 1,200 cards; even ones in deck d1, odd ones in d2.
    Provider->ExecuteSQL(
        "CREATE TABLE cards (uuid TEXT, deck TEXT, n INTEGER);"
        "WITH RECURSIVE i(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM i WHERE n < 1199) "
        "INSERT INTO cards SELECT printf('v%04d', n), CASE n % 2 WHEN 0 THEN 'd1' ELSE 'd2' END, n FROM i");
  }

  TRelationalQuery* Query() { return New<TRelationalQuery>(Root.get(), Provider->Connection(), Provider, "cards"); }

  // How many values each traced statement had in its IN list (parameters after the first).
  std::vector<size_t> InListSizes() const {
    std::vector<size_t> sizes;
    for (const std::string& sql : Statements) {
      const size_t in = sql.find(" IN (");
      if (in == std::string::npos) continue;
      const size_t end = sql.find(')', in);
      size_t count = 0;
      for (size_t at = sql.find(":p", in); at < end; at = sql.find(":p", at + 1)) ++count;
      sizes.push_back(count);
    }
    return sizes;
  }

  size_t BoundParams(TRelationalQuery* AQuery) {
    std::vector<TRelationalQueryParam> params;
    AQuery->BuildSQL(rqmNormal, params);
    return params.size();
  }

  TSQLiteRelationalProvider* Provider = nullptr;
  std::vector<std::string> Statements;
};

TEST_F(QueryExecutionTest, LongInListsRunInBatchesOf500) {
  using Sizes = std::vector<size_t>;
  const struct {
    int Values;
    Sizes Batches;
  } cases[] = {{500, {500}}, {501, {500, 1}}, {1200, {500, 500, 200}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Values);
    TRelationalQuery* query = Query();
    // The deck condition comes first, so its parameter is :p1 in every batch.
    query->Where("deck", rwoEquals, "d1").Where("uuid", rwoIn, Keys(c.Values)).OrderBy("n", rodAscending);
    const int expected = (c.Values + 1) / 2;  // the even ones

    Statements.clear();
    const std::vector<TRelationalRecord> rows = query->All();
    EXPECT_EQ(InListSizes(), c.Batches);
    ASSERT_EQ(rows.size(), size_t(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].at("uuid"), TRelationalValue(Key(int(i) * 2)));
      EXPECT_EQ(rows[i].at("deck"), TRelationalValue("d1"));
    }

    Statements.clear();
    EXPECT_EQ(query->Count(), expected);
    EXPECT_EQ(InListSizes(), c.Batches);

    Statements.clear();
    EXPECT_TRUE(query->Exists());
    EXPECT_EQ(InListSizes(), Sizes{500});  // the first batch already finds a row

    // Each gives the same rows as values in the order of the select list.
    Statements.clear();
    query->Select({"n", "uuid"});
    std::vector<TRelationalValueList> values;
    query->Each([&](const TRelationalValueList& ARow) { values.push_back(ARow); });
    EXPECT_EQ(InListSizes(), c.Batches);
    ASSERT_EQ(values.size(), size_t(expected));
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(values[i], (TRelationalValueList{int32_t(i) * 2, Key(int(i) * 2)}));

    // The query holds its whole list again.
    EXPECT_EQ(BoundParams(query), size_t(c.Values) + 1);
  }
}

TEST_F(QueryExecutionTest, ExistsGoesOnUntilABatchFindsARow) {
  TRelationalQuery* query = Query();
  // Only the last 200 of 1,200 values name existing cards.
  TRelationalValueList keys = Keys(1000, 5000);
  const TRelationalValueList real = Keys(200, 1000);
  keys.insert(keys.end(), real.begin(), real.end());
  query->Where("uuid", rwoIn, keys);
  Statements.clear();
  EXPECT_TRUE(query->Exists());
  EXPECT_EQ(InListSizes(), (std::vector<size_t>{500, 500, 200}));

  TRelationalQuery* none = Query();
  none->Where("uuid", rwoIn, Keys(1200, 5000));
  EXPECT_FALSE(none->Exists());
  EXPECT_EQ(none->Count(), 0);
  EXPECT_TRUE(none->All().empty());
}

TEST_F(QueryExecutionTest, LimitActsWithinEachBatch) {
  TRelationalQuery* query = Query();
  query->Where("uuid", rwoIn, Keys(1200)).OrderBy("n", rodDescending).Limit(10);
  const std::vector<TRelationalRecord> rows = query->All();
  ASSERT_EQ(rows.size(), 30u);
  // Batch by batch: the ten highest of each slice.
  EXPECT_EQ(rows[0].at("n"), TRelationalValue(499));
  EXPECT_EQ(rows[10].at("n"), TRelationalValue(999));
  EXPECT_EQ(rows[20].at("n"), TRelationalValue(1199));
}

TEST_F(QueryExecutionTest, ListsThatAreNotSplit) {
  TRelationalQuery* anyOf = Query();
  anyOf->WhereAny({TRelationalWhereCondition::Create("uuid", rwoIn, Keys(600)),
                   TRelationalWhereCondition::Create("n", rwoEquals, 1199)});
  Statements.clear();
  EXPECT_EQ(anyOf->Count(), 601);
  EXPECT_EQ(InListSizes(), std::vector<size_t>{600});

  TRelationalQuery* notIn = Query();
  notIn->Where("uuid", rwoNotIn, Keys(1100));
  Statements.clear();
  const std::vector<TRelationalRecord> rows = notIn->All();
  EXPECT_EQ(Statements.size(), 1u);
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows[0].at("uuid"), TRelationalValue("v1100"));
}

TEST_F(QueryExecutionTest, ALongListOfNumbersIsRefusedBeforeAnyStatement) {
  TRelationalValueList numbers;
  for (int32_t i = 0; i < 501; ++i) numbers.emplace_back(i);
  TRelationalQuery* query = Query();
  query->Where("n", rwoIn, numbers);
  Statements.clear();
  EXPECT_THROW(query->All(), ERelationalValueError);
  EXPECT_THROW(query->Count(), ERelationalValueError);
  EXPECT_TRUE(Statements.empty());
  EXPECT_EQ(BoundParams(query), 501u);
}

TEST_F(QueryExecutionTest, FirstAsksForOneRowUnlessALimitIsSet) {
  TRelationalQuery* query = Query();
  query->Where("deck", rwoEquals, "d2").OrderBy("n", rodDescending);
  Statements.clear();
  const TRelationalRecord first = query->First();
  EXPECT_EQ(first.at("n"), TRelationalValue(1199));
  EXPECT_EQ(first.at("uuid"), TRelationalValue("v1199"));
  ASSERT_EQ(Statements.size(), 1u);
  EXPECT_NE(Statements[0].find(" LIMIT 1"), std::string::npos);
  std::vector<TRelationalQueryParam> params;
  EXPECT_EQ(query->BuildSQL(rqmNormal, params).find("LIMIT"), std::string::npos);  // put back

  query->Limit(5);
  Statements.clear();
  EXPECT_EQ(query->First().at("n"), TRelationalValue(1199));
  EXPECT_NE(Statements[0].find(" LIMIT 5"), std::string::npos);

  TRelationalQuery* none = Query();
  none->Where("deck", rwoEquals, "d9");
  EXPECT_TRUE(none->First().empty());
  EXPECT_EQ(none->Count(), 0);
  EXPECT_FALSE(none->Exists());
  EXPECT_TRUE(none->All().empty());

  // A failing statement also puts the limit back.
  TRelationalQuery* broken = Query();
  broken->Where("no_such_column", rwoEquals, 1);
  EXPECT_THROW(broken->First(), EDatabaseError);
  EXPECT_EQ(broken->BuildSQL(rqmNormal, params).find("LIMIT"), std::string::npos);
}

TEST_F(QueryExecutionTest, RowsKeepTheirValueKinds) {
  Provider->ExecuteSQL(
      "CREATE TABLE kinds (i INTEGER, big INTEGER, r REAL, t TEXT, b BLOB, z TEXT);"
      "INSERT INTO kinds VALUES (7, 5000000000, 1.5, 'x', x'6869', NULL)");
  TRelationalQuery* query = New<TRelationalQuery>(Root.get(), Provider->Connection(), Provider, "kinds");
  EXPECT_EQ(query->First(), (TRelationalRecord{{"i", 7},
                                              {"big", int64_t(5000000000)},
                                              {"r", 1.5},
                                              {"t", "x"},
                                              {"b", "hi"},
                                              {"z", TRelationalValue()}}));
  std::vector<TRelationalValueList> rows;
  query->Each([&](const TRelationalValueList& ARow) { rows.push_back(ARow); });
  EXPECT_EQ(rows, (std::vector<TRelationalValueList>{
                      {7, int64_t(5000000000), 1.5, "x", "hi", TRelationalValue()}}));
}

TEST_F(QueryExecutionTest, NothingRunsWhileTheProviderShutsDown) {
  // A provider being destroyed gives no connection; its query's results are empty.
  auto* provider = Connected("closing.db");
  provider->ExecuteSQL("CREATE TABLE cards (uuid TEXT); INSERT INTO cards VALUES ('a')");
  auto* query = New<TRelationalQuery>(provider, provider->Connection(), provider, "cards");
  EXPECT_EQ(query->Count(), 1);
  bool checked = false;
  // Freed by the provider after its connections are gone, before the query.
  struct TCheck : TKovaObject {
    TCheck(TKovaObject* AOwner, TRelationalQuery* AQuery, bool& AChecked)
        : TKovaObject(AOwner), FQuery(AQuery), FChecked(AChecked) {}
    void BeforeDestruction() override {
      bool visited = false;
      FQuery->Each([&](const TRelationalValueList&) { visited = true; });
      FChecked = FQuery->All().empty() && FQuery->First().empty() && FQuery->Count() == 0 && !FQuery->Exists() &&
                 !visited;
      TKovaObject::BeforeDestruction();
    }
    TRelationalQuery* FQuery;
    bool& FChecked;
  };
  New<TCheck>(provider, query, checked);
  provider->Free();
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace Kova
