/*
 * Models a top-level window as a list of stages with at most one active, and passes requests about
 * content on to the active one. CreateStage makes, names, configures and lists a stage; a stage
 * being freed comes back through ForgetStage, which drops it from the list, the saved visibility
 * and the active slot. Caption, window state, colour, key preview and visibility are also kept
 * here, so that later stages can take them over. Two settings objects hold window-chrome flags and
 * report changes through virtual hooks. CreateStage works only in a platform theater that
 * overrides both instance factories.
 */
#include "Kova.View.Theater.h"

#include <algorithm>

#include "Kova.Platform.Math.h"
#include "zorit.tracking.h"

namespace Kova {

TTheaterSettings::TTheaterSettings(TTheater* AOwner) : TOwnerNotifiedSettings(AOwner), FOwner(AOwner) {
  KOVA_TRACK();
}

void TAppKitTheaterSettings::SetTitleBarTransparent(bool Value) {
  KOVA_TRACK();
  Change(FTitleBarTransparent, Value);
}

void TAppKitTheaterSettings::SetTitleBarHidden(bool Value) {
  KOVA_TRACK();
  Change(FTitleBarHidden, Value);
}

void TAppKitTheaterSettings::SetFullSizeContentView(bool Value) {
  KOVA_TRACK();
  Change(FFullSizeContentView, Value);
}

void TAppKitTheaterSettings::SetTrafficLightsHidden(bool Value) {
  KOVA_TRACK();
  Change(FTrafficLightsHidden, Value);
}

void TAppKitTheaterSettings::OwnerNotified() {
  KOVA_TRACK();
  // The hook is virtual: a platform theater applies the flags by overriding it, while the base
  // version does nothing.
  if (FOwner) FOwner->AppKitTheaterSettingsChanged();
}

void TWinTheaterSettings::SetDarkTitleBar(bool Value) {
  KOVA_TRACK();
  Change(FDarkTitleBar, Value);
}

void TWinTheaterSettings::SetMicaBackdrop(bool Value) {
  KOVA_TRACK();
  Change(FMicaBackdrop, Value);
}

void TWinTheaterSettings::SetExtendFrameIntoClient(bool Value) {
  KOVA_TRACK();
  Change(FExtendFrameIntoClient, Value);
}

void TWinTheaterSettings::OwnerNotified() {
  KOVA_TRACK();
  if (FOwner) FOwner->WinTheaterSettingsChanged();
}

TTheater::TTheater(TKovaObject* AOwner) : TKovaObject(AOwner) {
  KOVA_TRACK();
  FAppKit = New<TAppKitTheaterSettings>(this);
  FWindows = New<TWinTheaterSettings>(this);
}

void TTheater::BeforeDestruction() {
  KOVA_TRACK();
  // The lists go first; the stages and views go with the owner tree. A stage
  // that outlives the theater has no theater to tell when it goes.
  for (TKovaStage* stage : FStages) stage->SetTheater(nullptr);
  FStageVisibilityBeforeHide.clear();
  FStages.clear();
  FActiveStage = nullptr;
  TKovaObject::BeforeDestruction();
}

void TTheater::AppKitTheaterSettingsChanged() { KOVA_TRACK(); }

void TTheater::WinTheaterSettingsChanged() { KOVA_TRACK(); }

TKovaMonitor* TTheater::GetMonitor() const {
  KOVA_TRACK();
  return FActiveStage ? FActiveStage->Monitor() : nullptr;
}

void TTheater::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  FCaption = Value;
}

void TTheater::SetWindowState(TWindowState Value) {
  KOVA_TRACK();
  // Stages that exist already are not touched; CreateStage hands the stored state to new ones.
  FWindowState = Value;
}

