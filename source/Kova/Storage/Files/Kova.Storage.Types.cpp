/*
 * Names a path kind by using its value as the index into a table, so the table must keep the
 * enum's order and its last entry.
 */
#include "Kova.Storage.Types.h"

#include "zorit.tracking.h"

namespace Kova {

std::string StoragePathTypeName(TStoragePathType AType) {
  KOVA_TRACK();
  static const char* const kNames[] = {"sptDocuments",  "sptSupport",    "sptTemp",          "sptCache",
                                       "sptExternal",   "sptUserData",   "sptSharedData",    "sptBackups",
                                       "sptResources",  "sptAppBundleRoot", "sptDeployedAssets"};
  return AType <= sptDeployedAssets ? kNames[AType] : std::string();
}

}  // namespace Kova
