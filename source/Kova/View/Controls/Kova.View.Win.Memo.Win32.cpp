/*
 * Runs a multi-line edit control whose window holds the text: GetText and SetText work on the
 * window, and appending or deleting at the start edits it in place through the selection. Scroll
 * bars and wrapping are creation styles, so their setters store the value and let RecreateWnd
 * carry the text into a new window. Colour requests arrive through HandleWindowMessage, pass to
 * Dispatch and are answered from FBackground, which is updated whenever the colour is set or a
 * window is set up.
 */
#include "Kova.View.Win.Memo.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

TWinWindowDeclaration TWinMemo::DeclareWindow() const {
  KOVA_TRACK();
  return {L"EDIT", Lines().Text(), GetMemoStyle(), 0, nullptr};
}

void TWinMemo::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinTextControl::SyncPropertiesToNative();
  FBackground.Update(*this, FHandle);
}

DWORD TWinMemo::GetMemoStyle() const {
  KOVA_TRACK();
  DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  switch (ScrollBars()) {
    case TScrollStyle::ssNone: break;
    case TScrollStyle::ssHorizontal: style |= WS_HSCROLL; break;
    case TScrollStyle::ssVertical: style |= WS_VSCROLL; break;
    case TScrollStyle::ssBoth: style |= WS_HSCROLL | WS_VSCROLL; break;
  }
  // Without ES_AUTOHSCROLL a multi-line edit control breaks lines at its right edge, so leaving
  // the bit out is what turns wrapping on.
  if (!WordWrap()) style |= ES_AUTOHSCROLL;
  if (ReadOnly()) style |= ES_READONLY;
  return style;
}

std::string TWinMemo::GetText() const {
  KOVA_TRACK();
  return TWinControlHelper::GetControlText(FHandle);
}

void TWinMemo::SetText(const std::string& Value) {
  KOVA_TRACK();
  SetWindowText(Value);
}

void TWinMemo::SetColor(TAlphaColor Value) {
  KOVA_TRACK();
  // The base class takes the colour first, since FBackground.Update is given the memo itself to
  // work from.
  TWinTextControl::SetColor(Value);
  UpdateBackgroundColor();
}

void TWinMemo::UpdateBackgroundColor() {
  KOVA_TRACK();
  FBackground.Update(*this, FHandle);
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

HBRUSH TWinMemo::BackgroundBrush() const {
  KOVA_TRACK();
  return FBackground.PaintingBrush(*this);
}

void TWinMemo::SetScrollBars(TScrollStyle Value) {
  KOVA_TRACK();
  if (Value == ScrollBars()) return;
  // The value is stored before the window is made anew, because GetMemoStyle reads it back for the
  // new style.
  TWinTextControl::SetScrollBars(Value);
  RecreateWnd();
}

void TWinMemo::SetWordWrap(bool Value) {
  KOVA_TRACK();
  if (Value == WordWrap()) return;
  TWinTextControl::SetWordWrap(Value);
  RecreateWnd();
}

void TWinMemo::RecreateWnd() {
  KOVA_TRACK();
  // The style bits of scroll bars and wrapping take effect only in a new window.
  if (!FHandle || !TWinControlHelper::FindNativeParentHandle(this)) return;
  // Taken from the living window, as destroying it loses what the user typed. If no new window
  // comes, the exception leaves before the text is put back.
  const std::string text = GetText();
  DestroyNativeWindow();
  CreateWnd();
  if (!FHandle) throw Exception("TWinMemo.RecreateWnd: Exception - Failed to recreate memo control");
  SetText(text);
}

void TWinMemo::PlatformAppendText(const std::string& AText) {
  KOVA_TRACK();
  AppendText(AText);
}

void TWinMemo::PlatformDeleteFromStart(int ACount) {
  KOVA_TRACK();
  if (!FHandle) return;
  // The end position is exclusive: an ACount of 5 selects characters 0 to 4, and replacing them
  // with an empty text deletes them. A line break counts as two characters, CR and LF.
  SendMessageW(FHandle, EM_SETSEL, 0, ACount);
  SendMessageW(FHandle, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
}

void TWinMemo::MoveCaretToEnd() {
  KOVA_TRACK();
  if (!FHandle) return;
  const int length = GetWindowTextLengthW(FHandle);
  // Equal start and end give an empty selection, which is just the caret; AppendText relies on it,
  // since EM_REPLACESEL would otherwise overwrite the selected text.
  SendMessageW(FHandle, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageW(FHandle, EM_SCROLLCARET, 0, 0);
}

void TWinMemo::AppendText(const std::string& AText) {
  KOVA_TRACK();
  if (!FHandle) return;
  MoveCaretToEnd();
  const std::wstring text = ToWide(AText);
  SendMessageW(FHandle, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(FHandle, EM_SCROLLCARET, 0, 0);
}

void TWinMemo::Dispatch(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
      CNCtlColor(Message);
      break;
    default:
      TWinTextControl::Dispatch(Message);
  }
}

void TWinMemo::CNCtlColor(TWinMessage& Message) {
  KOVA_TRACK();
  const auto dc = reinterpret_cast<HDC>(Message.WParam);
  if (HBRUSH brush = BackgroundBrush()) {
    // The colour behind the glyphs is set apart from the brush, which fills the rest; both must
    // match or the text would stand in boxes of another colour.
    SetBkColor(dc, TWinControlHelper::ColorRefOf(Color()));
    Message.Result = reinterpret_cast<LRESULT>(brush);
    return;
  }
  // A read-only memo asks as a static control, which would otherwise be
  // painted transparent and keep the glyphs of a longer text it held before.
  if (Message.Msg != CN_CTLCOLORSTATIC) return;
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  Message.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

bool TWinMemo::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  switch (Message.Msg) {
    case WM_KEYDOWN:
      // The base class has first say on the key; if it declines, PassWithCommonKeys supplies the
      // result. Either way the message is finished here.
      if (!TWinTextControl::HandleWindowMessage(Message)) Message.Result = PassWithCommonKeys(Message);
      return true;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
      TWinControlHelper::TrackMouse(this, FMouseInControl, FHandle, Message.Msg);
      return false;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
      Dispatch(Message);
      return true;
  }
  return AnswerCommonKeys(Message) || TWinTextControl::HandleWindowMessage(Message);
}

}  // namespace Kova
