#include "Kova.Navigation.Win.StackManager.h"

#include "Kova.Platform.Exception.h"
#include "Kova.View.Theater.h"
#include "zorit.tracking.h"

namespace Kova {

TWinScreenAdapter::TWinScreenAdapter(TKovaObject* AOwner, TWinStackManager* AScreenStack,
                                     const TKovaScreenClass& AScreenClass, const TKovaStateBundle* AParams)
    : TKovaObject(AOwner), FScreenStack(AScreenStack) {
  KOVA_TRACK();
  FScreen = AScreenClass.Create(this);
  if (AParams) FScreen->DoApplyNavigationParams(*AParams);
  TKovaStage* stage = FScreenStack ? FScreenStack->Stage() : nullptr;
  FScreen->SetStage(stage);
  // Built before it has a parent: the Windows screen adopts the controls
  // once its window exists.
  FScreen->EnsureBuilt();
  if (stage && stage->ContentView()) {
    FScreen->SetParent(stage->ContentView());
    FScreen->Align(alClient);
    FScreen->Realign();
  }
}

void TWinScreenAdapter::Attach() {
  KOVA_TRACK();
  if (FIsAttached || !FScreen || !FScreenStack || FScreenStack->ContainerHandle() == 0) return;
  FNativeHandle = FScreen->GetNativeHandle();
  if (FNativeHandle == 0) return;
  TWinStackManager::PlaceInContainer(FNativeHandle, FScreenStack->ContainerHandle());
  FIsAttached = true;
}

void TWinScreenAdapter::Detach() {
  KOVA_TRACK();
  if (!FIsAttached) return;
  // No control of the leaving screen keeps the keyboard focus.
  if (FScreenStack && FScreenStack->Stage()) TWinStackManager::FocusStage(FScreenStack->Stage());
  if (FNativeHandle == 0) return;
  FScreen->Visible(false);
  TWinStackManager::ShowNativeWindow(FNativeHandle, false);
  TWinStackManager::TakeOutOfContainer(FNativeHandle);
  FNativeHandle = 0;
  FIsAttached = false;
}

void TWinScreenAdapter::NotifyWillAppear() {
  KOVA_TRACK();
  if (FScreen) FScreen->DoScreenWillAppear();
}

void TWinScreenAdapter::NotifyDidAppear() {
  KOVA_TRACK();
  if (FScreen) FScreen->DoScreenDidAppear();
}

void TWinScreenAdapter::NotifyWillDisappear() {
  KOVA_TRACK();
  if (FScreen) FScreen->DoScreenWillDisappear();
}

void TWinScreenAdapter::NotifyDidDisappear() {
  KOVA_TRACK();
  if (FScreen) FScreen->DoScreenDidDisappear();
}

void TWinScreenAdapter::Resize(int AWidth, int AHeight) {
  KOVA_TRACK();
  if (FIsAttached && FNativeHandle != 0) TWinStackManager::SizeNativeWindow(FNativeHandle, AWidth, AHeight);
}

void TWinScreenAdapter::BeforeDestruction() {
  KOVA_TRACK();
  if (FIsAttached) Detach();
  // On Windows this destroys the screen's window; the owned screen goes next.
  if (FScreen) FScreen->SetParent(nullptr);
  TKovaObject::BeforeDestruction();
}

TWinStackManager::TWinStackManager(TKovaObject* AOwner, TTheater* ATheater)
    : TKovaComponent(AOwner), FTheater(ATheater) {
  KOVA_TRACK();
  if (!FTheater) throw Exception("TWinStackManager.Create: ATheater is not assigned");
  TKovaStage* stage = FTheater->CreateStage();
  if (!stage) throw Exception("TWinStackManager.Create: theater CreateStage returned nil");
  // A stage of another platform stays with the theater.
  if (!IsPlatformStage(stage)) throw Exception("TWinStackManager.Create: acquired stage must be TWinStage");
  FStage = stage;
  FTheater->SetActiveStage(FStage);
  FContainerHandle = ContainerHandleOf(FStage);
  if (FContainerHandle == 0) {
    FTheater->ReleaseStage(FStage);
    FStage = nullptr;
    throw Exception("TWinStackManager.Create: container handle is invalid");
  }
  FTheater->Show();
}

void* TWinStackManager::WindowHandle() const {
  KOVA_TRACK();
  return FTheater ? FTheater->GetNativeWindowHandle() : nullptr;
}

void TWinStackManager::HideTopAdapter(TWinScreenAdapter* AAdapter) {
  KOVA_TRACK();
  AAdapter->NotifyWillDisappear();
  AAdapter->Detach();
  AAdapter->NotifyDidDisappear();
}

void TWinStackManager::PushScreen(const TKovaScreenClass& AScreenClass, const TKovaStateBundle* AParams,
                                  bool AAnimated) {
  KOVA_TRACK();
  (void)AAnimated;
  // The covered screen stays in the stack, built, without a window parent.
  if (TWinScreenAdapter* top = GetTopAdapter()) HideTopAdapter(top);
  auto* adapter = New<TWinScreenAdapter>(this, this, AScreenClass, AParams);
  FAdapters.push_back(adapter);
  adapter->NotifyWillAppear();
  adapter->Attach();
  adapter->NotifyDidAppear();
}

void TWinStackManager::SetRootScreen(const TKovaScreenClass& AScreenClass) {
  KOVA_TRACK();
  if (!AScreenClass) return;
  while (TWinScreenAdapter* top = GetTopAdapter()) {
    HideTopAdapter(top);
    FAdapters.pop_back();
    top->Free();
  }
  PushScreen(AScreenClass, nullptr, false);
}

void TWinStackManager::SuspendScreen() {
  KOVA_TRACK();
  if (FStage) FStage->Visible(false);
  TWinScreenAdapter* top = GetTopAdapter();
  if (!top) return;
  top->NotifyWillDisappear();
  if (FStage) FocusStage(FStage);
  top->Screen()->Visible(false);
  if (top->NativeHandle() != 0) ShowNativeWindow(top->NativeHandle(), false);
  top->NotifyDidDisappear();
}

void TWinStackManager::ResumeScreen() {
  KOVA_TRACK();
  if (FStage) {
    FStage->Visible(true);
    FStage->Activate();
    if (FTheater) FTheater->SetActiveStage(FStage);
    // The keys go to the stage now shown, not to the one just left; the
    // screen's hooks below may still give the focus to one of its controls.
    FocusStage(FStage);
  }
  TWinScreenAdapter* top = GetTopAdapter();
  if (!top) return;
  top->NotifyWillAppear();
  if (top->NativeHandle() != 0) {
    ShowNativeWindow(top->NativeHandle(), true);
    if (FContainerHandle != 0) {
      int width = 0, height = 0;
      ClientSizeOf(FContainerHandle, width, height);
      top->Resize(width, height);
    }
  }
  top->Screen()->Visible(true);
  top->NotifyDidAppear();
  UpdateToolbar(top->Screen());
}

bool TWinStackManager::CanGoBack() const {
  KOVA_TRACK();
  return FAdapters.size() > 1;
}

int TWinStackManager::GetStackDepth() const {
  KOVA_TRACK();
  return static_cast<int>(FAdapters.size());
}

void TWinStackManager::UpdateToolbar(TKovaScreen* AScreen) {
  KOVA_TRACK();
  if (!AScreen) return;
  // There is no toolbar: the screen's options come into being for it and
  // nothing is shown; the window title stays.
  AScreen->NavigationOptions();
}

TWinScreenAdapter* TWinStackManager::GetTopAdapter() const {
  KOVA_TRACK();
  return FAdapters.empty() ? nullptr : FAdapters.back();
}

void TWinStackManager::BeforeDestruction() {
  KOVA_TRACK();
  // The stage goes first; the screens' parent view is the theater's and
  // outlives it.
  if (FTheater && FStage) FTheater->ReleaseStage(FStage);
  FStage = nullptr;
  while (!FAdapters.empty()) {
    TWinScreenAdapter* adapter = FAdapters.back();
    FAdapters.pop_back();
    adapter->Free();
  }
  TKovaComponent::BeforeDestruction();
}

}  // namespace Kova
