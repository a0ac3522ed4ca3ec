/*
 * Keeps the watcher's thread in one file-local slot, to which both functions simply forward.
 */
#include "zorit.watcher.h"

#include <utility>

namespace Zorit {

namespace {
TZoritWatchSlot gWatcherThread;
}  // namespace

void SetWatcherThread(std::unique_ptr<TZoritWatchThread> thread) { gWatcherThread.Install(std::move(thread)); }

void ShutdownWatcher() { gWatcherThread.Stop(); }

}  // namespace Zorit
