#include "Kova.View.Win.LabelUnit.h"

#include "Kova.Platform.Host.h"
#include "Kova.View.Win.Font.h"
#include "Kova.View.Win.TabHelper.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The bits GetLabelStyle decides: alignment, vertical centring, ellipsis.
constexpr LONG_PTR kLabelStyleBits = SS_CENTER | SS_RIGHT | SS_CENTERIMAGE | SS_WORDELLIPSIS;

TWinSubclasses& Subclasses() {
  static TWinSubclasses subclasses;
  return subclasses;
}

// Where (X, Y) of a mouse message lie: the two halves of lParam, unsigned.
void RaiseMouseEvent(TKovaControl* AControl, const TMouseEvent& AEvent, LPARAM lParam) {
  if (!AEvent) return;
  const int x = LOWORD(lParam);
  const int y = HIWORD(lParam);
  TApplication::Instance().Guard(AControl, [&] {
    AEvent(AControl, mbLeft, TWinControlHelper::GetCurrentShiftState(), x, y);
  });
}
}  // namespace

bool TWinLabel::IsHandleAllocated() const {
  KOVA_TRACK("TWinLabel.IsHandleAllocated");
  return FHandle != nullptr;
}

void TWinLabel::SetVisible(bool Value) {
  KOVA_TRACK("TWinLabel.SetVisible");
  TKovaLabel::SetVisible(Value);
  TWinControlHelper::ApplyVisibility(FHandle, Value);
}

void TWinLabel::SetParent(TKovaControl* Value) {
  KOVA_TRACK("TWinLabel.SetParent");
  TKovaControl* oldParent = Parent();
  TKovaLabel::SetParent(Value);
  TWinControlHelper::FollowParent(this, oldParent);
}

void TWinLabel::SetTabOrder(int Value) {
  KOVA_TRACK("TWinLabel.SetTabOrder");
  if (Value == TabOrder()) return;
  TKovaLabel::SetTabOrder(Value);
  TWinTabHelper::UpdateTabOrder(FHandle, Value, Parent());
}

void TWinLabel::SetTabStop(bool Value) {
  KOVA_TRACK("TWinLabel.SetTabStop");
  if (Value == TabStop()) return;
  TKovaLabel::SetTabStop(Value);
  TWinTabHelper::UpdateTabStop(FHandle, Value);
}

TKovaFont* TWinLabel::CreatePlatformFont() {
  KOVA_TRACK("TWinLabel.CreatePlatformFont");
  return New<TWinFont>();
}

void TWinLabel::SetFont(TKovaFont* Value) {
  KOVA_TRACK("TWinLabel.SetFont");
  TKovaLabel::SetFont(Value);
  ApplyFont();
}

void TWinLabel::HandleFontChanged(TCoreObject* Sender) {
  KOVA_TRACK("TWinLabel.HandleFontChanged");
  TKovaLabel::HandleFontChanged(Sender);
  ApplyFont();
}

void TWinLabel::ApplyFont() {
  KOVA_TRACK("TWinLabel.ApplyFont");
  auto* font = dynamic_cast<TWinFont*>(Font());
  if (!font || !FHandle) return;
  // The window keeps one font handle; applying deletes the one before.
  font->ApplyToHandle(FHandle);
  InvalidateWindow();
}

void TWinLabel::SetColor(TAlphaColor Value) {
  KOVA_TRACK("TWinLabel.SetColor");
  if (Value == Color()) return;
  TKovaLabel::SetColor(Value);
  UpdateBackgroundBrush();
  InvalidateWindow();
}

void TWinLabel::UpdateBackgroundBrush() {
  KOVA_TRACK("TWinLabel.UpdateBackgroundBrush");
  DeleteBackgroundBrush();
  if (Color() != 0) FBackgroundBrush = CreateSolidBrush(TWinControlHelper::ColorRefOf(Color()));
}

void TWinLabel::DeleteBackgroundBrush() {
  KOVA_TRACK("TWinLabel.DeleteBackgroundBrush");
  if (FBackgroundBrush) DeleteObject(FBackgroundBrush);
  FBackgroundBrush = nullptr;
}

