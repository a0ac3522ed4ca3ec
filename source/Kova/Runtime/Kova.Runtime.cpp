#include "Kova.Runtime.h"

#include <algorithm>
#include <atomic>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Platform.Host.h"
#include "Kova.Storage.h"
#include "zorit.sdk.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
std::atomic<TKovaRuntime*> gRuntime{nullptr};
}

TKovaRuntime::TKovaRuntime() : TKovaComponent(nullptr, TOwnerlessKey()) { KOVA_TRACK("TKovaRuntime.Create"); }

void TKovaRuntime::EnsureNotStarted() {
  KOVA_TRACK("TKovaRuntime.EnsureNotStarted");
  if (gRuntime.load()) throw Exception("Runtime already started. Only one runtime instance is allowed.");
}

void TKovaRuntime::SetInstance(TKovaRuntime* runtime) {
  KOVA_TRACK("TKovaRuntime.SetInstance");
  gRuntime.store(runtime);
}

void TKovaRuntime::BeforeDestruction() {
  KOVA_TRACK("TKovaRuntime.BeforeDestruction");
  TKovaComponent::BeforeDestruction();
  TKovaRuntime* self = this;
  gRuntime.compare_exchange_strong(self, nullptr);
}

void TKovaRuntime::RegisterStage(TKovaStage* AStage) {
  KOVA_TRACK("TKovaRuntime.RegisterStage");
  if (!AStage || std::find(FStages.begin(), FStages.end(), AStage) != FStages.end()) return;
  FStages.push_back(AStage);
}

void TKovaRuntime::UnregisterStage(TKovaStage* AStage) {
  KOVA_TRACK("TKovaRuntime.UnregisterStage");
  if (!AStage) return;
  FStages.erase(std::remove(FStages.begin(), FStages.end(), AStage), FStages.end());
}

void TKovaRuntime::NotifyZoomChanged() {
  KOVA_TRACK("TKovaRuntime.NotifyZoomChanged");
  // By index: a stage may register or unregister others while it follows the zoom.
  for (size_t i = 0; i < FStages.size(); ++i)
    FStages[i]->ZoomFactorChanged();
}

void TKovaRuntime::RequestQuit() {
  KOVA_TRACK("TKovaRuntime.RequestQuit");
  TGlobalShutdownManager::InitiateShutdown();
  TApplication::Instance().Terminate();
}

bool TKovaRuntime::HidesOnClose() {
  KOVA_TRACK("TKovaRuntime.HidesOnClose");
  return FRunInBackground && FShowInStatusArea;
}

bool TKovaRuntime::HandleCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK("TKovaRuntime.HandleCtrlAccelerator");
  (void)AVirtualKey;
  return false;
}

TKovaNavigationManager* TKovaRuntime::GetNavigation() {
  KOVA_TRACK("TKovaRuntime.GetNavigation");
  if (!FNavigation) FNavigation = New<TKovaNavigationManager>(this);
  return FNavigation;
}

TKovaRuntime& Runtime() {
  KOVA_TRACK("Runtime");
  TKovaRuntime* runtime = gRuntime.load();
  if (!runtime) throw Exception("Runtime not started. Call TXxxRuntime.Start first.");
  return *runtime;
}

bool RuntimeStarted() {
  KOVA_TRACK("RuntimeStarted");
  return gRuntime.load() != nullptr;
}

std::string RuntimeAppName() {
  KOVA_TRACK("RuntimeAppName");
  return Runtime().AppName;
}

void InitializeRuntimeUnit() {
  KOVA_TRACK("InitializeRuntimeUnit");
  AppNameFunction = &RuntimeAppName;
  StorageOwnerFunction = []() -> TKovaObject& { return Runtime(); };
  ViewApplicationFunction = []() -> IViewApplication& { return Runtime(); };
  ViewApplicationStartedFunction = &RuntimeStarted;
}

void FinalizeRuntimeUnit() {
  KOVA_TRACK("FinalizeRuntimeUnit");
  AppNameFunction = nullptr;
  StorageOwnerFunction = nullptr;
  ViewApplicationFunction = nullptr;
  ViewApplicationStartedFunction = nullptr;
}

void ZoritExceptionDiagnostics(const std::string& AContext, const std::exception& AException) {
  KOVA_TRACK("ZoritExceptionDiagnostics");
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
  KOVA_TRACK("ZoritThreadCleanup");
  if (const Zorit::TTrackFlushProc flush = Zorit::TrackFlushCallback.load()) flush();
  Zorit::TZorit::ClearContext();
}

void ZoritLeakWatchLogCallback(const std::string& AText) {
  KOVA_TRACK("ZoritLeakWatchLogCallback");
  DevLogger->Log(AText, LogLeakWatch);
}

}  // namespace Kova
