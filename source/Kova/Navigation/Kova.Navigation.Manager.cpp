/*
 * Moves the display between destinations and keeps the presenters in step with it. FDestinations
 * and FStackManagers are matched by index once the infrastructure is built, so one index picks
 * both a destination and its stack. A selection by id or from a presenter goes through
 * SelectDestinationByIndex, which builds what is needed and then calls SwitchToDestination.
 * FActiveDestination is set by the first declaration, while FCurrentDestinationIndex and
 * FActiveStackManager stay unset until something is really shown.
 */
#include "Kova.Navigation.Manager.h"

#include <algorithm>

#include "Kova.Navigation.Win.Presenter.h"
#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

// Takes an index out of range, so SwitchToDestination can pass the -1 that means nothing is shown
// yet.
TWinStackManager* TKovaNavigationManager::StackManager(int AIndex) const {
  KOVA_TRACK();
  return AIndex >= 0 && AIndex < static_cast<int>(FStackManagers.size()) ? FStackManagers[AIndex] : nullptr;
}

int TKovaNavigationManager::FindDestinationIndexById(const std::string& AId) const {
  KOVA_TRACK();
  for (size_t i = 0; i < FDestinations.size(); ++i)
    if (SameText(FDestinations[i]->Id(), AId)) return static_cast<int>(i);
  return -1;
}

void TKovaNavigationManager::AddDestination(const TNavItem& ANavItem) {
  KOVA_TRACK();
  // All checks come before the push_back, so a refused item leaves the list as it was.
  if (ANavItem.Id.empty()) throw Exception("TKovaNavigationManager.AddDestination: NavItem Id cannot be empty");
  if (!ANavItem.ScreenClass)
    throw Exception("TKovaNavigationManager.AddDestination: root screen class missing for \"" + ANavItem.Id + "\"");
  if (FindDestinationIndexById(ANavItem.Id) >= 0)
    throw Exception("TKovaNavigationManager.AddDestination: destination \"" + ANavItem.Id + "\" already exists");
  FDestinations.push_back(TKovaDestination::FromNavItem(ANavItem));
  // The first destination declared is the active one until a switch.
  if (!FActiveDestination) SetActiveDestination(FDestinations.back().get());
  // Later additions need their stack manager at once, because SwitchToDestination checks its index
  // against FStackManagers. A fourth destination has index 3, which equals the size of a list of
  // three managers, so its manager goes to the end.
  if (FInfrastructureCreated) {
    CreateStackManagerForDestination(DestinationCount() - 1);
    NotifyPresentersDestinationsChanged();
  }
}

void TKovaNavigationManager::AddDestinations(const std::vector<TNavItem>& ANavItems) {
  KOVA_TRACK();
  // A refused item ends the loop by its exception; the items before it stay declared.
  for (const TNavItem& item : ANavItems) AddDestination(item);
}

void TKovaNavigationManager::ClearDestinations() {
  KOVA_TRACK();
  // Reset before anything is freed, so a call nested in the teardown finds nothing shown and
  // CanGoBack false.
  FActiveStackManager = nullptr;
  FCurrentDestinationIndex = -1;
  FInfrastructureCreated = false;
  // Presenters go before the stack managers, because the default menu presenter points at the
  // first one and has its bar on that one's window.
  while (!FPresenters.empty()) {
    TBaseDestinationPresenter* presenter = FPresenters.back();
    // Taken off the list before Free, so the list holds no freed presenter while its teardown
    // runs.
    FPresenters.pop_back();
    presenter->Free();
  }
  while (!FStackManagers.empty()) {
    TWinStackManager* stackManager = FStackManagers.back();
    FStackManagers.pop_back();
    stackManager->Free();
  }
  // Must run while the destinations still exist, since it clears IsActive on the old one.
  // Listeners get OnDestinationChanged with a null destination if one was active.
  SetActiveDestination(nullptr);
  for (auto& destination : FDestinations) destination->PlatformScreenStack = nullptr;
  FDestinations.clear();
}

void TKovaNavigationManager::SelectDestination(const std::string& ADestinationId) {
  KOVA_TRACK();
  const int index = FindDestinationIndexById(ADestinationId);
  if (index < 0)
    throw Exception("TKovaNavigationManager.SelectDestination: destination \"" + ADestinationId + "\" not found");
  SelectDestinationByIndex(index);
}

