/*
 * Makes the same controls from the Windows classes and hands them back as their neutral base
 * types, so callers stay free of platform code. BringToFront casts back to the Windows layout and
 * does nothing for null or a layout of another class.
 */
#include "Quillo.UI.Controls.h"

#include "Kova.View.Win.Button.h"
#include "Kova.View.Win.LabelUnit.h"
#include "Kova.View.Win.Layout.h"
#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

TKovaLayout* TQuilloControls::NewLayout(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                                        KovaPoints AHeight) {
  KOVA_TRACK();
  return New<TWinLayout>(AOwner, ALeading, ATop, AWidth, AHeight);
}

TKovaLabel* TQuilloControls::NewLabel(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TWinLabel>(AOwner);
}

TKovaButton* TQuilloControls::NewButton(TKovaObject* AOwner) {
  KOVA_TRACK();
  return New<TWinButton>(AOwner);
}

void TQuilloControls::BringToFront(TKovaLayout* ALayout) {
  KOVA_TRACK();
  if (auto* layout = dynamic_cast<TWinLayout*>(ALayout)) layout->BringToFront();
}

}  // namespace Quillo
