// TQuilloSRSAdapter: answers, points, time spent, daily activity and the
// figures the screens read.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Kova.Core.Logging.h"
#include "Kova.Games.DailyActivity.h"
#include "Kova.Platform.Counter.h"
#include "Kova.Platform.Host.h"
#include "Kova.SRS.Subsystem.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

namespace {

constexpr int32_t WrongAnswerPenalty = 3;
constexpr double MinCountedSeconds = 1;
constexpr double MaxCountedSeconds = 30;

// Whole milliseconds on the performance counter from ASince to ANow; the
// counter never runs back.
double MillisecondsBetween(int64_t ASince, int64_t ANow) {
  KOVA_TRACK();
  return std::nearbyint(static_cast<double>(ANow - ASince) * 1000.0 / static_cast<double>(PerformanceFrequency()));
}

void LogSkippedWrite(const char* AName) {
  KOVA_TRACK();
  LogText(std::string("TQuilloSRSAdapter: FSubsystem is nil - ") + AName + " skipped", LogSRSAdapter);
}

}  // namespace

int32_t PointsForAttempt(int32_t AAttemptNumber) {
  KOVA_TRACK();
  if (AAttemptNumber == 1) return 5;
  if (AAttemptNumber == 2) return 1;
  return 0;
}

int32_t CountedSeconds(double AMilliseconds) {
  KOVA_TRACK();
  // Halves round to even, as everywhere the day's figures are rounded.
  const double seconds = std::nearbyint(AMilliseconds / 1000.0);
  return seconds >= MinCountedSeconds && seconds <= MaxCountedSeconds ? static_cast<int32_t>(seconds) : 0;
}

void TQuilloSRSAdapter::SelectAnswer(int32_t AIndex, int32_t AAttemptNumber) {
  KOVA_TRACK();
  SubmitAnswer(AIndex, AAttemptNumber);
}

void TQuilloSRSAdapter::SubmitAnswer(int32_t AIndex, int32_t AAttemptNumber) {
  KOVA_TRACK();
  if (FGamePhase != gpShowingQuestion && FGamePhase != gpCalibrating) return;
  if (AIndex <= 0 || AIndex >= static_cast<int32_t>(FAnswerCardIds.size())) return;
  FGamePhase = gpShowingFeedback;
  const bool first = !FFirstAttemptRecorded;
  std::string chosenId;
  int32_t responseTimeMs = 0;
  if (first) {
    FFirstAttemptRecorded = true;
    chosenId = FAnswerCardIds[AIndex];
    responseTimeMs = GetResponseTimeMs();
  }
  const int32_t points = PointsForAttempt(AAttemptNumber);
  FAnsweredDayKey = GetRecordingKey();
  RecordElapsedSeconds();
  RecordDailyActivity(points);
  SaveDailyActivity();
  FStreaks = UpdateStreak(FStreaks, true);
  FLastSelectedIndex = AIndex;
  FireStateChanged();
  if (!first) return;
  if (!FSubsystem) return LogSkippedWrite("SRS.RecordAnswer");
  QueueAnswer("SRS.RecordAnswer", chosenId, responseTimeMs, true);
}

void TQuilloSRSAdapter::RecordWrongAnswer(int32_t ASelectedIndex) {
  KOVA_TRACK();
  if (FGamePhase != gpShowingQuestion && FGamePhase != gpCalibrating) return;
  if (!FFirstAttemptRecorded) {
    FFirstAttemptRecorded = true;
    if (ASelectedIndex >= 1 && ASelectedIndex < static_cast<int32_t>(FAnswerCardIds.size())) {
      const std::string chosenId = FAnswerCardIds[ASelectedIndex];
      const int32_t responseTimeMs = GetResponseTimeMs();
      if (!FSubsystem) return LogSkippedWrite("SRS.RecordWrongAnswer");
      QueueAnswer("SRS.RecordWrongAnswer", chosenId, responseTimeMs, false);
    }
  }
  FAnsweredDayKey = GetRecordingKey();
  RecordElapsedSeconds();
  RecordWrongPoints();
  SaveDailyActivity();
  FStreaks = UpdateStreak(FStreaks, false);
}

void TQuilloSRSAdapter::QueueAnswer(const std::string& AName, const std::string& AChosenId, int32_t AResponseTimeMs,
                                    bool ARight) {
  KOVA_TRACK();
  // Marked: the application's shutdown waits for the answer to be written.
  RunAsync([work = CaptureWork(), cardId = FCurrentCardId, AChosenId, AResponseTimeMs,
            ARight] { RecordOnEngine(work, cardId, AChosenId, AResponseTimeMs, ARight); },
           AName, wuFinishBeforeShutdown);
}

