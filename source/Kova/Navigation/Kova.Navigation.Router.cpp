/*
 * Defines the router's constructor, which adds no routes or entries.
 */
#include "Kova.Navigation.Router.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaRouter::TKovaRouter() { KOVA_TRACK(); }

}  // namespace Kova
