#pragma once
// TWinCanvas: the Windows back end of the instruction canvas. It owns one
// child window of the class "KovaWinCanvas" (made once the canvas has a
// parent whose chain leads to a window, at least 1 x 1 pixels) and an
// off-screen GDI+ bitmap (32 bits with alpha) the size of the control in
// pixels.
//  - Every WM_PAINT replays the recorded instructions into the bitmap with
//    anti-aliasing and then copies the bitmap to the window in one draw, so
//    the window never shows a half-drawn picture. The window is never erased.
//    WM_PRINTCLIENT does the same onto the DC it hands over.
//  - The drawing hooks draw only inside that paint (CanDraw); each converts
//    every coordinate and size to whole pixels on its own, so a right edge is
//    the rounded position plus the rounded size.
//  - The bitmap is made at the first paint and replaced only when the pixel
//    size differs from its own.
//  - A paint during an update validates the window and draws nothing: the
//    old picture stays. With Transparent set, DoClear leaves the previous
//    picture under the new one; otherwise it clears to its colour, or to
//    opaque white without one.
//  - Text is drawn in "Segoe UI", icons as one glyph of the icon font; a
//    family GDI+ cannot provide falls back to its generic sans-serif family.
//  - Drawing outside a paint records and repaints synchronously once the
//    window exists; before that it only records.
//  - The window follows every bounds change, also of a childless canvas.
//  - A left-button release in the window raises OnClick.
//  - Made visible under a hidden parent window, it shows with that parent.
// GDI+ is started when the first canvas is made. Main thread only; Win32 only.
#include "Kova.Platform.Windows.h"
#include "Kova.View.Canvas.h"
#include "Kova.View.Win.ControlHelper.h"

namespace Gdiplus {
class GpBitmap;
class GpGraphics;
}  // namespace Gdiplus

namespace Kova {

class TWinCanvas : public TKovaCanvas, public IKovaChildable, public TWinNativeWindow {
public:
  explicit TWinCanvas(TKovaObject* AOwner);
  TWinCanvas(TKovaObject* AOwner, KovaPoints AX, KovaPoints AY, KovaPoints AWidth, KovaPoints AHeight);

  // Registers "KovaWinCanvas" once per process (styles 0x23, arrow cursor,
  // no background brush); raises the system's error when that fails.
  static void RegisterWindowClass();

  bool IsHandleAllocated() const override;
  void SetVisible(bool Value) override;
  // A parent with a window chain makes the window.
  void SetParent(TKovaControl* Value) override;
  void CreateNativeControl() override;
  void UpdateBounds() override;
  void DoPosition() override;
  // Repaints the window before returning; nothing without a window.
  void InvalidatePaint() override;
  // Raises "TWinCanvas.CreateWnd: Exception - Failed to create canvas control"
  // when the system makes no window; without a parent window it waits.
  void CreateWnd() override;
  void DestroyWnd() override;
  bool CanDraw() override;

  void DoClear() override;
  void DoDrawLine(KovaPoints X1, KovaPoints Y1, KovaPoints X2, KovaPoints Y2, TAlphaColor AStrokeColor,
                  KovaPoints AStrokeWidth) override;
  void DoDrawRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight, TAlphaColor AStrokeColor,
                  KovaPoints AStrokeWidth) override;
  void DoDrawCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius, TAlphaColor AStrokeColor,
                    KovaPoints AStrokeWidth) override;
  void DoDrawEllipse(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight, TAlphaColor AStrokeColor,
                     KovaPoints AStrokeWidth) override;
  void DoDrawFilledRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                        TAlphaColor AFillColor) override;
  void DoDrawFilledCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius,
                          TAlphaColor AFillColor) override;
  void DoDrawFilledEllipse(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                           TAlphaColor AFillColor) override;
  void DoDrawText(const std::string& AText, KovaPoints X, KovaPoints Y, KovaPoints AFontSize,
                  TAlphaColor AFontColor) override;
  // Unknown names draw nothing and load no font.
  void DoDrawIcon(const std::string& AIconName, KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints AIconSize,
                  TAlphaColor AIconColor) override;
  // Clears, as DoClear does, when there is something to draw on.
  void DoPaint() override;

protected:
  void BeforeDestruction() override;

private:
  static LRESULT CALLBACK WindowProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
  static LRESULT WindowBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam);
  void WndProc(TWinMessage& Message);
  void WMPaint(TWinMessage& Message);
  // Replays the drawing into the back buffer and copies it onto ADC.
  void DrawOn(HDC ADC);
  // A buffer of exactly that size (at least 1 x 1).
  void EnsureBackBuffer(int AWidth, int AHeight);
  void ReleaseGraphics();

  // The back buffer's graphics; set only while a paint replays.
  Gdiplus::GpGraphics* FGraphics = nullptr;
  Gdiplus::GpBitmap* FBackBuffer = nullptr;
  int FBackBufferWidth = 0;
  int FBackBufferHeight = 0;
};

}  // namespace Kova
