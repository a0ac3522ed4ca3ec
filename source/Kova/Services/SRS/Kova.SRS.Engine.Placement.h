#pragma once
// TSRSPlacement: the rules of the placement test: whether a band is passed,
// a card's difficulty tier (1 up to stage 4, 2 for stages 5 to 8, 3 above;
// fixed bounds), and the seeded pick of a placement card, in which every
// candidate has the same chance. Class operations only.
#include <cstdint>

#include "Kova.SRS.Types.h"

namespace Kova {

class TSRSPlacement {
public:
  TSRSPlacement() = delete;

  // Passed when the share of correct answers reaches the threshold; never with no answers.
  static bool EvaluateBand(const TSRSConfigSnapshot& Snapshot, int32_t CorrectCount, int32_t TotalCount);
  static int32_t GetDifficultyTier(int32_t Stage);
  // ncsDeckEmpty without candidates; otherwise a new card picked with a copy
  // of the input's card-selection seed (the input is not changed), without
  // distractors: the caller adds them.
  static TSRSNextCardResult GetNextPlacementCard(const TSRSEngineInput& Input);
};

}  // namespace Kova
