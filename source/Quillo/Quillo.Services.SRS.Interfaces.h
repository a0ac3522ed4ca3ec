#pragma once
// The game phase of the study session: which input the flashcard screen takes.
#include <cstdint>

namespace Quillo {

enum TQuilloGamePhase : uint8_t { gpShowingQuestion, gpShowingFeedback, gpShowingHeatmap, gpCalibrating };

}  // namespace Quillo
