#include "QuilloRuntime.h"

#include <utility>

#include "Kova.Dev.Logger.h"
#include "Kova.Games.DailyActivity.h"
#include "Kova.Media.SoundBank.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Platform.Counter.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.LearnerDatabaseGuard.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.SRS.Subsystem.h"
#include "Kova.Storage.Data.AutoBackup.h"
#include "Kova.Storage.Data.Core.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.Helpers.h"
#include "Kova.Storage.JSONL.h"
#include "Kova.Storage.Paths.h"
#include "Kova.Storage.h"
#include "Kova.View.Theater.h"
#include "Quillo.Globals.h"
#include "Quillo.Screen.Developer.h"
#include "Quillo.Screen.Home.h"
#include "Quillo.Screen.Play.h"
#include "Quillo.Screen.Stats.h"
#include "Quillo.Services.LineLogTicker.h"
#include "Quillo.Services.SRS.ActivityCatchUp.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "Quillo.UI.Controls.h"
#include "zorit.tracking.h"

#ifdef _WIN32
#include "Kova.Media.Platform.Win.TTS.h"
#else
#include "Kova.Media.TTS.h"
#endif

using namespace Kova;

namespace Quillo {

namespace {

#ifdef _WIN32
using TPlatformSpeaker = TWinTTSSpeaker;
#else
using TPlatformSpeaker = TKovaTTSSpeaker;
#endif

constexpr float SpeechRate = 0.7f;
constexpr int32_t SoundVolumePercent = 25;
constexpr int32_t BackupRetentionDays = 3;
constexpr int32_t BackupMonthlyRetentionMonths = 12;
// A long bring-back's window is painted at most this often.
constexpr int64_t BringBackPaintsPerSecond = 10;

// What a long bring-back says of ACount answers, its thousands grouped as
// the learner's settings group them.
std::string BringBackText(int32_t ACount) {
  return "Bringing back " + GroupedInteger(ACount, UserThousandSeparator()) + " answers from the journal";
}

// What a start that brings answers back from the event log says: once the
// opening of the stores has run past a second, while it reads the log or
// brings answers back, how many came back so far, the window painted alone;
// at the end the last number is painted before the text goes.
class TBringBackNotice {
public:
  TBringBackNotice(const TQuilloRuntime::TNoticeProc& ANotice, TTheater* ATheater)
      : FNotice(ANotice), FTheater(ATheater), FStart(PerformanceCounter()) {
    KOVA_TRACK();
  }

  // ACount brought back so far (see TSRSBringBackProgress).
  void Tell(int32_t ACount) {
    KOVA_TRACK();
    FCount = ACount;
    const int64_t now = PerformanceCounter();
    // Under a second the window would only flash a text.
    if (!FNotice || now - FStart <= PerformanceFrequency()) return;
    if (FShown && now - FPainted < PerformanceFrequency() / BringBackPaintsPerSecond) return;
    Show(now);
  }
  // A line of the event log was read; nothing more came back.
  void Read() {
    KOVA_TRACK();
    Tell(FCount);
  }
  // The bring-back ended: its text, if shown, goes, its last number seen first.
  void End() {
    KOVA_TRACK();
    if (FShown && FShownCount != FCount) Show(PerformanceCounter());
    if (std::exchange(FShown, false)) FNotice("");
  }

private:
  void Show(int64_t ANow) {
    KOVA_TRACK();
    FShown = true;
    FShownCount = FCount;
    FNotice(BringBackText(FCount));
    FPainted = ANow;
    // Paints alone: the loop does not run, so no input, quit or navigation
    // comes in the middle of the start.
    if (FTheater) FTheater->RepaintWhileBusy();
  }

