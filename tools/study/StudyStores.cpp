/*
 * Wraps the two paths in folder objects owned by this object, has OpenQuilloStores open everything
 * over them, and keeps the returned pointers for the getters.
 */
#include "StudyStores.h"

#include "Kova.Platform.Exception.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Storage.Rows.h"
#include "Kova.SRS.Subsystem.h"
#include "Kova.Storage.Data.Relational.h"
#include "Kova.Storage.Folder.h"
#include "QuilloRuntime.h"
#include "zorit.tracking.h"

namespace Kova {

TStudyStores::TStudyStores(TKovaObject* AOwner, const std::string& ADeckFolder, const std::string& ADeckId,
                           const std::string& AUsersFolder)
    : TKovaObject(AOwner) {
  KOVA_TRACK();
  TSmartFolder* decks = New<TSmartFolder>(this, nullptr, ADeckFolder);
  TSmartFolder* users = New<TSmartFolder>(this, nullptr, AUsersFolder);
  const Quillo::TQuilloStores stores = Quillo::OpenQuilloStores(this, decks, ADeckId, users);
  FDeckStore = stores.Deck;
  FEventLog = stores.EventLog;
  FLearnerStore = stores.Learner;
  FAdapter = stores.Adapter;
  const TRelationalRecord info = FDeckStore->GetSchema().GetTable("deck_info").Query()->First();
  FDeckUuid = TSRSStorageRows::GetStringValue(info, "deck_uuid");
  // The study loop passes this id to StartSession and GetNextCard, so a deck without one is
  // refused here, during construction, rather than at the first card request.
  if (FDeckUuid.empty()) throw Exception("TStudyStores: deck_info of " + ADeckId + " has no deck_uuid");
  FSubsystem = stores.Subsystem;
}

}  // namespace Kova
