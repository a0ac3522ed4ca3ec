#include "Kova.View.Screen.h"

#include "Kova.Navigation.Registry.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.View.Stage.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaScreen* TKovaScreenClass::Create(TKovaObject* AOwner) const {
  KOVA_TRACK("TKovaScreenClass.Create");
  if (!Make) throw Exception("TKovaScreenClass.Create: screen class is empty");
  return Make(AOwner);
}

TKovaScreen::TKovaScreen(TKovaObject* AOwner) : TKovaLayout(AOwner) {
  KOVA_TRACK("TKovaScreen.Create");
  // ClassType is the class being made, not this base.
  FScreenId = TKovaScreenRegistry::Instance().GetIdForType(ClassType());
  if (FScreenId.empty()) FScreenId = ClassName();
}

void TKovaScreen::SetTitle(const std::string& Value) {
  KOVA_TRACK("TKovaScreen.SetTitle");
  if (Value != FTitle) FTitle = Value;
}

TKovaNavigationOptions& TKovaScreen::NavigationOptions() {
  KOVA_TRACK("TKovaScreen.NavigationOptions");
  if (!FNavigationOptions) FNavigationOptions = std::make_unique<TKovaNavigationOptions>();
  return *FNavigationOptions;
}

TTheater* TKovaScreen::Theater() const {
  KOVA_TRACK("TKovaScreen.Theater");
  return FStage ? FStage->Theater() : nullptr;
}

void TKovaScreen::SetStage(TKovaStage* AStage) {
  KOVA_TRACK("TKovaScreen.SetStage");
  FStage = AStage;
}

void TKovaScreen::EnsureBuilt() {
  KOVA_TRACK("TKovaScreen.EnsureBuilt");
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
  KOVA_TRACK("TKovaScreen.DoScreenWillAppear");
  EnsureBuilt();
  OnScreenWillAppear();
}

void TKovaScreen::DoScreenDidAppear() {
  KOVA_TRACK("TKovaScreen.DoScreenDidAppear");
  OnScreenDidAppear();
}

void TKovaScreen::DoScreenWillDisappear() {
  KOVA_TRACK("TKovaScreen.DoScreenWillDisappear");
  OnScreenWillDisappear();
  // The wish ends with the screen's display; nobody is told.
  FWantsImmersiveMode = false;
}

void TKovaScreen::DoScreenDidDisappear() {
  KOVA_TRACK("TKovaScreen.DoScreenDidDisappear");
  OnScreenDidDisappear();
}

void TKovaScreen::DoApplyNavigationParams(const TKovaStateBundle& ABundle) {
  KOVA_TRACK("TKovaScreen.DoApplyNavigationParams");
  ApplyNavigationParams(ABundle);
}

void TKovaScreen::SetImmersiveMode(bool AEnabled, bool AAnimated) {
  KOVA_TRACK("TKovaScreen.SetImmersiveMode");
  if (AEnabled == FWantsImmersiveMode) return;
  FWantsImmersiveMode = AEnabled;
  // Raises while no runtime is started, like every call that needs one.
  if (IViewApplication* application = CurrentViewApplication()) application->SetImmersiveMode(AEnabled, AAnimated);
  OnImmersiveModeChanged(AEnabled);
}

void TKovaScreen::BuildUI() { KOVA_TRACK("TKovaScreen.BuildUI"); }

void TKovaScreen::OnScreenWillAppear() { KOVA_TRACK("TKovaScreen.OnScreenWillAppear"); }

void TKovaScreen::OnScreenDidAppear() { KOVA_TRACK("TKovaScreen.OnScreenDidAppear"); }

void TKovaScreen::OnScreenWillDisappear() { KOVA_TRACK("TKovaScreen.OnScreenWillDisappear"); }

void TKovaScreen::OnScreenDidDisappear() { KOVA_TRACK("TKovaScreen.OnScreenDidDisappear"); }

void TKovaScreen::GetNavigationParams(TKovaStateBundle& ABundle) {
  KOVA_TRACK("TKovaScreen.GetNavigationParams");
  (void)ABundle;
}

void TKovaScreen::ApplyNavigationParams(const TKovaStateBundle& ABundle) {
  KOVA_TRACK("TKovaScreen.ApplyNavigationParams");
  (void)ABundle;
}

bool TKovaScreen::OnBackRequested() {
  KOVA_TRACK("TKovaScreen.OnBackRequested");
  return true;
}

void TKovaScreen::SaveScreenState() { KOVA_TRACK("TKovaScreen.SaveScreenState"); }

void TKovaScreen::RestoreScreenState() { KOVA_TRACK("TKovaScreen.RestoreScreenState"); }

bool TKovaScreen::ValidateRestoredState() {
  KOVA_TRACK("TKovaScreen.ValidateRestoredState");
  return true;
}

TKovaScreenClass TKovaScreen::GetRestorationFallback() {
  KOVA_TRACK("TKovaScreen.GetRestorationFallback");
  return {};
}

std::string TKovaScreen::GetValidationFailedMessage() {
  KOVA_TRACK("TKovaScreen.GetValidationFailedMessage");
  return "The requested content is no longer available.";
}

TKovaStateRestorationPolicy TKovaScreen::GetRestorationPolicy() {
  KOVA_TRACK("TKovaScreen.GetRestorationPolicy");
  return srpShowHome;
}

int TKovaScreen::GetStateVersion() {
  KOVA_TRACK("TKovaScreen.GetStateVersion");
  return 1;
}

bool TKovaScreen::MigrateState() {
  KOVA_TRACK("TKovaScreen.MigrateState");
  return true;
}

void TKovaScreen::OnNewIntent(TKovaIntent& AIntent) {
  KOVA_TRACK("TKovaScreen.OnNewIntent");
  (void)AIntent;
}

void TKovaScreen::OnFileOpen(const TKovaContentHandle& AContent) {
  KOVA_TRACK("TKovaScreen.OnFileOpen");
  (void)AContent;
}

void TKovaScreen::OnNavigationResult(const TKovaStateBundle& AResult) {
  KOVA_TRACK("TKovaScreen.OnNavigationResult");
  (void)AResult;
}

void TKovaScreen::OnThemeChanged() { KOVA_TRACK("TKovaScreen.OnThemeChanged"); }

void TKovaScreen::OnLocaleChanged() { KOVA_TRACK("TKovaScreen.OnLocaleChanged"); }

void TKovaScreen::OnImmersiveModeChanged(bool AEnabled) {
  KOVA_TRACK("TKovaScreen.OnImmersiveModeChanged");
  (void)AEnabled;
}

uint64_t TKovaScreen::GetNativeHandle() {
  KOVA_TRACK("TKovaScreen.GetNativeHandle");
  return 0;
}

void TKovaScreen::CreateWnd() { KOVA_TRACK("TKovaScreen.CreateWnd"); }

void TKovaScreen::DestroyWnd() { KOVA_TRACK("TKovaScreen.DestroyWnd"); }

TKovaControl* TKovaScreen::GetNativeParentControl() const {
  KOVA_TRACK("TKovaScreen.GetNativeParentControl");
  return nullptr;
}

}  // namespace Kova
