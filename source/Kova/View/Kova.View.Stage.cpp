/*
 * Works out how much of a stage its content view may use and refits the view when chrome, keyboard
 * or size changes. A chrome or keyboard change is stored first; RefreshContentArea then turns the
 * stored state into padding and, for a view that is not client-aligned, into bounds. A size change
 * takes its own path through UpdateLayoutForSizeChange. Settings objects made in the constructor
 * send change notices back to the stage through OwnerNotified. The runtime is reached only through
 * two function pointers, which may be null.
 */
#include "Kova.View.Stage.h"

#include <algorithm>

#include "Kova.Core.Threading.Safe.h"
#include "Kova.View.Theater.h"
#include "zorit.tracking.h"

namespace Kova {

// Filled in at start-up, read on the main thread.
std::atomic<TViewApplicationFunction> ViewApplicationFunction{nullptr};
std::atomic<TViewApplicationStartedFunction> ViewApplicationStartedFunction{nullptr};

IViewApplication* StartedViewApplication() {
  KOVA_TRACK();
  const TViewApplicationStartedFunction started = ViewApplicationStartedFunction.load();
  const TViewApplicationFunction application = ViewApplicationFunction.load();
  // The order matters: started() is asked first, because the application function raises while no
  // application is started.
  return started && application && started() ? &application() : nullptr;
}

IViewApplication* CurrentViewApplication() {
  KOVA_TRACK();
  const TViewApplicationFunction application = ViewApplicationFunction.load();
  return application ? &application() : nullptr;
}

// The stage is passed on as the object's owner and also kept with its own type, so that each
// OwnerNotified can call the stage's hook without a cast.
TStageSettings::TStageSettings(TKovaStage* AOwner) : TOwnerNotifiedSettings(AOwner), FOwner(AOwner) {
  KOVA_TRACK();
}

void TVisibleBarSettings::SetVisible(bool Value) {
  KOVA_TRACK();
  // Change calls OwnerNotified only for a value that differs. FVisible starts as true, so
  // SetVisible(true) on a new bar tells nobody, while SetVisible(false) reaches the stage.
  Change(FVisible, Value);
}

void TSystemStripSettings::OwnerNotified() {
  KOVA_TRACK();
  if (FOwner) FOwner->SystemStripSettingsChanged();
}

void TNavigationBarSettings::OwnerNotified() {
  KOVA_TRACK();
  if (FOwner) FOwner->NavigationBarSettingsChanged();
}

void TTabBarSettings::OwnerNotified() {
  KOVA_TRACK();
  if (FOwner) FOwner->TabBarSettingsChanged();
}

void TImmersiveSettings::SetActive(bool Value) {
  KOVA_TRACK();
  Change(FActive, Value);
}

void TImmersiveSettings::OwnerNotified() {
  KOVA_TRACK();
  if (FOwner) FOwner->ImmersiveSettingsChanged();
  // FActive already holds the new value here, so a handler that sets the same value again returns
  // from Change at once instead of looping.
  if (OnChanged) OnChanged(this);
}

void TUIKitStageSettings::SetHomeIndicatorAutoHide(bool Value) {
  KOVA_TRACK();
  Change(FHomeIndicatorAutoHide, Value);
}

void TUIKitStageSettings::SetPrefersLargeTitles(bool Value) {
  KOVA_TRACK();
  Change(FPrefersLargeTitles, Value);
}

void TUIKitStageSettings::SetNavigationBarTranslucent(bool Value) {
  KOVA_TRACK();
  Change(FNavigationBarTranslucent, Value);
}

void TUIKitStageSettings::SetTabBarTranslucent(bool Value) {
  KOVA_TRACK();
  Change(FTabBarTranslucent, Value);
}

void TUIKitStageSettings::SetHidesBarsOnTap(bool Value) {
  KOVA_TRACK();
  Change(FHidesBarsOnTap, Value);
}

void TUIKitStageSettings::SetHidesBarsOnSwipe(bool Value) {
  KOVA_TRACK();
  Change(FHidesBarsOnSwipe, Value);
}

void TUIKitStageSettings::OwnerNotified() {
  KOVA_TRACK();
  if (FOwner) FOwner->UIKitStageSettingsChanged();
}

void TAndroidStageSettings::SetGestureBarHidden(bool Value) {
  KOVA_TRACK();
  Change(FGestureBarHidden, Value);
}

void TAndroidStageSettings::SetGestureBarTranslucent(bool Value) {
  KOVA_TRACK();
  Change(FGestureBarTranslucent, Value);
}

void TAndroidStageSettings::SetGestureBarContrastEnforced(bool Value) {
  KOVA_TRACK();
  Change(FGestureBarContrastEnforced, Value);
}

void TAndroidStageSettings::SetImmersiveSticky(bool Value) {
  KOVA_TRACK();
  Change(FImmersiveSticky, Value);
}

void TAndroidStageSettings::SetFitsSystemWindows(bool Value) {
  KOVA_TRACK();
  Change(FFitsSystemWindows, Value);
}

void TAndroidStageSettings::OwnerNotified() {
  KOVA_TRACK();
  if (FOwner) FOwner->AndroidStageSettingsChanged();
}

TKovaStage::TKovaStage(TKovaObject* AOwner) : TKovaView(AOwner) {
  KOVA_TRACK();
  FSystemStrip = New<TSystemStripSettings>(this);
  FNavigationBar = New<TNavigationBarSettings>(this);
  FTabBar = New<TTabBarSettings>(this);
  FImmersive = New<TImmersiveSettings>(this);
  FSafeAreaInsets = New<TSafeAreaInsets>(this);
  FUIKit = New<TUIKitStageSettings>(this);
  FAndroid = New<TAndroidStageSettings>(this);
}

// Delegating first means the settings objects exist before the bounds are set.
TKovaStage::TKovaStage(TKovaObject* AOwner, KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight)
    : TKovaStage(AOwner) {
  KOVA_TRACK();
  SetBoundsWhenCreated(X, Y, AWidth, AHeight);
}

void TKovaStage::AfterConstruction() {
  KOVA_TRACK();
  TKovaView::AfterConstruction();
  // Here rather than in the constructor: a stage that fails to build is freed
  // through BeforeDestruction, which takes it off the list again.
  if (IViewApplication* application = StartedViewApplication()) application->RegisterStage(this);
}

void TKovaStage::BeforeDestruction() {
  KOVA_TRACK();
  // The theater and the application hold plain pointers to the stage, so both must drop them
  // before teardown goes on.
  if (FTheater) FTheater->ForgetStage(this);
  if (IViewApplication* application = StartedViewApplication()) application->UnregisterStage(this);
  // Handlers go before the base teardown, so nothing it triggers can call into user code with a
  // half-destroyed stage.
  OnSizeChanged = nullptr;
  OnMoved = nullptr;
  OnOrientationChanged = nullptr;
  OnKeyboardStateChanged = nullptr;
  OnContentAreaChanged = nullptr;
  OnClick = nullptr;
  FContentChrome.clear();
  // With the registry empty, an UnregisterBranch call during the base teardown returns at once.
  FControlRegistry.clear();
  TKovaView::BeforeDestruction();
}

void TKovaStage::Notification(TKovaComponent* AComponent, TOperation operation) {
  KOVA_TRACK();
  TKovaView::Notification(AComponent, operation);
  // Only the pointer is cleared; padding and chrome entries stay as they are for the next content
  // view.
  if (operation == opRemove && AComponent == FContentView) FContentView = nullptr;
}

void TKovaStage::DoClick() {
  KOVA_TRACK();
  if (OnClick) OnClick(this);
}

void TKovaStage::SetPosition(TWindowPosition Value) {
  KOVA_TRACK();
  FPosition = Value;
}

void TKovaStage::SetBorderStyle(TWindowBorderStyle Value) {
  KOVA_TRACK();
  FBorderStyle = Value;
}

void TKovaStage::SetWindowState(TWindowState Value) {
  KOVA_TRACK();
  FWindowState = Value;
}

// Stores the pointer only. BeforeDestruction calls through it, so a theater that goes away before
// the stage has to be replaced or set to nil here first.
void TKovaStage::SetTheater(TTheater* ATheater) {
  KOVA_TRACK();
  FTheater = ATheater;
}

void TKovaStage::SetContentView(TKovaView* Value) {
  KOVA_TRACK();
  if (Value == FContentView) return;
  // Stage and view each hear of the other's end: the stage forgets a freed
  // view, and a freed stage leaves the view's list.
  if (FContentView) {
    FContentView->RemoveFreeNotification(this);
    RemoveFreeNotification(FContentView);
  }
  // Set before the placement below, because PositionContentView works on FContentView and not on
  // an argument.
  FContentView = Value;
  if (!Value) return;
  Value->FreeNotification(this);
  FreeNotification(Value);
  // A client-aligned view is fitted into the padding by the alignment.
  if (Value->Align() == alClient) return;
  // The align kind is dropped for good: UpdateLayoutForSizeChange places only views with alNone by
  // explicit bounds.
  Value->SetAlign(alNone);
  PositionContentView();
}

TKovaRect TKovaStage::CalculateAvailableRect() const {
  KOVA_TRACK();
  TKovaRect rect{0, 0, Width(), Height()};
  const KovaPoints top = GetAppChromeHeight(TKovaEdge::Top);
  const KovaPoints bottom = GetAppChromeHeight(TKovaEdge::Bottom);
  rect.Top += top;
  rect.Height -= top + bottom;
  // With a height of 600, chrome of 50 at the top and 40 at the bottom and a keyboard of 200, Top
  // is 50 and Height is 600 - 90 - 200 = 310. A keyboard of 550 would give -40, which becomes 0.
  if (FKeyboardVisible && FKeyboardHeight > 0) rect.Height = std::max<KovaPoints>(rect.Height - FKeyboardHeight, 0);
  return rect;
}

void TKovaStage::PositionContentView() {
  KOVA_TRACK();
  if (!FContentView) return;
  const TKovaRect rect = CalculateAvailableRect();
  FContentView->SetBounds(rect.Leading, rect.Top, rect.Width, rect.Height);
}

void TKovaStage::DoSizeChanged(KovaPoints NewWidth, KovaPoints NewHeight) {
  KOVA_TRACK();
  UpdateLayoutForSizeChange(NewWidth, NewHeight);
  if (OnSizeChanged) OnSizeChanged(this, NewWidth, NewHeight);
}

void TKovaStage::UpdateLayoutForSizeChange(KovaPoints AWidth, KovaPoints AHeight) {
  KOVA_TRACK();
  if (AWidth == Width() && AHeight == Height()) return;
  // The new size must be stored before the view is placed, since CalculateAvailableRect reads
  // Width and Height.
  InternalUpdateSize(AWidth, AHeight);
  // Aligned content views follow through the realignment.
  if (FContentView && FContentView->Align() == alNone) PositionContentView();
}

void TKovaStage::DoMoved(KovaPoints NewLeading, KovaPoints NewTop) {
  KOVA_TRACK();
  // There is no test for an unchanged position, so OnMoved also follows a move to the same place.
  InternalUpdatePosition(NewLeading, NewTop);
  if (OnMoved) OnMoved(this, NewLeading, NewTop);
}

void TKovaStage::DoOrientationChanged(TScreenOrientation NewOrientation) {
  KOVA_TRACK();
  if (OnOrientationChanged) OnOrientationChanged(this, NewOrientation);
}

void TKovaStage::DoKeyboardStateChanged(bool AKeyboardVisible, KovaPoints AKeyboardHeight) {
  KOVA_TRACK();
  // Stored before the layout step, which reads these fields; OnKeyboardStateChanged comes last,
  // when the content view is already fitted.
  FKeyboardVisible = AKeyboardVisible;
  FKeyboardHeight = AKeyboardHeight;
  UpdateLayoutForKeyboard(AKeyboardVisible, AKeyboardHeight);
  if (OnKeyboardStateChanged) OnKeyboardStateChanged(this, AKeyboardVisible, AKeyboardHeight);
}

void TKovaStage::UpdateLayoutForKeyboard(bool AVisible, KovaPoints AHeight) {
  KOVA_TRACK();
  // The stored keyboard state decides; the arguments are for overrides.
  (void)AVisible;
  (void)AHeight;
  RefreshContentArea();
  // Runs also without a content view, when RefreshContentArea has returned early.
  UpdateBounds();
}

void TKovaStage::RefreshContentArea() {
  KOVA_TRACK();
  // Without a content view the padding stays as it was and OnContentAreaChanged is not raised.
  if (!FContentView) return;
  KovaPoints bottom = GetAppChromeHeight(TKovaEdge::Bottom);
  if (FKeyboardVisible && FKeyboardHeight > 0) bottom += FKeyboardHeight;
  // Both paddings are written before Realign, which fits a client-aligned view into them. Chrome
  // of 50 and 40 with a keyboard of 200 gives Top 50 and Bottom 240, the same area
  // CalculateAvailableRect yields.
  Padding().Top = GetAppChromeHeight(TKovaEdge::Top);
  Padding().Bottom = bottom;
  if (FContentView->Align() == alClient)
    Realign();
  else
    PositionContentView();
  if (OnContentAreaChanged) OnContentAreaChanged(this);
}

void TKovaStage::SetAppChromeHeight(const std::string& AId, TKovaEdge AEdge, KovaPoints AHeight) {
  KOVA_TRACK();
  // The edge is replaced along with the height, so an id moved from top to bottom frees its space
  // at the top. "Bar" and "bar" are one entry.
  FContentChrome[AId] = TAppChromeEntry{AEdge, AHeight};
  RefreshContentArea();
}

void TKovaStage::ClearAppChrome(const std::string& AId) {
  KOVA_TRACK();
  if (FContentChrome.erase(AId) == 0) return;
  RefreshContentArea();
}

KovaPoints TKovaStage::GetAppChromeHeight(TKovaEdge AEdge) const {
  KOVA_TRACK();
  // Entries at one edge overlap: the tallest decides.
  KovaPoints height = 0;
  // Entries of 30 and 50 at the top give 50. As the search starts at 0, a negative height never
  // counts.
  for (const auto& [id, entry] : FContentChrome)
    if (entry.Edge == AEdge && entry.Height > height) height = entry.Height;
  return height;
}

void TKovaStage::RegisterControl(const std::string& ID, TKovaControl* Control) {
  KOVA_TRACK();
  if (ID.empty() || !Control) return;
  // When the ID is already there in another case, the key keeps its first spelling and only the
  // control changes.
  FControlRegistry.insert_or_assign(ID, Control);
}

void TKovaStage::UnregisterControl(const std::string& ID) {
  KOVA_TRACK();
  FControlRegistry.erase(ID);
}

void TKovaStage::UnregisterBranch(TKovaControl* ABranch) {
  KOVA_TRACK();
  if (FControlRegistry.empty()) return;
  // Another control may hold the ID by now; its entry stays.
  const auto entry = FControlRegistry.find(ABranch->ID());
  // If A and then B registered under "ok", the entry names B, and taking out A's branch leaves it
  // alone.
  if (entry != FControlRegistry.end() && entry->second == ABranch) FControlRegistry.erase(entry);
  // Goes down the whole subtree, also below a control that has no entry of its own. ABranch must
  // not be nil.
  for (int i = 0; i < ABranch->GetChildCount(); ++i) UnregisterBranch(ABranch->GetChild(i));
}

void TKovaStage::Activate() { KOVA_TRACK(); }

void TKovaStage::Maximize() {
  KOVA_TRACK();
  // Goes through the virtual setter, so a stage that overrides SetWindowState also handles
  // Maximize.
  SetWindowState(wsMaximized);
}

void TKovaStage::ProcessWindowClose() {
  KOVA_TRACK();
  // CurrentViewApplication, not StartedViewApplication: a close before the runtime has started
  // raises instead of being ignored.
  IViewApplication* application = CurrentViewApplication();
  if (!application) return;
  const std::vector<TTheater*>& theaters = application->Theaters();
  // With other theaters open the application goes on.
  if (theaters.size() == 1 && theaters.front() && theaters.front()->ActiveStage() == this)
    TGlobalShutdownManager::InitiateShutdown();
}

// This hook and the five settings hooks below carry no arguments: they run after the value is
// stored, so an override reads it from the settings object.
void TKovaStage::SystemStripSettingsChanged() { KOVA_TRACK(); }

void TKovaStage::NavigationBarSettingsChanged() { KOVA_TRACK(); }

void TKovaStage::TabBarSettingsChanged() { KOVA_TRACK(); }

void TKovaStage::ImmersiveSettingsChanged() { KOVA_TRACK(); }

void TKovaStage::UIKitStageSettingsChanged() { KOVA_TRACK(); }

void TKovaStage::AndroidStageSettingsChanged() { KOVA_TRACK(); }

bool TKovaStage::IsTopLevelWindow() const {
  KOVA_TRACK();
  return true;
}

}  // namespace Kova
