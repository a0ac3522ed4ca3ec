/*
 * Starts GDI+ behind a flag that lasts for the process.
 */
#include "Kova.Platform.GdiPlus.h"

#include <string>

#include "Kova.Platform.Exception.h"

namespace Kova {

void EnsureGdiPlusStarted() {
  static bool started = false;
  if (started) return;
  // Only GdiplusShutdown would need the token, so it is dropped on return.
  ULONG_PTR token = 0;
  const Gdiplus::GdiplusStartupInput input;
  const Gdiplus::Status status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
  if (status != Gdiplus::Ok)
    throw Exception("GDI+ could not be started (status " + std::to_string(static_cast<int>(status)) + ")");
  // Set last, so a failed start leaves it false.
  started = true;
}

}  // namespace Kova
