/*
 * Drives a native static control from the label's properties. Setters store the new value first
 * and then push it to the living window, as text, style bits or a repaint; without a window the
 * stored values wait for DeclareWindow, which builds the next one from them. Painting comes back
 * as CN_CTLCOLORSTATIC, which HandleWindowMessage hands to Dispatch, and the background brush is
 * the state shared between the colour setter and that answer. Mouse messages raise the label's
 * events and then go on to the control.
 */
#include "Kova.View.Win.LabelUnit.h"

#include "Kova.Platform.Host.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The bits GetLabelStyle decides: alignment, vertical centring, ellipsis.
constexpr LONG_PTR kLabelStyleBits = SS_CENTER | SS_RIGHT | SS_CENTERIMAGE | SS_WORDELLIPSIS;

// Where (X, Y) of a mouse message lie: the two halves of lParam, unsigned.
void RaiseMouseEvent(TKovaControl* AControl, const TMouseEvent& AEvent, LPARAM lParam) {
  if (!AEvent) return;
  const int x = LOWORD(lParam);
  const int y = HIWORD(lParam);
  TApplication::Instance().Guard(AControl, [&] {
    // The button is fixed because only the left-button messages of HandleWindowMessage lead here.
    AEvent(AControl, mbLeft, TWinControlHelper::GetCurrentShiftState(), x, y);
  });
}
}  // namespace

TWinWindowDeclaration TWinLabel::DeclareWindow() const {
  KOVA_TRACK();
  return {L"STATIC", FCaption, GetLabelStyle(), Transparent() ? static_cast<DWORD>(WS_EX_TRANSPARENT) : 0,
          "Failed to create label window"};
}

void TWinLabel::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinNativeControl::SyncPropertiesToNative();
  UpdateLabelStyle();
}

// The text is read while the window still exists, because GetCaption falls back to FCaption once
// the handle is gone and DeclareWindow gives FCaption to the next window.
void TWinLabel::BeforeDestroyWnd() {
  KOVA_TRACK();
  if (FHandle) FCaption = TWinControlHelper::GetCaption(FHandle);
  DeleteBackgroundBrush();
}

bool TWinLabel::DisablesWindow() const {
  KOVA_TRACK();
  return false;
}

void TWinLabel::ApplyFont() {
  KOVA_TRACK();
  TWinNativeControl::ApplyFont();
  InvalidateWindow();
}

void TWinLabel::SetColor(TAlphaColor Value) {
  KOVA_TRACK();
  if (Value == Color()) return;
  TKovaLabel::SetColor(Value);
  UpdateBackgroundBrush();
  InvalidateWindow();
}

// The old brush is deleted before a new one is made, so the label owns at most one. Colour 0
// counts as no colour and leaves the brush null, which sends CNCtlColorStatic to the inherited
// background.
void TWinLabel::UpdateBackgroundBrush() {
  KOVA_TRACK();
  DeleteBackgroundBrush();
  if (Color() != 0) FBackgroundBrush = CreateSolidBrush(TWinControlHelper::ColorRefOf(Color()));
}

void TWinLabel::DeleteBackgroundBrush() {
  KOVA_TRACK();
  if (FBackgroundBrush) DeleteObject(FBackgroundBrush);
  FBackgroundBrush = nullptr;
}

void TWinLabel::InvalidateWindow() {
  KOVA_TRACK();
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinLabel::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  if (Value == FCaption) return;
  FCaption = Value;
  TWinControlHelper::SetCaption(FHandle, Value);
  if (FAutoSize) UpdateAutoSize();
}

std::string TWinLabel::GetCaption() const {
  KOVA_TRACK();
  return FHandle ? TWinControlHelper::GetCaption(FHandle) : FCaption;
}

void TWinLabel::SetAlignment(TAlignment Value) {
  KOVA_TRACK();
  if (Value == FAlignment) return;
  FAlignment = Value;
  UpdateLabelStyle();
}

void TWinLabel::SetAutoSize(bool Value) {
  KOVA_TRACK();
  TKovaLabel::SetAutoSize(Value);
  InvalidateWindow();
}

void TWinLabel::SetEllipsisPosition(TEllipsisPosition Value) {
  KOVA_TRACK();
  if (Value == FEllipsisPosition) return;
  FEllipsisPosition = Value;
  UpdateLabelStyle();
}

void TWinLabel::SetLayout(TTextLayout Value) {
  KOVA_TRACK();
  if (Value == FLayout) return;
  FLayout = Value;
  UpdateLabelStyle();
}

