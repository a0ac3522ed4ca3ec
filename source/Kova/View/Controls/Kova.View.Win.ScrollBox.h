#pragma once
// TWinScrollBox: the scroll box's Windows back end, a window of the class
// "KovaScrollBox" (the system window colour, its own horizontal and vertical
// scroll bars) that holds its children's windows. Built on
// TWinNativeContainer, which holds the window's life and its children's
// windows; unlike other containers, disabling the box disables its window.
//  - The scroll bars show the content size, the client size and the scroll
//    position in pixels; each is shown by its visibility rule (a bar of
//    content that fits shows disabled when it is always visible).
//  - The bars scroll the box: a line is 20 pixels, a page the client extent,
//    a thumb drag its 16-bit position; the result stays within the bar's
//    range, and the bar follows, so the next step starts where this one ended.
//  - A scroll position set in code scrolls the window's contents with it and
//    rewrites the bars.
//  - Only the box's own bars scroll it; a child's scroll notifications (a
//    slider's) are the child's.
// Main thread only; Win32 only.
#include "Kova.View.ScrollBox.h"
#include "Kova.View.Win.NativeControl.h"

namespace Kova {

class TWinScrollBox : public TWinNativeContainer<TKovaScrollBox> {
public:
  using TWinNativeContainer::TWinNativeContainer;

  void CreateWnd() override;

  static constexpr int LineStep = 20;

protected:
  // "KovaScrollBox"; "TWinScrollBox.CreateWnd: Exception - Failed to create
  // scrollbox window" when the system makes none.
  TWinWindowDeclaration DeclareWindow() const override;
  void SyncPropertiesToNative() override;
  bool DisablesWindow() const override;
  bool HandleWindowMessage(TWinMessage& Message) override;
  // The box's colour.
  HBRUSH ChildTextFill() const override;
  void DoScrollPositionChanged() override;
  void UpdateScrollBars() override;

private:
  // A message of the bar (SB_HORZ or SB_VERT).
  void HandleScroll(int ABar, WORD ACode, WORD APosition);
  void WriteScrollBar(int ABar, KovaPoints AContent, int AClient, KovaPoints APosition,
                      TScrollBarVisibility AVisibility);

  // Set while the bars are written or one of their messages is applied.
  bool FUpdatingScrollBars = false;
};

}  // namespace Kova
