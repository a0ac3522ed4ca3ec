/*
 * Builds store options from their member initializers: writable, with no label.
 */
#include "Kova.Storage.Data.Interfaces.h"

#include "zorit.tracking.h"

namespace Kova {

TDataStoreOptions TDataStoreOptions::Default() {
  KOVA_TRACK();
  return TDataStoreOptions{};
}

}  // namespace Kova
