#include "StudyStores.h"

#include "Kova.Platform.Exception.h"
#include "Kova.SRS.Storage.LearnerDatabaseGuard.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Storage.Rows.h"
#include "Kova.SRS.Subsystem.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.Helpers.h"
#include "Kova.Storage.JSONL.h"
#include "zorit.tracking.h"

namespace Kova {

TStudyStores::TStudyStores(TKovaObject* AOwner, const std::string& ADeckFolder, const std::string& ADeckId,
                           const std::string& AUsersFolder)
    : TKovaObject(AOwner) {
  KOVA_TRACK("TStudyStores.Create");
  TSmartFolder* decks = New<TSmartFolder>(this, nullptr, ADeckFolder);
  TSmartFolder* users = New<TSmartFolder>(this, nullptr, AUsersFolder);
  TDataStoreOptions deck;
  deck.ReadOnly = true;
  deck.Label = DeckLabel;
  FDeckStore = New<TDataStore>(this, ADeckId, dbSQLite, decks, deck);
  FEventLog = TStorageJSONL::CreateRotatingLineLog(this, users->GetFile(EventLogName), TStorageHelpers::DeviceId(),
                                                   EventLogMaxLines);
  TSRSLearnerDatabaseGuard::Check(TDataStore::DatabasePath(users, LearnerStoreName), *FEventLog,
                                  users->GetItem(BackupFolderName));
  TDataStoreOptions learner;
  learner.Label = TSRSLearnerDatabaseGuard::DatabaseLabel;
  FLearnerStore = New<TDataStore>(this, LearnerStoreName, dbSQLite, users, learner);
  FAdapter = New<TSRSRelationalStorageAdapter>(this, FDeckStore, FLearnerStore, FEventLog);
  const TRelationalRecord info = FDeckStore->GetSchema().GetTable("deck_info").Query()->First();
  FDeckUuid = TSRSStorageRows::GetStringValue(info, "deck_uuid");
  if (FDeckUuid.empty()) throw Exception("TStudyStores: deck_info of " + ADeckId + " has no deck_uuid");
  FSubsystem = New<TSRSSubsystem>(this, FAdapter);
}

}  // namespace Kova
