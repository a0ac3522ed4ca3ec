#include "Kova.SRS.Storage.ReplayOrder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.Storage.Data.Database.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// The "timestamp_utc" of ALine's event; 0 when it names none. A text holds
// no bare quote, so the key's text stands only as the key.
double TimeOfLine(std::string_view ALine) {
  static constexpr std::string_view kKey = "\"timestamp_utc\":";
  const std::string_view line = TSRSEventLines::WholeEventLine(ALine);
  const size_t key = line.find(kKey);
  if (key == std::string_view::npos) return 0;
  double time = 0;
  const char* const end = line.data() + line.size();
  if (std::from_chars(line.data() + key + kKey.size(), end, time).ec != std::errc()) return 0;
  // A time that does not compare would sort nowhere.
  return std::isfinite(time) ? time : 0;
}

}  // namespace

void TSRSReplayOrder::Add(const std::string& ALine, const TStorageLineSpot& ASpot) {
  KOVA_TRACK();
  if (!FWaiting) {
    // Its rowid is the journal's order. Read in the index's order: a sort of
    // its own would hold the lines in memory, as much as the main cache.
    TDatabaseQuery(FConnection, "CREATE TEMP TABLE IF NOT EXISTS srs_replay_order (time REAL NOT NULL, line TEXT NOT NULL, file TEXT NOT NULL, offset INTEGER NOT NULL, length INTEGER NOT NULL)")
        .Execute();
    TDatabaseQuery(FConnection, "CREATE INDEX IF NOT EXISTS temp.srs_replay_order_time ON srs_replay_order (time)").Execute();
    FWaiting = true;
  }
  TDatabaseQuery insert(FConnection, "INSERT INTO temp.srs_replay_order (time, line, file, offset, length) VALUES (:time, :line, :file, :offset, :length)");
  insert.Bind("time", TimeOfLine(ALine));
  insert.Bind("line", ALine);
  insert.Bind("file", ASpot.File);
  insert.Bind("offset", ASpot.Offset);
  insert.Bind("length", ASpot.Length);
  insert.Execute();
}

void TSRSReplayOrder::Clear() {
  KOVA_TRACK();
  if (!FWaiting) return;
  TDatabaseQuery(FConnection, "DELETE FROM temp.srs_replay_order").Execute();
  FWaiting = false;
}

void TSRSReplayOrder::Replay(const std::function<void(const std::string& ALine, const TStorageLineSpot& ASpot)>& AVisit) {
  KOVA_TRACK();
  if (!FWaiting) return;
  {
    TDatabaseQuery lines(FConnection, "SELECT time, line, file, offset, length FROM temp.srs_replay_order ORDER BY time, rowid");
    // The lines visited at the time of the last one: a line met twice stands among them.
    double groupTime = 0;
    std::vector<std::string> group;
    while (lines.Next()) {
      const double time = lines.Value(0).AsDouble();
      std::string line = lines.Value(1).AsText();
      if (group.empty() || time != groupTime) {
        groupTime = time;
        group.clear();
      }
      if (std::find(group.begin(), group.end(), line) != group.end()) continue;
      group.push_back(line);
      AVisit(line, {lines.Value(2).AsText(), lines.Value(3).AsInteger(), lines.Value(4).AsInteger()});
    }
  }
  Clear();
}

}  // namespace Kova
