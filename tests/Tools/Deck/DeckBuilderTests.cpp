// The deck builder: a source becomes the deck tables with their rows and card
// id indexes; bad sources are refused with their line and write nothing; a
// failed build leaves the deck file that was there.
#include <gtest/gtest.h>

#include <filesystem>

#include "DeckBuilder.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.MD5.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "Kova.Storage.Data.Relational.h"
#include "QueryText.h"
#include "RaisedMessage.h"
#include "TempFolder.h"
#include "TestRoot.h"
#ifdef KOVA_DECK_BUILDER
#include "ChildProcess.h"
#endif

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::TTempFolder;

// The rows of ASQL on the deck file, read-only.
std::string Rows(const std::string& APath, const std::string& ASQL) {
  // Each call opens a connection of its own, so a check reads what the deck file holds and nothing
  // the builder still has in memory.
  TDatabaseConnection connection;
  connection.Params.Database = APath;
  connection.Params.ReadOnly = true;
  connection.Open();
  // Columns come back joined by "|" and rows by "; ", the form the expected texts below are
  // written in.
  return Testing::QueryText(connection, ASQL);
}

// GoogleTest makes a new fixture for each test, so a test starts with a folder and a root of its
// own and no deck file at Path.
class DeckBuilderTest : public ::testing::Test {
protected:
  // Repeated calls within a test write to the same Path, which lets a later build meet the deck of
  // an earlier one. An exception from the builder passes through to the caller.
  std::string Build(const std::string& ASource) {
    TSRSDeckBuilder::Build(Root.get(), ASource, Path);
    return Path;
  }

  // Folder must stay declared before Path: members are initialized in declaration order, and Path
  // is built from Folder.
  TTempFolder Folder;
  TOwnedPtr<Testing::TTestRoot> Root{New<Testing::TTestRoot>()};
  std::string Path = Folder / "deck.db";
};

