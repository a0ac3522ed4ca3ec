#pragma once
// The leak watch's warnings: a flag and a text under one lock. Nothing adds a
// warning yet, so the flag stays false and the text empty. At unit end,
// warnings present are handed to the kit's log callback.
#include <string>

namespace Zorit {

bool HasLeakWarnings();
std::string GetLeakWarnings();

// Unit end: "[LeakWatch] Shutdown with active warnings:\r\n" and the text to
// LeakWatchLogCallback if there are warnings and it is set; then the text is
// cleared.
void ShutdownLeakWatch();

}  // namespace Zorit
