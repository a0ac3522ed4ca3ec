/*
 * Turns a deck's text source into a SQLite database. The source is first read completely into
 * table rows, and a mistake in it throws before any file is written. The rows then go into a
 * partial file with its tables, indexes and planner statistics, and that file replaces the deck.
 * Lines may come in any order, so the reader collects card ids and the references to them and
 * compares the two only after the last line.
 */
#include "DeckBuilder.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Kova.Platform.MD5.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.Schema.h"
#include "Kova.Storage.Data.DatabaseFiles.h"
#include "Kova.Storage.Data.Relational.SQLite.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// A row for one deck table.
using TDeckRow = std::pair<std::string, TRelationalRecord>;

const char* const UsageText =
    "Usage: DeckBuilder <source.txt> <deck.db>\n"
    "\n"
    "Writes a deck database from a text source, one item per line. Fields are\n"
    "separated by \"|\" and trimmed; blank lines and lines starting with \"#\" are\n"
    "skipped. An existing deck file is replaced only by a complete new one.\n"
    "\n"
    "  deck|<deck id>|<name>|<description>|<primary domain>|<secondary domain>|<version>|<band size>\n"
    "  concept|<concept id>|<notes>\n"
    "  card|<card id>|<concept id>|<direction>|<skill type>|<category>|<distractor pool>|<rank>|<prompt text>|\n"
    "       <answer text>[|<facet type>|<facet group>|<facet sense>|<context sentence>]\n"
    "  media|<card id>|<role>|<media type>|<value>\n"
    "  variant|<card id>|<text>\n"
    "  tag|<card id>|<tag>\n"
    "  prereq|<card id>|<prerequisite card id>|<min stage>\n"
    "  relation|<card id>|<related card id>|<relation type>\n"
    "  exclude|<card id>|<card id it is no wrong option for>\n"
    "\n"
    "Exactly one deck line. Card ids are unique, and the other card lines name a\n"
    "card of the source. A card's prompt and answer texts become its text media\n"
    "(left out when empty); version, band size, rank and min stage are integers.\n";

// WriteDeck gives each of these tables an index on its card_uuid column.
const char* const CardTables[] = {"cards",      "card_media",         "card_variants",          "card_tags",
                                  "card_prerequisites", "card_relations", "card_exclude_distractor"};

// The source read into rows, with the card ids the other lines must name.
class TSourceReader {
public:
  explicit TSourceReader(const std::string& ASource) : FSource(ASource) {}

  // Good for one call per reader: the rows are moved out at the end and the other state is not
  // reset.
  std::vector<TDeckRow> Read() {
    const std::vector<std::string> lines = SplitLines(FSource);
    for (size_t i = 0; i < lines.size(); ++i) {
      // Counted from 1 with blank and comment lines included, so the number in a message is the
      // line's place in the source.
      FLineNumber = static_cast<int32_t>(i + 1);
      const std::string line(Trim(lines[i]));
      if (line.empty() || line[0] == '#') continue;
      ReadLine(line);
    }
    // Has to come before the total is set below, which takes the front row to be the deck's.
    if (!FHasDeck) throw EDeckSourceError("the source has no deck line");
    // Checked only now because a line may name a card defined further down. Each reference carries
    // its own line number, since FLineNumber stands at the last line by this time.
    for (const auto& [number, cardId] : FCardReferences) {
      if (!FCards.count(cardId)) throw EDeckSourceError(Format("line %d: unknown card \"%s\"", number, cardId));
    }
    // The number of cards is known only after the last line, so ReadLine leaves this column out of
    // the deck row.
    FRows.front().second["total_cards"] = static_cast<int32_t>(FCards.size());
    // Cards take the deck id whatever the line order.
    for (TDeckRow& row : FRows)
      if (row.first == "cards") row.second["deck_uuid"] = FDeckId;
    // A member is not moved by a plain return; without the move all rows would be copied.
    return std::move(FRows);
  }

private:
  [[noreturn]] void Fail(const std::string& AWhat) const {
    throw EDeckSourceError(Format("line %d: %s", FLineNumber, AWhat));
  }