void TWinLabel::InvalidateWindow() {
  KOVA_TRACK("TWinLabel.InvalidateWindow");
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinLabel::UpdateBounds() {
  KOVA_TRACK("TWinLabel.UpdateBounds");
  TKovaLabel::UpdateBounds();
  TWinControlHelper::Position(FHandle, CoordinatesHelper());
}

void TWinLabel::BeginUpdate() {
  KOVA_TRACK("TWinLabel.BeginUpdate");
  TKovaLabel::BeginUpdate();
  TWinControlHelper::BeginUpdate(FHandle);
}

void TWinLabel::EndUpdate() {
  KOVA_TRACK("TWinLabel.EndUpdate");
  TKovaLabel::EndUpdate();
  TWinControlHelper::EndUpdate(FHandle);
}

void TWinLabel::CreateWnd() {
  KOVA_TRACK("TWinLabel.CreateWnd");
  TKovaLabel::CreateWnd();
  if (FHandle) return;
  const TWinCreating creating(FCreating);
  const DWORD style = GetLabelStyle() | WS_CHILD | TWinTabHelper::GetTabStyle(TabStop());
  HWND handle = TWinControlHelper::CreateControlWindow(this, L"STATIC", FCaption, style,
                                                       Transparent() ? WS_EX_TRANSPARENT : 0,
                                                       "Failed to create label window");
  if (!handle) return;
  FHandle = handle;
  Subclasses().Subclass(FHandle, LabelWndProc);
  SyncPropertiesToNative();
}

void TWinLabel::SyncPropertiesToNative() {
  KOVA_TRACK("TWinLabel.SyncPropertiesToNative");
  if (!FHandle) return;
  TWinControlHelper::SetCaption(FHandle, FCaption);
  ApplyFont();
  UpdateLabelStyle();
  TWinTabHelper::UpdateTabStop(FHandle, TabStop());
  TWinTabHelper::UpdateTabOrder(FHandle, TabOrder(), Parent());
}

void TWinLabel::DestroyWnd() {
  KOVA_TRACK("TWinLabel.DestroyWnd");
  if (FHandle) {
    FCaption = TWinControlHelper::GetCaption(FHandle);
    // The window's last message forgets it and deletes its font.
    DestroyWindow(FHandle);
    FHandle = nullptr;
  }
  DeleteBackgroundBrush();
  TKovaLabel::DestroyWnd();
}

void TWinLabel::BeforeDestruction() {
  KOVA_TRACK("TWinLabel.Destroy");
  DestroyWnd();
  TKovaLabel::BeforeDestruction();
}

void TWinLabel::SetCaption(const std::string& Value) {
  KOVA_TRACK("TWinLabel.SetCaption");
  if (Value == FCaption) return;
  FCaption = Value;
  TWinControlHelper::SetCaption(FHandle, Value);
  if (FAutoSize) UpdateAutoSize();
}

std::string TWinLabel::GetCaption() const {
  KOVA_TRACK("TWinLabel.GetCaption");
  return FHandle ? TWinControlHelper::GetCaption(FHandle) : FCaption;
}

void TWinLabel::SetAlignment(TAlignment Value) {
  KOVA_TRACK("TWinLabel.SetAlignment");
  if (Value == FAlignment) return;
  FAlignment = Value;
  UpdateLabelStyle();
}

void TWinLabel::SetAutoSize(bool Value) {
  KOVA_TRACK("TWinLabel.SetAutoSize");
  TKovaLabel::SetAutoSize(Value);
  InvalidateWindow();
}

void TWinLabel::SetEllipsisPosition(TEllipsisPosition Value) {
  KOVA_TRACK("TWinLabel.SetEllipsisPosition");
  if (Value == FEllipsisPosition) return;
  FEllipsisPosition = Value;
  UpdateLabelStyle();
}

void TWinLabel::SetLayout(TTextLayout Value) {
  KOVA_TRACK("TWinLabel.SetLayout");
  if (Value == FLayout) return;
  FLayout = Value;
  UpdateLabelStyle();
}

void TWinLabel::SetTransparent(bool Value) {
  KOVA_TRACK("TWinLabel.SetTransparent");
  if (Value == Transparent()) return;
  // The extended style stays as the window was made.
  TKovaControl::SetTransparent(Value);
  InvalidateWindow();
}

void TWinLabel::SetWordWrap(bool Value) {
  KOVA_TRACK("TWinLabel.SetWordWrap");
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  UpdateLabelStyle();
  InvalidateWindow();
}

DWORD TWinLabel::GetLabelStyle() const {
  KOVA_TRACK("TWinLabel.GetLabelStyle");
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
  KOVA_TRACK("TWinLabel.UpdateLabelStyle");
  if (!FHandle) return;
  const LONG_PTR old = GetWindowLongPtrW(FHandle, GWL_STYLE);
  const LONG_PTR updated = (old & ~kLabelStyleBits) | static_cast<LONG_PTR>(GetLabelStyle());
  if (static_cast<DWORD>(updated) == static_cast<DWORD>(old)) return;
  SetWindowLongPtrW(FHandle, GWL_STYLE, updated);
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  InvalidateWindow();
}

void TWinLabel::Dispatch(TWinMessage& Message) {
  KOVA_TRACK("TWinLabel.Dispatch");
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
  KOVA_TRACK("TWinLabel.CNCommand");
  if (HIWORD(Message.WParam) == STN_CLICKED) DoClick();
}

void TWinLabel::CNCtlColorStatic(TWinMessage& Message) {
  KOVA_TRACK("TWinLabel.CNCtlColorStatic");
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
  Message.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

LRESULT CALLBACK TWinLabel::LabelWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK("TWinLabel.LabelWndProc");
  return TWinControlHelper::CallGuarded(LabelBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinLabel::LabelBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK("TWinLabel.LabelBody");
  auto* label = dynamic_cast<TWinLabel*>(TWinControlHelper::ControlFromHandle(AHandle));
  if (label) {
    switch (AMsg) {
      case WM_MOUSEMOVE:
      case WM_MOUSELEAVE:
        TWinControlHelper::TrackMouse(label, label->FMouseInControl, AHandle, AMsg);
        break;
      case WM_LBUTTONDOWN:
        if (!label->FCreating) RaiseMouseEvent(label, label->OnMouseDown, lParam);
        break;
      case WM_LBUTTONUP:
        if (!label->FCreating) RaiseMouseEvent(label, label->OnMouseUp, lParam);
        break;
      case CN_CTLCOLORSTATIC: {
        TWinMessage message{AMsg, wParam, lParam, 0};
        label->Dispatch(message);
        return message.Result;
      }
    }
  }
  return Subclasses().CallPrevious(AHandle, AMsg, wParam, lParam);
}

}  // namespace Kova
