// Statements built by relational queries: exact texts and parameter order,
// quoting, sub-query numbering, limit and offset, each statement also run with
// its parameters on a real database.
#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;

// A back end without JSON support.
class TPlainProvider : public TSQLiteRelationalProvider {
public:
  using TSQLiteRelationalProvider::TSQLiteRelationalProvider;
  // With no query builder there is nothing to write a JSON path with, so the tests below expect an
  // error from this provider when a condition names a path inside json_data.
  IDataQueryBuilder* CreateQueryBuilder() override { return nullptr; }
};

// The rows are chosen so that each filter has something to reject: c4 belongs to another user, c5
// is due far later than the rest, and c4 and c5 have no row in srs_cards, so an inner join drops
// them. Changing a row changes the expected lists in many tests.
class QueryTest : public Testing::TDataTest {
protected:
  void SetUp() override {
    Provider = Connected("query.db");
    // Only c1 and c2 hold JSON, with levels 2 and 5. The NULL in the other rows makes json_extract
    // return NULL, which no comparison accepts.
    Provider->ExecuteSQL(
        "CREATE TABLE srs_card_state (card_uuid TEXT, user_uuid TEXT, due_date REAL, stage INTEGER, is_leech "
        "INTEGER, json_data TEXT);"
        "INSERT INTO srs_card_state VALUES ('c1', 'u1', 10.5, 0, 0, '{\"meta\": {\"level\": 2}}');"
        "INSERT INTO srs_card_state VALUES ('c2', 'u1', 11.0, 3, 1, '{\"meta\": {\"level\": 5}}');"
        "INSERT INTO srs_card_state VALUES ('c3', 'u1', 12.0, 3, 0, NULL);"
        "INSERT INTO srs_card_state VALUES ('c4', 'u2', 9.0, 0, 0, NULL);"
        "INSERT INTO srs_card_state VALUES ('c5', 'u1', 99.0, 0, 0, NULL);"
        "CREATE TABLE srs_cards (card_uuid TEXT, deck_uuid TEXT, word TEXT);"
        "INSERT INTO srs_cards VALUES ('c1', 'd1', 'casa');"
        "INSERT INTO srs_cards VALUES ('c2', 'd1', 'perro');"
        "INSERT INTO srs_cards VALUES ('c3', 'd2', 'gato')");
  }

  // A query made here reads from the default table until From names another one.
  TRelationalQuery* Query(const std::string& ADefaultTable = "srs_card_state") {
    return New<TRelationalQuery>(Root.get(), Provider->Connection(), Provider, ADefaultTable);
  }

  // The parameters are thrown away, so this suits checks of the text alone. Run binds them as
  // well.
  std::string Sql(TRelationalQuery* AQuery, TRelationalQueryMode AMode = rqmNormal) {
    std::vector<TRelationalQueryParam> params;
    return AQuery->BuildSQL(AMode, params);
  }

  std::vector<std::string> ParamNames(TRelationalQuery* AQuery) {
    std::vector<TRelationalQueryParam> params;
    AQuery->BuildSQL(rqmNormal, params);
    std::vector<std::string> names;
    for (const TRelationalQueryParam& param : params) names.push_back(param.Name);
    return names;
  }

  // Runs the statement with its parameters; the first column of each row, as text.
  std::vector<std::string> Run(TRelationalQuery* AQuery, TRelationalQueryMode AMode = rqmNormal) {
    std::vector<TRelationalQueryParam> params;
    // BuildSQL fills params while it writes the text, so the statement has to be built before the
    // loop below can bind anything.
    TDatabaseQuery statement(*Provider->Connection(), AQuery->BuildSQL(AMode, params));
    for (const TRelationalQueryParam& param : params) AQuery->AssignParamValue(statement, param.Name, param.Value);
    std::vector<std::string> rows;
    while (statement.Next()) {
      const TRelationalValue value = statement.Value(0);
      // Whatever is not text goes through AsInt32, which is why a count of two is expected as "2"
      // and a hit of the exists form as "1".
      rows.push_back(value.Kind() == rvkText ? value.AsText() : std::to_string(value.AsInt32()));
    }
    return rows;
  }

