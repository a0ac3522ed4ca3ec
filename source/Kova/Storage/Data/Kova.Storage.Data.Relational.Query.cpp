// Building the statements of relational queries.
#include <mutex>
#include <span>
#include <typeinfo>
#include <unordered_map>

#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.Relational.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// By TRelationalWhereOperator.
const char* const OperatorTexts[] = {"=", "<>", ">", "<", ">=", "<=", "LIKE", "IN", "NOT IN", "IS NULL", "IS NOT NULL"};

// Relies on the enumeration listing the six comparisons first, ending with rwoLessOrEqual. An
// operator inserted among them also shifts the positions in OperatorTexts.
bool IsComparison(TRelationalWhereOperator AOperator) { return AOperator <= rwoLessOrEqual; }

// Joins and field comparisons know only the comparisons; anything else compares equal.
const char* ComparisonText(TRelationalWhereOperator AOperator) {
  return OperatorTexts[IsComparison(AOperator) ? AOperator : rwoEquals];
}

std::string Parenthesized(const std::string& AText) {
  std::string text = "(";
  return text.append(AText).append(")");
}

// For "json_data.stats.hp" this gives "json_data". Without a dot find returns npos, and the whole
// name comes back.
std::string FirstPart(const std::string& AName) { return AName.substr(0, AName.find('.')); }

// The values a condition binds, in order: none for a null test, a list's own
// elements (not a copy: IN lists can be long) for IN and NOT IN.
std::span<const TRelationalValue> ConditionValues(const TRelationalWhereCondition& ACondition) {
  // The span points into ACondition and owns nothing, so the condition has to outlive its use. The
  // text, the shape and the parameters all go by this one function, which keeps their counts of
  // values in step.
  switch (ACondition.Operator) {
    case rwoIsNull:
    case rwoIsNotNull:
      return {};
    case rwoIn:
    case rwoNotIn:
      // A single value given to IN or NOT IN falls through and is treated as a list of one.
      if (ACondition.Value.Kind() == rvkList) return ACondition.Value.AsList();
      [[fallthrough]];
    default:
      return {&ACondition.Value, 1};
  }
}

// Adds AValue as the next parameter; its marker in the statement.
std::string AddParam(const TRelationalValue& AValue, int32_t& AParamCounter,
                     std::vector<TRelationalQueryParam>& AParams) {
  // The counter goes up before use, so numbering starts at p1. The parameter is stored under the
  // bare name "p1", while the statement gets the marker ":p1".
  std::string name = "p";
  name += std::to_string(++AParamCounter);
  AParams.push_back({name, AValue});
  return ":" + name;
}

// Statement texts by shape, shared by every thread (a text depends on its
// shape alone); dropped whole when full. Not thread_local: in the Windows
// build a thread-local map faulted when several threads read.
constexpr size_t kStatementTextsKept = 512;
// Lock guards Texts; hold it for each lookup, insertion or clearing, and until a found text has
// been copied.
struct TStatementTexts {
  std::mutex Lock;
  std::unordered_map<std::string, std::string> Texts;
};
TStatementTexts& StatementTexts() {
  // A function-local static is initialised once on first use, even when several threads arrive
  // together.
  static TStatementTexts texts;
  return texts;
}

// Separates the parts of a shape: no name holds it.
constexpr char kShapeSeparator = '\x1f';

// The separator follows each part, empty ones too, so neighbours cannot run together: "ab", "c"
// and "a", "bc" give different keys, and a missing alias still holds its place.
void AppendPart(std::string& AKey, const std::string& APart) {
  AKey += APart;
  AKey += kShapeSeparator;
}

void AppendNumber(std::string& AKey, int64_t ANumber) { AppendPart(AKey, std::to_string(ANumber)); }