TEST_F(DeckBuilderTest, ASourceBecomesTheDeckTables) {
  // Cards stand before the deck line and out of rank order, and the text mixes a comment, a blank
  // line, spaces around separators and one CRLF ending. Card c1 has 13 fields after its kind, c2
  // just the 9 required ones, the last two empty.
  const std::string source =
      "# A small deck\n"
      "\n"
      "card | c1 | k1 | forward | vocab | nouns | pool | 2 | el perro | de hond | noun | animals | pet | Mi perro.\n"
      "deck|es-nl|Spanish|Words|es|nl|3|50\r\n"
      "concept|k1|dogs\n"
      "card|c2|k2|back|vocab|verbs|pool|1||\n"
      "media|c2|prompt|image|img/huis.png\n"
      "variant|c1|el can\n"
      "tag|c1|pets\n"
      "prereq|c2|c1|3\n"
      "relation|c1|c2|sounds_like\n"
      "exclude|c1|c2\n";
  const std::string deck = Build(source);
  const std::string info = Rows(deck,
                                "SELECT deck_uuid, name, description, domain_primary, domain_secondary, version, "
                                "total_cards, band_size, config_hash FROM deck_info");
  // The 3 is the version from the deck line, the 2 is the number of card lines. The hash covers
  // the source text as given, so even a changed comment or line ending gives another config_hash.
  EXPECT_EQ(info, "es-nl|Spanish|Words|es|nl|3|2|50|" + MD5Hex(source));
  // Whole Unix seconds, stored as the 64-bit column they are.
  const int64_t generated = std::stoll(Rows(deck, "SELECT generated_at_utc FROM deck_info"));
  EXPECT_NEAR(static_cast<double>(generated), static_cast<double>(TRelationalTable::GetNowUtc()), 60);

  // Ordering by rank puts c2 (rank 1) first although its line comes later. Its four optional
  // columns, absent from the source, read as empty text.
  EXPECT_EQ(Rows(deck,
                 "SELECT card_uuid, deck_uuid, concept_uuid, direction, skill_type, category, distractor_pool, rank, "
                 "facet_type, facet_group, facet_sense, context_sentence FROM cards ORDER BY rank"),
            "c2|es-nl|k2|back|vocab|verbs|pool|1||||; "
            "c1|es-nl|k1|forward|vocab|nouns|pool|2|noun|animals|pet|Mi perro.");
  // The number ending a media id counts within its card: the answer of c1 is its second medium,
  // hence c1-answer-2. The empty prompt and answer of c2 make no rows, so its image is number 1.
  EXPECT_EQ(Rows(deck, "SELECT media_uuid, card_uuid, role, media_type, value FROM card_media ORDER BY id"),
            "c1-prompt-1|c1|prompt|text|el perro; c1-answer-2|c1|answer|text|de hond; "
            "c2-prompt-1|c2|prompt|image|img/huis.png");
  EXPECT_EQ(Rows(deck, "SELECT concept_uuid, notes FROM concepts"), "k1|dogs");
  EXPECT_EQ(Rows(deck, "SELECT card_uuid, variant_text FROM card_variants"), "c1|el can");
  EXPECT_EQ(Rows(deck, "SELECT card_uuid, tag FROM card_tags"), "c1|pets");
  EXPECT_EQ(Rows(deck, "SELECT card_uuid, prereq_card_uuid, min_stage FROM card_prerequisites"), "c2|c1|3");
  EXPECT_EQ(Rows(deck, "SELECT card_uuid, related_card_uuid, relation_type FROM card_relations"), "c1|c2|sounds_like");
  EXPECT_EQ(Rows(deck, "SELECT card_uuid, excluded_for_card_uuid FROM card_exclude_distractor"), "c1|c2");
  // The name filter keeps out the indexes SQLite makes by itself, which are named
  // sqlite_autoindex_.
  EXPECT_EQ(Rows(deck, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_card%' ORDER BY name"),
            "idx_card_exclude_distractor_card_uuid; idx_card_exclude_distractor_excluded_for; "
            "idx_card_media_card_uuid; idx_card_prerequisites_card_uuid; idx_card_relations_card_uuid; "
            "idx_card_tags_card_uuid; idx_card_variants_card_uuid; idx_cards_card_uuid; idx_cards_deck_pool_rank; "
            "idx_cards_deck_rank");
  // Nothing is left beside the deck.
  EXPECT_EQ(TTempFolder::Names(Folder.Path()), std::vector<std::string>{"deck.db"});
}

TEST_F(DeckBuilderTest, ABadSourceIsRefusedWithItsLineAndWritesNothing) {
  const std::string deckLine = "deck|d|n|x|es|nl|1|50\n";
  const struct { std::string source; const char* message; } cases[] = {
      {"card|c1|k|f|v|n|p|1|a|b\n", "the source has no deck line"},
      {deckLine + deckLine, "line 2: a second deck line"},
      {"deck||n|x|es|nl|1|50\n", "line 1: the deck id is empty"},
      {"deck|d|n|x|es|nl|one|50\n", "line 1: version \"one\" is not an integer"},
      {deckLine + "\n# c\ncard|c1|k|f|v|n|p|1x|a|b\n", "line 4: rank \"1x\" is not an integer"},
      {deckLine + "card|c1|k|f|v|n|p|1|a\n", "line 2: \"card\" takes 9 fields, not 8"},
      {deckLine + "card|c1|k|f|v|n|p|1|a|b\ncard|c1|k|f|v|n|p|2|a|b\n", "line 3: card \"c1\" is defined twice"},
      {deckLine + "tag|c9|x\n", "line 2: unknown card \"c9\""},
      {deckLine + "prereq|c1|c2|high\n", "line 2: min stage \"high\" is not an integer"},
      {deckLine + "cards|c1\n", "line 2: unknown line kind \"cards\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RaisedMessage<EDeckSourceError>([&] { Build(c.source); }), c.message) << c.source;
    // The cases share one Path with no cleanup between them, so a file written by one would fail
    // the later ones too.
    EXPECT_FALSE(TTempFolder::Exists(Path));
  }
}

TEST_F(DeckBuilderTest, AFailedBuildLeavesTheDeckThatWasThere) {
  Build("deck|old|Old|x|es|nl|1|50\ncard|c1|k|f|v|n|p|1|a|b\n");
  const std::string before = TTempFolder::ReadBytes(Path);

  EXPECT_THROW(Build("deck|new|New|x|es|nl|1|50\ncard|c1|k|f|v|n|p|one|a|b\n"), EDeckSourceError);
  EXPECT_EQ(TTempFolder::ReadBytes(Path), before);

  // A write that fails half-way: the temporary file's place is taken by a folder.
  std::filesystem::create_directories(TDatabaseFiles::PartialName(Path) + PlatformFiles::PathDelim + "x");
  // This source is valid, so the failure comes from writing; its exception type is left open.
  EXPECT_ANY_THROW(Build("deck|new|New|x|es|nl|1|50\n"));
  EXPECT_EQ(TTempFolder::ReadBytes(Path), before);
  EXPECT_EQ(Rows(Path, "SELECT deck_uuid FROM deck_info"), "old");
}

#ifdef KOVA_DECK_BUILDER
// The program itself on paths outside the ANSI code page: a Greek source name
// and the deck at "décks/ñ.db".
TEST(DeckBuilderProgram, TakesPathsOutsideTheCodePage) {
  TTempFolder folder;
  const std::string source = folder / "\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB5\xCE\xB9\xCF\x82.txt";
  PlatformFiles::WriteFileFlushed(source, "deck|es-nl|Spanish|Words|es|nl|1|50\ncard|c1|k|f|v|n|p|1|a|b\n");
  // The literal is split because a hex escape takes in every hex digit after it, and the c of
  // "cks" is one.
  const std::string decks = folder / "d\xC3\xA9" "cks";
  PlatformFiles::CreateDirectories(decks);
  const std::string deck = decks + PlatformFiles::PathDelim + "\xC3\xB1.db";
  const std::string output = folder / "output.txt";

  ASSERT_EQ(Testing::RunProgram(KOVA_DECK_BUILDER, {source, deck}, output), 0u) << PlatformFiles::ReadFile(output);
  // The exact list shows both that the name kept its UTF-8 bytes and that no temporary file stayed
  // beside the deck.
  EXPECT_EQ(PlatformFiles::ListFolder(decks, "*", false), std::vector<std::string>{"\xC3\xB1.db"});
  EXPECT_EQ(Rows(deck, "SELECT deck_uuid, total_cards FROM deck_info"), "es-nl|1");
}
#endif

}  // namespace
}  // namespace Kova