void TTheater::SetVisible(bool Value) {
  KOVA_TRACK();
  // Stored before any stage is touched, because CreateStage reads it: a stage made while the
  // theater is hidden starts hidden.
  FVisible = Value;
  // With stage A visible and B hidden, hiding saves A as true and B as false; a second hide
  // changes neither entry, and the next show brings back A alone.
  if (!Value) {
    // A stage saved already keeps its entry: hidden again, it would read as
    // hidden, and the next show would restore nothing.
    for (TKovaStage* stage : FStages) {
      FStageVisibilityBeforeHide.try_emplace(stage, stage->GetVisible());
      stage->SetVisible(false);
    }
    return;
  }
  // A filled map means stages were hidden since the last show. Hiding a theater without stages
  // leaves it empty, so the next show falls through to the check below.
  if (!FStageVisibilityBeforeHide.empty()) {
    // A stage created while hidden has no entry and stays hidden.
    for (TKovaStage* stage : FStages) {
      const auto saved = FStageVisibilityBeforeHide.find(stage);
      stage->SetVisible(saved != FStageVisibilityBeforeHide.end() && saved->second);
    }
    // Emptied so that the next hide saves fresh values; try_emplace would otherwise keep these old
    // ones.
    FStageVisibilityBeforeHide.clear();
    return;
  }
  // Nothing was saved, as on a first show. Of two stages created while hidden, neither is visible,
  // so the active one alone is shown; when some stage is visible already, all stay as they are.
  const bool anyVisible =
      std::any_of(FStages.begin(), FStages.end(), [](const TKovaStage* stage) { return stage->GetVisible(); });
  if (!anyVisible && FActiveStage) FActiveStage->SetVisible(true);
}

void TTheater::SetActiveStage(TKovaStage* Value) {
  KOVA_TRACK();
  // Only the pointer changes: handlers set through the theater stay on the former stage, and later
  // reads and writes go to the new one.
  FActiveStage = Value;
}

TKovaStage* TTheater::CreateStageInstance() {
  KOVA_TRACK();
  throw ENotImplemented("TTheater.CreateStageInstance: override in platform Theater");
}

TKovaView* TTheater::CreateContentViewInstance() {
  KOVA_TRACK();
  throw ENotImplemented("TTheater.CreateContentViewInstance: override in platform Theater");
}

std::string TTheater::FreeName(const std::string& AFirstName, const char* ANumberedFormat, int AFirst) const {
  KOVA_TRACK();
  // A released stage's view stays with the theater, and stages other than the
  // last may have gone, so the count alone may name something that exists.
  for (int n = AFirst;; ++n) {
    // With Stage2 gone from three stages, the count is 2 and the search starts at 3: "Stage3" is
    // taken, so "Stage4" is returned. The plain first name is tried only when the search starts at
    // 1.
    std::string name = n == 1 ? AFirstName : Format(ANumberedFormat, n);
    if (!TKovaComponent::FindNamedComponent(*this, name)) return name;
  }
}

TKovaStage* TTheater::CreateStage() {
  KOVA_TRACK();
  // Until the stage is listed and active, a failure frees what was made:
  // the view first, then the stage.
  TOwnedPtr<TKovaStage> stage(CreateStageInstance());
  stage->SetTheater(this);
  stage->AttachToTheater();
  TOwnedPtr<TKovaView> view(CreateContentViewInstance());

  // Both names start from this number but may end apart: after the only stage is released and its
  // view remains, the next pair is "MainStage" and "ContentView2".
  const int number = static_cast<int>(FStages.size()) + 1;
  stage->Name(FreeName("MainStage", "Stage%d", number));
  view->Name(FreeName("ContentView", "ContentView%d", number));
  stage->SetContentView(view.get());
  view->SetParent(stage.get());

  // The stage takes the stored settings before it is listed. Visibility comes last, so a stage
  // that starts visible already has its caption, state and colour.
  stage->ActivateOnShow(FActivateOnShow);
  stage->SetCaption(FCaption);
  stage->SetWindowState(FWindowState);
  stage->SetColor(GetColor());
  stage->KeyPreview(GetKeyPreview());
  stage->SetVisible(FVisible);

  // Listed while the owning pointer still holds the stage, so a failing push_back frees it.
  FStages.push_back(stage.get());
  // This also refills the slot after the active stage was freed, since ForgetStage picks no
  // successor.
  if (!FActiveStage) SetActiveStage(stage.get());
  // Ownership is given up only after the last step that can raise.
  view.release();
  return stage.release();
}

