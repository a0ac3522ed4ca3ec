/*
 * Builds the error for a value read as the wrong kind.
 */
#include "Kova.Storage.Data.Value.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

void TRelationalValue::RaiseKindError(TRelationalValueKind AHeld, TRelationalValueKind AAsked) {
  KOVA_TRACK();
  // Indexed by kind, so the order must follow TRelationalValueKind: rvkInt64 is 2 and picks
  // "64-bit integer".
  static const char* const KindNames[] = {"empty", "32-bit integer", "64-bit integer", "double",
                                          "Boolean", "text", "list"};
  throw ERelationalValueError(Format("TRelationalValue: %s value read as %s", std::string(KindNames[AHeld]),
                                     std::string(KindNames[AAsked])));
}

}  // namespace Kova
