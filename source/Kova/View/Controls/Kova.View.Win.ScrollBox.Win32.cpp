/*
 * Turns scroll bar messages into scroll positions, and scroll positions into the state of the
 * bars. A bar message goes through HandleWindowMessage to HandleScroll, which works out a pixel
 * target, sets the position in points and rewrites the bars. A position set in code arrives at
 * DoScrollPositionChanged, which also moves the window's contents. Both paths share
 * FUpdatingScrollBars: while it is set, UpdateScrollBars returns at once and a position change
 * does not count as set in code.
 */
#include "Kova.View.Win.ScrollBox.h"

#include <algorithm>

#include "Kova.View.Win.Points.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kScrollBoxClass[] = L"KovaScrollBox";

void RegisterScrollBoxWindowClass() {
  KOVA_TRACK();
  WNDCLASSEXW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  // Every message is the control's first (HandleWindowMessage).
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A class brush names a system colour by its index plus one. ChildTextFill answers with the same
  // colour, so the two must change together.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kScrollBoxClass;
  TWinControlHelper::RegisterWindowClass(windowClass);
}

// Where a bar's scroll code takes it from its current position, in pixels.
int ScrollTarget(const SCROLLINFO& AInfo, WORD ACode, WORD APosition) {
  // The result may lie outside the bar's range; HandleScroll clamps it.
  KOVA_TRACK();
  switch (ACode) {
    case SB_LINEUP:
      return AInfo.nPos - TWinScrollBox::LineStep;
    case SB_LINEDOWN:
      return AInfo.nPos + TWinScrollBox::LineStep;
    case SB_PAGEUP:
      return AInfo.nPos - static_cast<int>(AInfo.nPage);
    case SB_PAGEDOWN:
      return AInfo.nPos + static_cast<int>(AInfo.nPage);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      return APosition;
    case SB_TOP:
      return AInfo.nMin;
    case SB_BOTTOM:
      return AInfo.nMax;
  }
  // Other codes, such as SB_ENDSCROLL, ask for no move, and HandleScroll stops on an unchanged
  // position.
  return AInfo.nPos;
}

bool ShowsBar(TScrollBarVisibility AVisibility, int AContent, int AClient) {
  KOVA_TRACK();
  // Content exactly as large as the client area needs no bar under sbvAuto.
  return AVisibility == sbvVisible || (AVisibility == sbvAuto && AContent > AClient);
}
}  // namespace

TWinWindowDeclaration TWinScrollBox::DeclareWindow() const {
  KOVA_TRACK();
  return {kScrollBoxClass, "", WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL, 0,
          "TWinScrollBox.CreateWnd: Exception - Failed to create scrollbox window"};
}

void TWinScrollBox::CreateWnd() {
  KOVA_TRACK();
  // The class has to exist before the base makes a window of it.
  RegisterScrollBoxWindowClass();
  TWinNativeContainer::CreateWnd();
}

void TWinScrollBox::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinNativeContainer::SyncPropertiesToNative();
  UpdateScrollBars();
}

bool TWinScrollBox::DisablesWindow() const {
  KOVA_TRACK();
  return true;
}

HBRUSH TWinScrollBox::ChildTextFill() const {
  KOVA_TRACK();
  return GetSysColorBrush(COLOR_WINDOW);
}

bool TWinScrollBox::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  if (TWinNativeContainer::HandleWindowMessage(Message)) return true;
  if (Message.Msg != WM_HSCROLL && Message.Msg != WM_VSCROLL) return false;
  HandleScroll(Message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(Message.WParam), HIWORD(Message.WParam));
  Message.Result = 0;
  return true;
}

void TWinScrollBox::HandleScroll(int ABar, WORD ACode, WORD APosition) {
  KOVA_TRACK();
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  GetScrollInfo(FHandle, ABar, &info);
  // The last position shows the final page: 1000 pixels of content in a client of 300 give nMax
  // 999 and nPage 300, so 999 - 300 + 1 = 700. A line down from 690 aims at 710 and stops at 700.
  const int last = info.nMax - static_cast<int>(info.nPage) + 1;
  const int target = std::max(info.nMin, std::min(ScrollTarget(info, ACode, APosition), last));
  if (target == info.nPos) return;
  const KovaPoints position = WinPointsHelper().PixelsToPoints(target);
  {
    // The block ends the flag's life before UpdateScrollBars below, which would otherwise write
    // nothing.
    const TWinCreating applying(FUpdatingScrollBars);
    if (ABar == SB_VERT)
      SetScrollPositionTop(position);
    else
      SetScrollPositionLeading(position);
  }
  // The bar now shows where it took the box, for the next step to start there.
  UpdateScrollBars();
}

void TWinScrollBox::DoScrollPositionChanged() {
  KOVA_TRACK();
  // A bar scrolls nothing itself; a position set in code scrolls the contents
  // by the change the children are about to make.
  const bool byCode = !FUpdatingScrollBars && !IsScrolling() && FHandle;
  if (byCode) {
    // Old position less new: going from 100 to 150 pixels gives -50, which moves the contents up
    // or towards the left.
    const int dx = WinPointsHelper().PointsToPixels(ScrolledLeading() - ScrollPositionLeading());
    const int dy = WinPointsHelper().PointsToPixels(ScrolledTop() - ScrollPositionTop());
    ScrollWindowEx(FHandle, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE);
  }
  TWinNativeContainer::DoScrollPositionChanged();
  if (byCode) UpdateScrollBars();
}

void TWinScrollBox::UpdateScrollBars() {
  KOVA_TRACK();
  if (!FHandle || FUpdatingScrollBars) return;
  // Showing or hiding a bar changes the client area, which can lead back here; the flag ends such
  // a nested call.
  const TWinCreating writing(FUpdatingScrollBars);
  const TCoordinatesHelper& helper = CoordinatesHelper();
  WriteScrollBar(SB_HORZ, ContentWidth(), helper.GetWidthInPixels(), ScrollPositionLeading(),
                 HorizontalScrollBarVisibility());
  WriteScrollBar(SB_VERT, ContentHeight(), helper.GetHeightInPixels(), ScrollPositionTop(),
                 VerticalScrollBarVisibility());
}

void TWinScrollBox::WriteScrollBar(int ABar, KovaPoints AContent, int AClient, KovaPoints APosition,
                                   TScrollBarVisibility AVisibility) {
  KOVA_TRACK();
  const int content = WinPointsHelper().PointsToPixels(AContent);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  // The range includes both ends, so 1000 pixels of content run from 0 to 999.
  info.nMax = content - 1;
  info.nPage = static_cast<UINT>(std::max(0, AClient));
  info.nPos = WinPointsHelper().PointsToPixels(APosition);
  SetScrollInfo(FHandle, ABar, &info, TRUE);
  // SIF_DISABLENOSCROLL only disables a bar with nothing to scroll, so whether it is seen is
  // settled here.
  ShowScrollBar(FHandle, ABar, ShowsBar(AVisibility, content, AClient));
}

}  // namespace Kova