// A join condition or field comparison: "left op right".
void AppendComparison(std::string& AKey, const std::string& ALeftField, TRelationalWhereOperator AOperator,
                      const std::string& ARightField) {
  AppendPart(AKey, ALeftField);
  AppendNumber(AKey, AOperator);
  AppendPart(AKey, ARightField);
}

}  // namespace

// The initialisers only store the pointers, so the checks in the body come before any use of them.
// The default table may be empty as long as From names one; otherwise BuildFromTable throws.
TRelationalQuery::TRelationalQuery(TKovaObject* AOwner, TDatabaseConnection* AConnection,
                                   TRelationalProvider* AProvider, const std::string& ADefaultTable,
                                   const TTableDef* ADeclared)
    : TKovaObject(AOwner),
      FConnection(AConnection),
      FProvider(AProvider),
      FDefaultTable(ADefaultTable),
      FDeclared(ADeclared) {
  KOVA_TRACK();
  KOVA_ASSERT(AConnection, "TRelationalQuery.Create: Connection is nil");
  KOVA_ASSERT(AProvider, "TRelationalQuery.Create: Provider is nil");
}

// --- building ---

IRelationalQuery& TRelationalQuery::Select(const std::vector<std::string>& AFields) {
  KOVA_TRACK();
  for (const std::string& field : AFields) KOVA_ASSERT(!field.empty(), "TRelationalQuery.Select: Field is empty");
  // Replaces the fields of an earlier call, whereas Where, Join and OrderBy add to what is there.
  // An empty list selects "*".
  FSelectFields = AFields;
  return *this;
}

IRelationalQuery& TRelationalQuery::From(const std::string& ATableName, const std::string& AAlias) {
  KOVA_TRACK();
  KOVA_ASSERT(!ATableName.empty(), "TRelationalQuery.From: TableName is empty");
  // The last call wins, for the alias as well: calling again without one clears the earlier alias.
  FFromTable = ATableName;
  FFromAlias = AAlias;
  return *this;
}

IRelationalQuery& TRelationalQuery::Join(const std::string& ATableName, const std::string& AAlias,
                                         TRelationalJoinType AJoinType,
                                         const std::vector<TRelationalJoinCondition>& AOn) {
  KOVA_TRACK();
  KOVA_ASSERT(!ATableName.empty(), "TRelationalQuery.Join: TableName is empty");
  // BuildJoinsClause writes " ON " for every join, so a join without conditions would give an
  // incomplete statement.
  KOVA_ASSERT(!AOn.empty(), "TRelationalQuery.Join: No join conditions");
  FJoins.push_back({ATableName, AAlias, AJoinType, AOn});
  return *this;
}

IRelationalQuery& TRelationalQuery::Where(const std::string& AField, TRelationalWhereOperator AOperator,
                                          const TRelationalValue& AValue) {
  KOVA_TRACK();
  KOVA_ASSERT(!AField.empty(), "TRelationalQuery.Where: Field is empty");
  return Where(TRelationalWhereCondition::Create(AField, AOperator, AValue));
}

IRelationalQuery& TRelationalQuery::Where(const TRelationalWhereCondition& ACondition) {
  KOVA_TRACK();
  KOVA_ASSERT(!ACondition.Field.empty(), "TRelationalQuery.Where: Field is empty");
  // Each call forms a group of its own with one condition. BuildWhereClause joins the groups with
  // AND, so successive calls narrow the result.
  FWhereGroups.push_back({false, {ACondition}});
  return *this;
}

IRelationalQuery& TRelationalQuery::WhereAny(const std::vector<TRelationalWhereCondition>& AConditions) {
  KOVA_TRACK();
  // The conditions become one OR group. An empty list adds none, because BuildWhereClause would
  // write it as "()", which is not valid SQL; the query is then not narrowed.
  if (!AConditions.empty()) FWhereGroups.push_back({true, AConditions});
  return *this;
}

