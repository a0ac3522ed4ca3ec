/*
 * Judges a placement band by its share of right answers and picks the next placement card by seed,
 * labelling it with a tier taken from its stage.
 */
#include "Kova.SRS.Engine.Placement.h"

#include "Kova.SRS.Engine.Selection.h"
#include "zorit.tracking.h"

namespace Kova {

bool TSRSPlacement::EvaluateBand(const TSRSConfigSnapshot& Snapshot, int32_t CorrectCount, int32_t TotalCount) {
  KOVA_TRACK();
  if (TotalCount <= 0) return false;
  // Reaching the threshold is enough: at 0.8, 4 right of 5 pass.
  return static_cast<double>(CorrectCount) / TotalCount >= Snapshot.PlacementAccuracyThreshold;
}

int32_t TSRSPlacement::GetDifficultyTier(int32_t Stage) {
  KOVA_TRACK();
  if (Stage <= 4) return 1;
  if (Stage <= 8) return 2;
  return 3;
}

TSRSNextCardResult TSRSPlacement::GetNextPlacementCard(const TSRSEngineInput& Input) {
  KOVA_TRACK();
  TSRSNextCardResult result;
  // Checked before the pick, which needs at least one candidate to index.
  if (Input.CandidateCards.empty()) {
    result.Status = ncsDeckEmpty;
    return result;
  }
  int64_t seed = Input.CardSelectionSeed;
  const TSRSCardCandidate& card =
      Input.CandidateCards[static_cast<size_t>(
          TSRSSelection::PickIndex(seed, static_cast<int32_t>(Input.CandidateCards.size())))];
  result.Status = ncsHasCard;
  result.CardId = card.CardId;
  // Set for whichever candidate is picked, whatever its stage; the stage shows only in the tier.
  result.CardType = qtNew;
  result.IsDopamineCard = false;
  result.DifficultyTier = GetDifficultyTier(card.Stage);
  result.IsFirstShowingToday = IsFirstShowingOn(card, Input.QueryDate);
  return result;
}

}  // namespace Kova
