#include "Kova.SRS.Service.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <functional>
#include <set>
#include <span>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Math.h"
#include "Kova.Platform.SHA256.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

constexpr int32_t kRetentionDays = 30;
constexpr int32_t kRecentSessionDays = 7;

// The outlines of days AFrom to ATo among outlines of a wider span, in their order.
TSRSEventOutlineRefs OutlinesOfDays(const TSRSEventOutlineSpan& AOutlines, TDate AFrom, TDate ATo) {
  TSRSEventOutlineRefs days;
  for (const TSRSEventOutline& outline : AOutlines.Outlines) {
    const TDate day = DateOf(outline.TimestampUTC);
    if (day >= AFrom && day <= ATo) days.push_back(&outline);
  }
  return days;
}

// Whole milliseconds between two day numbers.
int64_t MillisBetween(TDateTime AFrom, TDateTime ATo) { return DateTimeToUnixMillis(ATo) - DateTimeToUnixMillis(AFrom); }

template <class T>
void EnsureTypeArray(std::vector<T>& AValues) {
  if (AValues.size() == kSRSQueryTypeCount) return;
  AValues.resize(kSRSQueryTypeCount);
  for (T& value : AValues)
    if (value < 0) value = 0;
}

}  // namespace

// A learner's event outlines from the newest days up to a last day, read back
// only as far as readers ask: a reader that walks back from the newest asks
// for a week more at a time, only while what is read is not enough. Each
// further read asks for the longer span, letting go of the shorter one first,
// so that a repository that keeps what it read reads only the days it lacks.
// Days before those read, other learners and later days are read on their own.
class TSRSService::TEventHistory {
public:
  TEventHistory(ISRSRepository* ARepository, const std::string& AUserId, TDate ATo)
      : FRepository(ARepository), FUserId(AUserId), FTo(ATo) {}

  // What the repository's GetEventOutlines gives for the learner and days,
  // until the history reads again.
  TSRSEventOutlineRefs Between(const std::string& AUserId, TDate AFrom, TDate ATo) {
    KOVA_TRACK();
    if (AUserId != FUserId || ATo > FTo || (FRead && ATo < FFrom)) {
      FOthers.push_back(FRepository->GetEventOutlines(AUserId, AFrom, ATo));
      return OutlinesOfDays(FOthers.back(), AFrom, ATo);
    }
    ReadFrom(AFrom);
    return OutlinesOfDays(FSpan, AFrom, ATo);
  }

  // The learner's outlines of days AFrom to ATo, newest first, while AVisit
  // returns true.
  void NewestFirst(TDate AFrom, TDate ATo, const std::function<bool(const TSRSEventOutline&)>& AVisit) {
    KOVA_TRACK();
    if (!FRead) ReadFrom(std::max(AFrom, ATo - kStepDays));
    TDateTime below = ATo + 1;
    for (;;) {
      const std::span<const TSRSEventOutline> outlines = FSpan.Outlines;
      const auto end = std::partition_point(outlines.begin(), outlines.end(),
                                            [&](const TSRSEventOutline& A) { return A.TimestampUTC < below; });
      for (auto outline = std::make_reverse_iterator(end); outline != outlines.rend(); ++outline) {
        if (DateOf(outline->TimestampUTC) < AFrom) return;
        if (!AVisit(*outline)) return;
      }
      if (FFrom <= AFrom) return;
      below = FFrom;
      ReadFrom(std::max(AFrom, FFrom - kStepDays));
    }
  }

private:
  // The days a reader walking back from the newest reads at a time.
  static constexpr TDate kStepDays = 7;

  void ReadFrom(TDate AFrom) {
    KOVA_TRACK();
    if (FRead && AFrom >= FFrom) return;
    FOthers.clear();
    FSpan = {};
    FSpan = FRepository->GetEventOutlines(FUserId, AFrom, FTo);
    FFrom = AFrom;
    FRead = true;
  }

  ISRSRepository* FRepository;
  std::string FUserId;
  TDate FTo;
  bool FRead = false;
  TDate FFrom = 0;
  TSRSEventOutlineSpan FSpan;
  std::vector<TSRSEventOutlineSpan> FOthers;
};