IRelationalQuery& TRelationalQuery::OrderBy(const std::string& AField, TRelationalOrderDirection ADirection) {
  KOVA_TRACK();
  KOVA_ASSERT(!AField.empty(), "TRelationalQuery.OrderBy: Field is empty");
  // Entries keep the order of the calls, so the first is the main sort key and later ones settle
  // ties.
  FOrderBy.push_back({AField, ADirection});
  return *this;
}

IRelationalQuery& TRelationalQuery::Limit(int32_t ALimit) {
  KOVA_TRACK();
  KOVA_ASSERT(ALimit >= 0, "TRelationalQuery.Limit: Limit < 0");
  // The value becomes part of the statement's shape rather than a parameter, so each different
  // limit has its own kept text. BuildSubSQL passes 0 itself where it wants no limit.
  FLimit = ALimit;
  return *this;
}

IRelationalQuery& TRelationalQuery::Offset(int32_t AOffset) {
  KOVA_TRACK();
  KOVA_ASSERT(AOffset >= 0, "TRelationalQuery.Offset: Offset < 0");
  FOffset = AOffset;
  return *this;
}

IRelationalQuery& TRelationalQuery::Distinct() {
  KOVA_TRACK();
  FDistinct = true;
  return *this;
}

// Shared by WhereIn and WhereNotIn; AOperation only names the calling method in the messages.
IRelationalQuery& TRelationalQuery::AddSubQueryCondition(const char* AOperation, const std::string& AField,
                                                         IRelationalQuery* ASubQuery, bool ANegated) {
  KOVA_TRACK();
  KOVA_ASSERT(!AField.empty(), Format("TRelationalQuery.%s: Field is empty", AOperation));
  KOVA_ASSERT(ASubQuery, Format("TRelationalQuery.%s: SubQuery is nil", AOperation));
  // Nesting needs the members of this class, such as CopyFor, so another implementation of the
  // interface is turned down.
  auto* subQuery = dynamic_cast<TRelationalQuery*>(ASubQuery);
  KOVA_ASSERT(subQuery, Format("%s subquery must be a TRelationalQuery", AOperation));
  // Stores a copy made at this moment. The caller may go on changing the subquery it passed, or
  // nest it in several queries, without affecting this one.
  FSubQueryConditions.push_back({AField, subQuery->CopyFor(this), ANegated});
  return *this;
}

// Copies the whole tree of nested queries. A new field that affects the statement has to be added
// here and in AppendShape, or nested queries would lose it without notice.
TRelationalQuery* TRelationalQuery::CopyFor(TKovaObject* AOwner) const {
  KOVA_TRACK();
  auto* copy = New<TRelationalQuery>(AOwner, FConnection, FProvider, FDefaultTable);
  copy->FSelectFields = FSelectFields;
  copy->FFromTable = FFromTable;
  copy->FFromAlias = FFromAlias;
  copy->FJoins = FJoins;
  copy->FWhereGroups = FWhereGroups;
  copy->FOrderBy = FOrderBy;
  copy->FLimit = FLimit;
  copy->FOffset = FOffset;
  copy->FDistinct = FDistinct;
  // These conditions hold pointers, so copying the vector as it is would share the nested queries
  // with the original. Each is copied in turn with the new query as its owner.
  for (const TRelationalSubQueryCondition& condition : FSubQueryConditions)
    copy->FSubQueryConditions.push_back({condition.Field, condition.SubQuery->CopyFor(copy), condition.Negated});
  for (const TRelationalExistsCondition& condition : FExistsConditions)
    copy->FExistsConditions.push_back({condition.SubQuery->CopyFor(copy), condition.Negated});
  copy->FFieldCompareConditions = FFieldCompareConditions;
  return copy;
}

IRelationalQuery& TRelationalQuery::WhereIn(const std::string& AField, IRelationalQuery* ASubQuery) {
  KOVA_TRACK();
  return AddSubQueryCondition("WhereIn", AField, ASubQuery, false);
}

