/*
 * Carries a program from its first phase to its last: Run prepares the application and enters the
 * message loop, a one-shot timer then builds the theater and the screens inside that loop, and
 * BeforeDestruction takes the services down again. Platform runtimes change single steps by
 * overriding virtual hooks such as CreateTheaterInstance and ConnectToTheater, while the order
 * stays here. The one live runtime sits in gRuntime, which Runtime() and the hooks of
 * InitializeRuntimeUnit read. FPhase, FInitialized and FShouldTerminate tell later calls how far
 * the run has come.
 */
#include "Kova.Runtime.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "Kova.Core.Exceptions.h"
#include "Kova.Core.Instrumenting.h"
#include "Kova.Core.Threading.Safe.h"
#include "Kova.Core.Timer.h"
#include "Kova.Dev.ControlDebugger.h"
#include "Kova.Dev.LogManager.Local.h"
#include "Kova.Dev.LogManager.UI.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Feedback.Manager.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "Kova.View.Dialogs.h"
#include "Kova.View.Memo.h"
#include "Kova.View.NotificationManager.h"
#include "Kova.View.Theater.h"
#include "zorit.sdk.h"
#include "zorit.tracking.h"

namespace Kova {

// Called on the start-up timer's tick, before the crash report is set up and before a theater
// exists. A program that calls Terminate here still passes through ExecuteStartup, but
// ExecuteTheaterReady then builds no screens.
TStartupCallback StartupCallback = nullptr;

namespace {

// Stored by SetInstance and emptied by BeforeDestruction or FinalizeRuntimeUnit; it does not own
// the runtime by itself.
std::atomic<TKovaRuntime*> gRuntime{nullptr};

void LogRuntimeText(const std::string& AText) { DevLogger->Log(AText, LogRuntime); }

// Marks where start-up stands on the performance counter's clock.
void LogTimeAndThread() {
  KOVA_TRACK();
  // Logged once in Run and once on the timer's tick, so the difference between the two times is
  // what the program spent getting from Run into its message loop.
  LogRuntimeText(Format("Time: %lld ms | %s", static_cast<long long>(TInstrumentingHelper::GetCurrentTimestamp()),
                        TInstrumentingHelper::GetThreadInfo()));
}

// "<class name>: <message>", the tail of every failure text the runtime logs or shows.
std::string ExceptionText(const std::exception& AException) {
  return ExceptionClassName(AException) + ": " + ExceptionMessage(AException);
}

// The message box of a failed outermost step: its caption, a blank line, the exception.
void ShowFailureBox(const char* ACaption, const std::exception& AException) {
  TApplication::Instance().ShowMessage(std::string(ACaption) + "\r\n\r\n" + ExceptionText(AException));
}

// A failed start's box speaks to the user: the message alone, whose text
// names what failed; the class name stays in the log and the crash report.
void ShowStartupFailureBox(const std::exception& AException) {
  TApplication::Instance().ShowMessage("Startup Error\r\n\r\n" + ExceptionMessage(AException));
}

// A guarded step: what it raises is logged under the prefix and raised again,
// so the sequence it belongs to stops there.
template <class TStep>
void RunGuarded(const char* APrefix, TStep&& AStep) {
  // Guards nest, and each level logs the same failure under its own prefix. A failing crash report
  // set-up is logged by its own guard, then by the one around ExecuteStartup, then by
  // StartupTimerHandler.
  try {
    AStep();
  } catch (const std::exception& e) {
    LogRuntimeText(APrefix + ExceptionText(e));
    throw;
  }
}

// A shutdown step: its failure is logged and the shutdown goes on, so one
// failing service does not keep the others (and the owner tree) from being
// freed. The text's two %s are the class name and the message.
template <class TStep>
void RunShutdownStep(const char* AFailureFormat, TStep&& AStep) {
  try {
    AStep();
  } catch (const std::exception& e) {
    LogRuntimeText(Format(AFailureFormat, ExceptionClassName(e), ExceptionMessage(e)));
  }
}

}  // namespace

const char* RuntimePhaseName(TRuntimePhase APhase) {
  KOVA_TRACK();
  // Indexed by the phase's value, so the names must stay in the enumeration's order and a new
  // phase needs its name at the same place.
  static const char* const names[] = {"Created",       "Configured", "Initializing", "StartingUp",   "WindowReady",
                                      "ServicesReady", "UICreating", "Running",      "ShuttingDown", "Terminated"};
  return APhase <= rpTerminated ? names[APhase] : "Unknown";
}

// The runtime has no owner of its own; it is the root that the timer, the navigation and the
// notification service are given as theirs.
TKovaRuntime::TKovaRuntime() : TKovaComponent(nullptr, TOwnerlessKey()) { KOVA_TRACK(); }

void TKovaRuntime::AfterConstruction() {
  KOVA_TRACK();
  TKovaComponent::AfterConstruction();
  // The steps that need the most-derived runtime (its virtual hooks).
  try {
    FVersion = TKovaVersion::ReadFromBinary();
    InitializeNotificationService();
    InitializeHotkeyManager();
  } catch (const std::exception& e) {
    LogRuntimeText("EXCEPTION in TKovaRuntime.Create: " + ExceptionText(e));
    ShowFailureBox("Runtime Create Error", e);
    throw;
  }
}

void TKovaRuntime::InitializeNotificationService() {
  KOVA_TRACK();
  FNotificationService = CreateNotificationServiceInstance();
  FNotifications = New<TNotifications>(FNotificationService);
  // A notifications object the program has installed before is kept. FreeNotificationService makes
  // the matching test, so it clears the global only when it points to this runtime's own object.
  if (!Notifications) Notifications = FNotifications;
}

TKovaNotificationService* TKovaRuntime::CreateNotificationServiceInstance() {
  KOVA_TRACK();
  return New<TKovaNotificationService>(this);
}

void TKovaRuntime::InitializeHotkeyManager() { KOVA_TRACK(); }

// The test and SetInstance are two separate steps, so a start has to call this first and starts
// must not run side by side.
void TKovaRuntime::EnsureNotStarted() {
  KOVA_TRACK();
  if (gRuntime.load()) throw Exception("Runtime already started. Only one runtime instance is allowed.");
}

void TKovaRuntime::SetInstance(TKovaRuntime* runtime) {
  KOVA_TRACK();
  gRuntime.store(runtime);
}

void TKovaRuntime::SetPhase(TRuntimePhase APhase) {
  KOVA_TRACK();
  // Phases only move forward, though they may skip: Created to Running passes, Running to Running
  // or back to Configured throws. The two closing phases are exempt because a shutdown can begin
  // at any point.
  if (APhase != rpShuttingDown && APhase != rpTerminated && APhase <= FPhase)
    throw Exception(Format("Invalid phase transition: %s -> %s", RuntimePhaseName(FPhase), RuntimePhaseName(APhase)));
  LogRuntimeText(Format("Runtime phase: %s -> %s", RuntimePhaseName(FPhase), RuntimePhaseName(APhase)));
  FPhase = APhase;
}

// ---- Run and the start-up sequence ----

void TKovaRuntime::Run() {
  KOVA_TRACK();
  try {
    LogTimeAndThread();
    // Also keeps Run from being entered twice on one runtime: the second call finds the phase at
    // Configured or later and throws.
    SetPhase(rpConfigured);
    LogRuntimeText(Format("Application: %s, version %d, device: %s", AppName, AppVersion, GetDeviceInfo()));
    TApplication::Instance().Initialize();
    InitializeFMX();
    RunInternal();
    // Blocks until the application ends. The theater does not exist yet at this point; the timer
    // that RunInternal has enabled makes it from within this loop.
    TApplication::Instance().Run();
    DevLogger->FlushPendingLogs();
  } catch (const std::exception& e) {
    // The handler is registered in InitializeFMX, so a failure before that may find none. It runs
    // ahead of the log line and the box, while the exception is still being handled.
    if (const TExceptionDiagnosticProc diagnostics = TKovaExceptionHandler::DiagnosticHandler()) {
      try {
        diagnostics("Fatal in TKovaRuntime.Run", e);
      } catch (...) {
        // The diagnostics must not hide the failure they report.
      }
    }
    LogRuntimeText("FATAL Exception in TKovaRuntime.Run: " + ExceptionText(e));
    ShowFailureBox("Fatal Runtime Error", e);
    throw;
  }
}

void TKovaRuntime::InitializeFMX() {
  KOVA_TRACK();
  SetPhase(rpInitializing);
  TKovaExceptionHandler::InstallGlobalHandler();
  TKovaExceptionHandler::RegisterDiagnosticHandler(&ZoritExceptionDiagnostics);
  TKovaExceptionHandler::RegisterThreadCleanupHandler(&ZoritThreadCleanup);
  // The handler captures this runtime, which is why BeforeDestruction takes it out again before
  // the object goes.
  TApplicationEventService::Get().SetApplicationEventHandler(
      [this](TApplicationEvent AEvent) { return HandleApplicationEvent(AEvent); });
  RunGuarded("EXCEPTION in ConfigurePlatformSettings: ", [this] { ConfigurePlatformSettings(); });
  // From here on a change of the background settings is applied at once; before,
  // SetRunInBackground and SetShowInStatusArea only store the value.
  FInitialized = true;
}

void TKovaRuntime::ConfigurePlatformSettings() { KOVA_TRACK(); }

void TKovaRuntime::RunInternal() {
  KOVA_TRACK();
  SetPhase(rpStartingUp);
  // Only arms the timer and returns. Start-up itself waits for the message loop, so windows made
  // by it already have their messages served.
  RunGuarded("EXCEPTION creating startup timer: ", [this] {
    FStartupTimer = New<TKovaTimer>(this);
    FStartupTimer->Interval(10);
    FStartupTimer->OnTimer([this](TCoreObject*) { StartupTimerHandler(); });
    FStartupTimer->Enabled(true);
  });
}

void TKovaRuntime::StartupTimerHandler() {
  KOVA_TRACK();
  // Tells RunStartStep that a failure belongs to start-up. Both ways out of the try block clear
  // it, so a step failing later does not count as a failed start.
  FStartingUp = true;
  try {
    LogTimeAndThread();
    // First, so that a slow start-up is not entered again by a second tick.
    DisableStartupTimer();
    if (StartupCallback) StartupCallback();
    ExecuteStartup();
    FStartingUp = false;
  } catch (const std::exception& e) {
    FStartingUp = false;
    LogRuntimeText("EXCEPTION in StartupTimerHandler: " + ExceptionText(e));
    LogRuntimeText("Kova Startup Error\r\n\r\nFailed during application startup:\r\n" + ExceptionText(e));
    // With a visible theater and no failed start step the program stays usable, so the exception
    // goes on to the application. If the theater is missing or hidden, or a step run through
    // RunStartStep has failed, the program ends with exit code 1.
    if (TheaterShown() && !FStartStepFailed) {
      ShowStartupFailureBox(e);
      throw;  // to the application's exception handling; the loop keeps running
    }
    // Nothing the user could use: a process left running would hold the
    // instance mutex and keep every later start out. The crash report comes
    // first, as the application's exception handling writes it.
    TKovaExceptionHandler::LogException("StartupTimerHandler", e);
    ShowStartupFailureBox(e);
    FExitCode = 1;
    Terminate();
  }
}

void TKovaRuntime::RunStartStep(const std::function<void()>& AStep) {
  KOVA_TRACK();
  try {
    AStep();
  } catch (...) {
    // The mark outlives the exception: StartupTimerHandler reads it to end the program even though
    // the theater is already visible. Outside start-up the exception just passes through.
    if (FStartingUp) FStartStepFailed = true;
    throw;
  }
}

bool TKovaRuntime::TheaterShown() {
  KOVA_TRACK();
  TTheater* theater = GetTheater();
  return theater && theater->Visible();
}

void TKovaRuntime::DisableStartupTimer() {
  KOVA_TRACK();
  // The timer is switched off rather than freed, as this call comes from its own OnTimer handler.
  // The object stays with the runtime, and Shutdown can switch it off once more without harm.
  if (!FStartupTimer) {
    LogRuntimeText("StartupTimerHandler: Timer was already nil");
    return;
  }
  RunGuarded("EXCEPTION while disabling timer: ", [this] { FStartupTimer->Enabled(false); });
}

void TKovaRuntime::ExecuteStartup() {
  KOVA_TRACK();
  RunGuarded("EXCEPTION in ExecuteStartup: ", [this] {
    Zorit::TZorit::SetUniqueCrashReports(true);
    // The paths are set before the application and the theater are built, so that a crash in those
    // steps already has its file to go to.
    RunGuarded("EXCEPTION initializing Zorit crash report: ", [this] {
      TSmartFolder* support = Storage().GetAppSupport();
      Zorit::TZorit::InitCrashReport(support->GetFile("zorit-crashreport.json")->GetPath());
      Zorit::TZorit::SetProfilerReportPaths(support->GetFile(AppName + ".profiler.zorit.md")->GetPath(),
                                            support->GetFile(AppName + ".profiler.zorit.json")->GetPath());
    });
    Zorit::LeakWatchLogCallback = &ZoritLeakWatchLogCallback;
    if (Zorit::TZorit::HasPendingCrashReport()) {
      const std::string report = Zorit::TZorit::ReadPendingCrashReport();
      if (!report.empty()) {
        LogRuntimeText("Zorit Pending Crash Report:");
        LogRuntimeText(report);
        // Pending reports are deleted only after their text has been logged, and only while unique
        // crash reports are off; an empty report is neither logged nor deleted.
        if (!Zorit::TZorit::GetUniqueCrashReports()) Zorit::TZorit::DeletePendingCrashReports();
      }
    }
    InitializeApplication();
    RunGuarded("EXCEPTION setting Zorit release info: ",
               [this] { Zorit::TZorit::SetReleaseInfo(AppName, std::to_string(AppVersion), ""); });
    CreateTheater();
    // Comes after CreateTheater. With the base ConnectToTheater, which runs ExecuteTheaterReady
    // directly, OnTheaterReady has therefore fired before OnStartUp.
    if (OnStartUp) OnStartUp(this);
  });
}

void TKovaRuntime::InitializeApplication() {
  KOVA_TRACK();
  LogRuntimeText(Format("=== %s APPLICATION STARTING : %d ===", UpperCase(AppName), AppVersion));
  if (AppName.empty()) return;
  const std::string device = GetDeviceInfo();
  // An application "Demo" on the device "DESK1" is named "Demo (DESK1)"; without a device text it
  // is plain "Demo". An empty application name has returned above and leaves the remote name as it
  // was.
  DevLogger->SetRemoteAppName(device.empty() ? AppName : AppName + " (" + device + ")");
}

void TKovaRuntime::CreateTheater() {
  KOVA_TRACK();
  // A platform that answers true brings its window by other means and must have a theater in
  // FTheaters before ExecuteTheaterReady runs, which throws without one. The base
  // CreateTheaterInstance returns null, so a platform that answers false has to override it.
  if (!GetAutoCreateWindow()) {
    if (TTheater* theater = CreateTheaterInstance()) {
      FTheaters.push_back(theater);
      theater->SetCaption(AppName + " " + std::to_string(AppVersion));
    }
  }
  ConnectToTheater();
}

TTheater* TKovaRuntime::CreateTheaterInstance() {
  KOVA_TRACK();
  return nullptr;
}

bool TKovaRuntime::GetAutoCreateWindow() {
  KOVA_TRACK();
  return false;
}

void TKovaRuntime::ConnectToTheater() {
  KOVA_TRACK();
  // An override can do work on the finished window before calling this, since the first
  // destination is shown inside ExecuteTheaterReady.
  ExecuteTheaterReady();
}

void TKovaRuntime::ExecuteTheaterReady() {
  KOVA_TRACK();
  // Tested ahead of the theater, so a program ending from StartupCallback gets no exception for a
  // missing window. The phase then stays at StartingUp.
  if (FShouldTerminate) {
    LogRuntimeText("Skipping UI creation - application is terminating due to singleton mode");
    return;
  }
  TTheater* theater = GetTheater();
  if (!theater) throw Exception("ExecuteTheaterReady called but Theater is nil - this indicates a platform timing bug");
  SetPhase(rpWindowReady);
  SetPhase(rpServicesReady);
  // The services come first, then the screens and routes, as selecting the first destination below
  // may already need all three.
  PrepareServices();
  RegisterScreens();
  RegisterRoutes();
  TKovaNavigationManager* navigation = GetNavigation();
  // The list is replaced, not added to, so the navigation drives this one theater whatever it held
  // before.
  navigation->Theaters().clear();
  navigation->Theaters().push_back(theater);
  // Destinations must be registered by now. With at least one, the first is selected and the
  // navigation fills the theater; with none, the theater gets an empty stage unless it already has
  // one.
  if (GetHasDestinations()) {
    LogRuntimeText(Format("Navigation destinations: %d", navigation->DestinationCount()));
    navigation->SelectDestinationByIndex(0);
  } else if (theater->Stages().empty()) {
    theater->CreateStage();
  }
  ConfigurePlatformUI();
  SetPhase(rpUICreating);
  PrepareUI();
  SetPhase(rpRunning);
  if (OnTheaterReady) OnTheaterReady(this);
}

void TKovaRuntime::PrepareServices() {
  KOVA_TRACK();
  LogRuntimeText("PrepareServices");
}

void TKovaRuntime::RegisterScreens() {
  KOVA_TRACK();
  LogRuntimeText("RegisterScreens");
}

void TKovaRuntime::RegisterRoutes() {
  KOVA_TRACK();
  LogRuntimeText("RegisterRoutes");
}

void TKovaRuntime::ConfigurePlatformUI() { KOVA_TRACK(); }

void TKovaRuntime::PrepareUI() {
  KOVA_TRACK();
  LogRuntimeText("PrepareUI");
}

bool TKovaRuntime::HandleApplicationEvent(TApplicationEvent AEvent) {
  KOVA_TRACK();
  switch (AEvent) {
    // Only the terminating event is answered true, after the global shutdown has begun. Terminate
    // and BeforeDestruction ask IsShuttingDown first and so do not start it a second time.
    case aeWillTerminate:
      LogRuntimeText("Application event: will terminate");
      TGlobalShutdownManager::InitiateShutdown();
      return true;
    case aeBecameActive:
    case aeWillBecomeInactive:
    case aeEnteredBackground:
    case aeWillBecomeForeground:
    case aeLowMemory:
    case aeTimeChange:
      LogRuntimeText(Format("Application event: %d", static_cast<int>(AEvent)));
      return false;
    default:
      return false;
  }
}

// ---- Queries ----

TTheater* TKovaRuntime::GetTheater() {
  KOVA_TRACK();
  // The first theater counts as the main one. Null before CreateTheater and after
  // BeforeDestruction has cleared the list, so callers have to test it.
  return FTheaters.empty() ? nullptr : FTheaters.front();
}

TKovaNavigationManager* TKovaRuntime::GetNavigation() {
  KOVA_TRACK();
  // Made on first use, so this never returns null while the runtime lives. It must not be called
  // once BeforeDestruction has taken the navigation out, as it would make a new one.
  if (!FNavigation) FNavigation = New<TKovaNavigationManager>(this);
  return FNavigation;
}

bool TKovaRuntime::GetHasDestinations() {
  KOVA_TRACK();
  return GetNavigation()->DestinationCount() > 0;
}

TKovaFeedback* TKovaRuntime::GetFeedback() {
  KOVA_TRACK();
  // Made without an owner, unlike the navigation, so the runtime has to free it itself in
  // BeforeDestruction.
  if (!FFeedback) FFeedback = CreateFeedback();
  return FFeedback;
}

TKovaFeedback* TKovaRuntime::CreateFeedback() {
  KOVA_TRACK();
  return New<TKovaFeedback>();
}

std::string TKovaRuntime::GetDeviceName() {
  KOVA_TRACK();
  // Also the fallback of the Windows runtime when the system does not give the computer's name.
  return "Windows PC";
}

std::string TKovaRuntime::GetDeviceInfo() {
  KOVA_TRACK();
  return GetDeviceName();
}

bool TKovaRuntime::GetIsWindows() {
  KOVA_TRACK();
  return false;
}

bool TKovaRuntime::GetIsAppKit() {
  KOVA_TRACK();
  return false;
}

bool TKovaRuntime::GetIsIOS() {
  KOVA_TRACK();
  return false;
}

bool TKovaRuntime::GetIsIPadOS() {
  KOVA_TRACK();
  return false;
}

bool TKovaRuntime::GetIsAndroid() {
  KOVA_TRACK();
  return false;
}

// Derived from GetIsAppKit, as GetIsUIKit is from GetIsIOS and GetIsIPadOS: a platform overrides
// the basic query and these answers follow.
bool TKovaRuntime::GetIsMac() {
  KOVA_TRACK();
  return GetIsAppKit();
}

bool TKovaRuntime::GetIsUIKit() {
  KOVA_TRACK();
  return GetIsIOS() || GetIsIPadOS();
}

// ---- Settings ----

void TKovaRuntime::SetTabBar(bool AValue) {
  KOVA_TRACK();
  // Only switching on can fail, and the check comes before the assignment, so a refused call
  // changes nothing. To go from split view to tab bar, switch the split view off first.
  if (AValue && FSplitView) throw Exception("TabBar and SplitView cannot both be enabled");
  FTabBar = AValue;
}

void TKovaRuntime::SetSplitView(bool AValue) {
  KOVA_TRACK();
  if (AValue && FTabBar) throw Exception("TabBar and SplitView cannot both be enabled");
  FSplitView = AValue;
}

void TKovaRuntime::SetImmersiveMode(bool AEnabled, bool AAnimated) {
  KOVA_TRACK();
  if (AEnabled == FImmersiveMode) return;
  FImmersiveMode = AEnabled;
  LogRuntimeText(Format("TKovaRuntime.SetImmersiveMode: %s (animated=%s)", BoolToStr(AEnabled),
                        BoolToStr(AAnimated)));
}

void TKovaRuntime::SetRunInBackground(bool AValue) {
  KOVA_TRACK();
  if (AValue == FRunInBackground) return;
  FRunInBackground = AValue;
  // An unchanged value has returned above, so the platform is asked to apply the settings only on
  // a real change. Values stored before initialisation are picked up when the platform applies its
  // settings later.
  if (FInitialized) ApplyBackgroundSettings();
}

void TKovaRuntime::SetShowInStatusArea(bool AValue) {
  KOVA_TRACK();
  if (AValue == FShowInStatusArea) return;
  FShowInStatusArea = AValue;
  if (FInitialized) ApplyBackgroundSettings();
}

void TKovaRuntime::ApplyBackgroundSettings() {
  KOVA_TRACK();
  LogRuntimeText(Format("ApplyBackgroundSettings: RunInBackground=%s, ShowInStatusArea=%s",
                        BoolToStr(FRunInBackground), BoolToStr(FShowInStatusArea)));
}

// ---- Quitting ----

TQuitBehavior TKovaRuntime::GetEffectiveQuitBehavior() {
  KOVA_TRACK();
  // An explicit choice wins. By default both settings are needed to hide: running in the
  // background with no status area icon gives qbQuit, since nothing would be left to bring the
  // window back with.
  if (QuitBehavior != qbDefault) return QuitBehavior;
  return FRunInBackground && FShowInStatusArea ? qbHideToTray : qbQuit;
}

void TKovaRuntime::RequestQuit() {
  KOVA_TRACK();
  switch (GetEffectiveQuitBehavior()) {
    case qbHideToTray:
      // The default reaches this case only with background mode on; the test is for a QuitBehavior
      // set to qbHideToTray by hand, where hiding without background mode would leave no running
      // program to return to.
      if (FRunInBackground)
        HideMainWindow();
      else
        Terminate();
      return;
    case qbPrompt:
      // Yes ends the program, No hides the window in background mode and ends it otherwise, and
      // any other answer leaves everything as it is. The answer's handler uses this runtime, which
      // must still exist when it runs.
      TKovaDialogs::ShowQuitDialog(AppName, [this](TModalResult AResult) {
        if (AResult == mrYes)
          Terminate();
        else if (AResult == mrNo && FRunInBackground)
          HideMainWindow();
        else if (AResult == mrNo)
          Terminate();
      });
      return;
    default:
      Terminate();
  }
}

void TKovaRuntime::Terminate() {
  KOVA_TRACK();
  // Set first, because HidesOnClose and ExecuteTheaterReady read it: a window closed by the steps
  // below must really close instead of hiding.
  FShouldTerminate = true;
  if (!TGlobalShutdownManager::IsShuttingDown()) TGlobalShutdownManager::InitiateShutdown();
  DevLogger->FlushPendingLogs();
  TApplication::Instance().Terminate();
}

void TKovaRuntime::HideMainWindow() {
  KOVA_TRACK();
  if (TTheater* theater = GetTheater()) theater->Hide();
}

void TKovaRuntime::HandleActivationRequest() {
  KOVA_TRACK();
  TTheater* theater = GetTheater();
  if (!theater) return;
  // A hidden theater is shown before it is activated. The Windows runtime restores a minimised
  // window first and then calls this.
  if (!theater->Visible()) theater->SetVisible(true);
  theater->Activate();
}

bool TKovaRuntime::HidesOnClose() {
  KOVA_TRACK();
  // Once terminating, the window closes for good.
  return FRunInBackground && FShowInStatusArea && !FShouldTerminate;
}

bool TKovaRuntime::HandleCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK();
  (void)AVirtualKey;
  return false;
}