  TSQLiteRelationalProvider* Provider = nullptr;
};

using Rows = std::vector<std::string>;

// One query object is built in all three modes, which also shows that building leaves its
// conditions as they were. Of u1's cards, c1 passes by stage 0 and c2 by being a leech. c3 is due
// at exactly 12.0 and so passes the date test, but it has stage 3 and is no leech. c5 fails on its
// date.
TEST_F(QueryTest, TheCardStateExampleInItsThreeForms) {
  TRelationalQuery* query = Query();
  query->Where("user_uuid", rwoEquals, "u1")
      .Where("due_date", rwoLessOrEqual, 12.0)
      .WhereAny({TRelationalWhereCondition::Create("stage", rwoEquals, 0),
                 TRelationalWhereCondition::Create("is_leech", rwoEquals, TRelationalValue(true))})
      .OrderBy("due_date", rodAscending)
      .Limit(50);
  // The parentheses around the WhereAny group matter because AND binds tighter than OR in SQL.
  // Without them every leech would match, whatever its user or due date.
  const std::string where = " WHERE \"user_uuid\" = :p1 AND \"due_date\" <= :p2 AND (\"stage\" = :p3 OR \"is_leech\" = :p4)";
  std::vector<TRelationalQueryParam> params;
  EXPECT_EQ(query->BuildSQL(rqmNormal, params),
            "SELECT * FROM \"srs_card_state\"" + where + " ORDER BY \"due_date\" ASC LIMIT 50");
  ASSERT_EQ(params.size(), 4u);
  // The values stand in the order of the placeholders, so values[i] belongs to p(i + 1), and the
  // members of the OR group are numbered along with the plain conditions.
  const TRelationalValue values[] = {"u1", 12.0, 0, true};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(params[i].Name, "p" + std::to_string(i + 1));
    EXPECT_EQ(params[i].Value, values[i]) << params[i].Name;
  }
  // The count drops ORDER BY and LIMIT 50, so it counts all matching rows and not one page of
  // them. The exists form puts its own LIMIT 1 in place of the 50.
  EXPECT_EQ(Sql(query, rqmCount), "SELECT COUNT(*) FROM \"srs_card_state\"" + where);
  EXPECT_EQ(Sql(query, rqmExists), "SELECT 1 FROM \"srs_card_state\"" + where + " LIMIT 1");

  EXPECT_EQ(Run(query), (Rows{"c1", "c2"}));
  EXPECT_EQ(Run(query, rqmCount), (Rows{"2"}));
  EXPECT_EQ(Run(query, rqmExists), (Rows{"1"}));
}

