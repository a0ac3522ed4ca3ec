// TSRSService: recording answers and the reads behind the subsystem.
#include <algorithm>
#include <cmath>

#include "Kova.Core.Exceptions.h"
#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Math.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Engine.h"
#include "Kova.SRS.Service.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Caps FSessionRecentlyCorrect, the list SelectDopamineCard tries first when it looks for an easy
// card.
constexpr size_t kRecentlyCorrectMax = 30;
constexpr size_t kCorrectHistoryMax = 100;
// Twice kBaselineWindow: the median reads at most the last 100 times, while GetBaselineMs compares
// the whole length with its minimum of samples.
constexpr size_t kRTHistoryMax = 200;
constexpr size_t kBaselineWindow = 100;

// Drops the oldest value once the deque is full, so a deque that starts within AMax stays within
// it. AMax must be above zero: with zero, an empty deque would be popped.
template <class T>
void AppendCapped(std::deque<T>& AValues, const T& AValue, size_t AMax) {
  if (AValues.size() >= AMax) AValues.pop_front();
  AValues.push_back(AValue);
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int32_t Rounded(double AValue) { return static_cast<int32_t>(RoundHalfEven(AValue)); }

// A type beyond the end of the vector is ignored, not added. Callers that need the count must size
// the vector first, as UpdateSessionCounters does with EnsureSessionArrays.
template <class T>
void AddAt(std::vector<T>& AValues, TSRSQueryType AType, T AAmount) {
  const size_t index = AType;
  if (index < AValues.size()) AValues[index] += AAmount;
}

}  // namespace

// Checks the answer against the pending card, then does all the work on copies: the transaction
// writes the event, card, deck and session, and the members take the new values only after it has
// returned. If anything in it throws, the pending card and the session counters stay as they were;
// the exception is logged and passed on.
TSRSAnswerResult TSRSService::RecordAnswer(const std::string& AUserId, const std::string& ACardId,
                                           const std::string& AChosenAnswerId, int32_t AResponseTimeMs,
                                           TSRSInputMode AInputMode, const std::string& AUserInput) {
  KOVA_TRACK();
  try {
    KOVA_ASSERT(!AUserId.empty(), "RecordAnswer: UserId is empty");
    KOVA_ASSERT(!ACardId.empty(), "RecordAnswer: CardId is empty");
    EnsureActiveSession();
    KOVA_ASSERT(SameText(FSessionState.UserId, AUserId), "RecordAnswer: UserId mismatch");
    if (FPendingCard.CardId.empty()) throw ESRSNoPendingCard("No pending card to answer");
    if (!SameText(FPendingCard.CardId, ACardId)) throw ESRSCardMismatch("CardId does not match pending card");
    if (AInputMode != imMC) throw ENotImplemented("Only MC input mode is supported in V1");

    // Read once, so that the first-showing test, the event and the card state agree on the day
    // even if midnight passes during the call.
    const TDate today = Today();
    // The right option carries the card's own id. An empty choice counts as a wrong answer.
    const bool correct = !AChosenAnswerId.empty() && SameText(AChosenAnswerId, ACardId);
    const bool firstToday = IsFirstShowingOn(FPendingCard, today);
    const bool encouragement = FPendingResult.IsDopamineCard;
    // Only the first showing of a day can move the stage, interval and due date. Repeats and
    // encouragement cards are still logged and counted in the session.
    const bool scored = firstToday && !encouragement;
    const std::string deckId = FPendingDeckId;

    // Copies of the session and both histories; the deck state is a blank until the transaction
    // reads it.
    TAnswerUpdate update{FSessionState, TSRSDeckState{}, FSessionCorrectHistory, FSessionRTHistory};
    TSRSCardCandidate card = FPendingCard;
    // Changes the copy only. FPendingCard keeps its zero date, and firstToday has already been
    // worked out from it.
    if (card.LastShownDate == 0) card.LastShownDate = today;

    // One transaction: the event and the card, deck and session state it
    // changes are stored together or not at all, from a deck state no other
    // connection changes meanwhile.
    const TAnswerFacts facts{ACardId, AChosenAnswerId, AResponseTimeMs, correct, scored, today, FPendingQueryType};
    TSRSAnswerResult result;
    FRepository->WriteAtomically([&] {
      update.DeckState = FRepository->GetDeckState(AUserId, deckId);
      FRepository->AppendEvent(BuildAnswerEvent(AUserId, ACardId, AChosenAnswerId, AResponseTimeMs, correct,
                                                firstToday, encouragement, card, today, AInputMode, AUserInput)
                                   .get());
      // Changes the response times and the deck state in place, so the deck state may be stored
      // only after this call.
      result = ApplyAnswer(AUserId, deckId, card, facts, update.RTHistory, update.DeckState);
      UpdateSessionCounters(update, correct, AResponseTimeMs, firstToday, encouragement);
      FRepository->UpdateDeckState(AUserId, deckId, update.DeckState);
      // A session idle past its time-out keeps its last activity, so the next request rotates it.
      if (!IsSessionTimedOut())
        update.Session.LastActivityTimestamp = AdvanceActivity(update.Session.LastActivityTimestamp);
      FRepository->UpdateSessionState(AUserId, deckId, update.Session);
    });

    // From here on the transaction has succeeded, and memory catches up with what was stored.
    SetSessionState(update.Session);
    FSessionCorrectHistory = std::move(update.CorrectHistory);
    FSessionRTHistory = std::move(update.RTHistory);
    // Stores the card as it was served, with its stage from before this answer. Encouragement
    // cards are left out, so they do not feed the list they are drawn from. This has to come
    // before the pending card is cleared.
    if (correct && !encouragement) AppendCapped(FSessionRecentlyCorrect, FPendingCard, kRecentlyCorrectMax);
    ClearPendingCard();
    return result;
  } catch (const std::exception& e) {
    TKovaExceptionHandler::LogException("TSRSService.RecordAnswer", e);
    throw;
  }
}

