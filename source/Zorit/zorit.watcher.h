#pragma once
// The kit's further watcher beside the leak watch: a background thread that
// nothing starts yet. At unit end that thread, if one runs, is stopped and
// freed.
#include <memory>

#include "zorit.watchthread.h"

namespace Zorit {

// Puts the watcher's thread in place; one already running is stopped first.
void SetWatcherThread(std::unique_ptr<TZoritWatchThread> thread);
// Unit end: stops and frees the watcher's thread.
void ShutdownWatcher();

}  // namespace Zorit
