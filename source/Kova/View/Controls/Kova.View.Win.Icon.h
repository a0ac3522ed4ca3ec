#pragma once
// TWinIcon: the icon control's Windows back end; so far the class operations
// the Windows canvas draws icon glyphs with.
//  - GetMaterialCodepoint: the icon font's code point of one of the
//    framework's icon names, compared exactly (letter case counts); 0 for any
//    other name.
//  - EnsureFontLoaded: the first call in the process loads the icon font file
//    "fonts/MaterialSymbols-Outlined.ttf" of the deployed assets through the
//    font loader and, when that succeeds, into a GDI+ private font collection
//    as well (GDI+ does not see GDI's private fonts). Every later call does
//    nothing, also when the first load failed. It never raises.
//  - GetFontFamily: the icon font's GDI+ family, owned here; nil unless
//    EnsureFontLoaded loaded the file.
// GetMaterialCodepoint is neutral; the rest is Win32 only. Main thread only.
#include <string>

#ifdef _WIN32
namespace Gdiplus {
class GpFontFamily;
}
#endif

namespace Kova {

class TWinIcon {
public:
  static int GetMaterialCodepoint(const std::string& AIconName);
#ifdef _WIN32
  static void EnsureFontLoaded();
  static Gdiplus::GpFontFamily* GetFontFamily();
#endif
};

}  // namespace Kova
