#pragma once
// TSRSReplayOrder: the lines a bring-back replays, in the order their events
// happened: by the time each event names, then in the journal's order (file,
// then line), whatever order the files' names give. The lines wait in a
// table of the connection's temporary store, which sorts them on the disk
// when they are many: a bring-back of the whole journal holds no more of it
// in memory than the engine's cache.
// - Add takes the lines in the journal's order. Replay visits them in their
//   events' order and leaves none waiting; a line added twice (an event's
//   line that stands twice: the same bytes at the same time) is visited at
//   its first place only.
// - The table is written inside the caller's transaction and undone with it.
//   Nothing waits, nothing is written: a start with nothing to bring back
//   costs nothing here.
#include <functional>
#include <string>

#include "Kova.Storage.Types.h"

namespace Kova {

class TDatabaseConnection;

class TSRSReplayOrder {
public:
  explicit TSRSReplayOrder(TDatabaseConnection& AConnection) : FConnection(AConnection) {}

  void Add(const std::string& ALine, const TStorageLineSpot& ASpot);
  // Drops the lines waiting.
  void Clear();
  // Each line with the spot it was added with.
  void Replay(const std::function<void(const std::string& ALine, const TStorageLineSpot& ASpot)>& AVisit);

private:
  TDatabaseConnection& FConnection;
  bool FWaiting = false;
};

}  // namespace Kova
