// The deck that ships with the program: its source builds, every card can be
// asked with three distinct answer buttons, and cards kept apart as wrong
// options are kept apart both ways. The native tree alone builds
// the shipped deck, so only its tests know where the source is.
#include <gtest/gtest.h>

#ifdef KOVA_SHIPPED_DECK_SOURCE

#include "DeckBuilder.h"
#include "Kova.Platform.Files.h"
#include "Kova.Storage.Data.Database.h"
#include "QueryText.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova {
namespace {

TEST(ShippedDeckTest, EveryCardHasARankAnAnswerAndAPoolToDrawWrongOptionsFrom) {
  Testing::TTempFolder folder;
  TOwnedPtr<Testing::TTestRoot> root(New<Testing::TTestRoot>());
  const std::string path = folder / "es-nl_no-conjugations.db";
  TSRSDeckBuilder::Build(root.get(), PlatformFiles::ReadFile(KOVA_SHIPPED_DECK_SOURCE), path);

  TDatabaseConnection deck;
  deck.Params.Database = path;
  deck.Params.ReadOnly = true;
  deck.Open();
  const auto rows = [&](const std::string& ASQL) { return Testing::QueryText(deck, ASQL); };
  const std::string answers =
      "cards c JOIN card_media m ON m.card_uuid = c.card_uuid AND m.role = 'answer' AND m.media_type = 'text'";

  EXPECT_EQ(rows("SELECT deck_uuid, band_size, total_cards >= 1000 FROM deck_info"), "es-nl_no-conjugations|100|1");
  // Ranks 1..N, each once.
  EXPECT_EQ(rows("SELECT MIN(rank), MAX(rank) = COUNT(*), COUNT(DISTINCT rank) = COUNT(*) FROM cards"), "1|1|1");
  // Each list names the cards or pools at fault, so every expected text is empty.
  EXPECT_EQ(rows("SELECT card_uuid FROM cards WHERE COALESCE(category, '') = '' OR COALESCE(distractor_pool, '') = '' "
                 "OR card_uuid NOT IN (SELECT card_uuid FROM card_media WHERE role = 'prompt' AND value <> '') "
                 "OR card_uuid NOT IN (SELECT card_uuid FROM card_media WHERE role = 'answer' AND value <> '')"),
            "");
  EXPECT_EQ(rows("SELECT value FROM card_media WHERE role = 'prompt' GROUP BY value HAVING COUNT(*) > 1"), "");
  // Two cards of a pool with one answer would put the same text on two buttons.
  EXPECT_EQ(rows("SELECT c.distractor_pool, m.value FROM " + answers +
                 " GROUP BY c.distractor_pool, m.value HAVING COUNT(*) > 1"),
            "");
  EXPECT_EQ(rows("SELECT c.distractor_pool FROM " + answers + " GROUP BY c.distractor_pool HAVING COUNT(*) < 3"), "");
  // Two cards whose answers would be right for each other are kept apart both ways.
  EXPECT_EQ(rows("SELECT a.card_uuid, a.excluded_for_card_uuid FROM card_exclude_distractor a WHERE NOT EXISTS "
                 "(SELECT 1 FROM card_exclude_distractor b WHERE b.card_uuid = a.excluded_for_card_uuid "
                 "AND b.excluded_for_card_uuid = a.card_uuid)"),
            "");
}

}  // namespace
}  // namespace Kova

#endif
