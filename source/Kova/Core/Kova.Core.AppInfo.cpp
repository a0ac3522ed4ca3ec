#include "Kova.Core.AppInfo.h"

#include <mutex>

#include "zorit.tracking.h"

namespace Kova {

namespace {
// Register runs once before any reader, but the texts are read from any
// thread; the lock makes that safe without relying on the order.
std::mutex gLock;
std::string gName;
std::string gVersion;
}  // namespace

void TAppInfo::Register(const std::string& AName, const std::string& AVersion) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(gLock);
  gName = AName;
  gVersion = AVersion;
}

std::string TAppInfo::GetName() {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(gLock);
  return gName;
}

std::string TAppInfo::GetVersion() {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(gLock);
  return gVersion;
}

}  // namespace Kova