// ---- Stages ----

void TKovaRuntime::RegisterStage(TKovaStage* AStage) {
  KOVA_TRACK();
  // Null and a stage already listed are ignored, so one UnregisterStage is enough and a zoom
  // change reaches each stage once.
  if (!AStage || std::find(FStages.begin(), FStages.end(), AStage) != FStages.end()) return;
  FStages.push_back(AStage);
}

void TKovaRuntime::UnregisterStage(TKovaStage* AStage) {
  KOVA_TRACK();
  if (!AStage) return;
  FStages.erase(std::remove(FStages.begin(), FStages.end(), AStage), FStages.end());
}

void TKovaRuntime::NotifyZoomChanged() {
  KOVA_TRACK();
  // By index: a stage may register or unregister others while it follows the zoom.
  for (size_t i = 0; i < FStages.size(); ++i)
    FStages[i]->ZoomFactorChanged();
}

// ---- Desktop services: hotkeys, router, notification area, single instance ----

TKovaRouter* TKovaRuntime::GetRouter() {
  KOVA_TRACK();
  if (!FRouter) FRouter.reset(New<TKovaRouter>());
  return FRouter.get();
}

void TKovaRuntime::ShutdownHotkeyManager() {
  KOVA_TRACK();
  // Moved into a local first, so the member is empty while the keys are released, a second call
  // returns at once, and the manager is freed on leaving, also when UnregisterAll throws.
  const std::unique_ptr<TKovaHotkeyManager, TFreeDeleter> manager = std::move(FHotkeyManager);
  if (!manager) return;
  try {
    manager->UnregisterAll();
  } catch (const std::exception& e) {
    LogRuntimeText("Exception shutting down hotkey manager: " + ExceptionMessage(e));
    throw;
  }
}