// IN and NOT IN take one placeholder for each list item, and a single value counts as a list of
// one. An empty list becomes a constant condition: nothing is in it (1 = 0) and everything is
// outside it (1 = 1). The null tests bind nothing, so the 0 given with them has no effect.
TEST_F(QueryTest, ConditionsByOperator) {
  const struct {
    TRelationalWhereOperator Operator;
    TRelationalValue Value;
    const char* Where;
    Rows Cards;
  } cases[] = {
      {rwoNotEquals, 0, "\"stage\" <> :p1", {"c2", "c3"}},
      {rwoGreaterThan, 0, "\"stage\" > :p1", {"c2", "c3"}},
      {rwoLessThan, 3, "\"stage\" < :p1", {"c1", "c4", "c5"}},
      {rwoGreaterOrEqual, 3, "\"stage\" >= :p1", {"c2", "c3"}},
      {rwoLessOrEqual, 0, "\"stage\" <= :p1", {"c1", "c4", "c5"}},
      {rwoLike, "3%", "\"stage\" LIKE :p1", {"c2", "c3"}},
      {rwoIn, TRelationalValueList{3, int64_t(9)}, "\"stage\" IN (:p1, :p2)", {"c2", "c3"}},
      {rwoIn, 3, "\"stage\" IN (:p1)", {"c2", "c3"}},
      {rwoIn, TRelationalValueList{}, "1 = 0", {}},
      {rwoNotIn, TRelationalValueList{0}, "\"stage\" NOT IN (:p1)", {"c2", "c3"}},
      {rwoNotIn, TRelationalValueList{}, "1 = 1", {"c1", "c2", "c3", "c4", "c5"}},
      {rwoIsNull, 0, "\"stage\" IS NULL", {}},
      {rwoIsNotNull, 0, "\"stage\" IS NOT NULL", {"c1", "c2", "c3", "c4", "c5"}},
  };
  for (const auto& c : cases) {
    TRelationalQuery* query = Query();
    // The card id is selected first because Run returns the first column, and the sort fixes the
    // row order that the comparison with Cards depends on.
    query->Select({"card_uuid"}).Where("stage", c.Operator, c.Value).OrderBy("card_uuid", rodAscending);
    EXPECT_EQ(Sql(query), std::string("SELECT \"card_uuid\" FROM \"srs_card_state\" WHERE ") + c.Where +
                              " ORDER BY \"card_uuid\" ASC");
    EXPECT_EQ(Run(query), c.Cards) << c.Where;
  }
}

// A plain name is split at its dots and each part is quoted, with an inner quote doubled: a"b
// becomes "a""b". Stars, numbers, calls, AS forms and names already in quotes pass through
// unchanged. A leading json_data, in either case, turns the rest into a JSON path, so
// json_data.meta.level reads '$.meta.level' from the column.
TEST_F(QueryTest, NamesAreQuotedUnlessTheyAreExpressions) {
  const struct {
    const char* Field;
    const char* Expression;
  } cases[] = {
      {"word", "\"word\""},
      {"c.card_uuid", "\"c\".\"card_uuid\""},
      {"c.*", "\"c\".*"},
      {"*", "*"},
      {"COUNT(*)", "COUNT(*)"},
      {"123", "123"},
      {"word AS w", "word AS w"},
      {"\"word\"", "\"word\""},
      {"\"my \"\"col\"\"\"", "\"my \"\"col\"\"\""},
      {"a\"b", "\"a\"\"b\""},
      {"c.x]", "\"c\".\"x]\""},
      {"order", "\"order\""},
      {"json_data.meta.level", "json_extract(\"json_data\", '$.meta.level')"},
      {"JSON_DATA.meta", "json_extract(\"JSON_DATA\", '$.meta')"},
  };
  for (const auto& c : cases) {
    // These statements are only built and not run, since several of the names are not columns of
    // srs_cards.
    TRelationalQuery* query = Query("srs_cards");
    // From takes the place of the default table and adds the alias that the dotted names refer to.
    query->Select({c.Field}).From("srs_cards", "c");
    EXPECT_EQ(Sql(query), std::string("SELECT ") + c.Expression + " FROM \"srs_cards\" \"c\"") << c.Field;
  }
  // An alias named json_data makes the same name an ordinary column.
  TRelationalQuery* aliased = Query();
  aliased->Select({"json_data.card_uuid"}).From("srs_card_state", "json_data");
  EXPECT_EQ(Sql(aliased), "SELECT \"json_data\".\"card_uuid\" FROM \"srs_card_state\" \"json_data\"");
  // Running it shows that SQLite resolves the alias too: there is no condition, so all five rows
  // come back.
  EXPECT_EQ(Run(aliased).size(), 5u);

  TRelationalQuery* json = Query();
  // Level 5 of c2 is above 3 and level 2 of c1 is not. The rows without JSON compare as NULL and
  // drop out.
  json->Select({"card_uuid"}).Where("json_data.meta.level", rwoGreaterThan, 3);
  EXPECT_EQ(Run(json), (Rows{"c2"}));
}