void TKovaNavigationManager::SelectDestinationByIndex(int AIndex) {
  KOVA_TRACK();
  if (AIndex < 0 || AIndex >= DestinationCount())
    throw Exception(Format("TKovaNavigationManager.SelectDestinationByIndex: index %d out of range", AIndex));
  // The first call already shows the initial destination. With destination 0 initial and AIndex 2,
  // destination 0 gets its root screen and is then suspended by the switch below; with AIndex 0
  // that switch returns at once.
  EnsureInfrastructure();
  SwitchToDestination(AIndex);
}

int TKovaNavigationManager::ActiveDestinationIndex() const {
  KOVA_TRACK();
  for (size_t i = 0; i < FDestinations.size(); ++i)
    if (FDestinations[i].get() == FActiveDestination) return static_cast<int>(i);
  return -1;
}

bool TKovaNavigationManager::CanGoBack() const {
  KOVA_TRACK();
  return FActiveStackManager && FActiveStackManager->CanGoBack();
}

void TKovaNavigationManager::AddPresenter(TBaseDestinationPresenter* APresenter) {
  KOVA_TRACK();
  if (!APresenter) throw Exception("TKovaNavigationManager.AddPresenter: presenter cannot be nil");
  if (std::find(FPresenters.begin(), FPresenters.end(), APresenter) != FPresenters.end())
    throw Exception("TKovaNavigationManager.AddPresenter: presenter already registered");
  // Replaces any handler the presenter had. The index it reports is one in FDestinations, so it
  // needs no translation.
  APresenter->OnDestinationSelected = [this](TCoreObject*, int AIndex) { SelectDestinationByIndex(AIndex); };
  FPresenters.push_back(APresenter);
  // Before the build a presenter is only registered; EnsureInfrastructure fills it later.
  if (!FInfrastructureCreated) return;
  APresenter->PopulateDestinations(BuildDestinationArray());
  // The default presenter arrives here during the build, when the index is still -1, and learns
  // the active index from the switch that ends the build.
  if (FCurrentDestinationIndex >= 0) APresenter->SetActiveIndex(FCurrentDestinationIndex);
}

bool TKovaNavigationManager::HandleMenuCommand(uint16_t ACommandId) {
  KOVA_TRACK();
  // By index: a command may change the presenters.
  for (size_t i = 0; i < FPresenters.size(); ++i)
    if (FPresenters[i]->HandleMenuCommand(ACommandId)) return true;
  return false;
}

bool TKovaNavigationManager::HandleCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK();
  // By index, with the size read on each pass, so a handler that changes the presenters leaves no
  // iterator to go stale.
  for (size_t i = 0; i < FPresenters.size(); ++i)
    if (FPresenters[i]->HandleCtrlAccelerator(AVirtualKey)) return true;
  return false;
}

void TKovaNavigationManager::DoNavigationStackChanged() {
  KOVA_TRACK();
  if (OnNavigationStackChanged) OnNavigationStackChanged(this, CanGoBack());
}

void TKovaNavigationManager::EnsureInfrastructure() {
  KOVA_TRACK();
  // With no destinations the flag stays false, so a later selection still builds.
  if (FInfrastructureCreated || FDestinations.empty()) return;
  if (FTheaters.empty()) throw Exception("TKovaNavigationManager.EnsureInfrastructure: no theaters registered");
  // Set before the building starts, so a selection nested in it does not build a second time.
  FInfrastructureCreated = true;
  FCurrentDestinationIndex = -1;
  for (int i = 0; i < DestinationCount(); ++i) CreateStackManagerForDestination(i);
  // A presenter of a class derived from TWinMenuPresenter also counts, and keeps the default one
  // from being made.
  const bool hasMenuPresenter = std::any_of(FPresenters.begin(), FPresenters.end(), [](auto* presenter) {
    return dynamic_cast<TWinMenuPresenter*>(presenter) != nullptr;
  });
  if (!hasMenuPresenter) CreateDefaultPresenter();
  NotifyPresentersDestinationsChanged();
  // An InitialDestinationId that matches nothing gives -1, which becomes index 0 below and not the
  // active destination.
  int initial = InitialDestinationId.empty() ? ActiveDestinationIndex() : FindDestinationIndexById(InitialDestinationId);
  SwitchToDestination(std::max(initial, 0));
}

