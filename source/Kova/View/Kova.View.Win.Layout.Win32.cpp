/*
 * Keeps one native child window in step with the layout's state and paints it. Most setters change
 * the base class's state first and then push the result to FHandle; without a window only the
 * state changes, and CreateWnd applies brush, corner region and opacity from it once a window
 * exists. Window messages enter through LayoutWndProc, which passes them guarded to LayoutBody;
 * that finds the layout by its handle and paints, erases or raises mouse events. Texts live in
 * FDrawnTextItems: DrawText appends, PaintTexts replays them over the background, ClearDrawnText
 * empties the list.
 */
#include "Kova.View.Win.Layout.h"

#include <algorithm>

#include "Kova.Platform.Fonts.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Win.Points.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kLayoutClass[] = L"KovaLayout";
// LOGFONTW holds 31 characters of a face name and its terminator.
constexpr size_t kFaceNameLength = LF_FACESIZE - 1;

int ToPixels(KovaPoints AValue) { return WinPointsHelper().PointsToPixels(AValue); }
}  // namespace

bool TWinLayout::IsHandleAllocated() const {
  KOVA_TRACK();
  return FHandle != nullptr;
}

void TWinLayout::SetVisible(bool Value) {
  KOVA_TRACK();
  // The texts do not come back when the layout is shown again; the caller has to draw them anew.
  if (!Value) ClearDrawnText();
  TKovaLayout::SetVisible(Value);
  TWinControlHelper::ApplyVisibility(FHandle, Value);
}

void TWinLayout::SetParent(TKovaControl* Value) {
  KOVA_TRACK();
  // Read before the base class replaces it, since FollowParent needs the old parent and can take
  // the new one from the layout.
  TKovaControl* oldParent = Parent();
  TKovaLayout::SetParent(Value);
  TWinControlHelper::FollowParent(this, oldParent);
}

void TWinLayout::DoAddChild(TKovaControl* AChild) {
  KOVA_TRACK();
  // The native step runs before the base class here and in DoRemoveChild; TWinStage has the two
  // the other way round.
  TWinControlHelper::AttachChildWindow(this, AChild);
  TKovaLayout::DoAddChild(AChild);
}

void TWinLayout::DoRemoveChild(TKovaControl* AChild) {
  KOVA_TRACK();
  TWinControlHelper::DetachChildWindow(AChild);
  TKovaLayout::DoRemoveChild(AChild);
}

