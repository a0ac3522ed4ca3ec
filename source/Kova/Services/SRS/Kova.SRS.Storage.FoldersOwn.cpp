/*
 * Decides whether a learner database belongs to the folder whose event log lies beside it, by
 * looking for an event that both hold. The looks run from cheap to dear: does a learner table have
 * a row, does a level row match its own line in the log, and last, does some event id in the whole
 * log appear in the event tables. Their results gather in a TFound, which Verdict turns into an
 * empty text or a reason. ASchema goes into the SQL text as it stands, so it must be a plain
 * schema name from the caller.
 */
#include "Kova.SRS.Storage.FoldersOwn.h"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.SRS.Storage.Rows.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Types.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Tables that hold rows of a learner.
const char* const LearnerTables[] = {"srs_answer_events", "srs_override_events", "srs_session_state",
                                     "srs_deck_state",    "srs_user_state",      "srs_card_state",
                                     "srs_confusion_matrix", "srs_card_flags"};
const char* const EventTables[] = {"srs_answer_events", "srs_override_events"};
const char* const LevelTable = "srs_event_log_level";

// Event ids looked up in one query: a segment's worth.
constexpr size_t LookupBatch = 100;

// The tables ASchema of AConnection holds.
std::set<std::string> TablesIn(TDatabaseConnection& AConnection, const std::string& ASchema) {
  std::set<std::string> tables;
  TDatabaseQuery names(AConnection, "SELECT name FROM " + ASchema + ".sqlite_master WHERE type = 'table'");
  while (names.Next()) tables.insert(names.Value(0).AsText());
  return tables;
}

bool HoldsARow(TDatabaseConnection& AConnection, const std::string& ASchema, const std::set<std::string>& ATables) {
  for (const char* table : LearnerTables) {
    // A table the schema lacks counts as empty; selecting from it would be an SQL error.
    if (!ATables.contains(table)) continue;
    TDatabaseQuery row(AConnection, "SELECT 1 FROM " + ASchema + "." + table + " LIMIT 1");
    if (row.Next()) return true;
  }
  return false;
}

// Whether a level row names a line of ALog as its own. Reads one file of the log.
bool LevelIsInTheLog(TDatabaseConnection& AConnection, const std::string& ASchema, IStorageLineLog& ALog) {
  TDatabaseQuery levels(AConnection,
                        "SELECT event_uuid, log_file, log_offset, log_length FROM " + ASchema + "." + LevelTable);
  levels.DeclareKinds({{"log_offset", rvkInt64}, {"log_length", rvkInt64}});
  while (levels.Next()) {
    const TRelationalRecord level = levels.Row();
    const std::string event = TSRSStorageRows::GetStringValue(level, "event_uuid");
    const TStorageLineSpot spot{TSRSStorageRows::GetStringValue(level, "log_file"),
                                TSRSStorageRows::GetInt64Value(level, "log_offset"),
                                TSRSStorageRows::GetInt64Value(level, "log_length")};
    // EventIdOfLine gives an empty id where the spot holds no whole event line, so without the
    // first test a level row with an empty event_uuid would match such a spot.
    if (!event.empty() && TSRSEventLines::EventIdOfLine(ALog.LineAt(spot)) == event) return true;
  }
  return false;
}

// Reads ALog whole into AFound: whether it holds an event's line (a hole a
// power cut left is none), and whether one of them is an event of ASchema's.
void LookAtTheLines(TDatabaseConnection& AConnection, const std::string& ASchema,
                    const std::set<std::string>& ATables, IStorageLineLog& ALog, TSRSFoldersOwn::TFound& AFound) {
  TSRSFoldersOwn::TFound& look = AFound;
  nlohmann::json ids = nlohmann::json::array();
  // Looks up the gathered ids as one JSON array bound to a single parameter, then empties the
  // batch. With 250 event lines and no match it runs at 100, at 200, and for the last 50 after the
  // reading.
  const auto lookUp = [&] {
    for (const char* table : EventTables) {
      // Once an id is found the other table is skipped, or its empty result would overwrite the
      // true.
      if (look.OneOfItsEvents || ids.empty() || !ATables.contains(table)) continue;
      TDatabaseQuery found(AConnection, "SELECT 1 FROM " + ASchema + "." + table +
                                            " WHERE uuid IN (SELECT value FROM json_each(:ids)) LIMIT 1");
      found.Bind("ids", ids.dump());
      look.OneOfItsEvents = found.Next();
    }
    ids.clear();
  };
  ALog.ProcessLines(
      [&](const std::string& ALine, int32_t) {
        // After a match the remaining lines are still handed in but no longer parsed.
        if (look.OneOfItsEvents) return;
        std::string id = TSRSEventLines::EventIdOfLine(ALine);
        if (id.empty()) return;
        look.LogHoldsEvents = true;
        ids.push_back(std::move(id));
        if (ids.size() >= LookupBatch) lookUp();
      },
      1 << 16);
  // The last batch is usually short of LookupBatch and would otherwise never be looked up.
  lookUp();
}

}  // namespace

std::string TSRSFoldersOwn::NotTheFolders(TDatabaseConnection& AConnection, const std::string& ASchema,
                                          const std::string& AWhat, IStorageLineLog& ALog) {
  KOVA_TRACK();
  const std::set<std::string> tables = TablesIn(AConnection, ASchema);
  TFound found;
  // Each look only where the ones before leave the question open.
  found.HoldsALearnersRow = HoldsARow(AConnection, ASchema, tables);
  if (found.HoldsALearnersRow)
    found.LevelInTheLog = tables.contains(LevelTable) && LevelIsInTheLog(AConnection, ASchema, ALog);
  if (found.HoldsALearnersRow && !found.LevelInTheLog) LookAtTheLines(AConnection, ASchema, tables, ALog, found);
  return Verdict(found, AWhat);
}

std::string TSRSFoldersOwn::Verdict(const TFound& AFound, const std::string& AWhat) {
  KOVA_TRACK();
  // Fields of looks that were not made stay false, so the order of looks in NotTheFolders cannot
  // produce a reason by itself. A reason needs a learner's row, event lines in the log, and no
  // match of either kind.
  if (!AFound.HoldsALearnersRow || AFound.LevelInTheLog || !AFound.LogHoldsEvents || AFound.OneOfItsEvents) return {};
  return "no event of " + AWhat + " has a line in the event log beside it";
}

bool TSRSFoldersOwn::HoldsALearnersRow(TDatabaseConnection& AConnection, const std::string& ASchema) {
  KOVA_TRACK();
  return HoldsARow(AConnection, ASchema, TablesIn(AConnection, ASchema));
}

}  // namespace Kova