void TTheater::ReleaseStage(TKovaStage* AStage) {
  KOVA_TRACK();
  // The stage leaves the lists as it goes (ForgetStage).
  if (AStage) AStage->Free();
}

void TTheater::ForgetStage(TKovaStage* AStage) {
  KOVA_TRACK();
  // A later stage may get the same address and would otherwise inherit this entry at the next
  // show.
  FStageVisibilityBeforeHide.erase(AStage);
  if (AStage == FActiveStage) FActiveStage = nullptr;
  // The pointer is only compared, never followed, as the stage is on its way out. The remaining
  // stages keep their order, and an unlisted pointer changes nothing.
  FStages.erase(std::remove(FStages.begin(), FStages.end(), AStage), FStages.end());
}

void TTheater::Activate() { KOVA_TRACK(); }

void TTheater::Deactivate() { KOVA_TRACK(); }

void TTheater::Show() {
  KOVA_TRACK();
  // Visibility comes before Activate, so an override activates a window whose stages have been
  // shown.
  SetVisible(true);
  if (FActivateOnShow) Activate();
}

void TTheater::Hide() {
  KOVA_TRACK();
  SetVisible(false);
}

void TTheater::SetBounds(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight) {
  KOVA_TRACK();
  (void)ALeading, (void)ATop, (void)AWidth, (void)AHeight;
  throw ENotImplemented("TTheater.SetBounds: not implemented in base class");
}

void TTheater::SetPosition(KovaPoints ALeading, KovaPoints ATop) {
  KOVA_TRACK();
  (void)ALeading, (void)ATop;
  throw ENotImplemented("TTheater.SetPosition: not implemented in base class");
}

void TTheater::Maximize() {
  KOVA_TRACK();
  throw ENotImplemented("TTheater.Maximize: not implemented in base class");
}

void* TTheater::GetNativeWindowHandle() const {
  KOVA_TRACK();
  return nullptr;
}

TGlassSize TTheater::GetGlassSize() const {
  KOVA_TRACK();
  // Half to even means 2.5 gives 2 and 3.5 gives 4. The client sizes are virtual, so a platform
  // that overrides them gets the right result here without overriding this method.
  return {static_cast<int>(RoundHalfEven(ClientWidth())), static_cast<int>(RoundHalfEven(ClientHeight()))};
}

bool TTheater::TakeScreenshot(const std::string& AIdentifier, const std::string& ADescription) {
  KOVA_TRACK();
  (void)AIdentifier, (void)ADescription;
  throw ENotImplemented("TTheater.TakeScreenshot: not implemented in base class");
}

void TTheater::RepaintWhileBusy() { KOVA_TRACK(); }

void TTheater::RunWhenNotBusy(std::function<void()> AProc) {
  KOVA_TRACK();
  // Runs inside this call, so an exception from AProc reaches the caller; an empty function raises
  // std::bad_function_call.
  AProc();
}

void TTheater::DropQueuedInput() { KOVA_TRACK(); }

KovaPoints TTheater::ClientWidth() const {
  KOVA_TRACK();
  return 0;
}

KovaPoints TTheater::ClientHeight() const {
  KOVA_TRACK();
  return 0;
}

void TTheater::SetAppChromeHeight(const std::string& AId, TKovaEdge AEdge, KovaPoints AHeight) {
  KOVA_TRACK();
  if (FActiveStage) FActiveStage->SetAppChromeHeight(AId, AEdge, AHeight);
}

void TTheater::ClearAppChrome(const std::string& AId) {
  KOVA_TRACK();
  if (FActiveStage) FActiveStage->ClearAppChrome(AId);
}

