#pragma once
// TWinLabel: the label's Windows back end, one native "STATIC" child window
// (SS_NOTIFY, so it reports clicks), made once the label has a parent whose
// chain leads to a window and destroyed when it loses its parent or is freed;
// the caption survives.
//  - A click (STN_CLICKED, reflected by the parent window) runs DoClick.
//  - Style: alignment, ellipsis, and one vertically centred line for tlCenter
//    without WordWrap; rewritten on the living window when they change.
//    WS_EX_TRANSPARENT when Transparent at creation; later changes repaint only.
//  - Colours: the text in the font's colour on a transparent text background,
//    over the label's own colour, else the nearest coloured ancestor's, else
//    the system window colour.
//  - A font shown anew repaints the whole window. The background brush lives
//    from a colour change to the next, to DestroyWnd or to the end of the
//    label; a later window has none until the colour changes again.
//  - The window is never disabled: Enabled is the label's own.
//  - Whatever a handler raises goes to the application's exception handling.
// Built on TWinNativeControl, which holds the rest of the window's life.
// Main thread only; Win32 only.
#include "Kova.View.LabelUnit.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinLabel : public TWinNativeControl<TKovaLabel> {
public:
  using TWinNativeControl::TWinNativeControl;

  void SetColor(TAlphaColor Value) override;
  void SetCaption(const std::string& Value) override;
  // The window's text while there is a window.
  std::string GetCaption() const override;
  void SetAlignment(TAlignment Value) override;
  void SetAutoSize(bool Value) override;
  void SetEllipsisPosition(TEllipsisPosition Value) override;
  void SetLayout(TTextLayout Value) override;
  void SetTransparent(bool Value) override;
  void SetWordWrap(bool Value) override;

  // CN_COMMAND and CN_CTLCOLORSTATIC.
  void Dispatch(TWinMessage& Message) override;
  DWORD GetLabelStyle() const;

protected:
  // "STATIC"; "Failed to create label window" when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  void SyncPropertiesToNative() override;
  void ApplyFont() override;
  // The caption survives the window; the background brush goes.
  void BeforeDestroyWnd() override;
  bool DisablesWindow() const override;
  bool HandleWindowMessage(TWinMessage& Message) override;

private:
  void UpdateLabelStyle();
  void UpdateBackgroundBrush();
  void DeleteBackgroundBrush();
  void InvalidateWindow();
  void CNCommand(TWinMessage& Message);
  void CNCtlColorStatic(TWinMessage& Message);

  bool FMouseInControl = false;
  HBRUSH FBackgroundBrush = nullptr;
};

}  // namespace Kova
