#pragma once
// GDI+ for the framework's drawing, through the system's flat API.
//  - EnsureGdiPlusStarted starts GDI+ once per process, on first use, before
//    any GDI+ object is made; later calls return at once. GDI+ is never shut
//    down: objects such as a canvas's back buffer may outlive any point where
//    shutting it down would be safe (GdiplusShutdown must follow the last
//    object and must not run from a static destructor at exit), and the
//    system reclaims everything at process end.
//  - TGdipPtr owns one GDI+ object and frees it with the matching call.
// Win32 only.
#include <memory>

#include "Kova.Platform.Windows.h"
// After <windows.h>, and with the COM types (PROPID) that the lean
// <windows.h> leaves out: the GDI+ headers need both.
#include <objidl.h>
#include <gdiplus.h>

namespace Kova {

// Raises Exception "GDI+ could not be started (status %d)" on failure; the
// next call tries again.
void EnsureGdiPlusStarted();

struct TGdipDelete {
  void operator()(Gdiplus::GpGraphics* AObject) const { Gdiplus::DllExports::GdipDeleteGraphics(AObject); }
  void operator()(Gdiplus::GpPen* AObject) const { Gdiplus::DllExports::GdipDeletePen(AObject); }
  void operator()(Gdiplus::GpBrush* AObject) const { Gdiplus::DllExports::GdipDeleteBrush(AObject); }
  void operator()(Gdiplus::GpFont* AObject) const { Gdiplus::DllExports::GdipDeleteFont(AObject); }
};

template <class T>
using TGdipPtr = std::unique_ptr<T, TGdipDelete>;

}  // namespace Kova
