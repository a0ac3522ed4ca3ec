#pragma once
// TDatabaseLeftovers: what a cut left beside a SQLite database (a rollback
// journal, a write-ahead log) and what the engine would make of the database
// once a connection that may write takes it in. Read from the files' own
// formats: nothing is opened through the engine and nothing is written, so a
// caller can refuse a leftover that would be written into a file that lost
// its data, and leave every file as it was.
#include <string>
#include <vector>

namespace Kova {

// What taking a leftover in would make of its database.
struct TLeftoverOutcome {
  // Empty when the result is whole: an empty file, or a database whose every
  // page is in the file or in the leftover. Otherwise what is wrong, in words.
  std::string Fault;
  // The result is an empty file: the engine drops a leftover beside one, and
  // a journal of a write begun on one empties the file.
  bool Empty = false;
};

class TDatabaseLeftovers {
public:
  TDatabaseLeftovers() = delete;

  // The leftovers beside ADatabase that the engine takes in: a journal with
  // content, a write-ahead log.
  static std::vector<std::string> Find(const std::string& ADatabase);
  // ALeftover is one of Find's.
  static TLeftoverOutcome Outcome(const std::string& ADatabase, const std::string& ALeftover);
};

}  // namespace Kova
