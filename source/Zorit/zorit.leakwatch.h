#pragma once
// The leak watch's warnings: a flag and a text under one lock. Nothing adds a
// warning yet, so the flag stays false and the text empty. At unit end its
// watch thread, if one runs, is stopped and freed, and warnings present are
// handed to the kit's log callback.
#include <memory>
#include <string>

#include "zorit.watchthread.h"

namespace Zorit {

bool HasLeakWarnings();
std::string GetLeakWarnings();

// Puts the watch thread in place; one already running is stopped first.
void SetLeakWatchThread(std::unique_ptr<TZoritWatchThread> thread);

// Unit end: stops and frees the watch thread, then
// "[LeakWatch] Shutdown with active warnings:\r\n" and the text to
// LeakWatchLogCallback if there are warnings and it is set; then the text is
// cleared.
void ShutdownLeakWatch();

}  // namespace Zorit