TSRSService::TSRSService(TKovaObject* AOwner, ISRSEngine* AEngine, ISRSRepository* ARepository)
    : TKovaObject(AOwner), FEngine(AEngine), FRepository(ARepository) {
  KOVA_TRACK();
  KOVA_ASSERT(AEngine != nullptr, "TSRSService.Create: Engine is nil");
  KOVA_ASSERT(ARepository != nullptr, "TSRSService.Create: Repository is nil");
  FConfig = New<TSRSConfig>(this);
  FConfig->OnChanged([this](TCoreObject*) { ConfigChanged(); });
  ApplyConfigSnapshot(FConfig->ToSnapshot());
  ClearPendingCard();
}

void TSRSService::SetDeviceInfo(const std::string& ADeviceType, const std::string& ADeviceOS) {
  KOVA_TRACK();
  FDeviceType = ADeviceType;
  FDeviceOS = ADeviceOS;
}

void TSRSService::SetConfig(const TSRSConfig* AConfig) {
  KOVA_TRACK();
  KOVA_ASSERT(AConfig != nullptr, "SetConfig: Config is nil");
  FConfig->CopyFrom(*AConfig);
  ApplyConfigSnapshot(FConfig->ToSnapshot());
}

void TSRSService::ConfigChanged() {
  KOVA_TRACK();
  ApplyConfigSnapshot(FConfig->ToSnapshot());
}

void TSRSService::ApplyConfigSnapshot(const TSRSConfigSnapshot& ASnapshot) {
  KOVA_TRACK();
  FConfigSnapshot = ASnapshot;
  FRepository->SetConfigSnapshot(FConfigSnapshot);
}

void TSRSService::EnsureSessionArrays(TSRSSessionState& AState) {
  KOVA_TRACK();
  EnsureTypeArray(AState.CorrectByCardType);
  EnsureTypeArray(AState.TotalByCardType);
  EnsureTypeArray(AState.RTSumByCardType);
}

bool TSRSService::HasActiveSession() const {
  KOVA_TRACK();
  return !FSessionState.SessionId.empty() && FSessionState.EndTimestamp == 0;
}

void TSRSService::EnsureActiveSession() const {
  KOVA_TRACK();
  if (!HasActiveSession()) throw ESRSNoActiveSession("No active SRS session");
}

bool TSRSService::IsSessionTimedOut() const {
  KOVA_TRACK();
  const int32_t timeout = FConfigSnapshot.SessionTimeoutMinutes;
  if (!HasActiveSession() || timeout <= 0 || FSessionState.LastActivityTimestamp == 0) return false;
  const int64_t idleMinutes = std::llabs(MillisBetween(FSessionState.LastActivityTimestamp, NowUTC())) / 60000;
  return idleMinutes > timeout;
}

void TSRSService::StartSession(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  KOVA_ASSERT(!AUserId.empty(), "StartSession: UserId is empty");
  KOVA_ASSERT(!ADeckId.empty(), "StartSession: DeckId is empty");
  // The learner's recent events, each day read once for the sessions ended
  // here and the new session's response times; a day ahead for end times in UTC.
  TEventHistory history(FRepository, AUserId, Today() + 1);
  TSRSSessionState session;
  session.SessionId = NewCompactUuidv7();
  session.UserId = AUserId;
  session.DeckId = ADeckId;
  session.StartedAt = NowUTC();
  session.LastActivityTimestamp = session.StartedAt;
  session.DopamineThreshold = PickDopamineThreshold(session.SessionId);
  EnsureSessionArrays(session);
  // The sessions ended here and the new one are stored together; memory
  // follows once they are. The next answer's sync takes them to the disk: a
  // power cut before it leaves the earlier session open, which the next
  // start ends again.
  FRepository->WriteAtomically([&] {
    if (HasActiveSession()) {
      const TDateTime last = FSessionState.LastActivityTimestamp;
      EndSession(FSessionState.UserId, FSessionState.DeckId, FSessionState, last != 0 ? last : NowUTC(), history);
    }
    // Left open by an earlier run: it is closed on its own row, at its own last activity.
    const TSRSSessionState stored = FRepository->GetSessionState(AUserId, ADeckId);
    if (!stored.SessionId.empty() && stored.EndTimestamp == 0) {
      const TDateTime last = stored.LastActivityTimestamp;
      EndSession(AUserId, ADeckId, stored, last != 0 ? last : NowUTC(), history);
    }
    FRepository->UpdateSessionState(AUserId, ADeckId, session);
    TSRSDeckState deckState = FRepository->GetDeckState(AUserId, ADeckId);
    if (deckState.PlacementStatus == psNotStarted) FRepository->UpdateDeckState(AUserId, ADeckId, deckState);
  }, sdWithNextWrite);
  SetSessionState(session);
  FRequestIndex = 0;
  FSessionCorrectHistory.clear();
  FSessionRecentlyCorrect.clear();
  ClearPendingCard();
  FCandidateCache.clear();
  FSessionRTHistory = SeededResponseTimes(AUserId, ADeckId, history, Today());
}