IRelationalQuery& TRelationalQuery::WhereNotIn(const std::string& AField, IRelationalQuery* ASubQuery) {
  KOVA_TRACK();
  // In SQL, NOT IN matches no row at all once the subquery returns a NULL, so the selected field
  // should not be nullable. WhereNotExists does not behave that way.
  return AddSubQueryCondition("WhereNotIn", AField, ASubQuery, true);
}

// The counterpart of AddSubQueryCondition without a field: what counts is whether the subquery
// returns a row. It stores a copy in the same way.
IRelationalQuery& TRelationalQuery::AddExistsCondition(const char* AOperation, IRelationalQuery* ASubQuery,
                                                       bool ANegated) {
  KOVA_TRACK();
  KOVA_ASSERT(ASubQuery, Format("TRelationalQuery.%s: SubQuery is nil", AOperation));
  auto* subQuery = dynamic_cast<TRelationalQuery*>(ASubQuery);
  KOVA_ASSERT(subQuery, Format("%s subquery must be a TRelationalQuery", AOperation));
  FExistsConditions.push_back({subQuery->CopyFor(this), ANegated});
  return *this;
}

IRelationalQuery& TRelationalQuery::WhereExists(IRelationalQuery* ASubQuery) {
  KOVA_TRACK();
  return AddExistsCondition("WhereExists", ASubQuery, false);
}

IRelationalQuery& TRelationalQuery::WhereNotExists(IRelationalQuery* ASubQuery) {
  KOVA_TRACK();
  return AddExistsCondition("WhereNotExists", ASubQuery, true);
}

IRelationalQuery& TRelationalQuery::WhereFieldCompare(const std::string& AField, TRelationalWhereOperator AOperator,
                                                      const std::string& AOtherField) {
  KOVA_TRACK();
  KOVA_ASSERT(!AField.empty(), "TRelationalQuery.WhereFieldCompare: Field is empty");
  KOVA_ASSERT(!AOtherField.empty(), "TRelationalQuery.WhereFieldCompare: OtherField is empty");
  // Needed because ComparisonText writes any other operator as "=", which would change the meaning
  // of the condition without an error.
  KOVA_ASSERT(IsComparison(AOperator), "WhereFieldCompare only supports comparison operators");
  FFieldCompareConditions.push_back({AField, AOperator, AOtherField});
  return *this;
}

// --- names ---

std::string TRelationalQuery::QuoteIdentifierIfNeeded(const std::string& AName) {
  KOVA_TRACK();
  // These come back unchanged: "*", a bare number such as "1", a quoted name, and text with a
  // blank, parenthesis or comma, which is taken for an expression such as COUNT(id) or "name AS
  // n". Quoting an expression would turn it into the name of a column that does not exist.
  if (AName.empty() || AName == "*" || AName.find_first_not_of("0123456789") == std::string::npos ||
      FProvider->IsQuotedIdentifier(AName) || AName.find_first_of(" \t\r\n(),") != std::string::npos)
    return AName;
  return QuoteQualifiedName(AName);
}

std::string TRelationalQuery::QuoteQualifiedName(const std::string& AName) {
  KOVA_TRACK();
  if (FProvider->IsQuotedIdentifier(AName)) return AName;
  std::string quoted;
  size_t start = 0;
  // Quotes each part on its own, since "d.name" quoted as a whole would be one name with a dot in
  // it. The loop ends at the part after the last dot.
  for (;;) {
    const size_t dot = AName.find('.', start);
    const std::string part = AName.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // The star stays bare so that "d.*" still means all columns of d.
    quoted += part == "*" ? part : QuoteName(part);
    if (dot == std::string::npos) return quoted;
    quoted += '.';
    start = dot + 1;
  }
}

std::string TRelationalQuery::QuoteName(const std::string& AName) {
  KOVA_TRACK();
  return FProvider->IsQuotedIdentifier(AName) ? AName : FProvider->QuoteIdentifier(AName);
}

