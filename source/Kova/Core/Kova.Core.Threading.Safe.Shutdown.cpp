// TGlobalShutdownManager: the process-wide shutdown flag.
#include <mutex>

#include "Kova.Core.Logging.h"
#include "Kova.Core.Threading.Safe.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Constant-initialised, so they exist before any unit starts and after all have ended.
std::mutex gShutdownLock;
bool gShuttingDown = false;
}  // namespace

void TGlobalShutdownManager::InitiateShutdown() {
  KOVA_TRACK("TGlobalShutdownManager.InitiateShutdown");
  {
    std::lock_guard<std::mutex> lock(gShutdownLock);
    if (gShuttingDown) return;
    gShuttingDown = true;
  }
  LogText("Global application shutdown initiated - all threads should stop immediately", LogThreadedServices);
}

bool TGlobalShutdownManager::IsShuttingDown() {
  KOVA_TRACK("TGlobalShutdownManager.IsShuttingDown");
  std::lock_guard<std::mutex> lock(gShutdownLock);
  return gShuttingDown;
}

}  // namespace Kova
