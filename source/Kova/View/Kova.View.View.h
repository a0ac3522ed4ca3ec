#pragma once
// TKovaView: the plain container. It adds nothing to the control model; its
// children are aligned inside it and painted with it. Stages, pages and the
// Windows views derive from it.
//  - The constructor with bounds builds the view as the owner-only one does and
//    then applies the bounds through SetBounds, once the whole object stands.
#include "Kova.View.Control.h"

namespace Kova {

class TKovaView : public TKovaControl {
public:
  explicit TKovaView(TKovaObject* AOwner);
  TKovaView(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);
};

}  // namespace Kova
