/*
 * Answers how much space the volume behind a path has. Each size getter resolves the path again
 * through QueryPath and picks one figure by member pointer, so nothing is cached, and a used-space
 * answer combines two separate queries.
 */
#include "Kova.Storage.Quota.h"

#include "Kova.Storage.DiskUtils.h"
#include "Kova.Storage.LocationInfo.h"
#include "zorit.tracking.h"

namespace Kova {

TStorageQuota::TStorageQuota(TKovaObject* AOwner, const std::string& APath) : TKovaObject(AOwner), FPath(APath) {
  KOVA_TRACK();
}

std::string TStorageQuota::QueryPath() const {
  KOVA_TRACK();
  if (TDiskInfo::IsUncPath(FPath)) return FPath;
  const std::string drive = TDiskInfo::DrivePart(FPath);
  return drive.empty() ? FPath : drive;
}

int64_t TStorageQuota::GetTotalSpace() {
  KOVA_TRACK();
  return TDiskUtils::VolumeFigure(QueryPath(), &TVolumeSpace::Total);
}

int64_t TStorageQuota::GetAvailableSpace() {
  KOVA_TRACK();
  return TDiskUtils::VolumeFigure(QueryPath(), &TVolumeSpace::Available);
}

int64_t TStorageQuota::UsedSpace(int64_t ATotal, int64_t AAvailable) {
  KOVA_TRACK();
  // An unknown figure must not enter the subtraction: total 100 and available -1 would give 101.
  return ATotal < 0 || AAvailable < 0 ? -1 : ATotal - AAvailable;
}

int64_t TStorageQuota::GetUsedSpace() {
  KOVA_TRACK();
  return UsedSpace(GetTotalSpace(), GetAvailableSpace());
}

int64_t TStorageQuota::GetQuotaLimit() {
  KOVA_TRACK();
  return GetTotalSpace();
}

}  // namespace Kova
