#pragma once
// The game phase of the study session: which input the flashcard screen takes.
#include <cstdint>

namespace Quillo {

enum TQuilloGamePhase : uint8_t { gpShowingQuestion, gpShowingFeedback, gpShowingHeatmap, gpCalibrating };

// The phases that take answers (and speak the question).
inline bool IsQuestionPhase(TQuilloGamePhase APhase) { return APhase == gpShowingQuestion || APhase == gpCalibrating; }

}  // namespace Quillo
