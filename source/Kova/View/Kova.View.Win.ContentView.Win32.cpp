#include "Kova.View.Win.ContentView.h"

#include "zorit.tracking.h"

namespace Kova {

TWinContentView::TWinContentView(TKovaObject* AOwner) : TWinView(AOwner) {
  KOVA_TRACK();
  // No parent yet, so this only records the align kind.
  SetAlign(alClient);
}

}  // namespace Kova
