#include "Kova.View.Win.Icon.h"

#include <algorithm>
#include <string>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Fonts.h"
#include "Kova.Platform.GdiPlus.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Services.FontLoader.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr char kIconFontFile[] = "fonts/MaterialSymbols-Outlined.ttf";
constexpr wchar_t kIconFace[] = L"Material Symbols Outlined";
constexpr wchar_t kFallbackFace[] = L"Segoe UI Symbol";

// The one load of the process: whether it was tried and succeeded, the family
// of the GDI+ collection that holds the file (the collection owns it and lives
// as long as the process, like GDI+ itself), and the face GDI knows the file
// by: the family the file names, which need not be the face it is sold as.
struct TIconFont {
  bool Tried = false;
  bool Loaded = false;
  Gdiplus::GpFontFamily* Family = nullptr;
  std::wstring Face = kIconFace;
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
  KOVA_TRACK();
  TIconFont& font = IconFont();
  if (font.Tried) return;
  font.Tried = true;
  font.Loaded = TFontLoader::LoadFont(kIconFontFile);
  if (!font.Loaded) return;
  try {
    font.Family = AddToGdiPlus(TFontLoader::DeployedPath(kIconFontFile));
    WCHAR face[LF_FACESIZE] = {};
    if (font.Family && Gdiplus::DllExports::GdipGetFamilyName(font.Family, face, LANG_NEUTRAL) == Gdiplus::Ok)
      font.Face = face;
  } catch (...) {
    // GDI+ did not start: icons fall back like a missing file.
  }
}

Gdiplus::GpFontFamily* TWinIcon::GetFontFamily() {
  KOVA_TRACK();
  return IconFont().Family;
}

TWinWindowDeclaration TWinIcon::DeclareWindow() const {
  KOVA_TRACK();
  return {L"STATIC", "", SS_CENTERIMAGE | SS_CENTER, 0, "Failed to create icon window"};
}

void TWinIcon::SyncPropertiesToNative() {
  KOVA_TRACK();
  EnsureFontLoaded();
  // The glyph shows at once, with no repaint asked for later.
  UpdateIcon();
}

bool TWinIcon::TakesTabStops() const {
  KOVA_TRACK();
  return false;
}

void TWinIcon::BeforeDestroyWnd() {
  KOVA_TRACK();
  DeleteFontHandle();
}

void TWinIcon::UpdateIcon() {
  KOVA_TRACK();
  if (!FHandle) return;
  if (!GetMaterialCodepoint(IconName()) && !IconName().empty())
    DevLogger->Log("TWinIcon: Unknown icon name \"" + IconName() + "\", showing fallback", LogRender);
  FIconChar = GetIconText(IconName());
  ApplyFont();
  ApplyColorToControl();
  ::InvalidateRect(FHandle, nullptr, TRUE);
  UpdateWindow(FHandle);
}

void TWinIcon::ApplyFont() {
  KOVA_TRACK();
  if (!FHandle) return;
  DeleteFontHandle();
  const bool loaded = IconFont().Loaded;
  const std::wstring face = loaded ? IconFont().Face : kFallbackFace;
  if (!loaded) DevLogger->Log("TWinIcon: Material Symbols not loaded, using fallback: " + FromWide(face), LogRender);
  LOGFONTW font{};
  font.lfHeight = GetFontHeight(IconSize());
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), font.lfFaceName);
  FFontHandle = CreateFontHandle(font);
  if (FFontHandle)
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFontHandle), TRUE);
  else
    DevLogger->Log("TWinIcon: Failed to create font", LogRender);
}

void TWinIcon::DeleteFontHandle() {
  KOVA_TRACK();
  Kova::DeleteFontHandle(FFontHandle);
  FFontHandle = nullptr;
}

void TWinIcon::ApplyColorToControl() {
  KOVA_TRACK();
  if (Color() != 0) DevLogger->Log("TWinIcon: Custom color not yet supported on Windows (using system color)", LogRender);
}

void TWinIcon::PaintBackground(HDC ADC, const RECT& AClient) {
  KOVA_TRACK();
  // Not a copy of the pixels behind the window: those hold the glyph drawn
  // before, which would stay visible under a new one.
  if (GetParent(FHandle))
    TWinControlHelper::FillInheritedBackground(this, ADC, AClient);
  else
    FillRect(ADC, &AClient, GetSysColorBrush(COLOR_BTNFACE));
}

void TWinIcon::PaintIcon(HDC ADC) {
  KOVA_TRACK();
  RECT client{};
  GetClientRect(FHandle, &client);
  PaintBackground(ADC, client);
  if (FIconChar.empty()) return;
  HGDIOBJ previousFont = FFontHandle ? SelectObject(ADC, FFontHandle) : nullptr;
  const int x = (client.right - client.left) / 2;
  const int y = (client.bottom - client.top) / 2;
  const auto* text = reinterpret_cast<const wchar_t*>(FIconChar.c_str());
  const int length = static_cast<int>(FIconChar.size());
  SIZE size{};
  GetTextExtentPoint32W(ADC, text, length, &size);
  // After the background: the flip mirrors the glyph only.
  const bool mirror = ShouldMirror();
  int previousMode = 0;
  if (mirror) {
    previousMode = SetGraphicsMode(ADC, GM_ADVANCED);
    const XFORM flip{-1, 0, 0, 1, static_cast<FLOAT>(client.right), 0};
    SetWorldTransform(ADC, &flip);
  }
  SetBkMode(ADC, TRANSPARENT);
  const UINT previousAlign = SetTextAlign(ADC, TA_CENTER | TA_TOP);
  TextOutW(ADC, x, y - size.cy / 2, text, length);
  SetTextAlign(ADC, previousAlign);
  if (mirror) {
    const XFORM identity{1, 0, 0, 1, 0, 0};
    SetWorldTransform(ADC, &identity);
    SetGraphicsMode(ADC, previousMode);
  }
  if (FFontHandle) SelectObject(ADC, previousFont);
}

bool TWinIcon::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  if (Message.Msg != WM_PAINT) return false;
  TWinControlHelper::PaintWindow(FHandle, [this](HDC ADC, const RECT&) { PaintIcon(ADC); });
  return true;
}

}  // namespace Kova