void TSRSService::EndSession(const std::string& AUserId, const std::string& ADeckId, TSRSSessionState ASession,
                             TDateTime AEndTime, TEventHistory& AHistory) {
  KOVA_TRACK();
  ASession.EndTimestamp = AEndTime;
  FRepository->UpdateSessionState(AUserId, ADeckId, ASession);

  TSRSRateMetric retention;
  {
    const TDate today = Today();
    TSRSEventOutlineRefs own;
    for (const TSRSEventOutline* event : AHistory.Between(AUserId, today - kRetentionDays, today))
      if (SameText(event->UserId, AUserId)) own.push_back(event);
    retention = FEngine->CalculateRetentionRate(own, kRetentionDays);
  }
  TSRSUserState userState = FRepository->GetUserState(AUserId);
  userState.UserId = AUserId;
  userState.RetentionRate30d = retention;
  {
    const TDate last = DateOf(AEndTime);
    const TDate first = last - kRecentSessionDays;
    std::set<std::string> sessions;
    for (const TSRSEventOutline* event : AHistory.Between(AUserId, first, last))
      if (!event->SessionId.empty() && DateOf(event->TimestampUTC) >= first) sessions.insert(event->SessionId);
    userState.SessionsLast7d = static_cast<int32_t>(sessions.size());
  }
  FRepository->UpdateUserState(AUserId, userState);
}

int32_t TSRSService::PickDopamineThreshold(const std::string& ASessionId) const {
  KOVA_TRACK();
  return PickRandomInRange(static_cast<uint64_t>(HashToSeed(ASessionId)), FConfigSnapshot.DopamineTriggerMinMisses,
                           FConfigSnapshot.DopamineTriggerMaxMisses);
}

std::deque<int32_t> TSRSService::SeededResponseTimes(const std::string& AUserId, const std::string& ADeckId,
                                                    TEventHistory& AHistory, TDate AToday) {
  KOVA_TRACK();
  const int32_t ceiling = ResponseCeilingMs(AUserId, ADeckId);
  // The last ones, oldest first: read from the newest back until there are enough.
  std::deque<int32_t> times;
  AHistory.NewestFirst(AToday - TSRSPaceWindow::kDays, AToday, [&](const TSRSEventOutline& AEvent) {
    return !TSRSPaceWindow::MayTellPace(AEvent, ADeckId) ||
           TSRSPaceWindow::TakePace(AEvent.ResponseTimeMs, kMinBaselineResponseMs, ceiling, times);
  });
  return times;
}

std::deque<int32_t> TSRSService::SeededResponseTimes(const std::string& AUserId, const std::string& ADeckId,
                                                    TSRSPaceWindow& APaces, TDate AToday) {
  KOVA_TRACK();
  return APaces.Paces(*FRepository, AUserId, ADeckId, AToday, kMinBaselineResponseMs,
                      ResponseCeilingMs(AUserId, ADeckId));
}

int32_t TSRSService::ResponseCeilingMs(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  const TSRSDeckState deckState = FRepository->GetDeckState(AUserId, ADeckId);
  return deckState.RTCeilingMs > 0 ? deckState.RTCeilingMs : kDefaultResponseCeilingMs;
}

int64_t TSRSService::HashToSeed(const std::string& AText) {
  KOVA_TRACK();
  const TSHA256Digest digest = SHA256Digest(AText);
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = (value << 8) | digest[static_cast<size_t>(i)];
  return static_cast<int64_t>(value & 0x7FFFFFFFFFFFFFFFull);
}