// Tells "table.column" from a path into the JSON column: the first part must be the alias or name
// of the FROM table or of a join in this query, in any letter case.
bool TRelationalQuery::IsQualifiedField(const std::string& AField) const {
  KOVA_TRACK();
  if (AField.find('.') == std::string::npos) return false;
  const std::string prefix = FirstPart(AField);
  // An empty alias is passed over, or a field that starts with a dot would match each table
  // without one.
  const auto matches = [&](const std::string& AName) { return !AName.empty() && SameText(prefix, AName); };
  if (matches(FFromAlias) || matches(FFromTable)) return true;
  for (const TRelationalQueryJoin& join : FJoins)
    if (matches(join.Alias) || matches(join.TableName)) return true;
  return false;
}

std::string TRelationalQuery::BuildFieldExpression(const std::string& AField) {
  KOVA_TRACK();
  const size_t dot = AField.find('.');
  // Only a dotted name that starts with "json_data" goes on to JSON extraction. A table or alias
  // of that name takes precedence, so its columns are still read as columns.
  if (dot == std::string::npos || IsQualifiedField(AField) || !SameText(FirstPart(AField), "json_data"))
    return QuoteIdentifierIfNeeded(AField);
  IDataQueryBuilder* builder = FProvider->GetQueryBuilder();
  if (!builder) throw Exception("JSON extraction is not supported for this backend");
  // The path is what follows the first dot, with its own dots kept: "json_data.stats.hp" asks the
  // builder for "stats.hp" in the column json_data.
  return builder->BuildJsonExtract(QuoteIdentifierIfNeeded(FirstPart(AField)), AField.substr(dot + 1));
}

std::string TRelationalQuery::BuildFieldComparison(const std::string& ALeftField, TRelationalWhereOperator AOperator,
                                                   const std::string& ARightField) {
  KOVA_TRACK();
  return BuildFieldExpression(ALeftField) + " " + ComparisonText(AOperator) + " " + BuildFieldExpression(ARightField);
}

// --- the statement ---

std::string TRelationalQuery::BuildSelectFields(TRelationalQueryMode AMode) {
  KOVA_TRACK();
  // Counting and testing for existence do not look at column values, so both leave the chosen
  // fields out.
  if (AMode == rqmCount) return "COUNT(*)";
  if (AMode == rqmExists) return "1";
  if (FSelectFields.empty()) return "*";
  std::vector<std::string> expressions;
  for (const std::string& field : FSelectFields) expressions.push_back(BuildFieldExpression(field));
  return JoinText(expressions, ", ");
}

std::string TRelationalQuery::BuildFromTable() {
  KOVA_TRACK();
  // A table given to From may carry a schema, and its parts are quoted one by one. The default
  // table is quoted as a single name.
  if (!FFromTable.empty()) return QuoteQualifiedName(FFromTable);
  if (!FDefaultTable.empty()) return QuoteName(FDefaultTable);
  throw Exception("Relational query has no FROM table");
}

std::string TRelationalQuery::BuildJoinsClause() {
  KOVA_TRACK();
  std::string text;
  for (const TRelationalQueryJoin& join : FJoins) {
    // Any join type other than rjtLeft is written as an inner join, so a new type needs its own
    // case here.
    text += join.JoinType == rjtLeft ? " LEFT JOIN " : " INNER JOIN ";
    text += QuoteQualifiedName(join.TableName);
    if (!join.Alias.empty()) text.append(" ").append(QuoteName(join.Alias));
    std::vector<std::string> conditions;
    for (const TRelationalJoinCondition& condition : join.Conditions)
      conditions.push_back(BuildFieldComparison(condition.LeftField, condition.Operator, condition.RightField));
    text += " ON " + JoinText(conditions, " AND ");
  }
  return text;
}

