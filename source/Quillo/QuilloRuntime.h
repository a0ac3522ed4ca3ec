#pragma once
// TQuilloRuntime: Pellu's runtime. It declares the sound bank, the speaker and
// the four tab destinations, sets up the window, and opens the databases when
// the play or statistics screen first needs them: the deck read-only, the
// learner's database (looked at by the damaged-database guard first), the
// event log, the engine's storage adapter, the learner and the deck, the
// daily backup, the daily-activity file and the study-session adapter. A
// failed load keeps its message in DatabaseError and raises again; the
// objects made before the failure stay owned by the runtime until it goes.
// The load is a start step: failed while the start shows the first screen,
// it ends the program with exit code 1 after one message.
//  - A bring-back from the event log, once the opening of the stores has
//    run for more than a second, says so through the load's notice
//    ("Bringing back 1,280 answers from the journal", the number so far) and
//    keeps the window painted, paint messages alone; its end, also a failed
//    one, paints its last number, then takes the text away. Within a second
//    it shows nothing.
//  - The learner id comes from "quillo.srs.users.json" in UsersFolder; a
//    missing, empty or unusable id (one that cannot be part of a file name)
//    is replaced by a new one, which becomes current and joins the list.
//  - The deck's id and languages come from the first row of its "deck_info".
//  - At shutdown the adapter, made last, goes first; it waits for the item
//    its worker runs (the backup included) to return, so nothing that item
//    uses is freed under it.
// On Windows it is a TWinRuntime; natively a plain runtime without windows.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kova.Games.DailyActivity.Interfaces.h"
#include "Kova.Storage.Data.Interfaces.h"

#ifdef _WIN32
#include "Kova.Runtime.Win.h"
#else
#include "Kova.Runtime.h"
#endif
#include "Kova.SRS.Subsystem.h"

namespace Kova {
class IStorageLineLog;
class TAutoBackupManager;
class TKovaSoundBank;
class TKovaTTSSpeaker;
class TSmartFolder;
class TSRSRelationalStorageAdapter;
}  // namespace Kova

namespace Quillo {

// The stores of one learner's study, opened as Pellu opens them: the deck
// "<deck id>.db" of ADecks read-only, the event log "srs.events.jsonl" of
// AUsers (this installation's device id, 100 lines a file), the learner's
// database "QuilloSRS.db" of AUsers once the damaged-database guard passed
// it (its backups in AUsers' "Backups"), the engine's storage adapter over
// the three, and the SRS subsystem over the adapter, whose making brings the
// database up to the event log for the learners of AUsers' learner list and
// of the database (AProgress is told how that goes; AReading, when given,
// of every line read from the event log meanwhile). Errors call the
// databases "Deck" and "Learner database". Everything belongs to AOwner;
// what a failing step leaves stays there.
struct TQuilloStores {
  Kova::IDataStore* Deck = nullptr;
  Kova::IStorageLineLog* EventLog = nullptr;
  Kova::IDataStore* Learner = nullptr;
  Kova::TSRSRelationalStorageAdapter* Adapter = nullptr;
  Kova::TSRSSubsystem* Subsystem = nullptr;
};
TQuilloStores OpenQuilloStores(Kova::TKovaObject* AOwner, Kova::TSmartFolder* ADecks, const std::string& ADeckId,
                               Kova::TSmartFolder* AUsers, const Kova::TSRSBringBackProgress& AProgress = {},
                               const std::function<void()>& AReading = {});

class TQuilloSRSAdapter;

#ifdef _WIN32
using TQuilloRuntimeBase = Kova::TWinRuntime;
#else
using TQuilloRuntimeBase = Kova::TKovaRuntime;
#endif

class TQuilloRuntime : public TQuilloRuntimeBase {
public:
  static constexpr const char* UserListName = "quillo.srs.users.json";
  static constexpr const char* LearnerStoreName = "QuilloSRS";
  static constexpr const char* EventLogName = "srs.events.jsonl";
  static constexpr const char* BackupFolderName = "Backups";
  static constexpr int32_t EventLogMaxLines = 100;
  // The smallest client area of the window, in points: the play area at
  // which every text still fits.
  static constexpr Kova::KovaPoints MinClientWidth = 300;
  static constexpr Kova::KovaPoints MinClientHeight = 450;

  TQuilloRuntime();

  TQuilloSRSAdapter* SRSAdapter() const { return FSRSAdapter; }
  Kova::TKovaSoundBank* SoundBank() const { return FSoundBank; }
  Kova::TKovaTTSSpeaker* Speaker() const { return FSpeaker; }
  const std::string& TargetLanguage() const { return FTargetLanguage; }
  const std::string& UserId() const { return FUserId; }
  const std::string& DeckId() const { return FDeckId; }
  const std::string& DomainSecondary() const { return FDomainSecondary; }
  const std::string& DatabaseError() const { return FDatabaseError; }
  bool DatabaseLoaded() const { return FDatabaseLoaded; }
  // Lines joined by CR LF.
  const std::string& StartupErrors() const { return FStartupErrors; }

  // Shows a text of the start in the play area; "" takes it away.
  using TNoticeProc = std::function<void(const std::string& AText)>;

  // Opens everything the study needs, once; see above. ANotice, when given,
  // shows what a long bring-back says.
  void LoadDatabaseServices(const TNoticeProc& ANotice = {});
  // Loads "correct" and "wrong" once; a failed load is tried again next time.
  void EnsureSoundsLoaded();
  void AddStartupError(const std::string& AError);

  // Whether a learner id from the list can name the learner's files.
  static bool IsUsableUserId(const std::string& AUserId);
  // The learner list of AUsers: the current learner and every listed one;
  // false when there is no list. Raises naming the file when it is damaged.
  static bool ReadUserList(Kova::TSmartFolder* AUsers, std::string& ACurrentUserId,
                           std::vector<std::string>& AUserIds);

protected:
  void ShutdownApplication() override;
  void PrepareServices() override;
  void PrepareUI() override;
  // The platform's speaker; a test puts one here that records instead of speaking.
  virtual Kova::TKovaTTSSpeaker* NewSpeaker();

private:
  void PrepareTheater();
  // ANotice: see LoadDatabaseServices.
  void OpenDatabases(const TNoticeProc& ANotice);
  bool LoadUserMetadata(std::string& ACurrentUserId, std::vector<std::string>& AUserIds);
  void SaveUserMetadata(const std::string& ACurrentUserId, const std::vector<std::string>& AUserIds);
  std::string ResolveUserId();
  void ResolveDeckInfo(Kova::IDataStore* ADeckStore, std::string& ADeckUuid, std::string& APrimaryDomain,
                       std::string& ASecondaryDomain);

  TQuilloSRSAdapter* FSRSAdapter = nullptr;
  Kova::TKovaSoundBank* FSoundBank = nullptr;
  Kova::TKovaTTSSpeaker* FSpeaker = nullptr;
  std::string FTargetLanguage;
  std::string FUserId;
  std::string FDeckId;
  std::string FDomainSecondary;
  std::string FDatabaseError;
  bool FDatabaseLoaded = false;
  bool FSoundsLoaded = false;
  std::string FStartupErrors;
  Kova::IDataStore* FUserStore = nullptr;
  Kova::TAutoBackupManager* FAutoBackup = nullptr;
};

// The started runtime as Pellu's; raises when it is not one.
TQuilloRuntime* QuilloRuntime();

}  // namespace Quillo