// Replays one logged entry on the stored state through the same ApplyAnswer as a live answer, but
// appends no event and touches no session counters. Entries must come in their logged order,
// because each one starts from the card, the deck state and AReplay as the one before left them.
void TSRSService::ReapplyLoggedEvent(const std::string& AUserId, const std::string& ADeckId,
                                     const TSRSLoggedEvent& AEvent, TReplay& AReplay) {
  KOVA_TRACK();
  if (AEvent.Override) {
    TSRSCardState state = FRepository->GetCardState(AUserId, AEvent.Override->CardId);
    TSRSEngine::ApplyOverride(FConfigSnapshot, *AEvent.Override, state);
    FRepository->UpdateCardState(AUserId, state.CardId, state);
    return;
  }
  // An entry without an override must carry an answer; it is dereferenced unchecked.
  const TSRSAnswerEvent& event = *AEvent.Answer;
  // The day the answer was given, not the day of the replay, so that intervals and due dates come
  // out as they did then.
  const TDate today = event.LocalDate;
  // A live session has its own response-time history, so a change of session id, or the first
  // answer of the replay, starts a fresh one.
  if (AReplay.SessionId.empty() || AReplay.SessionId != event.SessionId) {
    AReplay.SessionId = event.SessionId;
    // Must run before Paces.Add below, so that the seed holds earlier answers only and not the one
    // being replayed.
    AReplay.RTHistory = SeededResponseTimes(AUserId, ADeckId, AReplay.Paces, today);
  }
  AReplay.Paces.Add(event);
  TSRSCardCandidate card;
  static_cast<TSRSCardState&>(card) = FRepository->GetCardState(AUserId, event.CardId);
  card.CardId = event.CardId;
  // Not logged: read when the card was chosen, and stored with the card.
  card.IsImportant = FRepository->IsCardImportant(AUserId, event.CardId);
  if (card.LastShownDate == 0) card.LastShownDate = today;
  // Scored follows the same rule as in RecordAnswer, but from the logged flags, since the stored
  // card can no longer tell whether this was the first showing of that day.
  const TAnswerFacts facts{event.CardId, event.ChosenAnswerId, event.ResponseTimeMs, event.Correct,
                           event.IsFirstShowingToday && !event.IsDopamineCard, today, event.CardType};
  TSRSDeckState deckState = FRepository->GetDeckState(AUserId, ADeckId);
  ApplyAnswer(AUserId, ADeckId, card, facts, AReplay.RTHistory, deckState);
  FRepository->UpdateDeckState(AUserId, ADeckId, deckState);
}