void TKovaRuntime::HandleTrayRestoreRequested() {
  KOVA_TRACK();
  TTheater* theater = GetTheater();
  if (!theater) return;
  theater->Show();
  theater->Activate();
}

void TKovaRuntime::HandleTrayPauseAllRequested() { KOVA_TRACK(); }

void TKovaRuntime::HandleTrayResumeAllRequested() { KOVA_TRACK(); }

void TKovaRuntime::HandleTrayOpenLogFolderRequested() {
  KOVA_TRACK();
}

void TKovaRuntime::HandleTrayExitRequested() {
  KOVA_TRACK();
  Terminate();
}

void TKovaRuntime::SetStatusAreaTooltip(const std::string& AText) {
  KOVA_TRACK();
  (void)AText;
}

void TKovaRuntime::UpdateStatusAreaTooltip(const std::string& AText) {
  KOVA_TRACK();
  SetStatusAreaTooltip(AText);
}

bool TKovaRuntime::CheckForExistingInstance() {
  KOVA_TRACK();
  return false;
}

bool TKovaRuntime::ActivateOtherInstance() {
  KOVA_TRACK();
  LogRuntimeText("ActivateOtherInstance: not supported on this platform");
  return false;
}

void TKovaRuntime::Shutdown() {
  KOVA_TRACK();
  if (FStartupTimer)
    RunGuarded("Exception cleaning up startup timer during shutdown: ", [this] { FStartupTimer->Enabled(false); });
  DevLogger->FlushPendingLogs();
}