std::string TRelationalQuery::BuildConditionSQL(const TRelationalWhereCondition& ACondition, int32_t& AParamCounter,
                                                std::vector<TRelationalQueryParam>& AParams) {
  KOVA_TRACK();
  const std::string field = BuildFieldExpression(ACondition.Field);
  const std::span<const TRelationalValue> values = ConditionValues(ACondition);
  switch (ACondition.Operator) {
    case rwoIn:
    case rwoNotIn: {
      // "IN ()" is not valid SQL, so an empty list becomes a constant: nothing is in it (1 = 0),
      // and everything is outside it (1 = 1). No parameter is added, which matches the empty span
      // CollectParams sees.
      if (values.empty()) return ACondition.Operator == rwoIn ? "1 = 0" : "1 = 1";
      std::vector<std::string> names;
      for (const TRelationalValue& value : values) names.push_back(AddParam(value, AParamCounter, AParams));
      return field + (ACondition.Operator == rwoIn ? " IN (" : " NOT IN (") + JoinText(names, ", ") + ")";
    }
    case rwoIsNull:
    case rwoIsNotNull:
      return field + " " + OperatorTexts[ACondition.Operator];
    default:
      // ConditionValues gives exactly one value for these operators, so front() is there. With the
      // counter at 2, "rank >= 5" becomes rank >= :p3, with rank quoted, and 5 is stored under p3.
      return field + " " + OperatorTexts[ACondition.Operator] + " " + AddParam(values.front(), AParamCounter, AParams);
  }
}

// The order of the sections decides the parameter numbers: groups, IN subqueries, then EXISTS
// subqueries. CollectParams repeats this order, so a change here has to be made there too.
std::string TRelationalQuery::BuildWhereClause(int32_t& AParamCounter, std::vector<TRelationalQueryParam>& AParams) {
  KOVA_TRACK();
  std::vector<std::string> segments;
  for (const TRelationalWhereGroup& group : FWhereGroups) {
    std::vector<std::string> conditions;
    for (const TRelationalWhereCondition& condition : group.Conditions)
      conditions.push_back(BuildConditionSQL(condition, AParamCounter, AParams));
    // AND binds tighter than OR, so an OR group needs its parentheses: without them, "a OR b"
    // followed by "AND c" would mean a, or b and c together.
    segments.push_back(group.IsOrGroup ? Parenthesized(JoinText(conditions, " OR ")) : JoinText(conditions, " AND "));
  }
  // The subquery continues the same counter and list, so names stay unique in the whole statement.
  // After one outer condition on p1, the first value inside the subquery is p2.
  for (const TRelationalSubQueryCondition& condition : FSubQueryConditions)
    segments.push_back(BuildFieldExpression(condition.Field) + (condition.Negated ? " NOT IN (" : " IN (") +
                       condition.SubQuery->BuildSubSQL(rqmNormal, AParamCounter, AParams) + ")");
  for (const TRelationalExistsCondition& condition : FExistsConditions)
    segments.push_back((condition.Negated ? "NOT EXISTS (" : "EXISTS (") +
                       condition.SubQuery->BuildSubSQL(rqmNormal, AParamCounter, AParams) + ")");
  // Compares two fields and binds no value, which is why CollectParams has no loop for these.
  for (const TRelationalFieldCompareCondition& condition : FFieldCompareConditions)
    segments.push_back(BuildFieldComparison(condition.LeftField, condition.Operator, condition.RightField));
  std::string clause;
  if (!segments.empty()) clause.append(" WHERE ").append(JoinText(segments, " AND "));
  return clause;
}

std::string TRelationalQuery::BuildOrderByClause() {
  KOVA_TRACK();
  if (FOrderBy.empty()) return std::string();
  std::vector<std::string> entries;
  for (const TRelationalOrderBy& entry : FOrderBy)
    entries.push_back(BuildFieldExpression(entry.Field) + (entry.Direction == rodDescending ? " DESC" : " ASC"));
  return " ORDER BY " + JoinText(entries, ", ");
}

