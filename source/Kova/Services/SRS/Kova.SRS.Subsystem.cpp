/*
 * Builds the spaced-repetition objects over a storage adapter, brings the learner database level
 * with its event log, and then passes each request on to the service. The log is taken in inside
 * the constructor, so no request can arrive before it is done. During that step control goes out
 * to the adapter and comes back through TBringBack, which decides per event whether it is
 * reapplied, kept or left out. A failure there is reworded to name the database and leaves the
 * constructor as an exception, so a subsystem that exists has its log taken in.
 */
#include "Kova.SRS.Subsystem.h"

#include <utility>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Engine.h"
#include "Kova.SRS.Repository.h"
#include "Kova.SRS.Service.h"
#include "Kova.SRS.Storage.LearnerDatabaseGuard.h"
#include "Kova.Storage.Data.Database.h"
#include "zorit.tracking.h"

namespace Kova {

// Hands each event the adapter brings back to the service, and counts.
class TSRSSubsystem::TBringBack : public ISRSLoggedEventSink {
public:
  // Keeps references only, the progress callback included, so it must not outlive the call that
  // made it; TakeInEventLog holds it as a local for that reason.
  TBringBack(TSRSRepository& ARepository, TSRSService& AService, const TSRSBringBackProgress& AProgress)
      : FRepository(ARepository), FService(AService), FProgress(AProgress) {
    KOVA_TRACK();
  }

  // Expects an event with either Answer or Override set: when Answer is null, Override is read
  // without a check. The deck is tested before the card because a card cannot be looked for in a
  // deck that does not load; in the other order such an event would be left out instead of kept.
  TSRSBringBack BringBack(const TSRSLoggedEvent& AEvent) override {
    KOVA_TRACK();
    const bool answer = AEvent.Answer != nullptr;
    const std::string& userId = answer ? AEvent.Answer->UserId : AEvent.Override->UserId;
    const std::string& deckId = answer ? AEvent.Answer->DeckId : AEvent.Override->DeckId;
    const std::string& cardId = answer ? AEvent.Answer->CardId : AEvent.Override->CardId;
    const std::string& eventId = answer ? AEvent.Answer->EventId : AEvent.Override->EventId;
    // Another deck's state is made from that deck: its start brings the event back.
    if (!FRepository.LoadDeck(deckId)) return sbKeptForLater;
    // The card is read only to learn whether it still exists, and TOwnedPtr frees it as soon as
    // the test is done.
    if (!TOwnedPtr<TSRSCard>(FRepository.ReadCard(deckId, cardId))) {
      DevLogger->Log(Format("TSRSSubsystem: skipped the event %s of card %s, which left the deck %s", eventId, cardId,
                            deckId),
                     LogDataStores);
      return sbLeftOut;
    }
    // Before its row: the response times read for its session are those before it.
    FService.ReapplyLoggedEvent(userId, deckId, AEvent, FReplay);
    // Counted after the reapply, so an event that throws is not included. The conditional picks
    // which counter to raise: after three answers and one override the callback has been told 1,
    // 2, 3 and 4.
    ++(answer ? Answers : Overrides);
    if (FProgress) FProgress(Answers + Overrides);
    return sbBroughtBack;
  }