void TKovaRuntime::UpdatePlatformChrome() { KOVA_TRACK(); }

void TKovaRuntime::NotifyWindowVisibilityChanged() {
  KOVA_TRACK();
  LogRuntimeText("NotifyWindowVisibilityChanged");
}

// ---- Shutdown ----

void TKovaRuntime::ShutdownApplication() { KOVA_TRACK(); }

void TKovaRuntime::WriteProfilerReport() {
  KOVA_TRACK();
  // Logged before writing, so the log shows whether there were timings at all. The report goes to
  // the paths that ExecuteStartup has set.
  LogRuntimeText(Format("Runtime destructor: Writing profiler report (hasData=%s, enabled=%s)",
                        BoolToStr(Zorit::TZorit::HasTimingData()), BoolToStr(Zorit::TZorit::IsTimingEnabled())));
  Zorit::TZorit::WriteProfilerReport();
}

void TKovaRuntime::FreeNotificationService() {
  KOVA_TRACK();
  if (Notifications == FNotifications) Notifications = nullptr;
  // The notifications object was made on the service and so goes before it. Each pointer is null
  // before its object is freed.
  FreeObject(std::exchange(FNotifications, nullptr));
  // Stops the service's pool and waits for it.
  FreeObject(std::exchange(FNotificationService, nullptr));
}