// Writes this query as a complete SELECT, for the outermost statement and for nested ones alike.
// AParamCounter and AParams carry on from the enclosing statement and are not reset here.
std::string TRelationalQuery::BuildSubSQL(TRelationalQueryMode AMode, int32_t& AParamCounter,
                                          std::vector<TRelationalQueryParam>& AParams) {
  KOVA_TRACK();
  std::string selectList = BuildSelectFields(AMode);
  if (AMode == rqmNormal && FDistinct) selectList = "DISTINCT " + selectList;
  const std::string fromTable = BuildFromTable();
  // Existence needs one row at most, hence the limit of 1 in place of the query's own. A count
  // passes 0, so it covers all matching rows and not just one page.
  const int32_t limit = AMode == rqmNormal ? FLimit : AMode == rqmExists ? 1 : 0;
  const int32_t offset = AMode == rqmNormal ? FOffset : 0;

  // The limit is offered to the provider twice, here at the head of the SELECT and again at the
  // end, because SQL dialects place it differently. A provider must write it in only one of the
  // two places.
  std::string sql = FProvider->FormatSelectClause(selectList, limit, offset);
  sql += " FROM " + fromTable;
  if (!FFromAlias.empty()) sql.append(" ").append(QuoteName(FFromAlias));
  sql += BuildJoinsClause();
  sql += BuildWhereClause(AParamCounter, AParams);
  // The order of rows makes no difference to a count or an existence test, and PostgreSQL rejects
  // COUNT(*) ordered by a column that is not grouped.
  if (AMode == rqmNormal) sql += BuildOrderByClause();
  FProvider->AppendLimitOffsetClause(sql, limit, offset);
  return sql;
}

// Returns the statement and fills AParams with its values, replacing what was in there. The text
// is built only when no statement of the same shape is kept; the values are gathered afresh each
// time.
std::string TRelationalQuery::BuildSQL(TRelationalQueryMode AMode, std::vector<TRelationalQueryParam>& AParams) {
  KOVA_TRACK();
  int32_t counter = 0;
  AParams.clear();
  // The provider's own class: quoting, limits and JSON differ by back end.
  std::string key = typeid(*FProvider).name();
  key += kShapeSeparator;
  AppendShape(AMode, key);
  TStatementTexts& kept = StatementTexts();
  {
    // The lock stays held until the found text has been copied into the result, since another
    // thread could otherwise clear the map in between.
    std::lock_guard<std::mutex> lock(kept.Lock);
    const auto found = kept.Texts.find(key);
    if (found != kept.Texts.end()) {
      // The kept text already has its markers, so only the values are missing. Numbering them from
      // p1 in the same order makes them fit.
      CollectParams(counter, AParams);
      return found->second;
    }
  }
  // Built outside the lock so that other threads need not wait. Two threads may build the same
  // shape at once; their texts are equal, and emplace keeps the one already there.
  std::string sql = BuildSubSQL(AMode, counter, AParams);
  std::lock_guard<std::mutex> lock(kept.Lock);
  // Checked before inserting, so the map holds at most kStatementTextsKept texts. Clearing costs
  // no more than building them again when next needed.
  if (kept.Texts.size() >= kStatementTextsKept) kept.Texts.clear();
  kept.Texts.emplace(std::move(key), sql);
  return sql;
}