KovaPoints TTheater::GetAppChromeHeight(TKovaEdge AEdge) const {
  KOVA_TRACK();
  return FActiveStage ? FActiveStage->GetAppChromeHeight(AEdge) : 0;
}

void TTheater::SaveState(TCoreObject* AStateManager) {
  KOVA_TRACK();
  if (!AStateManager) throw Exception("TTheater.SaveState: state manager is not assigned");
}

bool TTheater::RestoreState(TCoreObject* AStateManager) {
  KOVA_TRACK();
  if (!AStateManager) throw Exception("TTheater.RestoreState: state manager is not assigned");
  return true;
}

TKovaView* TTheater::GetContentView() const {
  KOVA_TRACK();
  return FActiveStage ? FActiveStage->ContentView() : nullptr;
}

void TTheater::SetContentView(TKovaView* Value) {
  KOVA_TRACK();
  // A missing stage raises here, whereas the handler setters drop their value silently.
  if (!FActiveStage) throw Exception("TTheater.SetContentView: stage is not assigned");
  FActiveStage->SetContentView(Value);
}

void TTheater::SetKeyPreview(bool Value) {
  KOVA_TRACK();
  // Kept as well as passed on, because CreateStage reads it for stages made later.
  FKeyPreview = Value;
  for (TKovaStage* stage : FStages) stage->KeyPreview(Value);
}

void TTheater::SetColor(TAlphaColor Value) {
  KOVA_TRACK();
  FColor = Value;
  for (TKovaStage* stage : FStages) stage->SetColor(Value);
}

KovaPoints TTheater::GetWidth() const {
  KOVA_TRACK();
  return 0;
}

KovaPoints TTheater::GetHeight() const {
  KOVA_TRACK();
  return 0;
}

TKeyEvent TTheater::GetOnKeyDown() const {
  KOVA_TRACK();
  // Without an active stage the null pointer becomes an empty function, so callers must test the
  // result before calling it.
  return FActiveStage ? FActiveStage->OnKeyDown : nullptr;
}

TKeyEvent TTheater::GetOnKeyUp() const {
  KOVA_TRACK();
  return FActiveStage ? FActiveStage->OnKeyUp : nullptr;
}

TKeyPressEvent TTheater::GetOnKeyPress() const {
  KOVA_TRACK();
  return FActiveStage ? FActiveStage->OnKeyPress : nullptr;
}

TWindowSizeChangeEvent TTheater::GetOnSizeChanged() const {
  KOVA_TRACK();
  return FActiveStage ? FActiveStage->OnSizeChanged : nullptr;
}

TContentAreaChangeEvent TTheater::GetOnContentAreaChanged() const {
  KOVA_TRACK();
  return FActiveStage ? FActiveStage->OnContentAreaChanged : nullptr;
}

void TTheater::SetOnKeyDown(const TKeyEvent& Value) {
  KOVA_TRACK();
  // The handler lives on the stage, not here: set it after a stage is active, and set it again
  // when another stage takes over.
  if (FActiveStage) FActiveStage->OnKeyDown = Value;
}

void TTheater::SetOnKeyUp(const TKeyEvent& Value) {
  KOVA_TRACK();
  if (FActiveStage) FActiveStage->OnKeyUp = Value;
}

void TTheater::SetOnKeyPress(const TKeyPressEvent& Value) {
  KOVA_TRACK();
  if (FActiveStage) FActiveStage->OnKeyPress = Value;
}

void TTheater::SetOnSizeChanged(const TWindowSizeChangeEvent& Value) {
  KOVA_TRACK();
  if (FActiveStage) FActiveStage->OnSizeChanged = Value;
}

void TTheater::SetOnContentAreaChanged(const TContentAreaChangeEvent& Value) {
  KOVA_TRACK();
  if (FActiveStage) FActiveStage->OnContentAreaChanged = Value;
}

}  // namespace Kova
