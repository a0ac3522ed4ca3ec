/*
 * Allocates the extras bundle on first access; later calls return that same bundle.
 */
#include "Kova.Navigation.Intent.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaStateBundle& TKovaIntent::Extras() {
  KOVA_TRACK();
  if (!FExtras) FExtras = std::make_unique<TKovaStateBundle>();
  return *FExtras;
}

}  // namespace Kova
