/*
 * Pairs GDI font creation and deletion with one atomic counter.
 */
#include "Kova.Platform.Fonts.h"

#include <atomic>

namespace Kova {

namespace {
std::atomic<int> gLiveFonts{0};
}

HFONT CreateFontHandle(const LOGFONTW& AFont) {
  HFONT font = CreateFontIndirectW(&AFont);
  if (font) ++gLiveFonts;
  return font;
}

void DeleteFontHandle(HFONT AFont) {
  // A failed DeleteObject leaves its handle counted as live.
  if (AFont && DeleteObject(AFont)) --gLiveFonts;
}

int LiveFontHandleCount() { return gLiveFonts.load(); }

}  // namespace Kova
