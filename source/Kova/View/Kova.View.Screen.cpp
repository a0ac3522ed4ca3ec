#include "Kova.View.Screen.h"

#include "Kova.Navigation.Registry.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.View.Stage.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaScreen* TKovaScreenClass::Create(TKovaObject* AOwner) const {
  KOVA_TRACK_CHECKED("TKovaScreenClass.Create");
  if (!Make) throw Exception("TKovaScreenClass.Create: screen class is empty");
  return Make(AOwner);
}

TKovaScreen::TKovaScreen(TKovaObject* AOwner) : TKovaLayout(AOwner) {
  KOVA_TRACK_CHECKED("TKovaScreen.Create");
  // ClassType is the class being made, not this base.
  FScreenId = TKovaScreenRegistry::Instance().GetIdForType(ClassType());
  if (FScreenId.empty()) FScreenId = ClassName();
}

void TKovaScreen::SetTitle(const std::string& Value) {
  KOVA_TRACK_CHECKED("TKovaScreen.SetTitle");
  if (Value != FTitle) FTitle = Value;
}

TKovaNavigationOptions& TKovaScreen::NavigationOptions() {
  KOVA_TRACK_CHECKED("TKovaScreen.NavigationOptions");
  if (!FNavigationOptions) FNavigationOptions = std::make_unique<TKovaNavigationOptions>();
  return *FNavigationOptions;
}

TTheater* TKovaScreen::Theater() const {
  KOVA_TRACK_CHECKED("TKovaScreen.Theater");
  return FStage ? FStage->Theater() : nullptr;
}

void TKovaScreen::SetStage(TKovaStage* AStage) {
  KOVA_TRACK_CHECKED("TKovaScreen.SetStage");
  FStage = AStage;
}

void TKovaScreen::EnsureBuilt() {
  KOVA_TRACK_CHECKED("TKovaScreen.EnsureBuilt");
  if (FIsBuilt) return;
  DisableAlign();
  TScopeGuard enableOnFailure([this] { EnableAlign(); });
  BuildUI();
  enableOnFailure.Disarm();
  FIsBuilt = true;
  // Outside the guard: the alignment it lets run may raise.
  EnableAlign();
}

void TKovaScreen::DoScreenWillAppear() {
  KOVA_TRACK_CHECKED("TKovaScreen.DoScreenWillAppear");
  EnsureBuilt();
  OnScreenWillAppear();
}

void TKovaScreen::DoScreenDidAppear() {
  KOVA_TRACK_CHECKED("TKovaScreen.DoScreenDidAppear");
  OnScreenDidAppear();
}

void TKovaScreen::DoScreenWillDisappear() {
  KOVA_TRACK_CHECKED("TKovaScreen.DoScreenWillDisappear");
  OnScreenWillDisappear();
  // The wish ends with the screen's display; nobody is told.
  FWantsImmersiveMode = false;
}

void TKovaScreen::DoScreenDidDisappear() {
  KOVA_TRACK_CHECKED("TKovaScreen.DoScreenDidDisappear");
  OnScreenDidDisappear();
}

void TKovaScreen::DoApplyNavigationParams(const TKovaStateBundle& ABundle) {
  KOVA_TRACK_CHECKED("TKovaScreen.DoApplyNavigationParams");
  ApplyNavigationParams(ABundle);
}

void TKovaScreen::SetImmersiveMode(bool AEnabled, bool AAnimated) {
  KOVA_TRACK_CHECKED("TKovaScreen.SetImmersiveMode");
  if (AEnabled == FWantsImmersiveMode) return;
  FWantsImmersiveMode = AEnabled;
  // Raises while no runtime is started, like every call that needs one.
  if (IViewApplication* application = CurrentViewApplication()) application->SetImmersiveMode(AEnabled, AAnimated);
  OnImmersiveModeChanged(AEnabled);
}

void TKovaScreen::BuildUI() { KOVA_TRACK_CHECKED("TKovaScreen.BuildUI"); }

void TKovaScreen::OnScreenWillAppear() { KOVA_TRACK_CHECKED("TKovaScreen.OnScreenWillAppear"); }

