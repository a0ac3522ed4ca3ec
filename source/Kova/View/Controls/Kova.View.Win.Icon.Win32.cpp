#include "Kova.View.Win.Icon.h"

#include "Kova.Platform.GdiPlus.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Services.FontLoader.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr char kIconFontFile[] = "fonts/MaterialSymbols-Outlined.ttf";

// The one load of the process: whether it was tried, and the family of the
// GDI+ collection that holds the file (the collection owns it and lives as
// long as the process, like GDI+ itself).
struct TIconFont {
  bool Tried = false;
  Gdiplus::GpFontFamily* Family = nullptr;
};

TIconFont& IconFont() {
  static TIconFont font;
  return font;
}

// The file's one family in a new private collection; nil when GDI+ refuses it.
Gdiplus::GpFontFamily* AddToGdiPlus(const std::string& APath) {
  using namespace Gdiplus::DllExports;
  EnsureGdiPlusStarted();
  Gdiplus::GpFontCollection* collection = nullptr;
  if (GdipNewPrivateFontCollection(&collection) != Gdiplus::Ok) return nullptr;
  Gdiplus::GpFontFamily* family = nullptr;
  INT found = 0;
  if (GdipPrivateAddFontFile(collection, ToWide(APath).c_str()) != Gdiplus::Ok ||
      GdipGetFontCollectionFamilyList(collection, 1, &family, &found) != Gdiplus::Ok || found != 1) {
    GdipDeletePrivateFontCollection(&collection);
    return nullptr;
  }
  return family;
}
}  // namespace

void TWinIcon::EnsureFontLoaded() {
  KOVA_TRACK("TWinIcon.EnsureFontLoaded");
  TIconFont& font = IconFont();
  if (font.Tried) return;
  font.Tried = true;
  if (!TFontLoader::LoadFont(kIconFontFile)) return;
  try {
    font.Family = AddToGdiPlus(TFontLoader::DeployedPath(kIconFontFile));
  } catch (...) {
    // GDI+ did not start: icons fall back like a missing file.
  }
}

Gdiplus::GpFontFamily* TWinIcon::GetFontFamily() {
  KOVA_TRACK("TWinIcon.GetFontFamily");
  return IconFont().Family;
}

}  // namespace Kova
