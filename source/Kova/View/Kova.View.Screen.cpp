/*
 * Gives a screen its identity, its lazily built content and the hooks that subclasses override.
 * The Do methods are the entry points around those hooks: DoScreenWillAppear builds the content
 * before its hook, and DoScreenWillDisappear drops the immersive wish after its hook.
 * SetImmersiveMode records the wish, passes it to the application and then calls its own hook. The
 * stage is held as a plain pointer set from outside, and the theater is reached through it. Most
 * hooks here do nothing or return a fixed default.
 */
#include "Kova.View.Screen.h"

#include "Kova.Navigation.Registry.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.View.Stage.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaScreen* TKovaScreenClass::Create(TKovaObject* AOwner) const {
  KOVA_TRACK();
  if (!Make) throw Exception("TKovaScreenClass.Create: screen class is empty");
  return Make(AOwner);
}

TKovaScreen::TKovaScreen(TKovaObject* AOwner) : TKovaLayout(AOwner) {
  KOVA_TRACK();
  // ClassType is the class being made, not this base.
  FScreenId = TKovaScreenRegistry::Instance().GetIdForType(ClassType());
  // Keeps a screen whose type gets no id from the registry identifiable by its class name.
  if (FScreenId.empty()) FScreenId = ClassName();
}

void TKovaScreen::SetTitle(const std::string& Value) {
  KOVA_TRACK();
  if (Value != FTitle) FTitle = Value;
}

TKovaNavigationOptions& TKovaScreen::NavigationOptions() {
  KOVA_TRACK();
  // Made on first use, so even a caller that just reads the options creates them; later calls
  // return the same object.
  if (!FNavigationOptions) FNavigationOptions = std::make_unique<TKovaNavigationOptions>();
  return *FNavigationOptions;
}

TTheater* TKovaScreen::Theater() const {
  KOVA_TRACK();
  // Null until SetStage has supplied a stage, so callers must check the result.
  return FStage ? FStage->Theater() : nullptr;
}

void TKovaScreen::SetStage(TKovaStage* AStage) {
  KOVA_TRACK();
  FStage = AStage;
}

void TKovaScreen::EnsureBuilt() {
  KOVA_TRACK();
  if (FIsBuilt) return;
  DisableAlign();
  // If BuildUI raises, this restores alignment and FIsBuilt stays false. The next call then runs
  // BuildUI again, so an override must cope with controls left by the failed attempt.
  TScopeGuard enableOnFailure([this] { EnableAlign(); });
  BuildUI();
  // Disarmed so that the single DisableAlign is matched by one EnableAlign. FIsBuilt is set before
  // that call, so an error during alignment does not cause a second build.
  enableOnFailure.Disarm();
  FIsBuilt = true;
  // Outside the guard: the alignment it lets run may raise.
  EnableAlign();
}

void TKovaScreen::DoScreenWillAppear() {
  KOVA_TRACK();
  // Comes first so that the hook can use the controls BuildUI made; if building raises, the hook
  // is not called.
  EnsureBuilt();
  OnScreenWillAppear();
}

void TKovaScreen::DoScreenDidAppear() {
  KOVA_TRACK();
  OnScreenDidAppear();
}

void TKovaScreen::DoScreenWillDisappear() {
  KOVA_TRACK();
  // Runs while the immersive wish is still set. A wish made inside the hook is cleared right after
  // it, so a screen shown again has to ask anew.
  OnScreenWillDisappear();
  // The wish ends with the screen's display; nobody is told.
  FWantsImmersiveMode = false;
}

void TKovaScreen::DoScreenDidDisappear() {
  KOVA_TRACK();
  OnScreenDidDisappear();
}

void TKovaScreen::DoApplyNavigationParams(const TKovaStateBundle& ABundle) {
  KOVA_TRACK();
  ApplyNavigationParams(ABundle);
}

void TKovaScreen::SetImmersiveMode(bool AEnabled, bool AAnimated) {
  KOVA_TRACK();
  if (AEnabled == FWantsImmersiveMode) return;
  FWantsImmersiveMode = AEnabled;
  // Raises while no runtime is started, like every call that needs one.
  if (IViewApplication* application = CurrentViewApplication()) application->SetImmersiveMode(AEnabled, AAnimated);
  // Called after the application has been told, and not reached if that call raises or the mode
  // was already the requested one.
  OnImmersiveModeChanged(AEnabled);
}

// Overrides run with alignment disabled and, unless they raise, once per screen, so sizes that
// alignment would produce are not available yet.
void TKovaScreen::BuildUI() { KOVA_TRACK(); }

void TKovaScreen::OnScreenWillAppear() { KOVA_TRACK(); }

void TKovaScreen::OnScreenDidAppear() { KOVA_TRACK(); }

void TKovaScreen::OnScreenWillDisappear() { KOVA_TRACK(); }

void TKovaScreen::OnScreenDidDisappear() { KOVA_TRACK(); }

// Counterpart of ApplyNavigationParams; a screen with parameters has to override both and use the
// same keys in each.
void TKovaScreen::GetNavigationParams(TKovaStateBundle& ABundle) {
  KOVA_TRACK();
  (void)ABundle;
}

void TKovaScreen::ApplyNavigationParams(const TKovaStateBundle& ABundle) {
  KOVA_TRACK();
  (void)ABundle;
}

bool TKovaScreen::OnBackRequested() {
  KOVA_TRACK();
  return true;
}

void TKovaScreen::SaveScreenState() { KOVA_TRACK(); }

void TKovaScreen::RestoreScreenState() { KOVA_TRACK(); }

bool TKovaScreen::ValidateRestoredState() {
  KOVA_TRACK();
  return true;
}

TKovaScreenClass TKovaScreen::GetRestorationFallback() {
  KOVA_TRACK();
  // An empty class, for which TKovaScreenClass::Create raises, so a caller must test for it before
  // making a screen.
  return {};
}

std::string TKovaScreen::GetValidationFailedMessage() {
  KOVA_TRACK();
  return "The requested content is no longer available.";
}

TKovaStateRestorationPolicy TKovaScreen::GetRestorationPolicy() {
  KOVA_TRACK();
  return srpShowHome;
}

int TKovaScreen::GetStateVersion() {
  KOVA_TRACK();
  return 1;
}

bool TKovaScreen::MigrateState() {
  KOVA_TRACK();
  return true;
}

void TKovaScreen::OnNewIntent(TKovaIntent& AIntent) {
  KOVA_TRACK();
  (void)AIntent;
}

void TKovaScreen::OnFileOpen(const TKovaContentHandle& AContent) {
  KOVA_TRACK();
  (void)AContent;
}

void TKovaScreen::OnNavigationResult(const TKovaStateBundle& AResult) {
  KOVA_TRACK();
  (void)AResult;
}

void TKovaScreen::OnThemeChanged() { KOVA_TRACK(); }

void TKovaScreen::OnLocaleChanged() { KOVA_TRACK(); }

void TKovaScreen::OnImmersiveModeChanged(bool AEnabled) {
  KOVA_TRACK();
  (void)AEnabled;
}

// This base has no native window: the handle is 0, CreateWnd and DestroyWnd do nothing, and there
// is no native parent control.
uint64_t TKovaScreen::GetNativeHandle() {
  KOVA_TRACK();
  return 0;
}

void TKovaScreen::CreateWnd() { KOVA_TRACK(); }

void TKovaScreen::DestroyWnd() { KOVA_TRACK(); }

TKovaControl* TKovaScreen::GetNativeParentControl() const {
  KOVA_TRACK();
  return nullptr;
}

}  // namespace Kova