// Whatever changes the statement's text has to go into the key, or two different queries would
// share one text. Values stay out: "rank = 5" and "rank = 7" have the same shape and differ only
// in their parameters.
void TRelationalQuery::AppendShape(TRelationalQueryMode AMode, std::string& AKey) const {
  KOVA_TRACK();
  AppendNumber(AKey, AMode);
  AppendNumber(AKey, FDistinct);
  AppendPart(AKey, FDefaultTable);
  AppendPart(AKey, FFromTable);
  AppendPart(AKey, FFromAlias);
  // The count marks where the fields end, so that a selected field cannot be taken for part of the
  // joins that follow.
  AppendNumber(AKey, static_cast<int64_t>(FSelectFields.size()));
  for (const std::string& field : FSelectFields) AppendPart(AKey, field);
  for (const TRelationalQueryJoin& join : FJoins) {
    AppendNumber(AKey, join.JoinType);
    AppendPart(AKey, join.TableName);
    AppendPart(AKey, join.Alias);
    AppendNumber(AKey, static_cast<int64_t>(join.Conditions.size()));
    for (const TRelationalJoinCondition& condition : join.Conditions)
      AppendComparison(AKey, condition.LeftField, condition.Operator, condition.RightField);
  }
  // The letters here and below mark where each kind of condition begins, so a shape with an IN
  // subquery cannot match one with an EXISTS subquery.
  AKey += "W";
  for (const TRelationalWhereGroup& group : FWhereGroups) {
    AppendNumber(AKey, group.IsOrGroup);
    AppendNumber(AKey, static_cast<int64_t>(group.Conditions.size()));
    for (const TRelationalWhereCondition& condition : group.Conditions) {
      AppendPart(AKey, condition.Field);
      AppendNumber(AKey, condition.Operator);
      // The number of values decides the number of markers, so lists of three and of four elements
      // need separate texts. A count of 0 stands for the constant condition BuildConditionSQL
      // writes.
      AppendNumber(AKey, static_cast<int64_t>(ConditionValues(condition).size()));
    }
  }
  AKey += "S";
  for (const TRelationalSubQueryCondition& condition : FSubQueryConditions) {
    AppendPart(AKey, condition.Field);
    AppendNumber(AKey, condition.Negated);
    // Nested queries are always built in normal mode, so their shape uses that mode too. The
    // closing ";" of each shape ends it within the outer one.
    condition.SubQuery->AppendShape(rqmNormal, AKey);
  }
  AKey += "E";
  for (const TRelationalExistsCondition& condition : FExistsConditions) {
    AppendNumber(AKey, condition.Negated);
    condition.SubQuery->AppendShape(rqmNormal, AKey);
  }
  AKey += "C";
  for (const TRelationalFieldCompareCondition& condition : FFieldCompareConditions)
    AppendComparison(AKey, condition.LeftField, condition.Operator, condition.RightField);
  AKey += "O";
  for (const TRelationalOrderBy& entry : FOrderBy) {
    AppendPart(AKey, entry.Field);
    AppendNumber(AKey, entry.Direction);
  }
  // Limit and offset are passed to the provider as numbers for the text and not bound, so page 1
  // and page 2 of a list are separate shapes. They enter the key in every mode, also where
  // BuildSubSQL does not use them.
  AppendNumber(AKey, FLimit);
  AppendNumber(AKey, FOffset);
  AKey += ";";
}

// Walks the conditions just as BuildWhereClause does but writes no text. If the two orders drift
// apart, a kept statement gets its values under the wrong names, and no error is raised here.
void TRelationalQuery::CollectParams(int32_t& AParamCounter, std::vector<TRelationalQueryParam>& AParams) const {
  KOVA_TRACK();
  for (const TRelationalWhereGroup& group : FWhereGroups)
    for (const TRelationalWhereCondition& condition : group.Conditions)
      for (const TRelationalValue& value : ConditionValues(condition)) AddParam(value, AParamCounter, AParams);
  for (const TRelationalSubQueryCondition& condition : FSubQueryConditions)
    condition.SubQuery->CollectParams(AParamCounter, AParams);
  for (const TRelationalExistsCondition& condition : FExistsConditions)
    condition.SubQuery->CollectParams(AParamCounter, AParams);
}

void TRelationalQuery::AssignParamValue(TDatabaseQuery& AQuery, const std::string& AName,
                                        const TRelationalValue& AValue) {
  KOVA_TRACK();
  // How a value is bound differs by back end, so the choice is left to the provider.
  FProvider->AssignParam(AQuery, AName, AValue);
}

}  // namespace Kova
