#include "Kova.Navigation.Router.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaRouter::TKovaRouter() { KOVA_TRACK_CHECKED("TKovaRouter.Create"); }

}  // namespace Kova