void TKovaScreen::OnScreenDidAppear() { KOVA_TRACK_CHECKED("TKovaScreen.OnScreenDidAppear"); }

void TKovaScreen::OnScreenWillDisappear() { KOVA_TRACK_CHECKED("TKovaScreen.OnScreenWillDisappear"); }

void TKovaScreen::OnScreenDidDisappear() { KOVA_TRACK_CHECKED("TKovaScreen.OnScreenDidDisappear"); }

void TKovaScreen::GetNavigationParams(TKovaStateBundle& ABundle) {
  KOVA_TRACK_CHECKED("TKovaScreen.GetNavigationParams");
  (void)ABundle;
}

void TKovaScreen::ApplyNavigationParams(const TKovaStateBundle& ABundle) {
  KOVA_TRACK_CHECKED("TKovaScreen.ApplyNavigationParams");
  (void)ABundle;
}

bool TKovaScreen::OnBackRequested() {
  KOVA_TRACK_CHECKED("TKovaScreen.OnBackRequested");
  return true;
}

void TKovaScreen::SaveScreenState() { KOVA_TRACK_CHECKED("TKovaScreen.SaveScreenState"); }

void TKovaScreen::RestoreScreenState() { KOVA_TRACK_CHECKED("TKovaScreen.RestoreScreenState"); }

bool TKovaScreen::ValidateRestoredState() {
  KOVA_TRACK_CHECKED("TKovaScreen.ValidateRestoredState");
  return true;
}

TKovaScreenClass TKovaScreen::GetRestorationFallback() {
  KOVA_TRACK_CHECKED("TKovaScreen.GetRestorationFallback");
  return {};
}

std::string TKovaScreen::GetValidationFailedMessage() {
  KOVA_TRACK_CHECKED("TKovaScreen.GetValidationFailedMessage");
  return "The requested content is no longer available.";
}

TKovaStateRestorationPolicy TKovaScreen::GetRestorationPolicy() {
  KOVA_TRACK_CHECKED("TKovaScreen.GetRestorationPolicy");
  return srpShowHome;
}

int TKovaScreen::GetStateVersion() {
  KOVA_TRACK_CHECKED("TKovaScreen.GetStateVersion");
  return 1;
}

bool TKovaScreen::MigrateState() {
  KOVA_TRACK_CHECKED("TKovaScreen.MigrateState");
  return true;
}

void TKovaScreen::OnNewIntent(TKovaIntent& AIntent) {
  KOVA_TRACK_CHECKED("TKovaScreen.OnNewIntent");
  (void)AIntent;
}

void TKovaScreen::OnFileOpen(const TKovaContentHandle& AContent) {
  KOVA_TRACK_CHECKED("TKovaScreen.OnFileOpen");
  (void)AContent;
}

void TKovaScreen::OnNavigationResult(const TKovaStateBundle& AResult) {
  KOVA_TRACK_CHECKED("TKovaScreen.OnNavigationResult");
  (void)AResult;
}

void TKovaScreen::OnThemeChanged() { KOVA_TRACK_CHECKED("TKovaScreen.OnThemeChanged"); }

void TKovaScreen::OnLocaleChanged() { KOVA_TRACK_CHECKED("TKovaScreen.OnLocaleChanged"); }

void TKovaScreen::OnImmersiveModeChanged(bool AEnabled) {
  KOVA_TRACK_CHECKED("TKovaScreen.OnImmersiveModeChanged");
  (void)AEnabled;
}

uint64_t TKovaScreen::GetNativeHandle() {
  KOVA_TRACK_CHECKED("TKovaScreen.GetNativeHandle");
  return 0;
}

void TKovaScreen::CreateWnd() { KOVA_TRACK_CHECKED("TKovaScreen.CreateWnd"); }

void TKovaScreen::DestroyWnd() { KOVA_TRACK_CHECKED("TKovaScreen.DestroyWnd"); }

TKovaControl* TKovaScreen::GetNativeParentControl() const {
  KOVA_TRACK_CHECKED("TKovaScreen.GetNativeParentControl");
  return nullptr;
}

}  // namespace Kova
