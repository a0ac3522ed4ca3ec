#pragma once
// The result of an SQL query as one text, so that a test compares it in one
// line: the columns of a row joined by "|", the rows by "; ", NULL as "NULL".
#include <string>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.Database.h"

namespace Kova::Testing {

inline std::string ValueText(const TRelationalValue& AValue) {
  switch (AValue.Kind()) {
    case rvkEmpty: return "NULL";
    case rvkText: return AValue.AsText();
    case rvkInt32: return std::to_string(AValue.AsInt32());
    case rvkInt64: return std::to_string(AValue.AsInt64());
    default: return std::to_string(AValue.AsDouble());
  }
}

inline std::string QueryText(TDatabaseConnection& AConnection, const std::string& ASQL) {
  TDatabaseQuery query(AConnection, ASQL);
  std::vector<std::string> rows;
  while (query.Next()) {
    std::vector<std::string> columns;
    for (int i = 0; i < query.ColumnCount(); ++i) columns.push_back(ValueText(query.Value(i)));
    rows.push_back(JoinText(columns, "|"));
  }
  return JoinText(rows, "; ");
}

}  // namespace Kova::Testing
