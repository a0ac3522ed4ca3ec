#pragma once
// TQuilloFonts: the fonts Pellu ships (the Nunito faces and the icon font)
// made private fonts of the process before any window exists. A missing text
// face leaves the system's substitute; a missing icon font is a start-up
// error the developer screen shows. Main thread only; LoadAll is Win32 only.

namespace Quillo {

class TQuilloFonts {
public:
  TQuilloFonts() = delete;

  // The family of every text of the product.
  static constexpr const char* TextFamily = "Nunito";

  static void LoadAll();
};

}  // namespace Quillo
