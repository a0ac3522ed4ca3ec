#pragma once
// TDatabasePageCheck: the engine's own look at every page of a SQLite
// database a connection has open, told in words. Reads, never writes.
#include <string>

namespace Kova {

class EDatabaseError;
class TDatabaseConnection;

class TDatabasePageCheck {
public:
  TDatabasePageCheck() = delete;

  // Every page of ASchema ("main", or an attached database's name) read once:
  // each table's and index's tree, the free list, and no page left out (the
  // engine's quick check). What it finds first, in words; empty when every
  // page is whole. A page too damaged to be read at all is found too.
  static std::string PagesFault(TDatabaseConnection& AConnection, const std::string& ASchema);
  // PagesFault, and every index held to its table's rows (the engine's
  // integrity check): for what a leftover makes of pages of two times.
  static std::string RowsFault(TDatabaseConnection& AConnection, const std::string& ASchema);
  // What an error of a damaged file says of it, in the engine's words
  // ("database disk image is malformed"), as the checks above say it.
  static std::string FaultOf(const EDatabaseError& AError);
};

}  // namespace Kova
