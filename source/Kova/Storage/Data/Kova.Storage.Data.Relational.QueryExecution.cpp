// Running the statements of relational queries, long IN lists in batches.
#include <algorithm>
#include <functional>

#include "Kova.Storage.Data.Relational.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Values of one split IN list per statement; a list of exactly this many runs whole.
constexpr size_t BatchSize = 500;

// Undoes a temporary change of a query on every way out of a scope.
class TRestore {
public:
  explicit TRestore(std::function<void()> AUndo) : FUndo(std::move(AUndo)) {}
  // This also runs while an exception unwinds, so the undo must neither throw nor be an empty
  // function: an exception leaving a destructor ends the program.
  ~TRestore() { FUndo(); }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

private:
  std::function<void()> FUndo;
};

}  // namespace

// Hands AOnRow the rows one at a time until it returns false. Without a provider or connection
// AOnRow is not called at all, so the callers' starting values stand: a count of 0, false, or an
// empty record.
void TRelationalQuery::RunStatement(TRelationalQueryMode AMode, const std::function<bool(TDatabaseQuery&)>& AOnRow) {
  KOVA_TRACK();
  TDatabaseConnection* connection = FProvider ? FProvider->GetConnection() : nullptr;
  if (!connection) return;
  std::vector<TRelationalQueryParam> params;
  // BuildSQL fills params while it writes the text, so the binding loop can only come after it.
  TDatabaseQuery statement(*connection, BuildSQL(AMode, params));
  for (const TRelationalQueryParam& param : params) AssignParamValue(statement, param.Name, param.Value);
  if (FDeclared && AMode == rqmNormal) statement.DeclareKinds(FDeclared->ValueKinds());
  while (statement.Next())
    if (!AOnRow(statement)) break;
}

void TRelationalQuery::ExecuteAll(std::vector<TRelationalRecord>& ARows) {
  KOVA_TRACK();
  RunStatement(rqmNormal, [&](TDatabaseQuery& ARow) {
    ARows.push_back(ARow.Row());
    return true;
  });
}

int32_t TRelationalQuery::ExecuteCount() {
  KOVA_TRACK();
  int32_t count = 0;
  RunStatement(rqmCount, [&](TDatabaseQuery& ARow) {
    count = ARow.Value(0).AsInt32();
    return false;
  });
  return count;
}

bool TRelationalQuery::ExecuteExists() {
  KOVA_TRACK();
  bool found = false;
  RunStatement(rqmExists, [&](TDatabaseQuery&) {
    found = true;
    return false;
  });
  return found;
}

// Finds the first list to split and sets the two indexes only when it returns true. OR groups are
// passed over, because a row matching another alternative of the group would come back in every
// batch. A list of 500 stays whole, one of 501 is split.
bool TRelationalQuery::FindLargeInClause(size_t& AGroupIndex, size_t& AConditionIndex) const {
  KOVA_TRACK();
  for (size_t group = 0; group < FWhereGroups.size(); ++group) {
    if (FWhereGroups[group].IsOrGroup) continue;
    const std::vector<TRelationalWhereCondition>& conditions = FWhereGroups[group].Conditions;
    for (size_t condition = 0; condition < conditions.size(); ++condition) {
      const TRelationalWhereCondition& candidate = conditions[condition];
      if (candidate.Operator == rwoIn && candidate.Value.Kind() == rvkList &&
          candidate.Value.AsList().size() > BatchSize) {
        AGroupIndex = group;
        AConditionIndex = condition;
        return true;
      }
    }
  }
  return false;
}

void TRelationalQuery::ExecuteBatched(const std::function<bool()>& ABatch) {
  KOVA_TRACK();
  size_t group = 0, condition = 0;
  if (!FindLargeInClause(group, condition)) {
    ABatch();
    return;
  }
  // A reference into the query itself, so the statement ABatch builds sees just the current batch.
  // ABatch must not add or remove conditions, which could leave the reference dangling.
  TRelationalValue& value = FWhereGroups[group].Conditions[condition].Value;
  // Every element as text before any statement runs: only texts (and empties) split.
  std::vector<std::string> texts;
  for (const TRelationalValue& element : value.AsList()) {
    if (element.Kind() != rvkText && !element.IsEmpty())
      throw ERelationalValueError("TRelationalQuery: an IN list of more than 500 values may hold only texts");
    texts.push_back(element.IsEmpty() ? std::string() : element.AsText());
  }
  const TRelationalValue saved = std::move(value);
  // Declared after saved and so destroyed before it, which lets the undo still read the full list,
  // also when ABatch stops early or throws.
  const TRestore restore([&] { value = saved; });
  // With 1,200 texts the batches cover 0 to 500, 500 to 1,000 and 1,000 to 1,200, the end being
  // exclusive.
  for (size_t start = 0; start < texts.size(); start += BatchSize) {
    const size_t end = std::min(texts.size(), start + BatchSize);
    value = TRelationalValueList(texts.begin() + static_cast<std::ptrdiff_t>(start),
                                 texts.begin() + static_cast<std::ptrdiff_t>(end));
    if (!ABatch()) return;
  }
}

std::vector<TRelationalRecord> TRelationalQuery::All() {
  KOVA_TRACK();
  std::vector<TRelationalRecord> rows;
  ExecuteBatched([&] {
    ExecuteAll(rows);
    return true;
  });
  return rows;
}

void TRelationalQuery::Each(const std::function<void(const TRelationalValueList&)>& AOnRow) {
  KOVA_TRACK();
  // One list is refilled for every row, so a callback that keeps values past its call has to copy
  // them.
  TRelationalValueList values;
  ExecuteBatched([&] {
    RunStatement(rqmNormal, [&](TDatabaseQuery& ARow) {
      ARow.ReadValues(values);
      AOnRow(values);
      return true;
    });
    return true;
  });
}

TRelationalRecord TRelationalQuery::First() {
  KOVA_TRACK();
  // Only an unset limit is replaced by 1 and put back to 0 afterwards; a limit the caller chose
  // stays in force, and reading ends after one row anyway.
  const bool unlimited = FLimit == 0;
  if (unlimited) FLimit = 1;
  const TRestore restore([&] {
    if (unlimited) FLimit = 0;
  });
  TRelationalRecord record;
  RunStatement(rqmNormal, [&](TDatabaseQuery& ARow) {
    record = ARow.Row();
    return false;
  });
  return record;
}

int32_t TRelationalQuery::Count() {
  KOVA_TRACK();
  int32_t total = 0;
  ExecuteBatched([&] {
    // Each batch counts its own part of the list: results of 4, 0 and 2 add up to 6.
    total += ExecuteCount();
    return true;
  });
  return total;
}

bool TRelationalQuery::Exists() {
  KOVA_TRACK();
  bool found = false;
  ExecuteBatched([&] {
    found = ExecuteExists();
    // Returning false ends the batches, so the first hit spares the remaining statements.
    return !found;
  });
  return found;
}

}  // namespace Kova