void TKovaRuntime::BeforeDestruction() {
  KOVA_TRACK();
  // Written directly, not through SetPhase, so no transition is logged. A platform's override runs
  // its own clean-up first and calls this one last, while the base services still exist.
  FPhase = rpShuttingDown;
  LogRuntimeText(Format("=== %s APPLICATION SHUTTING DOWN ===", AppName.empty() ? "UNKNOWN" : UpperCase(AppName)));
  // Waits for the work marked to finish first (an answer being recorded).
  if (!TGlobalShutdownManager::IsShuttingDown()) TGlobalShutdownManager::InitiateShutdown();
  RunShutdownStep("ACCESS VIOLATION in ShutdownApplication: %s: %s", [this] { ShutdownApplication(); });
  RunShutdownStep("Exception writing profiler report: %s: %s", [this] { WriteProfilerReport(); });
  RunShutdownStep("ACCESS VIOLATION in ShutdownHotkeyManager: %s: %s", [this] { ShutdownHotkeyManager(); });
  // Freed first of the owner tree below: its stack managers hand their stages
  // back to the theater, which may be younger than the navigation.
  TKovaNavigationManager* navigation = std::exchange(FNavigation, nullptr);
  // The member is cleared before the object is freed, so nothing that runs during the free can
  // reach the dying object through it.
  RunShutdownStep("ACCESS VIOLATION in feedback cleanup: %s: %s", [this] {
    TKovaFeedback* feedback = FFeedback;
    FFeedback = nullptr;
    FreeObject(feedback);
  });
  RunShutdownStep("ACCESS VIOLATION in router cleanup: %s: %s", [this] { FRouter.reset(); });
  if (FInitialized) TApplicationEventService::Get().SetApplicationEventHandler(nullptr);
  RunShutdownStep("ACCESS VIOLATION in notification cleanup: %s: %s", [this] { FreeNotificationService(); });
  // These lists hold plain pointers, and emptying them frees nothing. They are emptied before the
  // navigation and the owner tree go, so that no pointer to a freed stage or theater stays behind.
  FStages.clear();
  FTheaters.clear();
  DevLogger->FlushPendingLogs();
  // From here stages freed with the owner tree no longer call back.
  TKovaRuntime* self = this;
  // Empties the pointer only if it still names this runtime. When FinalizeRuntimeUnit frees the
  // runtime it is empty already, and the exchange changes nothing.
  gRuntime.compare_exchange_strong(self, nullptr);
  FPhase = rpTerminated;
  FreeObject(navigation);
  TKovaComponent::BeforeDestruction();
}

