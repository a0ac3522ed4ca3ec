// The card id order of the deck's reads: ASCII letters as capitals, then
// equal ids by their bytes; sorting by folded keys gives the comparison's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kova.SRS.Storage.DeckCardRow.h"

namespace Kova {
namespace {

TEST(SRSDeckCardRow, SortsCardIdsInTheComparisonsOrder) {
  const struct {
    std::vector<std::string> Ids;
    std::vector<std::string> Sorted;
  } cases[] = {
      {{}, {}},
      // "_" after the letters; a prefix first.
      {{"a_", "ab", "a", "B1"}, {"a", "ab", "a_", "B1"}},
      // The same id in two cases: capitals first, by bytes; repeats stay.
      {{"x", "X", "c2", "x", "C2"}, {"C2", "c2", "X", "x", "x"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ids = c.Ids;
    SortInCardIdOrder(ids);
    EXPECT_EQ(ids, c.Sorted);
    std::vector<std::string> compared = c.Ids;
    std::sort(compared.begin(), compared.end(), InCardIdOrderLess);
    EXPECT_EQ(ids, compared);
  }
}

}  // namespace
}  // namespace Kova