  // stoi stops at the first character that is no digit, so the length it used is compared with the
  // whole text: "12a" gives 12 with 2 of 3 characters used and is refused. Empty text and numbers
  // beyond int make stoi throw and end in the same message.
  int32_t Integer(const std::string& AText, const char* AName) const {
    try {
      size_t used = 0;
      const int value = std::stoi(AText, &used);
      if (used == AText.size()) return value;
    } catch (const std::exception&) {
    }
    Fail(Format("%s \"%s\" is not an integer", AName, AText));
  }

  // The limits count the line's kind as a field, the message does not: a concept line with only an
  // id has 2 of 3 fields and is reported as "takes 2 fields, not 1". For a card line the message
  // gives the least number, 9.
  void ExpectFields(const std::vector<std::string>& AFields, size_t AMin, size_t AMax) const {
    if (AFields.size() < AMin || AFields.size() > AMax)
      Fail(Format("\"%s\" takes %d fields, not %d", AFields[0], static_cast<int32_t>(AMin - 1),
                  static_cast<int32_t>(AFields.size() - 1)));
  }

  // A line that names a card of the source in its first field.
  void AddCardRow(const std::string& ATable, TRelationalRecord ARecord) {
    // The id is read before the record is moved away in the next statement.
    FCardReferences.emplace_back(FLineNumber, ARecord.at("card_uuid").AsText());
    FRows.emplace_back(ATable, std::move(ARecord));
  }

  void AddMedia(const std::string& ACardId, const std::string& ARole, const std::string& AType,
                const std::string& AValue) {
    // One count per card across all roles, starting at 1: a card "c1" with both texts gets
    // "c1-prompt-1" and "c1-answer-2", and a media line after it gets number 3.
    const int32_t index = ++FMediaCount[ACardId];
    AddCardRow("card_media", {{"media_uuid", Format("%s-%s-%d", ACardId, ARole, index)},
                              {"card_uuid", ACardId},
                              {"role", ARole},
                              {"media_type", AType},
                              {"value", AValue}});
  }