TEST_F(QueryTest, AnEmptySelectListSelectsEveryColumnAgain) {
  TRelationalQuery* query = Query("srs_cards");
  // The second Select replaces the first list, and an empty one brings back the star instead of
  // raising an error.
  query->Select({"word"}).Select({}).Where("card_uuid", rwoEquals, "c2");
  EXPECT_EQ(Sql(query), "SELECT * FROM \"srs_cards\" WHERE \"card_uuid\" = :p1");
  EXPECT_EQ(query->First(), (TRelationalRecord{{"card_uuid", "c2"}, {"deck_uuid", "d1"}, {"word", "perro"}}));
}

// The inner join keeps c1, c2 and c3. No word equals a card id, so the left join adds no rows and
// removes none, and each of the three stages is below its due date. That leaves decks d1, d1 and
// d2, which DISTINCT and the descending sort turn into d2, d1.
TEST_F(QueryTest, JoinsFieldComparisonsAndDistinct) {
  TRelationalQuery* query = Query();
  // An empty alias leaves the joined table under its own name, which its conditions then use as
  // the prefix. The join condition given with rwoLike is expected as an equality.
  query->Select({"c.deck_uuid"})
      .From("srs_card_state", "s")
      .Join("srs_cards", "c", rjtInner, {TRelationalJoinCondition::Create("s.card_uuid", "c.card_uuid", rwoEquals)})
      .Join("srs_cards", "", rjtLeft, {TRelationalJoinCondition::Create("srs_cards.word", "s.card_uuid", rwoLike)})
      .WhereFieldCompare("s.stage", rwoLessThan, "s.due_date")
      .Distinct()
      .OrderBy("c.deck_uuid", rodDescending);
  EXPECT_EQ(Sql(query),
            "SELECT DISTINCT \"c\".\"deck_uuid\" FROM \"srs_card_state\" \"s\""
            " INNER JOIN \"srs_cards\" \"c\" ON \"s\".\"card_uuid\" = \"c\".\"card_uuid\""
            " LEFT JOIN \"srs_cards\" ON \"srs_cards\".\"word\" = \"s\".\"card_uuid\""
            " WHERE \"s\".\"stage\" < \"s\".\"due_date\" ORDER BY \"c\".\"deck_uuid\" DESC");
  EXPECT_EQ(Run(query), (Rows{"d2", "d1"}));
  // Count and exists ignore DISTINCT and carry no ORDER BY.
  EXPECT_EQ(Sql(query, rqmCount),
            "SELECT COUNT(*) FROM \"srs_card_state\" \"s\""
            " INNER JOIN \"srs_cards\" \"c\" ON \"s\".\"card_uuid\" = \"c\".\"card_uuid\""
            " LEFT JOIN \"srs_cards\" ON \"srs_cards\".\"word\" = \"s\".\"card_uuid\""
            " WHERE \"s\".\"stage\" < \"s\".\"due_date\"");
  // Three joined rows are counted although only two distinct decks exist, because the count form
  // leaves DISTINCT out.
  EXPECT_EQ(Run(query, rqmCount), (Rows{"3"}));
}

