/*
 * Loads the text faces, then the icon font, through the font loader, and records a failed icon
 * font as a startup error.
 */
#include "Quillo.UI.Fonts.h"

#include "Kova.Services.FontLoader.h"
#include "QuilloRuntime.h"
#include "zorit.tracking.h"

namespace Quillo {

namespace {

constexpr const char* TextFaces[] = {"fonts/Nunito-Regular.ttf",  "fonts/Nunito-Light.ttf",
                                     "fonts/Nunito-SemiBold.ttf", "fonts/Nunito-Bold.ttf",
                                     "fonts/Nunito-ExtraBold.ttf", "fonts/Nunito-Black.ttf"};
constexpr const char* IconFont = "fonts/MaterialSymbols-Outlined.ttf";

}  // namespace

void TQuilloFonts::LoadAll() {
  KOVA_TRACK();
  // The result is dropped here, so a face that returns false leaves no startup error and the loop
  // goes on.
  for (const char* face : TextFaces) Kova::TFontLoader::LoadFont(face);
  if (!Kova::TFontLoader::LoadFont(IconFont))
    QuilloRuntime()->AddStartupError(std::string("Font load failed: ") + IconFont);
}

}  // namespace Quillo
