#pragma once
// TWinFont: the Windows font. It starts as the system's message font, measures
// text with GDI on the screen device context (each failed step falls back to
// the size-based estimate) and applies itself to native windows.
//  - The Nunito files register one family per weight ("Nunito SemiBold"); a
//    font named Nunito picks the family by its weight, and GDI then gets 400
//    (700 for bold). Other names get the weight itself.
//  - ApplyToHandle keeps one font handle per window: the handle it made for a
//    window before is deleted once the window has the new one, and the last
//    one goes with ReleaseFromHandle, which the framework's window procedures
//    call when their window is destroyed. The window's handle is never the
//    caller's to delete.
// Font handles go through the platform's font handles, so they can be counted.
// Main thread only; Win32 only.
#include <cstdint>
#include <string>

#include "Kova.Platform.Windows.h"
#include "Kova.View.Font.h"

namespace Kova {

class TWinFont : public TKovaFont {
public:
  // The message font of the system's non-client metrics, or "Segoe UI" at 11
  // points when they cannot be read.
  void SetToSystemDefault() override;

  static uint16_t FontWeightToWin(TFontWeight AWeight);
  std::string GetEffectiveFontName() const;
  int GetEffectiveWeight() const;

  // Sets a new font of this description on the window, which redraws. A 0
  // window gets nothing and answers nullptr.
  HFONT ApplyToHandle(HWND AHandle);
  // Deletes the font ApplyToHandle left on the window, if any.
  static void ReleaseFromHandle(HWND AHandle);

  TKovaTextMetrics DoMeasureText(const std::string& AText, KovaPoints AMaxWidth) override;
  KovaPoints DoMeasureChar(char16_t AChar) override;

protected:
  void AfterConstruction() override;

private:
  // Height in pixels with scale and zoom, effective weight and face; the
  // underline and strike-out flags only when asked (measuring leaves them out).
  LOGFONTW MakeLogFont(bool AWithLines) const;
};

}  // namespace Kova
