#include "Kova.SRS.Repository.Events.h"

#include "Kova.Platform.Assert.h"
#include "zorit.tracking.h"

namespace Kova {

TSRSRepositoryEvents::TSRSRepositoryEvents(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter)
    : TKovaObject(AOwner), FAdapter(AAdapter) {
  KOVA_TRACK_CHECKED("TSRSRepositoryEvents.Create");
  KOVA_ASSERT(AAdapter, "TSRSRepositoryEvents.Create: Adapter is nil");
}

void TSRSRepositoryEvents::AppendEvent(const TSRSAnswerEvent* AEvent) {
  KOVA_TRACK_CHECKED("TSRSRepositoryEvents.AppendEvent");
  FAdapter->WriteEvent(AEvent);
}

TSRSAnswerEvents TSRSRepositoryEvents::GetEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) {
  KOVA_TRACK_CHECKED("TSRSRepositoryEvents.GetEvents");
  return FAdapter->ReadEvents(AUserId, AFromDate, AToDate);
}

TSRSEventOutlineSpan TSRSRepositoryEvents::GetEventOutlines(const std::string& AUserId, TDate AFromDate,
                                                            TDate AToDate) {
  KOVA_TRACK_CHECKED("TSRSRepositoryEvents.GetEventOutlines");
  return FAdapter->ReadEventOutlines(AUserId, AFromDate, AToDate);
}

TSRSAnswerEvents TSRSRepositoryEvents::GetEventsByCard(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK_CHECKED("TSRSRepositoryEvents.GetEventsByCard");
  return FAdapter->ReadEventsByCard(AUserId, ACardId);
}

TSRSAnswerEvents TSRSRepositoryEvents::GetAllEvents(const std::string& AUserId) {
  KOVA_TRACK_CHECKED("TSRSRepositoryEvents.GetAllEvents");
  return FAdapter->ReadAllEvents(AUserId);
}

void TSRSRepositoryEvents::AppendOverrideEvent(const TSRSOverrideEvent* AEvent) {
  KOVA_TRACK_CHECKED("TSRSRepositoryEvents.AppendOverrideEvent");
  FAdapter->WriteOverrideEvent(AEvent);
}

TSRSOverrideEvents TSRSRepositoryEvents::GetAllOverrideEvents(const std::string& AUserId) {
  KOVA_TRACK_CHECKED("TSRSRepositoryEvents.GetAllOverrideEvents");
  return FAdapter->ReadAllOverrideEvents(AUserId);
}

}  // namespace Kova
