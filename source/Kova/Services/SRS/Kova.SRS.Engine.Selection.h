#pragma once
// TSRSSelection: the engine's reproducible random choices. Every choice is
// drawn from a 64-bit seed that the caller owns and passes in; each draw
// advances it in place by a linear congruential step (multiplier
// 6364136223846793005, increment 1, all 64 bits kept). Arithmetic on the seed
// wraps modulo 2^64. Class operations only; there is no random state elsewhere.
#include <cstdint>

#include "Kova.SRS.Types.h"

namespace Kova {

class TSRSSelection {
public:
  TSRSSelection() = delete;

  // Advances the seed and returns its new value.
  static int64_t NextSeed(int64_t& Seed);
  // An index in 0 .. Count - 1 from the next seed; 0 without advancing the
  // seed when Count is 0 or less.
  static int32_t PickIndex(int64_t& Seed, int32_t Count);
  // Fisher-Yates from the last element down; advances the seed once per
  // element after the first, not at all for fewer than two elements.
  static void ShuffleDistractors(std::vector<TSRSDistractorCandidate>& Items, int64_t& Seed);
  static void ShuffleStrings(TStringArray& Items, int64_t& Seed);
};

}  // namespace Kova
