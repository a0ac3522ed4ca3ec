#pragma once
// TStorageQuota: total, available and used space where a path lies, asked of
// the system at each call: for a share the whole path, otherwise its drive
// (natively the path itself). Available is what the calling user may still
// write, after per-user quotas. A figure the system cannot tell is -1, and
// so is the used space then.
#include <cstdint>
#include <string>

#include "Kova.Core.KovaObject.h"

namespace Kova {

class TStorageQuota : public TKovaObject {
public:
  TStorageQuota(TKovaObject* AOwner, const std::string& APath);

  int64_t GetTotalSpace();
  int64_t GetAvailableSpace();
  // Total minus available; -1 when either is not known.
  int64_t GetUsedSpace();
  // The volume's size.
  int64_t GetQuotaLimit();

  static int64_t UsedSpace(int64_t ATotal, int64_t AAvailable);

private:
  // The path the system is asked about.
  std::string QueryPath() const;

  std::string FPath;
};

}  // namespace Kova
