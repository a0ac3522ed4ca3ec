#pragma once
// TKovaNavigationManager: the runtime's navigation over a few top-level
// destinations, each with its own stack manager and stage in the theater's
// window, and the presenters that show them (the menu bar by default).
//  - Declaring destinations builds nothing. The first selection builds the
//    infrastructure: a stack manager per destination in order, each suspended
//    at once (its stage hidden), the default menu presenter over the first,
//    the destination list handed to every presenter, and a switch to the
//    initial destination (InitialDestinationId, else the active one; index 0
//    when neither names one). Only then does the selection asked for run.
//  - A switch suspends the shown destination's stack, gives the new one its
//    root screen on its first display, makes it active, resumes its stack and
//    tells the presenters. Switching to the shown destination does nothing.
//    A destination's first display runs its screen's appear hooks twice.
//  - Ids match ignoring ASCII letter case only.
//  - Menu commands and Ctrl keys go to the presenters in registration order;
//    the first that takes one ends the walk.
//  - Failures raise and are caught nowhere here; a failed declaration changes
//    nothing, a failure while building leaves what was built so far.
// Main thread only; calls may nest (a hook that selects a destination).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kova.Core.Component.h"
#include "Kova.Navigation.Destination.h"

namespace Kova {

class TBaseDestinationPresenter;
class TTheater;
class TWinStackManager;

using TDestinationChangedEvent = std::function<void(TCoreObject* ASender, TKovaDestination* ADestination)>;
using TNavigationStackChangedEvent = std::function<void(TCoreObject* ASender, bool ACanGoBack)>;

class TKovaNavigationManager : public TKovaComponent {
public:
  using TKovaComponent::TKovaComponent;

  std::string InitialDestinationId;
  TDestinationChangedEvent OnDestinationChanged;
  TNavigationStackChangedEvent OnNavigationStackChanged;

  // The runtime fills it; only the first theater is used. Not owned.
  std::vector<TTheater*>& Theaters() { return FTheaters; }
  int DestinationCount() const { return static_cast<int>(FDestinations.size()); }
  TKovaDestination* GetDestination(int AIndex) const { return FDestinations.at(AIndex).get(); }
  TKovaDestination* ActiveDestination() const { return FActiveDestination; }
  TWinStackManager* ActiveStackManager() const { return FActiveStackManager; }
  // The stack manager of destination AIndex; nil before the first selection.
  TWinStackManager* StackManager(int AIndex) const;
  const std::vector<TBaseDestinationPresenter*>& Presenters() const { return FPresenters; }

  void AddDestination(const TNavItem& ANavItem);
  void AddDestinations(const std::vector<TNavItem>& ANavItems);
  void ClearDestinations();
  void SelectDestination(const std::string& ADestinationId);
  void SelectDestinationByIndex(int AIndex);
  // -1 without an active destination.
  int ActiveDestinationIndex() const;
  bool CanGoBack() const;
  // Takes a presenter the manager frees with its destinations.
  void AddPresenter(TBaseDestinationPresenter* APresenter);
  virtual bool HandleMenuCommand(uint16_t ACommandId);
  virtual bool HandleCtrlAccelerator(uint16_t AVirtualKey);
  void DoNavigationStackChanged();

protected:
  void BeforeDestruction() override;

private:
  int FindDestinationIndexById(const std::string& AId) const;
  void EnsureInfrastructure();
  void CreateStackManagerForDestination(int AIndex);
  void CreateDefaultPresenter();
  std::vector<TKovaDestination*> BuildDestinationArray() const;
  void NotifyPresentersDestinationsChanged();
  void NotifyPresentersActiveChanged(int AIndex);
  void SwitchToDestination(int AIndex);
  void SetActiveDestination(TKovaDestination* ADestination);
  void DoDestinationChanged();

  std::vector<std::unique_ptr<TKovaDestination>> FDestinations;
  // Owned by the manager in the owner tree; freed by ClearDestinations.
  std::vector<TWinStackManager*> FStackManagers;
  std::vector<TBaseDestinationPresenter*> FPresenters;
  TKovaDestination* FActiveDestination = nullptr;
  TWinStackManager* FActiveStackManager = nullptr;
  std::vector<TTheater*> FTheaters;
  int FCurrentDestinationIndex = -1;
  bool FInfrastructureCreated = false;
};

}  // namespace Kova
