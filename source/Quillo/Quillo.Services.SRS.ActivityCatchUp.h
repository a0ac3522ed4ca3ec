#pragma once
// The daily activity brought up to the answers a learner's database holds. A
// daily file put back from an older copy, or one that missed answers the
// start brought back from the event log, would otherwise show fewer answers
// for their days than the learner gave; bar, points, heatmap and streak all
// read it.
// Each answer counts for the day the adapter counts it for (the day before
// while that is incomplete within the grace window after midnight), taken in
// time order. A day whose file counts at least as many items as the database
// holds answers for it is left alone; a day short by N gets the figures of its
// last N answers: one item each, the points of a right first attempt for a
// right one (what came after a wrong one the database does not hold), and
// the seconds of its response time. So the file's own figures stay as they
// are (its days without answers in the database, the seconds and points of
// answers already counted, the longest streak, which can only grow), and an
// answer is counted once, however often a start runs it.
#include <span>
#include <string>

#include "Kova.Games.DailyActivity.Interfaces.h"
#include "Kova.SRS.Types.h"

namespace Quillo {

// AAnswers: one learner's answers, oldest first, as the database outlines them.
Kova::TDailyActivityLog CatchUpActivityLog(const Kova::TDailyActivityLog& ALog,
                                           std::span<const Kova::TSRSEventOutline> AAnswers,
                                           const Kova::TDailyActivityConfig& AConfig);

// Loads the stored log, brings it up to AAnswers and stores it when that
// changed it; true when it did. A failed load or save raises, the stored log
// left as it was.
bool CatchUpDailyActivity(Kova::IDailyActivityStorage& AStorage, std::span<const Kova::TSRSEventOutline> AAnswers,
                          const Kova::TDailyActivityConfig& AConfig);

}  // namespace Quillo
