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

TWinSubclasses& Subclasses() {
  static TWinSubclasses subclasses;
  return subclasses;
}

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
  KOVA_TRACK("TWinIcon.EnsureFontLoaded");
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
  KOVA_TRACK("TWinIcon.GetFontFamily");
  return IconFont().Family;
}

bool TWinIcon::IsHandleAllocated() const {
  KOVA_TRACK("TWinIcon.IsHandleAllocated");
  return FHandle != nullptr;
}

void TWinIcon::SetVisible(bool Value) {
  KOVA_TRACK("TWinIcon.SetVisible");
  if (Value == GetVisible()) return;
  TKovaIcon::SetVisible(Value);
  // Also under a hidden parent, so the icon shows with it later.
  TWinControlHelper::ApplyVisibility(FHandle, Value);
}

void TWinIcon::SetParent(TKovaControl* Value) {
  KOVA_TRACK("TWinIcon.SetParent");
  TKovaControl* oldParent = Parent();
  TKovaIcon::SetParent(Value);
  TWinControlHelper::FollowParent(this, oldParent);
}

void TWinIcon::UpdateBounds() {
  KOVA_TRACK("TWinIcon.UpdateBounds");
  TKovaIcon::UpdateBounds();
  TWinControlHelper::Position(FHandle, CoordinatesHelper());
}

void TWinIcon::BeginUpdate() {
  KOVA_TRACK("TWinIcon.BeginUpdate");
  TKovaIcon::BeginUpdate();
  TWinControlHelper::BeginUpdate(FHandle);
}

void TWinIcon::EndUpdate() {
  KOVA_TRACK("TWinIcon.EndUpdate");
  TKovaIcon::EndUpdate();
  TWinControlHelper::EndUpdate(FHandle);
}

void TWinIcon::CreateWnd() {
  KOVA_TRACK("TWinIcon.CreateWnd");
  TKovaIcon::CreateWnd();
  if (FHandle || !TWinControlHelper::FindNativeParentHandle(this)) return;
  EnsureFontLoaded();
  {
    const TWinCreating creating(FCreating);
    FHandle = TWinControlHelper::CreateControlWindow(this, L"STATIC", "", WS_CHILD | SS_CENTERIMAGE | SS_CENTER, 0,
                                                     "Failed to create icon window");
    Subclasses().Subclass(FHandle, IconWndProc);
  }
  // Once the window paints for itself: a paint while it was being made went
  // to the static control, and would leave the glyph out.
  UpdateIcon();
}

void TWinIcon::DestroyWnd() {
  KOVA_TRACK("TWinIcon.DestroyWnd");
  DeleteFontHandle();
  if (FHandle) DestroyWindow(FHandle);
  FHandle = nullptr;
  TKovaIcon::DestroyWnd();
}

void TWinIcon::BeforeDestruction() {
  KOVA_TRACK("TWinIcon.Destroy");
  DestroyWnd();
  TKovaIcon::BeforeDestruction();
}

void TWinIcon::UpdateIcon() {
  KOVA_TRACK("TWinIcon.UpdateIcon");
  if (!FHandle) return;
  if (!GetMaterialCodepoint(IconName()) && !IconName().empty())
    DevLogger->Log("TWinIcon: Unknown icon name \"" + IconName() + "\", showing fallback", LogRender);
  FIconChar = GetIconText(IconName());
  UpdateFontSize();
  ApplyColorToControl();
  ::InvalidateRect(FHandle, nullptr, TRUE);
  UpdateWindow(FHandle);
}

void TWinIcon::FontChanged(TCoreObject* Sender) {
  KOVA_TRACK("TWinIcon.FontChanged");
  TKovaIcon::FontChanged(Sender);
  UpdateFontSize();
}

void TWinIcon::UpdateFontSize() {
  KOVA_TRACK("TWinIcon.UpdateFontSize");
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
  KOVA_TRACK("TWinIcon.DeleteFontHandle");
  Kova::DeleteFontHandle(FFontHandle);
  FFontHandle = nullptr;
}

void TWinIcon::ApplyColorToControl() {
  KOVA_TRACK("TWinIcon.ApplyColorToControl");
  if (Color() != 0) DevLogger->Log("TWinIcon: Custom color not yet supported on Windows (using system color)", LogRender);
}

void TWinIcon::PaintBackground(HDC ADC, const RECT& AClient) {
  KOVA_TRACK("TWinIcon.PaintBackground");
  // Not a copy of the pixels behind the window: those hold the glyph drawn
  // before, which would stay visible under a new one.
  if (GetParent(FHandle))
    TWinControlHelper::FillInheritedBackground(this, ADC, AClient);
  else
    FillRect(ADC, &AClient, GetSysColorBrush(COLOR_BTNFACE));
}

void TWinIcon::PaintIcon(HDC ADC) {
  KOVA_TRACK("TWinIcon.PaintIcon");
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

LRESULT CALLBACK TWinIcon::IconWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK("TWinIcon.IconWndProc");
  return TWinControlHelper::CallGuarded(IconBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinIcon::IconBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK("TWinIcon.IconBody");
  auto* icon = dynamic_cast<TWinIcon*>(TWinControlHelper::ControlFromHandle(AHandle));
  if (AMsg == WM_PAINT && icon && !icon->FCreating) {
    TWinControlHelper::PaintWindow(AHandle, [icon](HDC ADC, const RECT&) { icon->PaintIcon(ADC); });
    return 0;
  }
  return Subclasses().CallPrevious(AHandle, AMsg, wParam, lParam);
}

}  // namespace Kova