// The step shared by live answers and replay. The answer is scored against the baseline from
// before it, and only then do its own time and the new median enter. ACard must hold the card as
// it was before the answer, since its exposure count decides whether the time is kept. ADeckState
// is changed but not stored; that is left to the caller.
TSRSAnswerResult TSRSService::ApplyAnswer(const std::string& AUserId, const std::string& ADeckId,
                                          const TSRSCardCandidate& ACard, const TAnswerFacts& AFacts,
                                          std::deque<int32_t>& ARTHistory, TSRSDeckState& ADeckState) {
  KOVA_TRACK();
  const TSRSAnswerResult result = ScoreAnswer(ACard, AFacts, GetBaselineMs(ADeckState, ARTHistory));
  UpdateCardStateAfterAnswer(AUserId, AFacts.CardId, result, AFacts.Correct, AFacts.Scored, AFacts.ChosenAnswerId,
                             AFacts.Today);
  AdvancePlacementIfNeeded(AUserId, ADeckId, ADeckState, AFacts.Correct, AFacts.Scored);
  // A card's first exposure says nothing of the learner's pace.
  if (AFacts.ResponseTimeMs > 0 && AFacts.Scored && ACard.TotalExposures != 0)
    AppendCapped(ARTHistory, AFacts.ResponseTimeMs, kRTHistoryMax);
  UpdateDeckBaseline(ARTHistory, AFacts.ResponseTimeMs, ADeckState);
  return result;
}

// An unscored answer returns the card's own stage, interval and due date, so the result reports no
// change and the engine is not asked.
TSRSAnswerResult TSRSService::ScoreAnswer(const TSRSCardCandidate& ACard, const TAnswerFacts& AFacts,
                                          int32_t ABaselineMs) const {
  KOVA_TRACK();
  if (AFacts.Scored)
    return FEngine->ProcessAnswer(FConfigSnapshot, ACard, AFacts.Correct, AFacts.ResponseTimeMs, ABaselineMs,
                                  AFacts.QueryType);
  TSRSAnswerResult result;
  result.StageBefore = ACard.Stage;
  result.NewStage = ACard.Stage;
  result.NewInterval = ACard.IntervalDays;
  result.NewDueDate = ACard.DueDate;
  result.IsLeech = ACard.IsLeech;
  result.RTClassification = "normal";
  result.TotalExposuresBefore = ACard.TotalExposures;
  return result;
}

// Takes the history as a parameter because a replay brings its own. The deck's median is used only
// once the history has enough samples: with a minimum of 20, 19 times still give the configured
// default.
int32_t TSRSService::GetBaselineMs(const TSRSDeckState& ADeckState, const std::deque<int32_t>& ARTHistory) const {
  KOVA_TRACK();
  const int32_t fallback = FConfigSnapshot.PlacementDefaultBaselineMs;
  int32_t baseline = fallback;
  // A negative setting is raised to zero first; cast to size_t it would become a huge number and
  // the median would never be used.
  if (ARTHistory.size() >= static_cast<size_t>(std::max(0, FConfigSnapshot.PlacementBaselineMinSamples)) &&
      ADeckState.RollingMedianResponseTimeMs > 0)
    baseline = ADeckState.RollingMedianResponseTimeMs;
  return baseline > 0 ? baseline : fallback;
}