int64_t TSRSService::BuildSeed(const std::string& APurpose, const std::string& AUserId, const std::string& ASessionId,
                               const std::string& AContext, int32_t ARequestIndex) {
  KOVA_TRACK();
  return HashToSeed(APurpose + "|" + AUserId + "|" + ASessionId + "|" + AContext + "|" +
                    std::to_string(ARequestIndex));
}

int32_t TSRSService::PickRandomInRange(uint64_t ASeed, int32_t AMin, int32_t AMax) {
  KOVA_TRACK();
  if (AMax < AMin) return AMin;
  const uint64_t range = static_cast<uint64_t>(int64_t{AMax} - AMin) + 1;
  if (range == 1) return AMin;
  return static_cast<int32_t>(int64_t{AMin} + static_cast<int64_t>(ASeed % range));
}

TDateTime TSRSService::AdvanceActivity(TDateTime APrevious) {
  KOVA_TRACK();
  const TDateTime now = NowUTC();
  if (now > APrevious) return now;
  return UnixMillisToDateTime(DateTimeToUnixMillis(APrevious) + 1);
}

void TSRSService::ClearPendingCard() {
  KOVA_TRACK();
  FPendingCard = TSRSCardCandidate{};
  FPendingResult = TSRSNextCardResult{};
  FPendingUserId.clear();
  FPendingDeckId.clear();
  FPendingQueryType = qtDue;
  FOriginalQueryType = qtDue;
  FPendingInputMode = imMC;
}

void TSRSService::StorePendingCard(const TRequest& ARequest, const TSRSCardCandidate& ACard,
                                   const TSRSNextCardResult& AResult, TSRSInputMode AInputMode,
                                   const TSRSSessionState& AStored) {
  KOVA_TRACK();
  // Only after AStored is committed: a refused write leaves the request
  // index, and so the seeds of a repeated request, as they were.
  SetSessionState(AStored);
  FRequestIndex += 1;
  FPendingCard = ACard;
  FPendingResult = AResult;
  FPendingUserId = ARequest.UserId;
  FPendingDeckId = ARequest.DeckId;
  FPendingQueryType = AResult.CardType;
  FPendingInputMode = AInputMode;
  RemoveCardFromCaches(ACard.CardId);
}

void TSRSService::RemoveCardFromCaches(const std::string& ACardId) {
  KOVA_TRACK();
  for (auto& [type, candidates] : FCandidateCache)
    std::erase_if(candidates, [&](const TSRSCardCandidate& c) { return c.CardId == ACardId; });
}

void TSRSService::SetSessionState(const TSRSSessionState& AState) {
  KOVA_TRACK();
  FSessionState = AState;
  const std::lock_guard<std::mutex> lock(FPublishedLock);
  FPublishedSession = AState;
}

TSRSSessionStats TSRSService::GetSessionStats() const {
  KOVA_TRACK();
  TSRSSessionState session;
  {
    const std::lock_guard<std::mutex> lock(FPublishedLock);
    session = FPublishedSession;
  }
  return BuildSessionStats(session, NowUTC());
}

TSRSSessionStats TSRSService::BuildSessionStats(const TSRSSessionState& ASession, TDateTime ANowUTC) {
  KOVA_TRACK();
  TSRSSessionStats stats;
  stats.SessionId = ASession.SessionId;
  if (ASession.StartedAt != 0) {
    const TDateTime end = ASession.EndTimestamp > 0 ? ASession.EndTimestamp : ANowUTC;
    stats.DurationSeconds = static_cast<int32_t>(MillisBetween(ASession.StartedAt, end) / 1000);
  }
  stats.CardsDone = ASession.CardsDone;
  stats.CorrectCount = ASession.CorrectCount;
  stats.WrongCount = ASession.WrongCount;
  stats.NewCardsIntroduced = ASession.NewCardsIntroduced;
  stats.DueCardsReviewed = ASession.DueCardsReviewed;
  if (ASession.CardsDone > 0)
    stats.AverageResponseTimeMs = static_cast<int32_t>(
        RoundHalfEven(static_cast<double>(ASession.TotalResponseTimeMs) / ASession.CardsDone));
  return stats;
}

}  // namespace Kova
