/*
 * Alternates card requests and scripted answers against the engine while moving a clock by hand.
 * Both engine calls go through Make, so an optional wrapper can surround them. Answer draws from
 * the random state and advances the clock before recording; Run adds the gaps between sessions and
 * days.
 */
#include "StudyLoop.h"

#include "Kova.Platform.Assert.h"
#include "Kova.SRS.Subsystem.h"
#include "StudyStores.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Response times run from 900 to 4899 ms, as Pick excludes its upper bound.
constexpr int32_t kMinResponseMs = 900;
constexpr int32_t kResponseSpreadMs = 4000;
// Days in a row without a card before Run gives up.
constexpr int32_t kMaxEmptyDays = 30;

}  // namespace

TStudyLoop::TStudyLoop(TStudyStores& AStores, const std::string& AUserId, int64_t AStartUtcMillis, uint64_t ASeed)
    : FStores(AStores), FUserId(AUserId), FClock(AStartUtcMillis, 0), FState(ASeed) {
  KOVA_TRACK();
  // The process clock now points into this object, so the destructor must withdraw it before
  // FClock goes.
  SetClock(&FClock);
}

TStudyLoop::~TStudyLoop() {
  KOVA_TRACK();
  SetClock(nullptr);
}

// splitmix64: the same numbers on every platform and library.
uint64_t TStudyLoop::NextRandom() {
  KOVA_TRACK();
  uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

TSRSNextCardResult TStudyLoop::NextCard() {
  KOVA_TRACK();
  TSRSNextCardResult card;
  Make(TStudyCall::NextCard, [&] {
    // Later requests rotate an idle session themselves.
    if (!FSessionStarted) {
      FStores.Subsystem()->StartSession(FUserId, FStores.DeckUuid());
      // Set only after StartSession returns, so a start that raises is tried again on the next
      // call.
      FSessionStarted = true;
    }
    card = FStores.Subsystem()->GetNextCard(FUserId, FStores.DeckUuid());
  });
  return card;
}

void TStudyLoop::Make(TStudyCall ACall, const std::function<void()>& AMake) {
  KOVA_TRACK();
  if (FCallWrapper)
    FCallWrapper(ACall, AMake);
  else
    AMake();
}

TStudyAnswer TStudyLoop::Answer(const TSRSNextCardResult& ACard, double ACorrectRatio) {
  KOVA_TRACK();
  KOVA_ASSERT(ACard.Status == ncsHasCard && !ACard.DistractorIds.empty(), "TStudyLoop.Answer: no card to answer");
  TStudyAnswer answer;
  answer.CardId = ACard.CardId;
  // The top 53 bits scaled into [0, 1): a ratio of 0 never gives a right answer, a ratio of 1
  // always does.
  const double draw = static_cast<double>(NextRandom() >> 11) * 0x1.0p-53;
  answer.Correct = draw < ACorrectRatio;
  const int32_t options = static_cast<int32_t>(ACard.DistractorIds.size());
  answer.ChosenAnswerId = answer.Correct ? ACard.CardId : ACard.DistractorIds[Pick(options)];
  answer.ResponseTimeMs = kMinResponseMs + Pick(kResponseSpreadMs);
  FClock.Advance(answer.ResponseTimeMs);
  answer.TimestampUTC = NowUTC();
  Make(TStudyCall::Answer, [&] {
    answer.Result =
        FStores.Subsystem()->RecordAnswer(FUserId, answer.CardId, answer.ChosenAnswerId, answer.ResponseTimeMs);
  });
  return answer;
}

// Counts days in local time and converts back to UTC. With an offset of +1 h, 23:30 UTC is already
// 00:30 local on the following day, so AHour 8 gives 07:00 UTC one day after that.
void TStudyLoop::NextMorning(int32_t AHour) {
  KOVA_TRACK();
  const int64_t offsetMs = static_cast<int64_t>(FClock.UtcOffsetSeconds(FClock.UtcMillis())) * 1000;
  const int64_t localDay = (FClock.UtcMillis() + offsetMs) / kMillisPerDay;
  FClock.Set((localDay + 1) * kMillisPerDay + static_cast<int64_t>(AHour) * 3600000 - offsetMs);
}

int32_t TStudyLoop::Run(const TStudyPlan& APlan, const std::function<void(const TStudyAnswer&)>& AOnAnswer) {
  KOVA_TRACK();
  int32_t answers = 0;
  int32_t inSession = 0;
  int32_t sessionsToday = 0;
  int32_t emptyDays = 0;
  while (answers < APlan.Answers) {
    const TSRSNextCardResult card = NextCard();
    if (card.Status != ncsHasCard) {
      // Thirty empty days in a row are skipped and the 31st ends the run; a status other than
      // ncsNoCardsDue ends it at once.
      if (card.Status != ncsNoCardsDue || ++emptyDays > kMaxEmptyDays) break;
      NextMorning(APlan.MorningHour);
      inSession = 0;
      sessionsToday = 0;
      continue;
    }
    emptyDays = 0;
    const TStudyAnswer answer = Answer(card, APlan.CorrectRatio);
    ++answers;
    if (AOnAnswer) AOnAnswer(answer);
    // With 25 answers per session and 2 sessions per day, answer 25 leads to the idle gap and
    // answer 50 to the next morning.
    if (++inSession < APlan.AnswersPerSession) continue;
    inSession = 0;
    if (++sessionsToday < APlan.SessionsPerDay) {
      Idle(APlan.IdleGapMs);
    } else {
      sessionsToday = 0;
      NextMorning(APlan.MorningHour);
    }
  }
  return answers;
}

}  // namespace Kova
