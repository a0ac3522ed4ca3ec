#pragma once
// TWinLayout: the Windows layout, the container screens are built from. It
// owns one native child window of the class "KovaLayout" (WS_CHILD, plus
// WS_VISIBLE while the layout is visible), made, destroyed and filled with
// its descendants' windows as the view's, and adds to the view's rules:
//  - A border radius above 0 rounds the window's corners with a region whose
//    corner ellipse is twice the radius in pixels, kept over the client area
//    as the layout moves and resizes.
//  - Alpha blending makes the window layered with the layout's opacity.
//  - Mouse events: OnMouseEnter at the first move over the window, then
//    OnMouseLeave when the mouse leaves it; OnMouseDown, OnMouseUp and
//    OnClick for the left button, at pixel positions in the window. A window
//    made again reports the next move over it as an entry.
//  - DrawText draws a line of text on the window and remembers it, so every
//    paint draws it again; hiding the layout forgets every remembered text.
//    Without a window, or for an empty text, it does nothing.
//  - Every paint of the window puts the layout's whole tree on the screen in
//    one copy (TWinControlHelper::PaintTree); a held layout draws nothing
//    until its outermost update, or its held parent's, ends. Its erase
//    leaves child windows alone.
//  - The window also draws on a DC it is handed (WM_PRINTCLIENT).
// Main thread only; Win32 only.
#include <functional>
#include <string>
#include <vector>

#include "Kova.View.Layout.h"
#include "Kova.View.Win.ControlHelper.h"

namespace Kova {

// One remembered text: where (points, in the client area) and how it is drawn.
struct TWinDrawnTextItem {
  std::string Text;
  TKovaRect Rect;
  std::string FontName;
  KovaPoints FontSize = 0;
  TFontStyleSet FontStyle;
  // Alpha is ignored.
  TAlphaColor FontColor = 0;
  TAlignment Alignment = taLeftJustify;
  TTextLayout Layout = tlTop;
};

class TWinLayout : public TKovaLayout, public IKovaChildable, public IKovaParentable, public TWinNativeWindow {
public:
  using TKovaLayout::TKovaLayout;

  bool IsHandleAllocated() const override;
  // Hiding forgets the remembered texts.
  void SetVisible(bool Value) override;
  void SetParent(TKovaControl* Value) override;
  void DoAddChild(TKovaControl* AChild) override;
  void DoRemoveChild(TKovaControl* AChild) override;
  void DoBackgroundColorChanged() override;
  void UpdateBounds() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  // The window and everything in it, on the screen at once.
  void Paint() override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void SetAlphaBlend(bool Value) override;
  void SetAlphaBlendValue(uint8_t Value) override;
  void SetBorderRadius(KovaPoints Value) override;
  // The layout itself: its children's windows are made in its window.
  TKovaControl* GetNativeParentControl() const override;
  void DrawText(const std::string& AText, const TKovaRect& ARect, TKovaFont* AFont, TAlignment AAlignment,
                TTextLayout ALayout) override;

  void UpdateBackgroundBrush();
  void UpdateBorderRadius();
  void ApplyAlphaBlend();
  // Forgets the remembered texts without repainting.
  void ClearDrawnText();
  const std::vector<TWinDrawnTextItem>& DrawnTextItems() const { return FDrawnTextItems; }
  // To the top of its siblings, in place and size.
  void BringToFront();
  // Brush and transparency again, and a repaint, for AParent's visible
  // alpha-blended Windows layouts that have windows.
  static void ApplyChildrenAlphaBlend(const TKovaControl* AParent);

  static void PaintTextItem(HDC ADC, const TWinDrawnTextItem& AItem);
  static void RegisterLayoutWindowClass();
  static LRESULT CALLBACK LayoutWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);

protected:
  void BeforeDestruction() override;

private:
  static LRESULT LayoutBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
  void TrackMouseLeave();
  // Draws straight on the window, outside WM_PAINT; nothing without a DC.
  void PaintOnWindow(const std::function<void(HDC)>& APaint) const;
  void PaintTexts(HDC ADC) const;

  bool FMouseInControl = false;
  TWinBackground FBackgroundBrush;
  std::vector<TWinDrawnTextItem> FDrawnTextItems;
};

}  // namespace Kova
