/*
 * Turns a destination list into calls on the item methods a concrete presenter supplies, and hands
 * the user's choice to whoever set OnDestinationSelected. The public methods are the manager's way
 * in, and the protected ones do the drawing.
 */
#include "Kova.Navigation.Presenter.h"

#include "zorit.tracking.h"

namespace Kova {

bool TBaseDestinationPresenter::ShouldShowDestination(TKovaDestination* ADestination) {
  KOVA_TRACK();
  return !Filter || Filter(ADestination);
}

void TBaseDestinationPresenter::PopulateDestinations(const TKovaDestinationList& ADestinations) {
  KOVA_TRACK();
  FDestinations = ADestinations;
  RemoveAllItems();
  // The index passed on counts hidden destinations too: if the filter hides index 1 of three, the
  // items carry 0 and 2.
  for (size_t i = 0; i < FDestinations.size(); ++i)
    if (ShouldShowDestination(FDestinations[i])) AddDestinationItem(static_cast<int>(i), FDestinations[i]);
}

void TBaseDestinationPresenter::SetActiveIndex(int AIndex) {
  KOVA_TRACK();
  UpdateActiveItem(AIndex);
}

void TBaseDestinationPresenter::UpdateBadge(int AIndex, const std::string& ABadgeText) {
  KOVA_TRACK();
  UpdateBadgeItem(AIndex, ABadgeText);
}

bool TBaseDestinationPresenter::HandleMenuCommand(uint16_t ACommandId) {
  KOVA_TRACK();
  (void)ACommandId;
  return false;
}

bool TBaseDestinationPresenter::HandleCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK();
  (void)AVirtualKey;
  return false;
}

void TBaseDestinationPresenter::DoDestinationSelected(int AIndex) {
  KOVA_TRACK();
  if (OnDestinationSelected) OnDestinationSelected(this, AIndex);
}

}  // namespace Kova
