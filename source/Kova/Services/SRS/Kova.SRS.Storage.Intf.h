#pragma once
// ISRSStorageAdapter: the engine's only road to stored data: answer and
// override events (written to the event log first, then to the learner
// database) and each learner's card states. Reads never fail for missing
// data: a card without state reads as the zero state, a learner without
// events as an empty array. Events a reader returns belong to the adapter
// (the caller may free them earlier); arrays and dictionaries belong to the
// caller. Dates are day numbers (TDate, TDateTime). The interface does not
// keep its object alive.
#include <map>
#include <string>

#include "Kova.SRS.Types.h"

namespace Kova {

// Card id -> state.
using TSRSCardStates = std::map<std::string, TSRSCardState>;

class ISRSStorageAdapter {
public:
  // The caller keeps the event.
  virtual void WriteEvent(const TSRSAnswerEvent* AEvent) = 0;
  // From AFromDate through the whole day AToDate, oldest first; a bound of 0 or less is none.
  virtual TSRSAnswerEvents ReadEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) = 0;
  virtual TSRSAnswerEvents ReadEventsByCard(const std::string& AUserId, const std::string& ACardId) = 0;
  virtual TSRSAnswerEvents ReadAllEvents(const std::string& AUserId) = 0;
  virtual void WriteOverrideEvent(const TSRSOverrideEvent* AEvent) = 0;
  virtual TSRSOverrideEvents ReadAllOverrideEvents(const std::string& AUserId) = 0;
  virtual TSRSCardState ReadCardState(const std::string& AUserId, const std::string& ACardId) = 0;
  // Only the cards that have a state.
  virtual TSRSCardStates ReadCardStates(const std::string& AUserId, const TStringArray& ACardIds) = 0;
  // Inserts the card's state or rewrites the one it has.
  virtual void WriteCardState(const std::string& AUserId, const std::string& ACardId,
                              const TSRSCardState& AState) = 0;

protected:
  ~ISRSStorageAdapter() = default;
};

}  // namespace Kova
