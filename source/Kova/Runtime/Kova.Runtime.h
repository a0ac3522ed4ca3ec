#pragma once
// TKovaRuntime: the one application object of a process and the root of the
// owner tree. Start makes it; Run walks it through its phases to the message
// loop, whose first start-up tick makes the theater and calls the product's
// hooks in a fixed order; the quit request ends the loop; freeing it runs the
// guarded shutdown steps. The unit also holds the three diagnostic procedures
// the runtime hands to the exception handler and to the diagnostics kit's log
// slot. The layers below reach the runtime through slots of their own (the
// storage's application name and owner, the view's application), which the
// unit's start points at the started runtime. Main thread only.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kova.Core.Component.h"
#include "Kova.Core.HotkeyManager.h"
#include "Kova.Core.Units.h"
#include "Kova.Navigation.Router.h"
#include "Kova.Platform.AppEvents.h"
#include "Kova.View.Screen.h"
#include "Kova.View.Stage.h"
#include "kova.version.h"

namespace Kova {

class TKovaFeedback;
class TKovaNavigationManager;
class TKovaNotificationService;
class TKovaTimer;
class TNotifications;

enum TRuntimePhase : uint8_t {
  rpCreated,
  rpConfigured,
  rpInitializing,
  rpStartingUp,
  rpWindowReady,
  rpServicesReady,
  rpUICreating,
  rpRunning,
  rpShuttingDown,
  rpTerminated
};
// "Created" ... "Terminated".
const char* RuntimePhaseName(TRuntimePhase APhase);

// What a quit request does: qbDefault resolves from the background settings.
enum TQuitBehavior : uint8_t { qbDefault, qbQuit, qbHideToTray, qbPrompt };
// A stored setting that nothing reads yet.
enum TKovaNavigationStyle : uint8_t { nsAdaptive, nsTabBar, nsDrawer, nsSplitView, nsStack };

class TKovaRuntime : public TKovaComponent, public IViewApplication {
public:
  using TStartupEvent = std::function<void(TKovaRuntime*)>;
  using TTheaterReadyEvent = std::function<void(TKovaRuntime*)>;

  TKovaRuntime();

  // Makes the single runtime instance of class T; raises while one exists.
  // The singleton is set only once the whole construction has run, so code
  // the constructors run must not call Runtime().
  template <class T>
  static T* Start() {
    EnsureNotStarted();
    T* runtime = New<T>();
    SetInstance(runtime);
    return runtime;
  }

  // Runs the phases up to the message loop and returns when the loop ends.
  // What escapes is reported ("Fatal Runtime Error") and raised again. A
  // start-up that fails while no window of the theater shows, or in a start
  // step (RunStartStep), ends the loop (after its crash report and its
  // message, "Startup Error" and the exception's message without its class
  // name), so that the process goes and with it what it holds; one that
  // fails otherwise shows the same message and leaves the loop running with
  // what start-up achieved.
  void Run();
  // What the process should answer when Run has returned: 1 once start-up
  // ended the loop, else 0.
  int ExitCode() const { return FExitCode; }
  // Runs AStep. Run by the start-up tick (a hook, or a screen the start
  // shows), it is a part of the start the program cannot do without: its
  // failure ends the start as one without a window does. Run later, its
  // failure is only raised again.
  void RunStartStep(const std::function<void()>& AStep);

  // Settings the main block fills in before Run.
  std::string AppName;
  int32_t AppVersion = 1;
  TQuitBehavior QuitBehavior = qbDefault;
  TKovaNavigationStyle NavigationStyle = nsAdaptive;
  TKovaStateRestorationPolicy StateRestorationPolicy = srpRestoreIfRecent;
  int32_t StateRestorationTimeoutMinutes = 30;
  TStartupEvent OnStartUp;
  TTheaterReadyEvent OnTheaterReady;

  TRuntimePhase Phase() const { return FPhase; }
  bool ShouldTerminate() const { return FShouldTerminate; }
  const TKovaVersion& Version() const { return FVersion; }
  const std::string& PlatformName() const { return FPlatformName; }
  void PlatformName(const std::string& AValue) { FPlatformName = AValue; }
  // Made with the runtime, freed by its shutdown; nil afterwards.
  TKovaNotificationService* NotificationService() const { return FNotificationService; }
  // The first theater, or nil.
  virtual TTheater* GetTheater();
  // The navigation manager, made (owned by the runtime) on first use; the
  // owner tree frees it before the rest, the theater too, whatever came first.
  virtual TKovaNavigationManager* GetNavigation();
  bool GetHasDestinations();
  // The feedback service, made through CreateFeedback on first use; the
  // destructor frees it.
  TKovaFeedback* GetFeedback();

