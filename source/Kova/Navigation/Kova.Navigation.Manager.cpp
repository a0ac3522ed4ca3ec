#include "Kova.Navigation.Manager.h"

#include "zorit.tracking.h"

namespace Kova {

bool TKovaNavigationManager::HandleCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK("TKovaNavigationManager.HandleCtrlAccelerator");
  (void)AVirtualKey;
  return false;
}

}  // namespace Kova