void TWinLabel::SetTransparent(bool Value) {
  KOVA_TRACK();
  if (Value == Transparent()) return;
  // The extended style stays as the window was made.
  TKovaControl::SetTransparent(Value);
  InvalidateWindow();
}

void TWinLabel::SetWordWrap(bool Value) {
  KOVA_TRACK();
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  UpdateLabelStyle();
  // Needed besides UpdateLabelStyle, which repaints only when the style bits differ: wrapping
  // touches them only under tlCenter, so with another layout that call returns early.
  InvalidateWindow();
}

// Serves both the creation of the window and UpdateLabelStyle, so a new window and a restyled one
// agree.
DWORD TWinLabel::GetLabelStyle() const {
  KOVA_TRACK();
  DWORD style = SS_NOTIFY;
  switch (FAlignment) {
    case taLeftJustify: style |= SS_LEFT; break;
    case taRightJustify: style |= SS_RIGHT; break;
    case taCenter: style |= SS_CENTER; break;
  }
  // A static control centres one line only; wrapped text stays at the top.
  if (FLayout == tlCenter && !FWordWrap) style |= SS_CENTERIMAGE;
  switch (FEllipsisPosition) {
    case epNone: break;
    case epPathEllipsis: style |= SS_PATHELLIPSIS; break;
    case epEndEllipsis: style |= SS_ENDELLIPSIS; break;
    case epWordEllipsis: style |= SS_WORDELLIPSIS; break;
  }
  return style;
}

void TWinLabel::UpdateLabelStyle() {
  KOVA_TRACK();
  if (!FHandle) return;
  const LONG_PTR old = GetWindowLongPtrW(FHandle, GWL_STYLE);
  // The old bits must be cleared before the new ones are added, since alignment is a number and
  // not a set of flags: going from SS_RIGHT (2) to SS_CENTER (1) without clearing would give 3,
  // which is SS_ICON. The mask needs only SS_WORDELLIPSIS (0xC000), as it covers the end (0x4000)
  // and path (0x8000) values too. Bits outside the mask, such as WS_VISIBLE, are kept.
  const LONG_PTR updated = (old & ~kLabelStyleBits) | static_cast<LONG_PTR>(GetLabelStyle());
  if (static_cast<DWORD>(updated) == static_cast<DWORD>(old)) return;
  SetWindowLongPtrW(FHandle, GWL_STYLE, updated);
  // The system caches some window data, so a style change takes full effect only after
  // SWP_FRAMECHANGED; the other flags keep position, size and stacking order.
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  InvalidateWindow();
}

void TWinLabel::Dispatch(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case CN_COMMAND:
      CNCommand(Message);
      break;
    case CN_CTLCOLORSTATIC:
      CNCtlColorStatic(Message);
      break;
  }
}

void TWinLabel::CNCommand(TWinMessage& Message) {
  KOVA_TRACK();
  if (HIWORD(Message.WParam) == STN_CLICKED) DoClick();
}

void TWinLabel::CNCtlColorStatic(TWinMessage& Message) {
  KOVA_TRACK();
  const auto dc = reinterpret_cast<HDC>(Message.WParam);
  if (Font()) SetTextColor(dc, TWinControlHelper::ColorRefOf(Font()->Color()));
  SetBkMode(dc, TRANSPARENT);
  RECT client{};
  GetClientRect(FHandle, &client);
  if (FBackgroundBrush) {
    FillRect(dc, &client, FBackgroundBrush);
    Message.Result = reinterpret_cast<LRESULT>(FBackgroundBrush);
    return;
  }
  TWinControlHelper::FillInheritedBackground(this, dc, client);
  // The inherited background is already painted, so the control gets a brush that draws nothing
  // and cannot cover it.
  Message.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

bool TWinLabel::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
      TWinControlHelper::TrackMouse(this, FMouseInControl, FHandle, Message.Msg);
      return false;
    case WM_LBUTTONDOWN:
      // Events are held back while the window is being created. The result is false even after a
      // handler ran, so that the static control still sees the button and can report STN_CLICKED.
      if (!FCreating) RaiseMouseEvent(this, OnMouseDown, Message.LParam);
      return false;
    case WM_LBUTTONUP:
      if (!FCreating) RaiseMouseEvent(this, OnMouseUp, Message.LParam);
      return false;
    case CN_CTLCOLORSTATIC:
      Dispatch(Message);
      return true;
  }
  return false;
}

}  // namespace Kova
