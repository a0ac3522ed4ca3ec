#pragma once
// Answer streaks: runs of correct answers in quick succession, and the pitch
// factor of the "correct" sound that rises with the run. A pause of more than
// 4 seconds after a correct answer breaks the run; a wrong answer ends it but
// leaves the time of the last correct one. Plain routines over a value record;
// times are local and "now" comes from the process clock.
#include <cstdint>

#include "Kova.Platform.DateTime.h"

namespace Kova {

struct TStreakTracker {
  int32_t Current = 0;  // correct answers in the current run
  int32_t Best = 0;
  bool LastCorrect = false;
  int32_t TotalCorrect = 0;
  int32_t TotalAttempts = 0;
  TDateTime LastCorrectTime = 0;  // 0 before the first correct answer
};

TStreakTracker CreateStreakTracker();
// The tracker after one more answer.
TStreakTracker UpdateStreak(const TStreakTracker& ATracker, bool ACorrect);
// 0.8 after a pause that broke the run; otherwise 0.8 plus AStep per answer
// of the run, at most AMaxPitch.
double GetStreakPitch(int32_t ACurrentRun, TDateTime ALastCorrectTime, double AStep, double AMaxPitch);

}  // namespace Kova
