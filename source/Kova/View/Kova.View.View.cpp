/*
 * Builds the plain container view; the second constructor delegates to the first and then applies
 * the bounds in its body.
 */
#include "Kova.View.View.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaView::TKovaView(TKovaObject* AOwner) : TKovaControl(AOwner) { KOVA_TRACK(); }

TKovaView::TKovaView(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                     KovaPoints AHeight)
    : TKovaView(AOwner) {
  KOVA_TRACK();
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
}

}  // namespace Kova