  virtual std::string GetDeviceName();
  virtual std::string GetDeviceInfo();
  virtual bool GetIsWindows();
  virtual bool GetIsAppKit();
  virtual bool GetIsIOS();
  virtual bool GetIsIPadOS();
  virtual bool GetIsAndroid();
  bool GetIsMac();
  bool GetIsUIKit();

  bool TabBar() const { return FTabBar; }
  bool SplitView() const { return FSplitView; }
  // Raise "TabBar and SplitView cannot both be enabled" rather than turn both on.
  void SetTabBar(bool AValue);
  void SetSplitView(bool AValue);
  bool ImmersiveMode() const { return FImmersiveMode; }
  void SetImmersiveMode(bool AEnabled, bool AAnimated) override;

  // Background mode and the notification-area icon. A change applies at once
  // once the UI framework is initialised; before that it is only stored.
  bool RunInBackground() const { return FRunInBackground; }
  bool ShowInStatusArea() const { return FShowInStatusArea; }
  virtual void SetRunInBackground(bool AValue);
  virtual void SetShowInStatusArea(bool AValue);

  // Quitting: the quit behaviour that applies now, and its application.
  virtual TQuitBehavior GetEffectiveQuitBehavior();
  void RequestQuit() override;
  // Starts the global shutdown and ends the message loop.
  virtual void Terminate();
  virtual void HideMainWindow();
  // Another instance asked for the window: show and activate the theater.
  virtual void HandleActivationRequest();
  // The operating system's application events; true when handled.
  virtual bool HandleApplicationEvent(TApplicationEvent AEvent);

  // IViewApplication.
  // Stages that follow the zoom; nil and a stage already listed are ignored.
  void RegisterStage(TKovaStage* AStage) override;
  void UnregisterStage(TKovaStage* AStage) override;
  // ZoomFactorChanged on every registered stage, in registration order.
  void NotifyZoomChanged() override;
  // The theaters of the process, in the order the runtime added them; the
  // list owns none of them.
  std::vector<TTheater*>& Theaters() override { return FTheaters; }
  // The stages that follow the zoom, in registration order.
  const std::vector<TKovaStage*>& Stages() const { return FStages; }
  // Closing the window only hides it in background mode with the
  // notification-area icon, and not after Terminate.
  bool HidesOnClose() override;
  // Only the Windows runtime offers Ctrl shortcuts to the navigation; here
  // none is taken.
  bool HandleCtrlAccelerator(uint16_t AVirtualKey) override;

  // Global hotkeys; nil without hotkey support.
  TKovaHotkeyManager* GlobalHotkeys() const { return FHotkeyManager.get(); }
  // The router, made on first use; the destructor frees it.
  TKovaRouter* GetRouter();
  // The requests of the notification-area icon's menu: Restore shows and
  // activates the theater, Exit terminates; the others do nothing here.
  virtual void HandleTrayRestoreRequested();
  virtual void HandleTrayPauseAllRequested();
  virtual void HandleTrayResumeAllRequested();
  virtual void HandleTrayOpenLogFolderRequested();
  virtual void HandleTrayExitRequested();
  // The icon's tooltip; without an icon (here) nothing.
  virtual void SetStatusAreaTooltip(const std::string& AText);
  virtual void UpdateStatusAreaTooltip(const std::string& AText);
  // Single instance: whether another instance of the program runs (here
  // never), and asking it to come to the front (here only logged), which
  // answers whether a window of the other instance was there to ask.
  // Start-up calls neither.
  virtual bool CheckForExistingInstance();
  virtual bool ActivateOtherInstance();
  // Stops the start-up timer and flushes the logger.
  virtual void Shutdown();
  // For a platform's window chrome and the window's visibility: nothing here
  // but a log line for the visibility.
  virtual void UpdatePlatformChrome();
  virtual void NotifyWindowVisibilityChanged();

protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Run's steps and the start-up hooks, in the order they are called.
  virtual void InitializeFMX();
  virtual void ConfigurePlatformSettings();
  virtual void RunInternal();
  virtual void ExecuteStartup();
  virtual void InitializeApplication();
  virtual void CreateTheater();
  // The theater CreateTheater makes; nil here (no window system), the
  // Windows runtime makes the main window.
  virtual TTheater* CreateTheaterInstance();
  virtual bool GetAutoCreateWindow();
  virtual void ConnectToTheater();
  virtual void ExecuteTheaterReady();
  virtual void PrepareServices();
  virtual void RegisterScreens();
  virtual void RegisterRoutes();
  virtual void ConfigurePlatformUI();
  virtual void PrepareUI();
  // Makes the notification service and the process-wide Notifications facade
  // over it (unless another runtime's facade is there).
  virtual void InitializeNotificationService();
  // The service InitializeNotificationService makes: the neutral one here,
  // the Windows one under the Windows runtime.
  virtual TKovaNotificationService* CreateNotificationServiceInstance();
  // Global hotkey support; a runtime without it makes nothing here.
  virtual void InitializeHotkeyManager();
  // Unregisters every hotkey and frees the manager, which goes also when
  // unregistering raises; that is logged and raised again.
  virtual void ShutdownHotkeyManager();
  // Shutdown's product step; nothing here.
  virtual void ShutdownApplication();
  // A plain feedback service here; freed by the runtime.
  virtual TKovaFeedback* CreateFeedback();
  virtual void ApplyBackgroundSettings();

