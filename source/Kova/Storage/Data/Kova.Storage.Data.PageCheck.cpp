#include "Kova.Storage.Data.PageCheck.h"

#include <sqlite3.h>

#include "Kova.Storage.Data.Database.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// The first thing APragma ("quick_check", "integrity_check") finds in
// ASchema; empty when it finds nothing.
std::string FirstFault(TDatabaseConnection& AConnection, const std::string& ASchema, const char* APragma) {
  std::string found;
  try {
    TDatabaseQuery check(AConnection, "PRAGMA \"" + ASchema + "\"." + APragma + "(1)");
    found = check.Next() ? check.Value(0).AsText() : std::string();
  } catch (const EDatabaseError& e) {
    if (!e.IsDamagedFile()) throw;
    return TDatabasePageCheck::FaultOf(e);
  }
  if (found == "ok") return {};
  // The engine heads what it finds with the schema's name and a line break.
  if (const size_t headEnd = found.find("***\n"); headEnd != std::string::npos) found.erase(0, headEnd + 4);
  return found;
}

}  // namespace

std::string TDatabasePageCheck::PagesFault(TDatabaseConnection& AConnection, const std::string& ASchema) {
  KOVA_TRACK();
  return FirstFault(AConnection, ASchema, "quick_check");
}

std::string TDatabasePageCheck::RowsFault(TDatabaseConnection& AConnection, const std::string& ASchema) {
  KOVA_TRACK();
  return FirstFault(AConnection, ASchema, "integrity_check");
}

std::string TDatabasePageCheck::FaultOf(const EDatabaseError& AError) {
  KOVA_TRACK();
  return sqlite3_errstr(AError.ResultCode);
}

}  // namespace Kova
