/*
 * Generates a synthetic deck's text from its card count alone and passes it to the deck builder.
 * The id derived from that count appears in both the deck line and the file name.
 */
#include "BenchDeck.h"

#include <filesystem>

#include "DeckBuilder.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr int32_t kGroups = 12;
constexpr int32_t kBandSize = 100;
constexpr int32_t kVariantEvery = 7;
}  // namespace

std::string TBenchDeck::DeckId(int32_t ACards) {
  KOVA_TRACK();
  return "bench-" + std::to_string(ACards);
}

std::string TBenchDeck::DeckPath(const std::string& AFolder, int32_t ACards) {
  KOVA_TRACK();
  return (std::filesystem::path(AFolder) / "decks" / (DeckId(ACards) + ".db")).string();
}

std::string TBenchDeck::Source(int32_t ACards) {
  KOVA_TRACK();
  std::string source = "deck|" + DeckId(ACards) + "|Bench " + std::to_string(ACards) + "|Study-loop bench deck|es|nl|1|" +
                       std::to_string(kBandSize) + "\n";
  // A size estimate of 110 bytes per card that spares repeated regrowth; longer text still fits,
  // as the string grows.
  source.reserve(static_cast<size_t>(ACards) * 110);
  for (int32_t i = 1; i <= ACards; ++i) {
    const std::string n = std::to_string(i);
    // Groups run from 0 to 11, so card 12 lands in category-0 and pool-0.
    const std::string group = std::to_string(i % kGroups);
    source += "card|card-" + n + "|concept-" + n + "|forward|vocab|category-" + group + "|pool-" + group + "|" + n +
              "|palabra " + n + "|woord " + n + "\n";
    // Refers to the card by the id written just above; card 7 also accepts "het woord 7".
    if (i % kVariantEvery == 0) source += "variant|card-" + n + "|het woord " + n + "\n";
  }
  return source;
}

void TBenchDeck::Build(TKovaObject* AOwner, int32_t ACards, const std::string& ADatabasePath) {
  KOVA_TRACK();
  TSRSDeckBuilder::Build(AOwner, Source(ACards), ADatabasePath);
}

}  // namespace Kova