// Reads the FPending members, so it must run before the pending card is cleared. The "before"
// fields come from ACard, the card as served. The caller owns the event; RecordAnswer keeps it
// just for the length of the AppendEvent call.
TOwnedPtr<TSRSAnswerEvent> TSRSService::BuildAnswerEvent(const std::string& AUserId, const std::string& ACardId,
                                                         const std::string& AChosenAnswerId, int32_t AResponseTimeMs,
                                                         bool ACorrect, bool AFirstToday, bool AEncouragement,
                                                         const TSRSCardCandidate& ACard, TDate AToday,
                                                         TSRSInputMode AInputMode, const std::string& AUserInput) {
  KOVA_TRACK();
  TOwnedPtr<TSRSAnswerEvent> event(New<TSRSAnswerEvent>(this));
  event->EventId = NewCompactUuidv7();
  event->UserId = AUserId;
  event->DeckId = FPendingDeckId;
  event->CardId = ACardId;
  event->SessionId = FSessionState.SessionId;
  event->TimestampUTC = NowUTC();
  event->AlgoVersion = "1.0";
  event->CardType = FPendingQueryType;
  event->ResponseTimeMs = AResponseTimeMs;
  event->Correct = ACorrect;
  event->ChosenAnswerId = AChosenAnswerId;
  event->CorrectAnswerId = ACardId;
  event->DistractorIds = FPendingResult.DistractorIds;
  event->InputMode = AInputMode;
  event->UserInput = AUserInput;
  event->IsFirstShowingToday = AFirstToday;
  event->IsDopamineCard = AEncouragement;
  event->StageBefore = ACard.Stage;
  event->IntervalBefore = ACard.IntervalDays;
  event->DueDateBefore = ACard.DueDate;
  // Whole days, negative when the card is answered early: due on day 107 and answered on day 110
  // gives 3, due on day 112 gives -2. A card without a due date keeps the field's default.
  if (ACard.DueDate > 0) event->DaysOverdue = static_cast<int32_t>(std::trunc(AToday - ACard.DueDate));
  event->LapseCountBefore = ACard.LapseCount;
  event->TotalExposuresBefore = ACard.TotalExposures;
  // Filled from the stage, so it equals StageBefore.
  event->ConsecutiveCorrectBefore = ACard.Stage;
  event->LocalDate = AToday;
  event->DeviceType = FDeviceType;
  event->DeviceOS = FDeviceOS;
  event->TimeOfDayLocal = GetTimeOfDayLocal(Now());
  return event;
}

// Splits at 12, 17 and 21 o'clock. The hours after midnight count as morning: 3:00 gives
// "morning", 16:59 "afternoon" and 23:00 "night".
std::string TSRSService::GetTimeOfDayLocal(TDateTime ALocalTime) {
  KOVA_TRACK();
  const int hour = DecodeDateTime(ALocalTime).Hour;
  if (hour < 12) return "morning";
  if (hour < 17) return "afternoon";
  if (hour < 21) return "evening";
  return "night";
}

// Works on the stored state, not on the served candidate. An unscored answer changes just the last
// shown date and the total exposures; the schedule fields and TotalSRSExposures move with scored
// answers alone.
void TSRSService::UpdateCardStateAfterAnswer(const std::string& AUserId, const std::string& ACardId,
                                             const TSRSAnswerResult& AResult, bool ACorrect, bool AScored,
                                             const std::string& AChosenAnswerId, TDate AToday) {
  KOVA_TRACK();
  TSRSCardState state = FRepository->GetCardState(AUserId, ACardId);
  state.CardId = ACardId;
  state.LastShownDate = AToday;
  state.TotalExposures += 1;
  if (AScored) {
    state.Stage = AResult.NewStage;
    state.IntervalDays = AResult.NewInterval;
    state.DueDate = AResult.NewDueDate;
    state.IsLeech = AResult.IsLeech;
    // Every wrong scored answer counts, lapse or not.
    if (!ACorrect) state.LapseCount += 1;
    state.TotalSRSExposures += 1;
  }
  FRepository->UpdateCardState(AUserId, ACardId, state);
  // Mix-ups are recorded for unscored answers too. An empty choice names no card that could have
  // been confused with this one.
  if (!ACorrect && !AChosenAnswerId.empty()) FRepository->UpdateConfusionEntry(AUserId, ACardId, AChosenAnswerId);
}

