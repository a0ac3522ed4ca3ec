#include "Kova.SRS.Subsystem.h"

#include "Kova.Platform.Assert.h"
#include "Kova.SRS.Engine.h"
#include "Kova.SRS.Repository.h"
#include "Kova.SRS.Service.h"
#include "zorit.tracking.h"

namespace Kova {

TSRSSubsystem::TSRSSubsystem(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter) : TKovaObject(AOwner) {
  KOVA_TRACK_CHECKED("TSRSSubsystem.Create");
  KOVA_ASSERT(AAdapter != nullptr, "TSRSSubsystem.Create: Adapter is nil");
  FEngine = New<TSRSEngine>(this);
  FRepository = New<TSRSRepository>(this, FEngine, AAdapter);
  FService = New<TSRSService>(this, FEngine, FRepository);
}

void TSRSSubsystem::BeforeDestruction() {
  KOVA_TRACK_CHECKED("TSRSSubsystem.BeforeDestruction");
  FreeObject(FService);
  FService = nullptr;
  TKovaObject::BeforeDestruction();
}

TSRSNextCardResult TSRSSubsystem::GetNextCard(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK_CHECKED("TSRSSubsystem.GetNextCard");
  return FService->GetNextCard(AUserId, ADeckId);
}

TSRSAnswerResult TSRSSubsystem::RecordAnswer(const std::string& AUserId, const std::string& ACardId,
                                             const std::string& AChosenAnswerId, int32_t AResponseTimeMs) {
  KOVA_TRACK_CHECKED("TSRSSubsystem.RecordAnswer");
  return FService->RecordAnswer(AUserId, ACardId, AChosenAnswerId, AResponseTimeMs);
}

void TSRSSubsystem::StartSession(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK_CHECKED("TSRSSubsystem.StartSession");
  FService->StartSession(AUserId, ADeckId);
}

void TSRSSubsystem::SetDeviceInfo(const std::string& ADeviceType, const std::string& ADeviceOS) {
  KOVA_TRACK_CHECKED("TSRSSubsystem.SetDeviceInfo");
  FService->SetDeviceInfo(ADeviceType, ADeviceOS);
}

TSRSSessionStats TSRSSubsystem::GetSessionStats() const {
  KOVA_TRACK_CHECKED("TSRSSubsystem.GetSessionStats");
  return FService->GetSessionStats();
}

int32_t TSRSSubsystem::GetMasteredCount(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage) {
  KOVA_TRACK_CHECKED("TSRSSubsystem.GetMasteredCount");
  return FService->GetMasteredCount(AUserId, ADeckId, AMinStage);
}

TSRSBandProgress TSRSSubsystem::GetBandProgress(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK_CHECKED("TSRSSubsystem.GetBandProgress");
  return FService->GetBandProgress(AUserId, ADeckId);
}

int32_t TSRSSubsystem::GetCardsDueToday(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK_CHECKED("TSRSSubsystem.GetCardsDueToday");
  return FService->GetCardsDueToday(AUserId, ADeckId);
}

TSRSCardInfo TSRSSubsystem::GetCardDefinition(const std::string& ADeckId, const std::string& ACardId) {
  KOVA_TRACK_CHECKED("TSRSSubsystem.GetCardDefinition");
  return FService->GetCardDefinition(ADeckId, ACardId);
}

void TSRSSubsystem::SetConfig(const TSRSConfig* AConfig) {
  KOVA_TRACK_CHECKED("TSRSSubsystem.SetConfig");
  FService->SetConfig(AConfig);
}

}  // namespace Kova