void TKovaNavigationManager::CreateStackManagerForDestination(int AIndex) {
  KOVA_TRACK();
  TTheater* theater = FTheaters.empty() ? nullptr : FTheaters.front();
  if (!theater)
    throw Exception("TKovaNavigationManager.CreateStackManagerForDestination: theater is not assigned");
  auto* stackManager = New<TWinStackManager>(this, theater);
  // Hidden until its destination is shown.
  stackManager->SuspendScreen();
  // The callers pass the next free index, such as 2 when two managers exist, so the new one is
  // appended. A lower index is inserted in place to stay in line with FDestinations.
  if (AIndex >= static_cast<int>(FStackManagers.size()))
    FStackManagers.push_back(stackManager);
  else
    FStackManagers.insert(FStackManagers.begin() + AIndex, stackManager);
  FDestinations[AIndex]->PlatformScreenStack = stackManager;
}

void TKovaNavigationManager::CreateDefaultPresenter() {
  KOVA_TRACK();
  if (FStackManagers.empty())
    throw Exception("TKovaNavigationManager.CreateDefaultPresenter: stack managers were not created");
  auto* presenter = New<TWinMenuPresenter>(this);
  // Must be set before AddPresenter, which fills the presenter at once and so makes it build its
  // bar on this manager's window.
  presenter->MenuStackManager = FStackManagers.front();
  AddPresenter(presenter);
}

std::vector<TKovaDestination*> TKovaNavigationManager::BuildDestinationArray() const {
  KOVA_TRACK();
  std::vector<TKovaDestination*> destinations;
  // The pointers are borrowed and hold only until ClearDestinations, so a presenter must not free
  // them.
  for (const auto& destination : FDestinations) destinations.push_back(destination.get());
  return destinations;
}

void TKovaNavigationManager::NotifyPresentersDestinationsChanged() {
  KOVA_TRACK();
  for (size_t i = 0; i < FPresenters.size(); ++i) FPresenters[i]->PopulateDestinations(BuildDestinationArray());
}

void TKovaNavigationManager::NotifyPresentersActiveChanged(int AIndex) {
  KOVA_TRACK();
  for (size_t i = 0; i < FPresenters.size(); ++i) FPresenters[i]->SetActiveIndex(AIndex);
}

void TKovaNavigationManager::SwitchToDestination(int AIndex) {
  KOVA_TRACK();
  if (AIndex < 0 || AIndex >= static_cast<int>(FStackManagers.size()))
    throw Exception(Format("TKovaNavigationManager.SwitchToDestination: invalid index %d", AIndex));
  if (AIndex == FCurrentDestinationIndex && FActiveStackManager) return;
  // On the first display the index is -1, the lookup gives null and there is nothing to suspend.
  if (TWinStackManager* current = StackManager(FCurrentDestinationIndex)) current->SuspendScreen();
  TWinStackManager* next = FStackManagers[AIndex];
  TKovaDestination* destination = FDestinations[AIndex].get();
  // Only an empty stack gets the root screen, so coming back to a destination finds its screens as
  // they were left.
  if (next->GetStackDepth() == 0) next->SetRootScreen(destination->RootScreenClass());
  // Index, stack and active destination are set before the resume and the notifications, so a
  // screen hook or listener that asks the manager sees the new destination.
  FCurrentDestinationIndex = AIndex;
  FActiveStackManager = next;
  SetActiveDestination(destination);
  next->ResumeScreen();
  NotifyPresentersActiveChanged(AIndex);
  DoNavigationStackChanged();
}

void TKovaNavigationManager::SetActiveDestination(TKovaDestination* ADestination) {
  KOVA_TRACK();
  // Showing the destination that the first declaration made active raises no second
  // OnDestinationChanged.
  if (ADestination == FActiveDestination) return;
  if (FActiveDestination) FActiveDestination->IsActive = false;
  FActiveDestination = ADestination;
  if (FActiveDestination) FActiveDestination->IsActive = true;
  DoDestinationChanged();
}

void TKovaNavigationManager::DoDestinationChanged() {
  KOVA_TRACK();
  if (OnDestinationChanged) OnDestinationChanged(this, FActiveDestination);
}

void TKovaNavigationManager::BeforeDestruction() {
  KOVA_TRACK();
  // Runs before the inherited teardown so that presenters and stacks go in the order
  // ClearDestinations keeps. The theaters are only forgotten.
  ClearDestinations();
  FTheaters.clear();
  TKovaComponent::BeforeDestruction();
}

}  // namespace Kova
