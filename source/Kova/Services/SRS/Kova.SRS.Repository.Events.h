#pragma once
// TSRSRepositoryEvents: the repository's road to the learner's answer and
// override events, passed to and from the storage adapter unchanged.
#include <string>

#include "Kova.Core.KovaObject.h"
#include "Kova.SRS.Storage.Intf.h"

namespace Kova {

class TSRSRepositoryEvents : public TKovaObject {
public:
  // The adapter is required (assertion); it is not owned.
  TSRSRepositoryEvents(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter);

  void AppendEvent(const TSRSAnswerEvent* AEvent);
  TSRSAnswerEvents GetEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate);
  TSRSEventOutlineSpan GetEventOutlines(const std::string& AUserId, TDate AFromDate, TDate AToDate);
  TSRSAnswerEvents GetEventsByCard(const std::string& AUserId, const std::string& ACardId);
  TSRSAnswerEvents GetAllEvents(const std::string& AUserId);
  void AppendOverrideEvent(const TSRSOverrideEvent* AEvent);
  TSRSOverrideEvents GetAllOverrideEvents(const std::string& AUserId);

private:
  ISRSStorageAdapter* FAdapter;
};

}  // namespace Kova