// ---- The singleton and the unit ----

TKovaRuntime& Runtime() {
  KOVA_TRACK();
  TKovaRuntime* runtime = gRuntime.load();
  // Raised before SetInstance and again once the pointer has been emptied; code that may run
  // outside that span asks RuntimeStarted first.
  if (!runtime) throw Exception("Runtime not started. Call TXxxRuntime.Start first.");
  return *runtime;
}

bool RuntimeStarted() {
  KOVA_TRACK();
  return gRuntime.load() != nullptr;
}

std::string RuntimeAppName() {
  KOVA_TRACK();
  return Runtime().AppName;
}

void InitializeRuntimeUnit() {
  KOVA_TRACK();
  // The hooks let the lower units reach the runtime without including it. They may be installed
  // before a runtime exists, but those that go through Runtime() throw if called by then.
  AppNameFunction = &RuntimeAppName;
  StorageOwnerFunction = []() -> TKovaObject& { return Runtime(); };
  ViewApplicationFunction = []() -> IViewApplication& { return Runtime(); };
  ViewApplicationStartedFunction = &RuntimeStarted;
  LogFileCalls = &SmartFolderLogFiles();
  LogMemoCalls = &MemoLogCalls();
  AsKovaControl = [](TCoreObject* object) { return dynamic_cast<TKovaControl*>(object); };
  ControlTreeLogger = &TControlDebugger::LogControlTree;
}

