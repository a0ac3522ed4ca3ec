#pragma once
// The decks the study-loop benchmarks study: ACards cards "card-<i>" of rank
// i (from 1), each its own concept, asking "palabra <i>" for "woord <i>", a
// second accepted answer on every 7th card, twelve categories and distractor
// pools ("pool-<i mod 12>"), bands of 100 cards. The deck id is "bench-<ACards>".
#include <cstdint>
#include <string>

#include "Kova.Core.KovaObject.h"

namespace Kova {

class TBenchDeck {
public:
  TBenchDeck() = delete;

  static std::string DeckId(int32_t ACards);
  // The deck's file in a study folder, as the product's stores find it: <AFolder>/decks/<deck id>.db.
  static std::string DeckPath(const std::string& AFolder, int32_t ACards);
  // The deck builder's source text of the deck.
  static std::string Source(int32_t ACards);
  // Writes the deck file with the deck builder; its objects belong to AOwner until freed.
  static void Build(TKovaObject* AOwner, int32_t ACards, const std::string& ADatabasePath);
};

}  // namespace Kova
