/*
 * Gives a container view its window class, background and key handling. The brush follows the
 * window: property sync and colour changes update it, painting and ChildTextFill use it, and
 * BeforeDestroyWnd deletes it.
 */
#include "Kova.View.Win.View.h"

#include "Kova.View.Win.Layout.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kViewClass[] = L"KovaView";
}  // namespace

void TWinView::DoBackgroundColorChanged() {
  KOVA_TRACK();
  UpdateBackgroundBrush();
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinView::EndUpdate() {
  KOVA_TRACK();
  TWinNativeContainer::EndUpdate();
  if (FHandle) TWinLayout::ApplyChildrenAlphaBlend(this);
}

void TWinView::CreateWnd() {
  KOVA_TRACK();
  // Every message is the view's first (HandleWindowMessage).
  TWinControlHelper::RegisterContainerClass(kViewClass, DefWindowProcW);
  // The class must be registered by now, as DeclareWindow names it for the window made here.
  TWinNativeContainer::CreateWnd();
}

TWinWindowDeclaration TWinView::DeclareWindow() const {
  KOVA_TRACK();
  return {kViewClass, "", WS_CLIPCHILDREN, 0, "Failed to create view window"};
}

void TWinView::SyncPropertiesToNative() {
  KOVA_TRACK();
  TWinNativeContainer::SyncPropertiesToNative();
  UpdateBackgroundBrush();
}

void TWinView::BeforeDestroyWnd() {
  KOVA_TRACK();
  FBackgroundBrush.Delete();
}

void TWinView::UpdateBackgroundBrush() {
  KOVA_TRACK();
  FBackgroundBrush.Update(*this, FHandle);
}

HBRUSH TWinView::ChildTextFill() const {
  KOVA_TRACK();
  return FBackgroundBrush.PaintingBrush(*this);
}

bool TWinView::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  // The container goes first; what it handles keeps its own result, since the reset comes after.
  if (TWinNativeContainer::HandleWindowMessage(Message)) return true;
  Message.Result = 0;
  switch (Message.Msg) {
    case WM_PAINT:
      FBackgroundBrush.Paint(*this, FHandle);
      return true;
    case WM_ERASEBKGND:
      // One tells Windows the background is erased; it counts only if Erase answers true.
      Message.Result = 1;
      return FBackgroundBrush.Erase(*this, FHandle, reinterpret_cast<HDC>(Message.WParam));
    case WM_KEYDOWN:
    case WM_KEYUP:
      return OfferKey(Message.WParam, Message.Msg == WM_KEYDOWN ? kmtKeyDown : kmtKeyUp);
  }
  return false;
}

}  // namespace Kova
