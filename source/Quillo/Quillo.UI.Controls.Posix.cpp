/*
 * Makes each control from the neutral model classes under the owner it is given. Raising a layout
 * has no effect here, as these controls have no native windows to put in an order.
 */
#include "Quillo.UI.Controls.h"

#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

TKovaLayout* TQuilloControls::NewLayout(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                                        KovaPoints AHeight) {
  KOVA_TRACK();
  return New<TKovaLayout>(AOwner, ALeading, ATop, AWidth, AHeight);
}

TKovaLabel* TQuilloControls::NewLabel(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TKovaLabel>(AOwner);
}

TKovaButton* TQuilloControls::NewButton(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TKovaButton>(AOwner);
}

void TQuilloControls::BringToFront(TKovaLayout* ALayout) {
  KOVA_TRACK();
  (void)ALayout;
}

}  // namespace Quillo