void TWinLayout::DoBackgroundColorChanged() {
  KOVA_TRACK();
  // The brush is renewed before the window is invalidated, so the repaint already finds the new
  // colour.
  UpdateBackgroundBrush();
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinLayout::UpdateBounds() {
  KOVA_TRACK();
  TKovaLayout::UpdateBounds();
  if (!FHandle) return;
  TWinControlHelper::Position(FHandle, CoordinatesHelper());
  // A window region keeps the size it was made with, so a resize needs a new one or the old shape
  // would cut the window.
  if (BorderRadius() > 0) UpdateBorderRadius();
  if (AlphaBlend()) ApplyAlphaBlend();
}

void TWinLayout::BeginUpdate() {
  KOVA_TRACK();
  TKovaLayout::BeginUpdate();
  TWinControlHelper::BeginUpdate(FHandle);
}

void TWinLayout::EndUpdate() {
  KOVA_TRACK();
  TKovaLayout::EndUpdate();
  if (!FHandle) return;
  // Its children draw again by now: the paint that ends the bracket takes them in.
  TWinControlHelper::EndUpdate(FHandle);
  if (AlphaBlend()) ApplyAlphaBlend();
  ApplyChildrenAlphaBlend(this);
}

void TWinLayout::Paint() {
  KOVA_TRACK();
  TWinControlHelper::PaintTree(FHandle);
}

void TWinLayout::CreateWnd() {
  KOVA_TRACK();
  // The base class runs on every call, but a layout that has a window keeps it and goes no
  // further.
  TKovaLayout::CreateWnd();
  if (FHandle) return;
  // An old window may have died with the mouse over it, before its
  // WM_MOUSELEAVE: the new one starts with the mouse outside.
  FMouseInControl = false;
  RegisterLayoutWindowClass();
  FHandle = TWinControlHelper::CreateContainerWindow(this, FCreating, kLayoutClass, WS_CHILD,
                                                     "Failed to create layout window");
  if (!FHandle) return;
  // Brush, region and opacity are set from the stored state before the descendants get their
  // windows, which need this one as their parent.
  UpdateBackgroundBrush();
  if (BorderRadius() > 0) UpdateBorderRadius();
  if (AlphaBlend()) ApplyAlphaBlend();
  TWinControlHelper::CreateDescendantWindows(this);
}

void TWinLayout::DestroyWnd() {
  KOVA_TRACK();
  // DestroyWindow takes the child windows along and sends its messages before it returns, so
  // FHandle and the brush stay valid until it is done.
  if (FHandle) DestroyWindow(FHandle);
  FHandle = nullptr;
  FBackgroundBrush.Delete();
  TKovaLayout::DestroyWnd();
}

void TWinLayout::BeforeDestruction() {
  KOVA_TRACK();
  ClearDrawnText();
  // The window has to go while the object is still a whole TWinLayout, because its last messages
  // still look the layout up in LayoutBody.
  DestroyWnd();
  TKovaLayout::BeforeDestruction();
}

void TWinLayout::SetAlphaBlend(bool Value) {
  KOVA_TRACK();
  TKovaLayout::SetAlphaBlend(Value);
  // Called for both values: switching off has to take the layered style away again.
  ApplyAlphaBlend();
}

void TWinLayout::SetAlphaBlendValue(uint8_t Value) {
  KOVA_TRACK();
  TKovaLayout::SetAlphaBlendValue(Value);
  // With blending off the value is only stored; SetAlphaBlend applies it later.
  if (AlphaBlend()) ApplyAlphaBlend();
}

void TWinLayout::SetBorderRadius(KovaPoints Value) {
  KOVA_TRACK();
  // A NaN on either side counts as a change.
  if (Value == BorderRadius()) return;
  TKovaLayout::SetBorderRadius(Value);
  UpdateBorderRadius();
}

TKovaControl* TWinLayout::GetNativeParentControl() const {
  KOVA_TRACK();
  return const_cast<TWinLayout*>(this);
}

void TWinLayout::DrawText(const std::string& AText, const TKovaRect& ARect, TKovaFont* AFont, TAlignment AAlignment,
                          TTextLayout ALayout) {
  KOVA_TRACK();
  if (!FHandle || AText.empty()) return;
  TWinDrawnTextItem item;
  item.Text = AText;
  item.Rect = ARect;
  item.Alignment = AAlignment;
  item.Layout = ALayout;
  // The font's properties are copied, so AFont may change or go away afterwards. Without a font
  // the item keeps its defaults, and size 0 leaves the text height to GDI.
  if (AFont) {
    item.FontName = AFont->Name();
    item.FontSize = AFont->Size();
    item.FontStyle = AFont->Style();
    item.FontColor = AFont->Color();
  }
  // Kept for later paints and drawn at once, without waiting for a WM_PAINT. The same text drawn
  // twice is two items.
  FDrawnTextItems.push_back(item);
  PaintOnWindow([&](HDC dc) { PaintTextItem(dc, item); });
}

void TWinLayout::UpdateBackgroundBrush() {
  KOVA_TRACK();
  FBackgroundBrush.Update(*this, FHandle);
}

void TWinLayout::UpdateBorderRadius() {
  KOVA_TRACK();
  if (!FHandle) return;
  // Written as a negation so that a NaN radius, like 0 or a negative one, removes the region.
  if (!(BorderRadius() > 0)) {
    SetWindowRgn(FHandle, nullptr, TRUE);
    return;
  }
  const int radius = ToPixels(BorderRadius());
  RECT client{};
  GetClientRect(FHandle, &client);
  // GDI leaves the right and bottom edges out of the region, hence the added 1. A client area of
  // 200 by 100 pixels with a radius of 6 gives a region to (201, 101) with 12 by 12 corner
  // ellipses.
  HRGN region = CreateRoundRectRgn(0, 0, client.right + 1, client.bottom + 1, 2 * radius, 2 * radius);
  // The window owns the region once it is set; a region it refused stays ours.
  if (region && !SetWindowRgn(FHandle, region, TRUE)) DeleteObject(region);
}

void TWinLayout::ApplyAlphaBlend() {
  KOVA_TRACK();
  if (!FHandle) return;
  const LONG_PTR exStyle = GetWindowLongPtrW(FHandle, GWL_EXSTYLE);
  if (!AlphaBlend()) {
    if (exStyle & WS_EX_LAYERED) SetWindowLongPtrW(FHandle, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
    return;
  }
  // The style has to be there first: SetLayeredWindowAttributes fails on a window that is not
  // layered. An opacity of 255 is opaque, 0 invisible.
  if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrW(FHandle, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  SetLayeredWindowAttributes(FHandle, 0, AlphaBlendValue(), LWA_ALPHA);
  if (!FBackgroundBrush.Brush()) return;
  // Repaints at once; the fill covers the whole client area, so the texts have to follow it.
  PaintOnWindow([&](HDC dc) {
    RECT client{};
    GetClientRect(FHandle, &client);
    FBackgroundBrush.Fill(dc, client);
    PaintTexts(dc);
  });
}

void TWinLayout::ClearDrawnText() {
  KOVA_TRACK();
  FDrawnTextItems.clear();
}

void TWinLayout::BringToFront() {
  KOVA_TRACK();
  if (FHandle) SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TWinLayout::ApplyChildrenAlphaBlend(const TKovaControl* AParent) {
  KOVA_TRACK();
  // Looks at direct children only; a blended layout deeper in the tree is not reached from here.
  for (int i = 0; i < AParent->GetChildCount(); ++i) {
    auto* layout = dynamic_cast<TWinLayout*>(AParent->GetChild(i));
    if (!layout || !layout->AlphaBlend() || !layout->FHandle || !layout->Visible()) continue;
    layout->UpdateBackgroundBrush();
    layout->ApplyAlphaBlend();
    UpdateWindow(layout->FHandle);
  }
}

void TWinLayout::PaintTextItem(HDC ADC, const TWinDrawnTextItem& AItem) {
  KOVA_TRACK();
  // The far edges are converted from the sum, not from a rounded width, so rectangles that meet in
  // points also meet in pixels. At a scale of 0.6, leading 10 and width 15 give the edges 6 and
  // 15.
  RECT target{ToPixels(AItem.Rect.Leading), ToPixels(AItem.Rect.Top), ToPixels(AItem.Rect.Leading + AItem.Rect.Width),
              ToPixels(AItem.Rect.Top + AItem.Rect.Height)};
  LOGFONTW logFont{};
  // A negative height asks GDI for the character height without the internal leading: 20 points at
  // a scale of 0.6 give -12.
  logFont.lfHeight = -ToPixels(AItem.FontSize);
  logFont.lfWeight = AItem.FontStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = AItem.FontStyle.Contains(fsItalic);
  logFont.lfUnderline = AItem.FontStyle.Contains(fsUnderline);
  logFont.lfStrikeOut = AItem.FontStyle.Contains(fsStrikeOut);
  logFont.lfCharSet = DEFAULT_CHARSET;
  // The name is cut to 31 characters, and the zeroed structure supplies the terminator after the
  // copy.
  const std::wstring face = ToWide(AItem.FontName).substr(0, kFaceNameLength);
  std::copy(face.begin(), face.end(), logFont.lfFaceName);
  // Converted before the font is made: nothing between its creation and its
  // deletion can raise.
  const std::wstring text = ToWide(AItem.Text);

  // Without a font of its own the text takes the DC's current one.
  HFONT font = CreateFontHandle(logFont);
  HGDIOBJ previous = font ? SelectObject(ADC, font) : nullptr;
  SetTextColor(ADC, TWinControlHelper::ColorRefOf(AItem.FontColor));
  SetBkMode(ADC, TRANSPARENT);
  // Vertical centring and bottom alignment work only with DT_SINGLELINE, and DT_NOPREFIX draws an
  // ampersand as itself. Left and top need no flag.
  UINT format = DT_SINGLELINE | DT_NOPREFIX;
  if (AItem.Alignment == taRightJustify) format |= DT_RIGHT;
  if (AItem.Alignment == taCenter) format |= DT_CENTER;
  if (AItem.Layout == tlCenter) format |= DT_VCENTER;
  if (AItem.Layout == tlBottom) format |= DT_BOTTOM;
  DrawTextW(ADC, text.c_str(), static_cast<int>(text.size()), &target, format);
  if (font) {
    // A font must not be deleted while a DC has it selected, so the previous one goes back first.
    SelectObject(ADC, previous);
    DeleteFontHandle(font);
  }
}

void TWinLayout::RegisterLayoutWindowClass() {
  KOVA_TRACK();
  TWinControlHelper::RegisterContainerClass(kLayoutClass, LayoutWndProc);
}

LRESULT CALLBACK TWinLayout::LayoutWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  return TWinControlHelper::CallGuarded(LayoutBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinLayout::LayoutBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  auto* layout = dynamic_cast<TWinLayout*>(TWinControlHelper::ControlFromHandle(AHandle));
  LRESULT result = 0;
  // Notifications from child controls come first, even when no layout is stored for the handle;
  // they then get no brush.
  if (TWinControlHelper::HandleChildNotification(AHandle, AMsg, wParam, lParam,
                                                 layout ? layout->FBackgroundBrush.PaintingBrush(*layout) : nullptr, result))
    return result;
  if (!layout) return DefWindowProcW(AHandle, AMsg, wParam, lParam);
  // While CreateWnd is still making the window, mouse messages are swallowed and raise no events.
  const bool ready = !layout->FCreating;
  const int x = LOWORD(lParam);
  const int y = HIWORD(lParam);
  switch (AMsg) {
    case WM_PAINT:
      // Never one window after the other: the layout and everything in it
      // reach the screen together.
      TWinControlHelper::PaintTree(AHandle);
      // No BeginPaint runs here, and an update region left standing would make the system send
      // WM_PAINT again and again.
      RedrawWindow(AHandle, nullptr, nullptr, RDW_VALIDATE | RDW_NOERASE);
      return 0;
    case WM_PRINTCLIENT:
      layout->FBackgroundBrush.Paint(*layout, AHandle, [layout](HDC dc) { layout->PaintTexts(dc); },
                                     reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ERASEBKGND:
      // Erasing would wipe the remembered texts, and the child windows the
      // window does not clip, until the paint that follows.
      if (!layout->FDrawnTextItems.empty() || GetWindow(AHandle, GW_CHILD)) return 1;
      if (layout->FBackgroundBrush.Erase(*layout, AHandle, reinterpret_cast<HDC>(wParam))) return 1;
      break;
    case WM_MOUSEMOVE:
      // The flag lets only the first move count as an entry, until WM_MOUSELEAVE or a new window
      // clears it.
      if (ready && !layout->FMouseInControl) {
        layout->FMouseInControl = true;
        layout->TrackMouseLeave();
        if (layout->OnMouseEnter) layout->OnMouseEnter(layout);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (ready && layout->OnMouseDown)
        layout->OnMouseDown(layout, mbLeft, TWinControlHelper::GetCurrentShiftState(), x, y);
      return 0;
    case WM_LBUTTONUP:
      if (!ready) return 0;
      if (layout->OnMouseUp) layout->OnMouseUp(layout, mbLeft, TWinControlHelper::GetCurrentShiftState(), x, y);
      if (layout->OnClick) layout->OnClick(layout);
      return 0;
    case WM_MOUSELEAVE:
      if (!ready) return 0;
      layout->FMouseInControl = false;
      if (layout->OnMouseLeave) layout->OnMouseLeave(layout);
      return 0;
  }
  return DefWindowProcW(AHandle, AMsg, wParam, lParam);
}

void TWinLayout::TrackMouseLeave() {
  KOVA_TRACK();
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  // The request is good for one WM_MOUSELEAVE, so each entry has to make it again.
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = FHandle;
  track.dwHoverTime = 0;
  TrackMouseEvent(&track);
}

void TWinLayout::PaintOnWindow(const std::function<void(HDC)>& APaint) const {
  KOVA_TRACK();
  HDC dc = GetDC(FHandle);
  if (!dc) return;
  // The destructor returns the DC even when APaint throws, as a text conversion may.
  struct TRelease {
    HWND Handle;
    HDC DC;
    ~TRelease() { ReleaseDC(Handle, DC); }
  } release{FHandle, dc};
  APaint(dc);
}

void TWinLayout::PaintTexts(HDC ADC) const {
  KOVA_TRACK();
  for (const TWinDrawnTextItem& item : FDrawnTextItems) PaintTextItem(ADC, item);
}

}  // namespace Kova