  int32_t Answers = 0;
  int32_t Overrides = 0;

private:
  TSRSRepository& FRepository;
  TSRSService& FService;
  const TSRSBringBackProgress& FProgress;
  // One replay object serves all events of a run, so what the service puts in it for one event is
  // there for the next.
  TSRSService::TReplay FReplay;
};

TSRSSubsystem::TSRSSubsystem(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter, TSRSBringBackProgress AProgress)
    : TKovaObject(AOwner), FAdapter(AAdapter) {
  KOVA_TRACK();
  KOVA_ASSERT(AAdapter != nullptr, "TSRSSubsystem.Create: Adapter is nil");
  // The order follows the dependencies: the repository takes the engine, the service takes both,
  // and taking in the log uses the repository and the service.
  FEngine = New<TSRSEngine>(this);
  FRepository = New<TSRSRepository>(this, FEngine, AAdapter);
  FService = New<TSRSService>(this, FEngine, FRepository);
  TakeInEventLog(AProgress);
}

void TSRSSubsystem::BeforeDestruction() {
  KOVA_TRACK();
  FreeObject(FService);
  // The requests below use FService without a check, so none may be made once destruction has
  // begun.
  FService = nullptr;
  TKovaObject::BeforeDestruction();
}

void TSRSSubsystem::TakeInEventLog(const TSRSBringBackProgress& AProgress) {
  KOVA_TRACK();
  TBringBack bringBack(*FRepository, *FService, AProgress);
  const std::string database = FAdapter->LearnerDatabaseName();
  // Turns a failure into one message for both handlers below. A cause the guard can put into words
  // is preferred; the error's own text is the fallback.
  const auto failed = [&](const std::exception& AError) {
    // The engine's own words name the file again; a cause in words says what to do.
    std::string cause = TSRSLearnerDatabaseGuard::CauseOf(AError, database);
    if (cause.empty()) {
      cause = AError.what();
      // Cuts everything up to and including the database name and its colon, since the message
      // already names the file. With the name "learner.db", the text "cannot write learner.db:
      // disk full" has the name at 13, so 13 + 10 + 2 = 25 characters go and "disk full" is left.
      if (const size_t named = cause.find(database + ": "); named != std::string::npos)
        cause.erase(0, named + database.size() + 2);
    }
    return "The learner database " + database + " could not be brought up to its event log: " + cause +
           ". Nothing of it was stored.";
  };
  try {
    // The adapter calls bringBack during this call, so both counters are final once it returns.
    FAdapter->TakeInEventLog(&bringBack);
  } catch (const EDatabaseError& e) {
    // Callers still tell a lock or a full disk from damage.
    throw EDatabaseError(failed(e), e.ResultCode, e.SystemError);
  } catch (const std::exception& e) {
    // The EDatabaseError handler has to stand before this one, which would otherwise catch those
    // errors too and lose their codes. Any other error keeps only its text.
    throw Exception(failed(e));
  }
  // Events kept for later or left out are not counted, so a start that met only those logs no
  // total.
  if (bringBack.Answers + bringBack.Overrides == 0) return;
  DevLogger->Log(Format("TSRSSubsystem: brought back %d answers and %d overrides from the event log",
                        bringBack.Answers, bringBack.Overrides),
                 LogDataStores);
}

// Like the requests after it, this adds no check and no handler: the service's exceptions reach
// the caller as they were thrown.
TSRSNextCardResult TSRSSubsystem::GetNextCard(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  return FService->GetNextCard(AUserId, ADeckId);
}

TSRSAnswerResult TSRSSubsystem::RecordAnswer(const std::string& AUserId, const std::string& ACardId,
                                             const std::string& AChosenAnswerId, int32_t AResponseTimeMs) {
  KOVA_TRACK();
  return FService->RecordAnswer(AUserId, ACardId, AChosenAnswerId, AResponseTimeMs);
}

void TSRSSubsystem::StartSession(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  FService->StartSession(AUserId, ADeckId);
}

void TSRSSubsystem::SetDeviceInfo(const std::string& ADeviceType, const std::string& ADeviceOS) {
  KOVA_TRACK();
  FService->SetDeviceInfo(ADeviceType, ADeviceOS);
}

// Takes no lock here, so reading from a second thread relies on the service's own handling.
TSRSSessionStats TSRSSubsystem::GetSessionStats() const {
  KOVA_TRACK();
  return FService->GetSessionStats();
}

int32_t TSRSSubsystem::GetMasteredCount(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage) {
  KOVA_TRACK();
  return FService->GetMasteredCount(AUserId, ADeckId, AMinStage);
}

TSRSBandProgress TSRSSubsystem::GetBandProgress(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  return FService->GetBandProgress(AUserId, ADeckId);
}

int32_t TSRSSubsystem::GetCardsDueToday(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  return FService->GetCardsDueToday(AUserId, ADeckId);
}

TSRSCardInfo TSRSSubsystem::GetCardDefinition(const std::string& ADeckId, const std::string& ACardId) {
  KOVA_TRACK();
  return FService->GetCardDefinition(ADeckId, ACardId);
}

// Passes the pointer on as it is, null included; its meaning is left to the service.
void TSRSSubsystem::SetConfig(const TSRSConfig* AConfig) {
  KOVA_TRACK();
  FService->SetConfig(AConfig);
}

}  // namespace Kova