void FinalizeRuntimeUnit() {
  KOVA_TRACK();
  // The runtime is freed while the hooks still stand, as its shutdown steps go on logging and
  // freeing views. Taking the pointer out by exchange makes a second call free nothing.
  if (TKovaRuntime* runtime = gRuntime.exchange(nullptr)) runtime->Free();
  AppNameFunction = nullptr;
  StorageOwnerFunction = nullptr;
  ViewApplicationFunction = nullptr;
  ViewApplicationStartedFunction = nullptr;
  LogFileCalls = nullptr;
  LogMemoCalls = nullptr;
  AsKovaControl = nullptr;
  ControlTreeLogger = nullptr;
}

void ZoritExceptionDiagnostics(const std::string& AContext, const std::exception& AException) {
  KOVA_TRACK();
  // All three texts are fetched before the first one is logged, so the logging below does not show
  // up in them. Empty ones are skipped together with their heading.
  const std::pair<const char*, std::string> sections[] = {{"Zorit Stack Trace:", Zorit::TZorit::GetStackTrace()},
                                                          {"Zorit Breadcrumbs:", Zorit::TZorit::GetBreadcrumbs()},
                                                          {"Zorit Context Tags:", Zorit::TZorit::GetContextTags()}};
  for (const auto& [heading, text] : sections) {
    if (text.empty()) continue;
    DevLogger->Log(heading, LogExceptionReports);
    DevLogger->Log(text, LogExceptionReports);
  }
  Zorit::TZorit::ReportException(AContext, &AException);
}

void ZoritThreadCleanup() {
  KOVA_TRACK();
  // Loaded once, so the pointer tested is the pointer called. The thread's records are flushed
  // before its context is cleared.
  if (const Zorit::TTrackFlushProc flush = Zorit::TrackFlushCallback.load()) flush();
  Zorit::TZorit::ClearContext();
}

// A plain function, since ExecuteStartup hands its address to LeakWatchLogCallback; it gives leak
// reports their own log category.
void ZoritLeakWatchLogCallback(const std::string& AText) {
  KOVA_TRACK();
  DevLogger->Log(AText, LogLeakWatch);
}

}  // namespace Kova