// Counts a scored answer towards the band under test and closes the band as soon as its outcome is
// settled, which can be before all samples are in. AState is only changed here; RecordAnswer and
// the replay store it afterwards.
void TSRSService::AdvancePlacementIfNeeded(const std::string& AUserId, const std::string& ADeckId,
                                           TSRSDeckState& AState, bool ACorrect, bool AScored) {
  KOVA_TRACK();
  if (!AScored || AState.PlacementStatus == psComplete) return;
  const TSRSDeck* deck = FRepository->LoadDeck(ADeckId);
  KOVA_ASSERT(deck != nullptr, "RecordAnswer: Deck not found");
  KOVA_ASSERT(deck->BandSize > 0, "RecordAnswer: Deck band size must be > 0");

  if (AState.CurrentBand <= 0) AState.CurrentBand = 1;
  AState.BandSamplesDone += 1;
  if (ACorrect) AState.BandCorrectCount += 1;
  const int32_t perBand = FConfigSnapshot.PlacementSamplePerBand;
  // Rounded up, so that a part of an answer asks for a whole one: a threshold of 0.75 with 10
  // samples needs 8 right answers.
  const int32_t needed = static_cast<int32_t>(std::ceil(FConfigSnapshot.PlacementAccuracyThreshold * perBand));
  const int32_t remaining = perBand - AState.BandSamplesDone;
  const bool passedEarly = AState.BandCorrectCount >= needed;
  // Fails once even a clean run could not reach the goal: with 8 of 10 needed, 2 right out of 5
  // can end at 7 at best. If more samples are stored than a band asks for, remaining is negative
  // and the full-sample test below ends the band instead.
  const bool failedEarly = remaining >= 0 && AState.BandCorrectCount + remaining < needed;
  if (AState.BandSamplesDone < perBand && !passedEarly && !failedEarly) return;
  const bool passed =
      passedEarly || FEngine->EvaluateBand(FConfigSnapshot, AState.BandCorrectCount, AState.BandSamplesDone);
  JudgeBand(AState, passed, deck->TotalBands());
}

// Works on the copy in AUpdate but reads the card and its query types from the FPending members,
// so those must still be set.
void TSRSService::UpdateSessionCounters(TAnswerUpdate& AUpdate, bool ACorrect, int32_t AResponseTimeMs,
                                        bool AFirstToday, bool AEncouragement) const {
  KOVA_TRACK();
  TSRSSessionState& session = AUpdate.Session;
  session.CardsDone += 1;
  if (ACorrect)
    session.CorrectCount += 1;
  else
    session.WrongCount += 1;
  const bool scored = AFirstToday && !AEncouragement;
  if (scored) {
    // The stage is the one from before the answer, so a card counts as new on the answer that
    // takes it out of stage 0.
    if (FPendingCard.Stage == 0)
      session.NewCardsIntroduced += 1;
    else
      session.DueCardsReviewed += 1;
  }
  session.TotalResponseTimeMs += AResponseTimeMs;

  // An encouragement card ends the run of misses even when it is answered wrongly, and a new
  // threshold is picked. Otherwise the next request would serve another one at once.
  if (AEncouragement) {
    session.ConsecutiveMisses = 0;
    session.DopamineThreshold = PickDopamineThreshold(session.SessionId);
  } else if (ACorrect) {
    session.ConsecutiveMisses = 0;
  } else {
    session.ConsecutiveMisses += 1;
  }

  const std::string& category = FPendingCard.Category;
  // A card without a category breaks the run. Categories A, A, B give 1, 2, 1.
  if (category.empty()) {
    session.LastCategory.clear();
    session.ConsecutiveSameCategory = 0;
  } else if (SameText(category, session.LastCategory)) {
    session.ConsecutiveSameCategory += 1;
  } else {
    session.LastCategory = category;
    session.ConsecutiveSameCategory = 1;
  }

  EnsureSessionArrays(session);
  // Counted under the type SelectQueryType asked for, not the one a fallback delivered. Otherwise
  // a type that has run out of cards would stay in deficit and be asked for again and again. The
  // two sums below use the type actually served.
  AddAt(session.TotalByCardType, FOriginalQueryType, 1);
  if (ACorrect) AddAt(session.CorrectByCardType, FPendingQueryType, 1);
  AddAt(session.RTSumByCardType, FPendingQueryType, int64_t{AResponseTimeMs});

  AppendCapped(AUpdate.CorrectHistory, ACorrect, kCorrectHistoryMax);
}

