#pragma once
// TStudyStores: the stores of one learner folder opened as the product opens
// them (Quillo::OpenQuilloStores: the deck "<deck folder>/<deck id>.db"
// read-only, the event log, the learner store "QuilloSRS" in the users folder
// behind the damaged-database guard, the storage adapter over the three, and
// the SRS subsystem over the adapter, whose making brings the learner database
// up to the event log). The deck's "deck_uuid" from "deck_info"
// is the deck id the engine uses.
// Needs a started runtime whose storage has an application-support folder
// (TStudyRuntime): the device id is kept there. A failing step raises and
// no object is made. Everything is owned and freed newest first.
#include <string>

#include "Kova.Core.KovaObject.h"
#include "Kova.Storage.Data.Interfaces.h"
#include "Kova.Storage.Types.h"

namespace Kova {

class TSRSRelationalStorageAdapter;
class TSRSSubsystem;

class TStudyStores : public TKovaObject {
public:
  TStudyStores(TKovaObject* AOwner, const std::string& ADeckFolder, const std::string& ADeckId,
               const std::string& AUsersFolder);

  TSRSSubsystem* Subsystem() const { return FSubsystem; }
  TSRSRelationalStorageAdapter* Adapter() const { return FAdapter; }
  IDataStore* DeckStore() const { return FDeckStore; }
  IDataStore* LearnerStore() const { return FLearnerStore; }
  IStorageLineLog* EventLog() const { return FEventLog; }
  const std::string& DeckUuid() const { return FDeckUuid; }

private:
  IDataStore* FDeckStore = nullptr;
  IDataStore* FLearnerStore = nullptr;
  IStorageLineLog* FEventLog = nullptr;
  TSRSRelationalStorageAdapter* FAdapter = nullptr;
  TSRSSubsystem* FSubsystem = nullptr;
  std::string FDeckUuid;
};

}  // namespace Kova
