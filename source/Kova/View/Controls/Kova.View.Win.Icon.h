#pragma once
// TWinIcon: the icon control's Windows back end, one "STATIC" child window
// (SS_CENTER | SS_CENTERIMAGE, never a tab stop) that paints the icon's glyph
// itself, centred, on the colour of its nearest coloured ancestor (the system
// window colour when none has one). The window
// is made once the icon has a parent whose chain leads to a window, moves
// with the icon to another parent's window, and goes with the parent.
//  - GetMaterialCodepoint: the icon font's code point of one of the
//    framework's icon names, compared exactly (letter case counts); 0 for any
//    other name.
//  - GetIconText: what the window draws for a name: the glyph's one UTF-16
//    character, or "?" for an unknown or empty name.
//  - GetFontHeight: the glyph's cell height in pixels, the size times the
//    global zoom (not the monitor scale), rounded half to even.
//  - EnsureFontLoaded: the first call in the process loads the icon font file
//    "fonts/MaterialSymbols-Outlined.ttf" of the deployed assets through the
//    font loader and, when that succeeds, into a GDI+ private font collection
//    as well (GDI+ does not see GDI's private fonts). Every later call does
//    nothing, also when the first load failed. It never raises.
//  - GetFontFamily: the icon font's GDI+ family, owned here; nil unless
//    EnsureFontLoaded loaded the file.
//  - Every refresh makes the glyph font anew (face "Material Symbols
//    Outlined", or "Segoe UI Symbol" when the icon font did not load) and
//    deletes the one before; the last goes with the window. It repaints at once.
//  - The colour is not applied: the glyph takes the device context's default.
//  - Mirroring flips the glyph about the window's vertical centre line.
// Built on TWinNativeControl, which holds the rest of the window's life.
// GetMaterialCodepoint, GetIconText and GetFontHeight are neutral; the rest
// is Win32 only. Main thread only.
#include <string>

#ifdef _WIN32
#include "Kova.View.Icon.h"
#include "Kova.View.Win.NativeControl.h"

namespace Gdiplus {
class GpFontFamily;
}
#endif

#include "Kova.Core.Types.h"

namespace Kova {

class TWinIcon
#ifdef _WIN32
    : public TWinNativeControl<TKovaIcon>
#endif
{
public:
  static int GetMaterialCodepoint(const std::string& AIconName);
  static std::u16string GetIconText(const std::string& AIconName);
  static int GetFontHeight(KovaPoints AIconSize);

#ifdef _WIN32
  using TWinNativeControl::TWinNativeControl;

  static void EnsureFontLoaded();
  static Gdiplus::GpFontFamily* GetFontFamily();

  // Without a window, nothing.
  void UpdateIcon() override;

  // The glyph font the window draws with; 0 while none.
  HFONT FontHandle() const { return FFontHandle; }
  const std::u16string& IconChar() const { return FIconChar; }

protected:
  // "STATIC"; "Failed to create icon window" when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  // The first window loads the icon font.
  void SyncPropertiesToNative() override;
  // The glyph font anew: the icon's own, not the control's, so a zoom change
  // makes it at the new height.
  void ApplyFont() override;
  bool TakesTabStops() const override;
  void BeforeDestroyWnd() override;
  // WM_PAINT: the glyph.
  bool HandleWindowMessage(TWinMessage& Message) override;

private:
  void DeleteFontHandle();
  void ApplyColorToControl();
  void PaintIcon(HDC ADC);
  // The nearest coloured ancestor's colour, or the button face without a parent window.
  void PaintBackground(HDC ADC, const RECT& AClient);

  HFONT FFontHandle = nullptr;
  std::u16string FIconChar;
#endif
};

}  // namespace Kova
