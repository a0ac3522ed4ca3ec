#pragma once
// GDI font handles. Every font handle of the framework is created and deleted
// here, so the number of live handles can be read: a handle that is never
// deleted shows up as a count that grows (the system's own GDI object count
// cannot be read under every Windows implementation the tests run on).
// Win32 only.
#include "Kova.Platform.Windows.h"

namespace Kova {

// CreateFontIndirectW; nullptr when the system makes no font.
HFONT CreateFontHandle(const LOGFONTW& AFont);
// DeleteObject of a handle made by CreateFontHandle; nullptr does nothing.
void DeleteFontHandle(HFONT AFont);
// Handles made by CreateFontHandle and not yet deleted.
int LiveFontHandleCount();

}  // namespace Kova
