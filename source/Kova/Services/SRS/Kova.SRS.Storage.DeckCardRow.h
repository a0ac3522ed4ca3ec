#pragma once
// TSRSDeckCardRow: a row of the deck's "cards" as the adapter keeps it in
// memory: the candidate's deck columns, and the values the engine's
// conditions compare, as the engine compares them. A deck, pool or category
// that is no text matches no text asked for; a rank that is no number counts
// as above every number, and a missing one passes no bound.
#include <optional>
#include <string>
#include <vector>

#include "Kova.SRS.Types.h"
#include "Kova.Storage.Data.Value.h"

namespace Kova {

struct TSRSDeckCardRow {
  TSRSCardCandidate Card;  // the deck's columns only, as a candidate reads them
  std::optional<std::string> DeckId;
  std::optional<std::string> Pool;
  std::optional<std::string> Category;
  std::optional<double> Rank;

  // The columns Read takes, in its order.
  static const std::vector<std::string>& Columns();
  static TSRSDeckCardRow Read(const TRelationalValueList& AValues);
};

// ARow's rank within the bounds; a bound of 0 is none, a negative one bounds too.
bool RankWithin(const TSRSDeckCardRow& ARow, int32_t ARankMin, int32_t ARankMax);
// Card ids in the engine's order of upper(id), then id: ASCII letters as
// capitals (CompareText), then equal ids by their bytes.
bool InCardIdOrderLess(const std::string& A, const std::string& B);
// Sorts card ids in that order, folding each id once.
void SortInCardIdOrder(std::vector<std::string>& AIds);

}  // namespace Kova
