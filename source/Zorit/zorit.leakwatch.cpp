/*
 * Keeps the leak warnings behind one mutex and the watch thread in a slot; shutdown stops the
 * thread, takes the text out under the lock and logs it last.
 */
#include "zorit.leakwatch.h"

#include <mutex>
#include <utility>

#include "zorit.tracking.h"

namespace Zorit {

namespace {
std::mutex gWarningsLock;
bool gHasWarnings = false;  // guarded by gWarningsLock
std::string gWarnings;      // guarded by gWarningsLock
TZoritWatchSlot gWatchThread;
}  // namespace

bool HasLeakWarnings() {
  std::lock_guard<std::mutex> lock(gWarningsLock);
  return gHasWarnings;
}

std::string GetLeakWarnings() {
  std::lock_guard<std::mutex> lock(gWarningsLock);
  return gWarnings;
}

void SetLeakWatchThread(std::unique_ptr<TZoritWatchThread> thread) { gWatchThread.Install(std::move(thread)); }

void ShutdownLeakWatch() {
  gWatchThread.Stop();
  std::string summary;
  {
    std::lock_guard<std::mutex> lock(gWarningsLock);
    if (gHasWarnings) summary = "[LeakWatch] Shutdown with active warnings:\r\n" + gWarnings;
    gWarnings.clear();
  }
  // Called after the lock is released: a callback that asked for the warnings would otherwise
  // block on the mutex its own thread holds.
  const TLeakWatchLogProc callback = LeakWatchLogCallback.load(std::memory_order_relaxed);
  if (!summary.empty() && callback) callback(summary);
}

}  // namespace Zorit
