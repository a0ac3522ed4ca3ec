#pragma once
// TWinMemo: the memo's Windows back end, one multi-line native "EDIT" child
// window, made once the memo has a parent whose chain leads to a window and
// showing then the text its Lines hold. The memo's text is the window's:
// without a window the text is empty, and SetText, AppendText and the line
// edits do nothing (Lines keep their strings meanwhile).
//  - Style: multi-line, auto vertical scroll, Enter inserts a line break; the
//    scroll bars of ScrollBars; automatic horizontal scroll without WordWrap;
//    read-only with ReadOnly. A change of ScrollBars or WordWrap makes the
//    window anew under the same parent, with the same text and no OnChange;
//    a system that makes no window then raises.
//  - The system making no window at first raises nothing; a later parent
//    tries again.
//  - Colours: with a background colour, the window's colour requests (edit or,
//    read-only, static) are answered with a brush of it; without one a
//    read-only memo is painted on the system window colour and an editable
//    one gets the system's default. The text colour is left alone.
//  - Appending (AppendText, a line added to Lines) goes to the end of the
//    window text and scrolls it into view; it raises OnChange, as typing
//    does; setting the text does not.
//  - Keyboard: Ctrl+Tab, Alt with a letter, Alt+F4 and system characters go
//    to the window's top-level window; the window does not take all keys.
//  - The pointer coming in and going out raises OnMouseEnter and OnMouseLeave.
// Built on TWinNativeControl, which holds the rest of the window's life.
// Main thread only; Win32 only.
#include "Kova.View.Memo.h"
#include "Kova.View.Win.TextControl.h"

namespace Kova {

class TWinMemo : public TWinTextControl<TKovaMemo> {
public:
  using TWinTextControl::TWinTextControl;

  std::string GetText() const override;
  void SetText(const std::string& Value) override;
  void SetColor(TAlphaColor Value) override;
  void SetScrollBars(TScrollStyle Value) override;
  void SetWordWrap(bool Value) override;
  void PlatformAppendText(const std::string& AText) override;
  void PlatformDeleteFromStart(int ACount) override;
  void MoveCaretToEnd() override;
  void AppendText(const std::string& AText) override;

  // The brush of the background colour; 0 without one or without a window.
  HBRUSH BackgroundBrush() const;
  DWORD GetMemoStyle() const;

  // CN_COMMAND, CN_CTLCOLOREDIT and CN_CTLCOLORSTATIC.
  void Dispatch(TWinMessage& Message) override;

protected:
  // "EDIT" with the text of Lines; no failure raised.
  TWinWindowDeclaration DeclareWindow() const override;
  void SyncPropertiesToNative() override;
  bool HandleWindowMessage(TWinMessage& Message) override;

private:
  void RecreateWnd();
  void UpdateBackgroundColor();
  void CNCtlColor(TWinMessage& Message);

  TWinBackground FBackground;
  bool FMouseInControl = false;
};

}  // namespace Kova
