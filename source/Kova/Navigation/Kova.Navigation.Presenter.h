#pragma once
// TBaseDestinationPresenter: the neutral base of what shows the navigation's
// destinations to the user and reports the user's choice back.
//  - PopulateDestinations keeps the list, empties the presenter's items and
//    adds one per destination its filter shows, with the destination's index
//    in the manager's list (not its visible position).
//  - The choice comes back through OnDestinationSelected, which the manager
//    sets when it registers the presenter.
//  - Menu commands and Ctrl keys are offered to it; the base takes none.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Kova.Core.Component.h"
#include "Kova.Navigation.Destination.h"

namespace Kova {

using TDestinationFilterFunc = std::function<bool(TKovaDestination* ADestination)>;
using TDestinationSelectedEvent = std::function<void(TCoreObject* ASender, int AIndex)>;
using TKovaDestinationList = std::vector<TKovaDestination*>;

class TBaseDestinationPresenter : public TKovaComponent {
public:
  using TKovaComponent::TKovaComponent;

  // Nil shows every destination.
  TDestinationFilterFunc Filter;
  TDestinationSelectedEvent OnDestinationSelected;
  const TKovaDestinationList& Destinations() const { return FDestinations; }

  virtual bool ShouldShowDestination(TKovaDestination* ADestination);
  virtual void PopulateDestinations(const TKovaDestinationList& ADestinations);
  virtual void SetActiveIndex(int AIndex);
  virtual void UpdateBadge(int AIndex, const std::string& ABadgeText);
  virtual bool HandleMenuCommand(uint16_t ACommandId);
  virtual bool HandleCtrlAccelerator(uint16_t AVirtualKey);
  // Raises OnDestinationSelected when set.
  void DoDestinationSelected(int AIndex);

protected:
  virtual void AddDestinationItem(int AIndex, TKovaDestination* ADestination) = 0;
  virtual void RemoveAllItems() = 0;
  virtual void UpdateActiveItem(int AIndex) = 0;
  virtual void UpdateBadgeItem(int AIndex, const std::string& ABadgeText) = 0;

private:
  TKovaDestinationList FDestinations;
};

}  // namespace Kova
