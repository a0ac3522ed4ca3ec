/*
 * Turns raw deck rows into typed rows held in memory and gives the comparisons that filter and
 * order them. Columns and Read form a pair: values must arrive in the order Columns lists them,
 * because Read takes them by position. RankWithin relies on how RankOf maps odd values, and both
 * id functions yield one and the same order.
 */
#include "Kova.SRS.Storage.DeckCardRow.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.Rows.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// The candidate's deck columns first, as the row builder reads them.
constexpr size_t kDeckColumn = 6;

std::optional<std::string> TextOf(const TRelationalValue& AValue) {
  if (AValue.Kind() != rvkText) return std::nullopt;
  return AValue.AsText();
}

// A value of any other kind becomes infinity: with bounds 5 and 0 it passes RankWithin, with 5 and
// 100 it fails.
std::optional<double> RankOf(const TRelationalValue& AValue) {
  switch (AValue.Kind()) {
    case rvkEmpty: return std::nullopt;
    case rvkInt32: return AValue.AsInt32();
    case rvkInt64: return static_cast<double>(AValue.AsInt64());
    case rvkDouble: return AValue.AsDouble();
    default: return std::numeric_limits<double>::infinity();
  }
}

}  // namespace

const std::vector<std::string>& TSRSDeckCardRow::Columns() {
  KOVA_TRACK();
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> names = TSRSStorageRows::CandidateDeckColumns();
    // Must land at index kDeckColumn, so a change in the number of candidate columns has to change
    // that constant too.
    names.push_back("deck_uuid");
    return names;
  }();
  return columns;
}

TSRSDeckCardRow TSRSDeckCardRow::Read(const TRelationalValueList& AValues) {
  KOVA_TRACK();
  TSRSDeckCardRow row;
  row.Card = TSRSStorageRows::BuildDeckCandidate(AValues);
  row.DeckId = TextOf(AValues.at(kDeckColumn));
  row.Category = TextOf(AValues[1]);
  row.Pool = TextOf(AValues[2]);
  row.Rank = RankOf(AValues[3]);
  return row;
}

bool RankWithin(const TSRSDeckCardRow& ARow, int32_t ARankMin, int32_t ARankMax) {
  if (ARankMin != 0 && !(ARow.Rank && *ARow.Rank >= ARankMin)) return false;
  return ARankMax == 0 || (ARow.Rank && *ARow.Rank <= ARankMax);
}

bool InCardIdOrderLess(const std::string& A, const std::string& B) {
  const int order = CompareText(A, B);
  // Ids that differ only in case are still ordered, "A1" before "a1", so only identical ids tie.
  return order != 0 ? order < 0 : A < B;
}

void SortInCardIdOrder(std::vector<std::string>& AIds) {
  // Capitals compared by their bytes order as CompareText does.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(AIds.size());
  // std::move is only a cast here, so UpperCase still reads the whole id, whichever argument is
  // evaluated first.
  for (std::string& id : AIds) keyed.emplace_back(UpperCase(id), std::move(id));
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size(); ++i) AIds[i] = std::move(keyed[i].second);
}

}  // namespace Kova
