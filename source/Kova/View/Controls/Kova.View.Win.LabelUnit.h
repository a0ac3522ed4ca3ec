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
//  - The window shows every change of the font, also of a font handed over by
//    SetFont. The background brush lives from a colour change to the next, to
//    DestroyWnd or to the end of the label; a later window has none until the
//    colour changes again.
//  - The window is visible exactly when the control is, as far as the window
//    itself decides (a hidden parent still hides it).
//  - Whatever a handler raises goes to the application's exception handling.
// Main thread only; Win32 only.
#include "Kova.View.LabelUnit.h"
#include "Kova.View.Win.ControlHelper.h"

namespace Kova {

class TWinLabel : public TKovaLabel, public IKovaChildable, public TWinNativeWindow {
public:
  using TKovaLabel::TKovaLabel;

  bool IsHandleAllocated() const override;
  void SetVisible(bool Value) override;
  void SetParent(TKovaControl* Value) override;
  void SetTabOrder(int Value) override;
  void SetTabStop(bool Value) override;
  TKovaFont* CreatePlatformFont() override;
  void SetFont(TKovaFont* Value) override;
  void SetColor(TAlphaColor Value) override;
  void UpdateBounds() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  // Raises "Failed to create label window" when the system makes none.
  void CreateWnd() override;
  void DestroyWnd() override;
  void SetCaption(const std::string& Value) override;
  // The window's text while there is a window.
  std::string GetCaption() const override;
  void SetAlignment(TAlignment Value) override;
  void SetAutoSize(bool Value) override;
  void SetEllipsisPosition(TEllipsisPosition Value) override;
  void SetLayout(TTextLayout Value) override;
  void SetTransparent(bool Value) override;
  void SetWordWrap(bool Value) override;
  void HandleFontChanged(TCoreObject* Sender) override;

  // CN_COMMAND and CN_CTLCOLORSTATIC.
  void Dispatch(TWinMessage& Message) override;
  DWORD GetLabelStyle() const;

protected:
  void BeforeDestruction() override;

private:
  static LRESULT CALLBACK LabelWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
  static LRESULT LabelBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
  void SyncPropertiesToNative();
  // Applies the font to the window and repaints it.
  void ApplyFont();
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