  // Only the destructor moves the phase otherwise; forward only, else raises
  // "Invalid phase transition: <from> -> <to>".
  void SetPhase(TRuntimePhase APhase);

  std::string FPlatformName = "Unknown";
  std::unique_ptr<TKovaHotkeyManager, TFreeDeleter> FHotkeyManager;

private:
  static void EnsureNotStarted();
  static void SetInstance(TKovaRuntime* runtime);
  void StartupTimerHandler();
  // Whether a window of the theater shows, which the learner can use.
  bool TheaterShown();
  void DisableStartupTimer();
  void WriteProfilerReport();
  void FreeNotificationService();

  std::vector<TTheater*> FTheaters;
  std::vector<TKovaStage*> FStages;
  TKovaTimer* FStartupTimer = nullptr;
  TKovaNavigationManager* FNavigation = nullptr;
  TKovaFeedback* FFeedback = nullptr;
  TKovaNotificationService* FNotificationService = nullptr;
  TNotifications* FNotifications = nullptr;
  std::unique_ptr<TKovaRouter, TFreeDeleter> FRouter;
  TKovaVersion FVersion;
  TRuntimePhase FPhase = rpCreated;
  bool FTabBar = false;
  bool FSplitView = false;
  bool FRunInBackground = false;
  bool FShowInStatusArea = false;
  bool FImmersiveMode = false;
  bool FInitialized = false;
  bool FShouldTerminate = false;
  // The start-up tick runs; a start step failed during it.
  bool FStartingUp = false;
  bool FStartStepFailed = false;
  int FExitCode = 0;
};

// The started runtime; raises "Runtime not started. ..." before Start.
TKovaRuntime& Runtime();
bool RuntimeStarted();
// The started runtime's AppName; raises when none has been started.
std::string RuntimeAppName();

// Called, when set, by the first start-up tick before ExecuteStartup.
using TStartupCallback = void (*)();
extern TStartupCallback StartupCallback;

// Unit start points the storage's and the view's slots at the started
// runtime, and the log sinks' slots at the smart folder's and the memo's
// calls; unit end empties them and frees a runtime still started. The
// program hands RuntimeUnit to InitializeUnits.
void InitializeRuntimeUnit();
void FinalizeRuntimeUnit();
inline constexpr TUnit RuntimeUnit{&InitializeRuntimeUnit, &FinalizeRuntimeUnit};

// The exception handler's diagnostic procedure: logs the calling thread's
// stack, breadcrumbs and context tags (each under its heading, when not empty)
// and writes the crash report. Catches nothing: a failed report reaches the
// handler, which swallows it.
void ZoritExceptionDiagnostics(const std::string& AContext, const std::exception& AException);
// The exception handler's clean-up for each ending pool thread: the profiler's
// flush of the thread (if set), then the thread's context tags go.
void ZoritThreadCleanup();
// The diagnostics kit's log slot: the text goes to the leak-watch log topic.
void ZoritLeakWatchLogCallback(const std::string& AText);

}  // namespace Kova