  void ReadLine(const std::string& ALine) {
    std::vector<std::string> f;
    size_t start = 0;
    // Empty fields are kept, so "a||b" gives three. For the last field no bar is found and the
    // length comes out far too large, which substr cuts to the end of the line.
    for (;;) {
      const size_t bar = ALine.find('|', start);
      f.emplace_back(Trim(std::string_view(ALine).substr(start, bar - start)));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    const std::string& kind = f[0];
    // The config hash is taken over the whole source, comments and blank lines included.
    if (kind == "deck") {
      ExpectFields(f, 8, 8);
      if (FHasDeck) Fail("a second deck line");
      if (f[1].empty()) Fail("the deck id is empty");
      FHasDeck = true;
      FDeckId = f[1];
      // First of the rows, whatever the line order.
      FRows.insert(FRows.begin(), {"deck_info",
                                   {{"deck_uuid", f[1]},
                                    {"name", f[2]},
                                    {"description", f[3]},
                                    {"domain_primary", f[4]},
                                    {"domain_secondary", f[5]},
                                    {"version", Integer(f[6], "version")},
                                    {"generated_at_utc", TRelationalTable::GetNowUtc()},
                                    {"config_hash", MD5Hex(FSource)},
                                    {"band_size", Integer(f[7], "band size")}}});
    } else if (kind == "concept") {
      ExpectFields(f, 3, 3);
      FRows.push_back({"concepts", {{"concept_uuid", f[1]}, {"notes", f[2]}}});
    } else if (kind == "card") {
      ExpectFields(f, 10, 14);
      // The optional fields a line leaves out become empty strings, so a line of 10 fields can
      // still be read up to f[13] below.
      f.resize(14);
      if (f[1].empty()) Fail("the card id is empty");
      if (!FCards.insert(f[1]).second) Fail(Format("card \"%s\" is defined twice", f[1]));
      AddCardRow("cards", {{"card_uuid", f[1]},
                           {"concept_uuid", f[2]},
                           {"direction", f[3]},
                           {"skill_type", f[4]},
                           {"category", f[5]},
                           {"distractor_pool", f[6]},
                           {"rank", Integer(f[7], "rank")},
                           {"facet_type", f[10]},
                           {"facet_group", f[11]},
                           {"facet_sense", f[12]},
                           {"context_sentence", f[13]}});
      if (!f[8].empty()) AddMedia(f[1], "prompt", "text", f[8]);
      if (!f[9].empty()) AddMedia(f[1], "answer", "text", f[9]);
    } else if (kind == "media") {
      ExpectFields(f, 5, 5);
      AddMedia(f[1], f[2], f[3], f[4]);
    } else if (kind == "variant") {
      ExpectFields(f, 3, 3);
      AddCardRow("card_variants", {{"card_uuid", f[1]}, {"variant_text", f[2]}});
    } else if (kind == "tag") {
      ExpectFields(f, 3, 3);
      AddCardRow("card_tags", {{"card_uuid", f[1]}, {"tag", f[2]}});
    } else if (kind == "prereq") {
      ExpectFields(f, 4, 4);
      AddCardRow("card_prerequisites",
                 {{"card_uuid", f[1]}, {"prereq_card_uuid", f[2]}, {"min_stage", Integer(f[3], "min stage")}});
    } else if (kind == "relation") {
      ExpectFields(f, 4, 4);
      AddCardRow("card_relations", {{"card_uuid", f[1]}, {"related_card_uuid", f[2]}, {"relation_type", f[3]}});
    } else if (kind == "exclude") {
      ExpectFields(f, 3, 3);
      AddCardRow("card_exclude_distractor", {{"card_uuid", f[1]}, {"excluded_for_card_uuid", f[2]}});
    } else {
      Fail(Format("unknown line kind \"%s\"", kind));
    }
  }

  // A reference, not a copy: the source text has to outlive the reader.
  const std::string& FSource;
  int32_t FLineNumber = 0;
  bool FHasDeck = false;
  std::string FDeckId;
  std::vector<TDeckRow> FRows;
  std::set<std::string> FCards;
  std::vector<std::pair<int32_t, std::string>> FCardReferences;
  std::map<std::string, int32_t> FMediaCount;
};

void WriteDeck(TKovaObject* AOwner, const std::vector<TDeckRow>& ARows, const std::string& APath) {
  // Owned by this function, so the schema manager is released on return, before WriteReplacing
  // goes on with the finished file.
  TOwnedPtr<TSchemaManager> schema(
      New<TSchemaManager>(AOwner, NewProvider<TSQLiteRelationalProvider>, APath, false));
  // A plain rollback journal: a deck is opened read-only, often where nothing may be created beside it.
  schema->SQLite()->WALMode(false);
  TSRSStorageSchema::DefineDeckTables(*schema);
  for (const char* table : CardTables) schema->DefineTable(table).Index(Format("idx_%s_card_uuid", table), {"card_uuid"});
  // The study queries narrow a deck by rank, and wrong options also by pool;
  // the card id rides along so that the id-only reads need not visit the rows.
  schema->DefineTable("cards")
      .Index("idx_cards_deck_rank", {"deck_uuid", "rank", "card_uuid"})
      .Index("idx_cards_deck_pool_rank", {"deck_uuid", "distractor_pool", "rank", "card_uuid"});
  // The index on card_uuid from the loop above does not help a search by the other card of the
  // pair; this one does.
  schema->DefineTable("card_exclude_distractor")
      .Index("idx_card_exclude_distractor_excluded_for", {"excluded_for_card_uuid"});
  schema->Apply();
  TRelationalProvider* provider = schema->GetProvider();
  // One transaction for all rows: otherwise SQLite would commit each insert by itself, which is
  // far slower for a large deck.
  provider->ExecuteSQL("BEGIN");
  for (TDeckRow row : ARows) schema->GetTable(row.first).Insert(row.second);  // a copy: Insert adds columns
  // The rows have to be in place before ANALYZE, which draws its statistics from what the tables
  // and indexes hold when it runs.
  provider->ExecuteSQL("COMMIT");
  // Without statistics the planner may walk a whole deck by its deck id where
  // a join could start from the learner's few states.
  provider->ExecuteSQL("ANALYZE");
}

}  // namespace

void TSRSDeckBuilder::Build(TKovaObject* AOwner, const std::string& ASource, const std::string& ADatabasePath) {
  KOVA_TRACK();
  const std::vector<TDeckRow> rows = TSourceReader(ASource).Read();
  TDatabaseFiles::WriteReplacing(ADatabasePath,
                                 [&](const std::string& APartial) { WriteDeck(AOwner, rows, APartial); });
}

std::string TSRSDeckBuilder::Usage() {
  KOVA_TRACK();
  return UsageText;
}

}  // namespace Kova
