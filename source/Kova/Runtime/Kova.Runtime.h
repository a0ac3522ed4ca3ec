#pragma once
// TKovaRuntime: the one application object of a process and the root of the
// owner tree. This unit holds the singleton and its accessor; the phases, the
// start-up sequence and shutdown build on it. It also holds the three
// diagnostic procedures the runtime hands to the exception handler and to the
// diagnostics kit's log slot. The layers below reach the runtime through
// slots of their own (the storage's application name and owner, the view's
// application), which the unit's start points at the started runtime.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "Kova.Core.Component.h"
#include "Kova.Core.Units.h"
#include "Kova.View.Stage.h"

namespace Kova {

class TKovaNavigationManager;

class TKovaRuntime : public TKovaComponent, public IViewApplication {
public:
  TKovaRuntime();

  // Creates the single runtime instance of class T.
  template <class T>
  static T* Start() {
    EnsureNotStarted();
    T* runtime = New<T>();
    SetInstance(runtime);
    return runtime;
  }

  std::string AppName;
  // Background mode and the notification-area icon: closing the window only
  // hides it while both are on.
  bool FRunInBackground = false;
  bool FShowInStatusArea = false;

  // Stages that follow the zoom; nil and a stage already listed are ignored.
  void RegisterStage(TKovaStage* AStage) override;
  void UnregisterStage(TKovaStage* AStage) override;
  // ZoomFactorChanged on every registered stage, in registration order.
  void NotifyZoomChanged() override;
  // The theaters of the process, in the order the runtime added them; the
  // list owns none of them.
  std::vector<TTheater*>& Theaters() override { return FTheaters; }
  // The quit the user asked for (Alt+F4): here the global shutdown starts and
  // the message loop ends.
  void RequestQuit() override;
  // Closing the window only hides it in background mode with the
  // notification-area icon.
  bool HidesOnClose() override;
  // Only the Windows runtime offers Ctrl shortcuts to the navigation; here
  // none is taken.
  bool HandleCtrlAccelerator(uint16_t AVirtualKey) override;
  // The navigation manager, made (owned by the runtime) on first use.
  virtual TKovaNavigationManager* GetNavigation();

protected:
  void BeforeDestruction() override;

private:
  static void EnsureNotStarted();
  static void SetInstance(TKovaRuntime* runtime);

  std::vector<TKovaStage*> FStages;
  std::vector<TTheater*> FTheaters;
  TKovaNavigationManager* FNavigation = nullptr;
};

// The started runtime; raises when none has been started.
TKovaRuntime& Runtime();
bool RuntimeStarted();
// The started runtime's AppName; raises when none has been started.
std::string RuntimeAppName();

// Unit start points the storage's and the view's slots at the started
// runtime; unit end empties them. The program hands RuntimeUnit to
// InitializeUnits.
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
