/*
 * Passes the learner's answer and override events between the repository and the storage adapter,
 * one adapter call for each method. It keeps no events and no state besides the adapter pointer,
 * so each read asks the adapter again.
 */
#include "Kova.SRS.Repository.Events.h"

#include "Kova.Platform.Assert.h"
#include "zorit.tracking.h"

namespace Kova {

TSRSRepositoryEvents::TSRSRepositoryEvents(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter)
    : TKovaObject(AOwner), FAdapter(AAdapter) {
  KOVA_TRACK();
  // Checked once here, since the methods below use the pointer without a test of their own.
  KOVA_ASSERT(AAdapter, "TSRSRepositoryEvents.Create: Adapter is nil");
}

void TSRSRepositoryEvents::AppendEvent(const TSRSAnswerEvent* AEvent) {
  KOVA_TRACK();
  FAdapter->WriteEvent(AEvent);
}

TSRSAnswerEvents TSRSRepositoryEvents::GetEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) {
  KOVA_TRACK();
  return FAdapter->ReadEvents(AUserId, AFromDate, AToDate);
}

// The dates go on as they came, so what 0 as the last day means is left to the adapter;
// TSRSPaceWindow passes 0 for no end.
TSRSEventOutlineSpan TSRSRepositoryEvents::GetEventOutlines(const std::string& AUserId, TDate AFromDate,
                                                            TDate AToDate) {
  KOVA_TRACK();
  return FAdapter->ReadEventOutlines(AUserId, AFromDate, AToDate);
}

TSRSAnswerEvents TSRSRepositoryEvents::GetEventsByCard(const std::string& AUserId, const std::string& ACardId) {
  KOVA_TRACK();
  return FAdapter->ReadEventsByCard(AUserId, ACardId);
}

TSRSAnswerEvents TSRSRepositoryEvents::GetAllEvents(const std::string& AUserId) {
  KOVA_TRACK();
  return FAdapter->ReadAllEvents(AUserId);
}

void TSRSRepositoryEvents::AppendOverrideEvent(const TSRSOverrideEvent* AEvent) {
  KOVA_TRACK();
  FAdapter->WriteOverrideEvent(AEvent);
}

TSRSOverrideEvents TSRSRepositoryEvents::GetAllOverrideEvents(const std::string& AUserId) {
  KOVA_TRACK();
  return FAdapter->ReadAllOverrideEvents(AUserId);
}

}  // namespace Kova