// Moves the deck's median and its response ceiling towards the recent times, in steps of at most a
// tenth. Nothing changes while the history is no longer than the warm-up, or when this answer has
// no positive time.
void TSRSService::UpdateDeckBaseline(const std::deque<int32_t>& ARTHistory, int32_t AResponseTimeMs,
                                     TSRSDeckState& AState) const {
  KOVA_TRACK();
  const size_t warmup = static_cast<size_t>(std::max(0, FConfigSnapshot.BaselineWarmupCards));
  if (AResponseTimeMs <= 0 || ARTHistory.size() <= warmup) return;
  const int32_t ceiling = AState.RTCeilingMs > 0 ? AState.RTCeilingMs : kDefaultResponseCeilingMs;

  // Skips the warm-up entries and looks at no more than the last 100. With a warm-up of 10, 60
  // times are read from index 10 and 150 times from index 50.
  const size_t first = std::max(warmup, ARTHistory.size() > kBaselineWindow ? ARTHistory.size() - kBaselineWindow : 0);
  std::vector<int32_t> values;
  // Times that are too short or above the ceiling are left out, so a stray tap or a long pause
  // does not shift the median.
  for (size_t i = first; i < ARTHistory.size(); ++i)
    if (ARTHistory[i] >= kMinBaselineResponseMs && ARTHistory[i] <= ceiling) values.push_back(ARTHistory[i]);
  if (values.empty()) return;

  int32_t median = FEngine->CalculateRollingMedianRT(values);
  const int32_t previous = AState.RollingMedianResponseTimeMs;
  // From a previous 2000, a new median of 3000 is held to 2200 and one of 1500 to 1800. The first
  // median has nothing to be held to and is taken as it is.
  if (previous > 0) median = std::clamp(median, Rounded(0.9 * previous), Rounded(1.1 * previous));
  AState.RollingMedianResponseTimeMs = median;
  // The ceiling aims at three times the median but also moves by a tenth at most: from 10000 with
  // a median of 2200, the target 6600 is held to 9000. The default ceiling is the lower limit. The
  // product is 64 bits wide so that it cannot overflow.
  const int64_t tripled = std::clamp<int64_t>(int64_t{3} * median, Rounded(0.9 * ceiling), Rounded(1.1 * ceiling));
  AState.RTCeilingMs = static_cast<int32_t>(std::max<int64_t>(tripled, kDefaultResponseCeilingMs));
}

int32_t TSRSService::GetMasteredCount(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage) {
  KOVA_TRACK();
  return FRepository->GetMasteredCount(AUserId, ADeckId, AMinStage);
}

TSRSBandProgress TSRSService::GetBandProgress(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  return FRepository->GetBandProgress(AUserId, ADeckId);
}

int32_t TSRSService::GetCardsDueToday(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  return FRepository->GetCardsDueToday(AUserId, ADeckId, Today());
}

// A card that is not found gives a default TSRSCardInfo, not an exception, so callers must check
// the result. The fields are copied out because the card is released on return.
TSRSCardInfo TSRSService::GetCardDefinition(const std::string& ADeckId, const std::string& ACardId) {
  KOVA_TRACK();
  KOVA_ASSERT(!ADeckId.empty(), "GetCardDefinition: DeckId is empty");
  KOVA_ASSERT(!ACardId.empty(), "GetCardDefinition: CardId is empty");
  const TOwnedPtr<TSRSCard> card(FRepository->ReadCard(ADeckId, ACardId));
  TSRSCardInfo info;
  if (!card) return info;
  info.Id = card->Id;
  info.ConceptId = card->ConceptId;
  info.Direction = card->Direction;
  info.SkillType = card->SkillType;
  info.Prompt = card->Prompt;
  info.Answer = card->Answer;
  info.AcceptableVariants = card->AcceptableVariants;
  info.Category = card->Category;
  info.DistractorPool = card->DistractorPool;
  info.Rank = card->Rank;
  info.ContextSentence = card->ContextSentence;
  return info;
}

}  // namespace Kova