// Sub-queries are written in place while the outer statement is built, and the numbering runs on
// through them. The same decks object is used twice here and takes new numbers each time: p2 and
// p3 inside IN, p5 and p6 inside EXISTS. Its two values are therefore bound twice.
TEST_F(QueryTest, SubQueriesContinueTheParameterNumbering) {
  TRelationalQuery* decks = Query("srs_cards");
  decks->Select({"card_uuid"}).Where("deck_uuid", rwoEquals, "d1").Where("word", rwoNotEquals, "gato");
  TRelationalQuery* leeches = Query();
  leeches->Select({"card_uuid"}).Where("is_leech", rwoEquals, TRelationalValue(true));
  TRelationalQuery* query = Query();
  query->Select({"card_uuid"})
      .Where("user_uuid", rwoEquals, "u1")
      .WhereIn("card_uuid", decks)
      .WhereNotIn("card_uuid", leeches)
      .WhereExists(decks)
      .WhereNotExists(Query("srs_cards"));
  EXPECT_EQ(Sql(query),
            "SELECT \"card_uuid\" FROM \"srs_card_state\" WHERE \"user_uuid\" = :p1"
            " AND \"card_uuid\" IN (SELECT \"card_uuid\" FROM \"srs_cards\" WHERE \"deck_uuid\" = :p2 AND \"word\" <> :p3)"
            " AND \"card_uuid\" NOT IN (SELECT \"card_uuid\" FROM \"srs_card_state\" WHERE \"is_leech\" = :p4)"
            " AND EXISTS (SELECT \"card_uuid\" FROM \"srs_cards\" WHERE \"deck_uuid\" = :p5 AND \"word\" <> :p6)"
            " AND NOT EXISTS (SELECT * FROM \"srs_cards\")");
  // The names must come in the order of their places in the text. A sub-query that started again
  // at p1 would share a placeholder with the outer user_uuid condition.
  EXPECT_EQ(ParamNames(query), (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6"}));
  // The sub-query alone numbers from p1 again.
  EXPECT_EQ(ParamNames(decks), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(Run(query), Rows{});  // srs_cards has rows, so NOT EXISTS holds for none
  TRelationalQuery* withoutNotExists = Query();
  withoutNotExists->Select({"card_uuid"}).Where("user_uuid", rwoEquals, "u1").WhereIn("card_uuid", decks).WhereNotIn(
      "card_uuid", leeches);
  // u1 has c1, c2, c3 and c5. The decks sub-query yields c1 and c2, and the leeches sub-query
  // takes c2 away again.
  EXPECT_EQ(Run(withoutNotExists), (Rows{"c1"}));
}

TEST_F(QueryTest, AStatementOfAShapeBuiltBeforeBindsItsOwnValues) {
  // Each query of a shape once with its values; the text is the first one's,
  // the parameters, sub-queries' included, each query's own.
  const auto shaped = [&](const char* AUser, TRelationalValueList AStages, const char* ADeck) {
    TRelationalQuery* decks = Query("srs_cards");
    decks->Select({"card_uuid"}).Where("deck_uuid", rwoEquals, ADeck);
    TRelationalQuery* query = Query();
    query->Select({"card_uuid"})
        .Where("user_uuid", rwoEquals, AUser)
        .Where("stage", rwoIn, std::move(AStages))
        .WhereIn("card_uuid", decks)
        .OrderBy("card_uuid", rodAscending);
    return query;
  };
  // This holds for all the cases below because values appear only as placeholders. The stage lists
  // must keep two items, or the numbering after them would move.
  const std::string text =
      "SELECT \"card_uuid\" FROM \"srs_card_state\" WHERE \"user_uuid\" = :p1 AND \"stage\" IN (:p2, :p3)"
      " AND \"card_uuid\" IN (SELECT \"card_uuid\" FROM \"srs_cards\" WHERE \"deck_uuid\" = :p4)"
      " ORDER BY \"card_uuid\" ASC";
  const struct {
    const char* User;
    TRelationalValueList Stages;
    const char* Deck;
    Rows Cards;
  } cases[] = {
      {"u1", {0, 3}, "d1", {"c1", "c2"}},
      {"u1", {3, 9}, "d1", {"c2"}},
      {"u2", {0, 3}, "d1", {}},
      {"u1", {0, 3}, "d2", {"c3"}},
  };
  for (const auto& c : cases) {
    TRelationalQuery* query = shaped(c.User, c.Stages, c.Deck);
    std::vector<TRelationalQueryParam> params;
    EXPECT_EQ(query->BuildSQL(rqmNormal, params), text);
    ASSERT_EQ(params.size(), 4u);
    // The stages are spread over p2 and p3, so the deck of the sub-query lands on p4. A value left
    // over from an earlier case would show here.
    const TRelationalValue values[] = {c.User, c.Stages[0], c.Stages[1], c.Deck};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(params[i].Name, "p" + std::to_string(i + 1));
      EXPECT_EQ(params[i].Value, values[i]) << params[i].Name;
    }
    // The rows confirm the binding. Stages 3 and 9 leave c2 of deck d1, u2 owns only c4, which is
    // in no deck, and deck d2 holds just c3.
    EXPECT_EQ(Run(query), c.Cards) << c.User << " " << c.Deck;
  }
  // A list of another length, another mode or bound is another shape.
  EXPECT_EQ(Sql(shaped("u1", {0}, "d1")),
            "SELECT \"card_uuid\" FROM \"srs_card_state\" WHERE \"user_uuid\" = :p1 AND \"stage\" IN (:p2)"
            " AND \"card_uuid\" IN (SELECT \"card_uuid\" FROM \"srs_cards\" WHERE \"deck_uuid\" = :p3)"
            " ORDER BY \"card_uuid\" ASC");
  EXPECT_EQ(Sql(shaped("u1", {0, 3}, "d1"), rqmCount),
            "SELECT COUNT(*) FROM \"srs_card_state\" WHERE \"user_uuid\" = :p1 AND \"stage\" IN (:p2, :p3)"
            " AND \"card_uuid\" IN (SELECT \"card_uuid\" FROM \"srs_cards\" WHERE \"deck_uuid\" = :p4)");
  // The limit is written into the text as a number and is not a parameter, so queries with
  // different limits cannot share one text.
  TRelationalQuery* limited = shaped("u1", {0, 3}, "d1");
  limited->Limit(1);
  EXPECT_EQ(Sql(limited), text + " LIMIT 1");
  // A back end of another kind builds its own text of the same shape.
  TRelationalQuery* withJson = Query("t");
  // This text is built first on the JSON provider, so that the query on the plain provider below
  // repeats a shape already seen. It must raise its own error and not take over the json_extract
  // text. Table t does not exist, which is no matter as nothing is run.
  withJson->Where("json_data.level", rwoEquals, 1);
  EXPECT_EQ(Sql(withJson), "SELECT * FROM \"t\" WHERE json_extract(\"json_data\", '$.level') = :p1");
  auto* plain = Connected<TPlainProvider>("plain.db");
  auto* noJson = New<TRelationalQuery>(Root.get(), plain->Connection(), plain, "t");
  noJson->Where("json_data.level", rwoEquals, 1);
  EXPECT_EQ(RaisedMessage([&] { Sql(noJson); }), "JSON extraction is not supported for this backend");
}

// Zero means no limit and no offset. SQLite accepts OFFSET only after a LIMIT, so an offset alone
// is written with LIMIT -1, which SQLite takes as unlimited. With limit 2 and offset 1, c1 is
// skipped and c2 and c3 are returned.
TEST_F(QueryTest, LimitAndOffset) {
  const struct {
    int32_t Limit, Offset;
    const char* Tail;
    Rows Cards;
  } cases[] = {
      {10, 0, " LIMIT 10", {"c1", "c2", "c3", "c4", "c5"}},
      {0, 3, " LIMIT -1 OFFSET 3", {"c4", "c5"}},
      {2, 1, " LIMIT 2 OFFSET 1", {"c2", "c3"}},
      {0, 0, "", {"c1", "c2", "c3", "c4", "c5"}},
  };
  for (const auto& c : cases) {
    TRelationalQuery* query = Query();
    query->Select({"card_uuid"}).OrderBy("card_uuid", rodAscending).Limit(c.Limit).Offset(c.Offset);
    EXPECT_EQ(Sql(query), std::string("SELECT \"card_uuid\" FROM \"srs_card_state\" ORDER BY \"card_uuid\" ASC") + c.Tail);
    EXPECT_EQ(Run(query), c.Cards) << c.Tail;
    // Count ignores both; exists takes one row from the start.
    EXPECT_EQ(Sql(query, rqmCount), "SELECT COUNT(*) FROM \"srs_card_state\"");
    EXPECT_EQ(Sql(query, rqmExists), "SELECT 1 FROM \"srs_card_state\" LIMIT 1");
  }
  std::string negative = "x";
  // The provider is called directly because the query's own Limit and Offset refuse negative
  // numbers. Here they count as absent, and the text stays as it was.
  Provider->AppendLimitOffsetClause(negative, -5, -1);
  EXPECT_EQ(negative, "x");
}

TEST_F(QueryTest, BrokenCallsAndStatementsAreRefused) {
  TRelationalQuery* query = Query();
  // The calls share one query, so the check after the loop covers them all. The Select case puts a
  // good field before the empty one: had the list been stored item by item, "a" would show up in
  // that statement.
  const struct {
    std::function<void()> Call;
    const char* Message;
  } assertions[] = {
      {[&] { query->Select({"a", ""}); }, "TRelationalQuery.Select: Field is empty"},
      {[&] { query->From("", "a"); }, "TRelationalQuery.From: TableName is empty"},
      {[&] { query->Join("t", "", rjtInner, {}); }, "TRelationalQuery.Join: No join conditions"},
      {[&] { query->Where("", rwoEquals, 1); }, "TRelationalQuery.Where: Field is empty"},
      {[&] { query->OrderBy("", rodAscending); }, "TRelationalQuery.OrderBy: Field is empty"},
      {[&] { query->Limit(-1); }, "TRelationalQuery.Limit: Limit < 0"},
      {[&] { query->Offset(-1); }, "TRelationalQuery.Offset: Offset < 0"},
      {[&] { query->WhereIn("a", nullptr); }, "TRelationalQuery.WhereIn: SubQuery is nil"},
      {[&] { query->WhereNotExists(nullptr); }, "TRelationalQuery.WhereNotExists: SubQuery is nil"},
      {[&] { query->WhereFieldCompare("a", rwoLike, "b"); }, "WhereFieldCompare only supports comparison operators"},
      {[&] { New<TRelationalQuery>(Root.get(), nullptr, Provider, "t"); }, "TRelationalQuery.Create: Connection is nil"},
  };
  for (const auto& a : assertions) {
    const std::string message = RaisedMessage<EAssertionFailed>(a.Call);
    // The raised text may go on with a part that starts with " (". It is cut off there, and a
    // message without that part is compared whole.
    EXPECT_EQ(message.substr(0, message.find(" (")), a.Message);
  }
  // None of them changed the query.
  EXPECT_EQ(Sql(query), "SELECT * FROM \"srs_card_state\"");

  // An empty default table is accepted when the query is made, since From could still name one.
  // The error comes only when the statement is built.
  EXPECT_EQ(RaisedMessage([&] { Sql(Query("")); }), "Relational query has no FROM table");
  auto* plain = Connected<TPlainProvider>("plain.db");
  auto* noJson = New<TRelationalQuery>(Root.get(), plain->Connection(), plain, "t");
  noJson->Where("json_data.level", rwoEquals, 1);
  EXPECT_EQ(RaisedMessage([&] { Sql(noJson); }), "JSON extraction is not supported for this backend");

  // A list has no parameter form outside IN and NOT IN.
  TRelationalQuery* listCompared = Query();
  listCompared->Where("stage", rwoEquals, TRelationalValueList{1, 2});
  // Run builds the statement and binds its parameters, so the refusal is caught at whichever of
  // the two steps raises it.
  EXPECT_THROW(Run(listCompared), ERelationalValueError);
}

}  // namespace
}  // namespace Kova