void TQuilloSRSAdapter::RecordOnEngine(const TWorkContext& AWork, const std::string& ACardId,
                                       const std::string& AChosenId, int32_t AResponseTimeMs, bool ARight) {
  KOVA_TRACK();
  const auto stop = [&] { return AWork.State->ShouldStop(); };
  try {
    if (stop() || !AWork.Subsystem) return;
    const TSRSAnswerResult result = AWork.Subsystem->RecordAnswer(AWork.UserId, ACardId, AChosenId, AResponseTimeMs);
    if (stop()) return;
    if (!ARight) {
      Post(AWork, [result](TQuilloSRSAdapter& adapter) { adapter.FLastAnswerResult = result; });
      return;
    }
    const int32_t mastered = AWork.Subsystem->GetMasteredCount(AWork.UserId, AWork.DeckId, MasteredStage);
    const int32_t due = AWork.Subsystem->GetCardsDueToday(AWork.UserId, AWork.DeckId);
    if (stop()) return;
    Post(AWork, [result, mastered, due](TQuilloSRSAdapter& adapter) {
      adapter.FLastAnswerResult = result;
      adapter.FMasteredCount = mastered;
      adapter.FCardsDueCount = due;
      adapter.FireStateChanged();
    });
  } catch (const std::exception& e) {
    LogSRSException(AWork, ARight ? "RecordAnswer" : "RecordWrongAnswer", ACardId, e);
    Post(AWork, [ACardId](TQuilloSRSAdapter& adapter) { adapter.HandleAnswerNotRecorded(ACardId); });
    throw;
  }
}

void TQuilloSRSAdapter::HandleAnswerNotRecorded(const std::string& ACardId) {
  KOVA_TRACK();
  // Nothing was kept of the attempt, so the card on show is answered afresh:
  // its next attempt is the first one recorded. A right answer's feedback
  // gives way to the question again, unless the next card is already asked for.
  if (ACardId != FCurrentCardId || FIsRequestingCard) return;
  if (FGamePhase == gpShowingFeedback) {
    FGamePhase = AskingPhase();
    FLastSelectedIndex = 0;
  } else if (FGamePhase != gpShowingQuestion && FGamePhase != gpCalibrating) {
    return;
  }
  FFirstAttemptRecorded = false;
  FireStateChanged();
}

int32_t TQuilloSRSAdapter::GetResponseTimeMs() const {
  KOVA_TRACK();
  const double ms = MillisecondsBetween(FCardDisplayTicks, PerformanceCounter());
  return static_cast<int32_t>(std::clamp(ms, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

void TQuilloSRSAdapter::RecordElapsedSeconds() {
  KOVA_TRACK();
  const int64_t now = PerformanceCounter();
  if (const int32_t seconds = CountedSeconds(MillisecondsBetween(FLastInteractionTicks, now)); seconds > 0) {
    FDailyActivityLog = RecordSeconds(FDailyActivityLog, FAnsweredDayKey, seconds);
    FActivityChanged = true;
  }
  FLastInteractionTicks = now;
}

void TQuilloSRSAdapter::RecordDailyActivity(int32_t APoints) {
  KOVA_TRACK();
  FDailyActivityLog = RecordActivity(FDailyActivityLog, FAnsweredDayKey, 1);
  FDailyActivityLog = RecordPoints(FDailyActivityLog, FAnsweredDayKey, APoints);
  FDailyActivityLog = UpdateLongestStreak(FDailyActivityLog, FActivityConfig.Threshold);
  FActivityChanged = true;
}

void TQuilloSRSAdapter::RecordWrongPoints() {
  KOVA_TRACK();
  // The most recent result the engine posted back; this answer's comes later.
  if (FLastAnswerResult.TotalExposuresBefore <= 0) return;
  FDailyActivityLog = RecordPoints(FDailyActivityLog, FAnsweredDayKey, -WrongAnswerPenalty);
  FActivityChanged = true;
}

void TQuilloSRSAdapter::SaveDailyActivity() {
  KOVA_TRACK();
  if (!FActivityChanged) return;
  FActivityChanged = false;
  if (!FActivityStorage) return;
  try {
    FActivityStorage->SaveActivityLog(FDailyActivityLog);
  } catch (const std::exception& e) {
    // The answer goes on to the engine and the screen; the message loop
    // raises the failure again for the application's exception handling.
    LogSRSException(CaptureWork(), "SaveActivityLog", FCurrentCardId, e);
    TApplication::Instance().PostToMainThread([failure = std::current_exception()] { std::rethrow_exception(failure); });
  }
}

std::string TQuilloSRSAdapter::GetRecordingKey() const {
  KOVA_TRACK();
  return GetRecordingDateKey(FDailyActivityLog, FActivityConfig);
}

int32_t TQuilloSRSAdapter::GetDailyStreak() const {
  KOVA_TRACK();
  return CalculateCurrentStreak(FDailyActivityLog, FActivityConfig);
}

std::string TQuilloSRSAdapter::GetShownDayKey() const {
  KOVA_TRACK();
  // The answer that completes the day before within the grace window leaves
  // that day on show, the effective one still. Past the window, or once an
  // answer counted for today, the day answers count for shows.
  if (FAnsweredDayKey == GetEffectiveDateKey(FActivityConfig)) return FAnsweredDayKey;
  return GetRecordingKey();
}

int32_t TQuilloSRSAdapter::GetTodayProgress() const {
  KOVA_TRACK();
  return GetActivityCount(FDailyActivityLog, GetShownDayKey());
}

int32_t TQuilloSRSAdapter::GetTodayPoints() const {
  KOVA_TRACK();
  return GetPointsEarned(FDailyActivityLog, GetShownDayKey());
}

}  // namespace Quillo