  const TQuilloRuntime::TNoticeProc& FNotice;
  TTheater* FTheater;
  // On the performance counter.
  int64_t FStart;
  int64_t FPainted = 0;
  int32_t FCount = 0;
  int32_t FShownCount = 0;
  bool FShown = false;
};

// The daily file comes to count every answer the database holds, those the
// start brought back too. One that cannot be brought up now is at the next
// start: the study goes on with the file as it is, which the adapter reads.
void CatchUpDailyFile(IDailyActivityStorage& AStorage, ISRSStorageAdapter& AAdapter, const std::string& AUserId) {
  KOVA_TRACK();
  try {
    CatchUpDailyActivity(AStorage, AAdapter.ReadEventOutlines(AUserId, 0, 0).Outlines, CreateDefaultConfig());
  } catch (const std::exception& e) {
    DevLogger->Log("The daily activity was not brought up to the database: " + std::string(e.what()), LogDailyActivity);
  }
}

}  // namespace

TQuilloRuntime::TQuilloRuntime() { KOVA_TRACK(); }

TQuilloRuntime* QuilloRuntime() {
  KOVA_TRACK();
  auto* runtime = dynamic_cast<TQuilloRuntime*>(&Runtime());
  if (!runtime) throw Exception("QuilloRuntime: the started runtime is not Pellu's");
  return runtime;
}

void TQuilloRuntime::PrepareServices() {
  KOVA_TRACK();
  PrepareTheater();
  FSoundBank = New<TKovaSoundBank>(this);
  FSpeaker = NewSpeaker();
  FSpeaker->SpeechRate(SpeechRate);
  GetNavigation()->AddDestinations({TNavItem("home", "Home", "house", ScreenClassOf<TQuilloHomeScreen>()),
                                    TNavItem("play", "Play", "rectangle.stack", ScreenClassOf<TQuilloPlayScreen>()),
                                    TNavItem("stats", "Stats", "chart.bar.fill", ScreenClassOf<TQuilloStatsScreen>()),
                                    TNavItem("developer", "Developer", "wrench",
                                             ScreenClassOf<TQuilloDeveloperScreen>())});
  GetNavigation()->InitialDestinationId = "play";
}

TKovaTTSSpeaker* TQuilloRuntime::NewSpeaker() {
  KOVA_TRACK();
  return New<TPlatformSpeaker>(this);
}

// The window shows first when the destinations come, before PrepareUI: it
// must have its cream, its size and its title by then, or a white frame of
// another size comes first, or a long start shows under another title.
void TQuilloRuntime::PrepareTheater() {
  KOVA_TRACK();
  TTheater* theater = GetTheater();
  if (!theater) return;
  theater->SetColor(TQuilloControls::BackgroundColor);
  theater->MinClientWidth = MinClientWidth;
  theater->MinClientHeight = MinClientHeight;
  if (GetAutoCreateWindow()) return;
  theater->SetBounds(500, 100, 375, 812);
  theater->SetCaption(AppName + " v" + std::to_string(AppVersion));
}

void TQuilloRuntime::PrepareUI() {
  KOVA_TRACK();
  TQuilloRuntimeBase::PrepareUI();
  GetNavigation()->SelectDestination("play");
}

void TQuilloRuntime::ShutdownApplication() {
  KOVA_TRACK();
  FDeckId.clear();
  FUserId.clear();
  TQuilloRuntimeBase::ShutdownApplication();
}

void TQuilloRuntime::AddStartupError(const std::string& AError) {
  KOVA_TRACK();
  if (!FStartupErrors.empty()) FStartupErrors += "\r\n";
  FStartupErrors += AError;
}

void TQuilloRuntime::EnsureSoundsLoaded() {
  KOVA_TRACK();
  if (FSoundsLoaded || !FSoundBank) return;
  const std::string assets = Storage().GetFileSystem()->GetDeployedAssetsPath();
  FSoundBank->Load("correct", TPathBuilder::Combine({assets, "success.wav"}));
  FSoundBank->Load("wrong", TPathBuilder::Combine({assets, "failure.wav"}));
  FSoundBank->SetMasterVolumePercent(SoundVolumePercent);
  FSoundsLoaded = true;
}

void TQuilloRuntime::LoadDatabaseServices(const TNoticeProc& ANotice) {
  KOVA_TRACK();
  if (FDatabaseLoaded) return;
  FDatabaseError.clear();
  try {
    // Without its stores the program can do nothing for the learner: a
    // failed load while the start shows the first screen ends the start.
    RunStartStep([&] { OpenDatabases(ANotice); });
    FDatabaseLoaded = true;
  } catch (const std::exception& e) {
    FDatabaseError = e.what();
    FDatabaseLoaded = false;
    throw;
  }
}

TQuilloStores OpenQuilloStores(TKovaObject* AOwner, TSmartFolder* ADecks, const std::string& ADeckId,
                               TSmartFolder* AUsers, const TSRSBringBackProgress& AProgress,
                               const std::function<void()>& AReading) {
  KOVA_TRACK();
  TQuilloStores stores;
  TDataStoreOptions deck;
  deck.ReadOnly = true;
  deck.Label = "Deck";
  stores.Deck = New<TDataStore>(AOwner, ADeckId, dbSQLite, ADecks, deck);
  // The guard reads the learner's history in the event log, so the log
  // comes before the learner's database is opened for writing; it changes
  // no file of the folder until the database is taken, so that a refused
  // start leaves every file as it was.
  auto* eventLog = New<TStorageJSONLRotatingLineLog>(AOwner, AUsers->GetFile(TQuilloRuntime::EventLogName),
                                                     TStorageHelpers::DeviceId(), TQuilloRuntime::EventLogMaxLines,
                                                     true);
  stores.EventLog = eventLog;
  IStorageLineLog* log = stores.EventLog;
  TLineLogTicker* ticker = nullptr;
  if (AReading) {
    log = ticker = New<TLineLogTicker>(AOwner, stores.EventLog);
    ticker->OnLine = AReading;
  }
  TScopeGuard quiet([&] {
    if (ticker) ticker->OnLine = nullptr;
  });
  TSRSLearnerDatabaseGuard::Check(TDataStore::DatabasePath(AUsers, TQuilloRuntime::LearnerStoreName), *log,
                                  AUsers->GetItem(TQuilloRuntime::BackupFolderName));
  // The database is the folder's and whole: the log may settle its folder,
  // beside the open, before the bring-back reads it.
  eventLog->Settle();
  TDataStoreOptions learner;
  learner.Label = TSRSLearnerDatabaseGuard::DatabaseLabel;
  // Another program may take the database between the check and this open.
  TSRSLearnerDatabaseGuard::Opening(TDataStore::DatabasePath(AUsers, TQuilloRuntime::LearnerStoreName), [&] {
    stores.Learner = New<TDataStore>(AOwner, TQuilloRuntime::LearnerStoreName, dbSQLite, AUsers, learner);
    stores.Adapter = New<TSRSRelationalStorageAdapter>(AOwner, stores.Deck, stores.Learner, log);
  });
  stores.Subsystem = New<TSRSSubsystem>(AOwner, stores.Adapter, AProgress);
  return stores;
}

void TQuilloRuntime::OpenDatabases(const TNoticeProc& ANotice) {
  KOVA_TRACK();
  if (!DeckDatabaseFolder) throw Exception("DeckDatabaseFolder is nil");
  // Answers the database lost but the event log kept come back before anything reads them.
  TBringBackNotice notice(ANotice, GetTheater());
  TScopeGuard endNotice([&] { notice.End(); });
  const TQuilloStores stores = OpenQuilloStores(
      this, DeckDatabaseFolder, ActiveDeckId, UsersFolder, [&](int32_t ACount) { notice.Tell(ACount); },
      [&] { notice.Read(); });
  endNotice.Run();
  // The study below runs on a subsystem of its own adapter; this one has
  // brought the log in, and its caches would only hold memory.
  FreeObject(stores.Subsystem);
  FUserStore = stores.Learner;
  FUserId = ResolveUserId();
  FDeckId.clear();
  FTargetLanguage.clear();
  FDomainSecondary.clear();
  ResolveDeckInfo(stores.Deck, FDeckId, FTargetLanguage, FDomainSecondary);
  FAutoBackup = New<TAutoBackupManager>(this, FUserStore, UsersFolder->GetItem(BackupFolderName),
                                        LowerCase(AppName) + "-user-" + FUserId);
  FAutoBackup->RetentionDays(BackupRetentionDays);
  FAutoBackup->MonthlyRetentionMonths(BackupMonthlyRetentionMonths);
  auto activity = std::make_shared<TQuilloDailyActivityStorage>(FUserId);
  CatchUpDailyFile(*activity, *stores.Adapter, FUserId);
  FSRSAdapter = New<TQuilloSRSAdapter>(this, stores.Adapter, FUserId, FDeckId, activity);
  TAutoBackupManager* backup = FAutoBackup;
  FSRSAdapter->RunInBackground([backup] { backup->RunIfNeeded(); }, "AutoBackup");
}

}  // namespace Quillo
