#include "Kova.SRS.Subsystem.h"

#include <utility>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Engine.h"
#include "Kova.SRS.Repository.h"
#include "Kova.SRS.Service.h"
#include "zorit.tracking.h"

namespace Kova {

TSRSSubsystem::TSRSSubsystem(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter, TSRSBringBackProgress AProgress)
    : TKovaObject(AOwner), FAdapter(AAdapter), FProgress(std::move(AProgress)) {
  KOVA_TRACK();
  KOVA_ASSERT(AAdapter != nullptr, "TSRSSubsystem.Create: Adapter is nil");
  FEngine = New<TSRSEngine>(this);
  FRepository = New<TSRSRepository>(this, FEngine, AAdapter);
  FService = New<TSRSService>(this, FEngine, FRepository);
}

void TSRSSubsystem::BeforeDestruction() {
  KOVA_TRACK();
  FreeObject(FService);
  FService = nullptr;
  TKovaObject::BeforeDestruction();
}

int32_t TSRSSubsystem::CatchUpWithEventLog(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  int32_t answers = 0;
  int32_t overrides = 0;
  try {
    TSRSLoggedEvents events = FAdapter->ReadUnrecordedEvents(AUserId, ADeckId);
    if (events.empty()) return 0;
    FRepository->WriteAtomically([&] {
      answers = overrides = 0;
      TSRSService::TReplay replay;
      for (const TSRSLoggedEvent& event : events) {
        const std::string& cardId = event.Answer ? event.Answer->CardId : event.Override->CardId;
        const std::string& eventId = event.Answer ? event.Answer->EventId : event.Override->EventId;
        if (!TOwnedPtr<TSRSCard>(FRepository->ReadCard(ADeckId, cardId))) {
          DevLogger->Log(Format("TSRSSubsystem.CatchUpWithEventLog: skipped the event %s of card %s, which left the deck %s",
                                eventId, cardId, ADeckId),
                         LogDataStores);
          continue;
        }
        const int32_t done = answers + overrides;
        if (FProgress && done % kBringBackStep == 0) FProgress(done);
        // Before its row: the response times read for its session are those before it.
        FService->ReapplyLoggedEvent(AUserId, ADeckId, event, replay);
        FAdapter->WriteRecordedEvent(event);
        ++(event.Answer ? answers : overrides);
      }
    });
  } catch (const std::exception& e) {
    throw Exception("The learner database " + FAdapter->LearnerDatabaseName() +
                    " could not be brought up to its event log: " + e.what());
  }
  DevLogger->Log(Format("TSRSSubsystem.CatchUpWithEventLog: brought back %d answers and %d overrides from the event log",
                        answers, overrides),
                 LogDataStores);
  return answers + overrides;
}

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

void TSRSSubsystem::SetConfig(const TSRSConfig* AConfig) {
  KOVA_TRACK();
  FService->SetConfig(AConfig);
}

}  // namespace Kova
