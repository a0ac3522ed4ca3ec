#include "Kova.View.Win.View.h"

#include "Kova.View.Win.Layout.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kViewClass[] = L"KovaView";
}  // namespace

void TWinView::DoBackgroundColorChanged() {
  KOVA_TRACK_CHECKED("TWinView.DoBackgroundColorChanged");
  UpdateBackgroundBrush();
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinView::EndUpdate() {
  KOVA_TRACK_CHECKED("TWinView.EndUpdate");
  TWinNativeContainer::EndUpdate();
  if (FHandle) TWinLayout::ApplyChildrenAlphaBlend(this);
}

void TWinView::CreateWnd() {
  KOVA_TRACK_CHECKED("TWinView.CreateWnd");
  // Every message is the view's first (HandleWindowMessage).
  TWinControlHelper::RegisterContainerClass(kViewClass, DefWindowProcW);
  TWinNativeContainer::CreateWnd();
}

TWinWindowDeclaration TWinView::DeclareWindow() const {
  KOVA_TRACK_CHECKED("TWinView.DeclareWindow");
  return {kViewClass, "", WS_CLIPCHILDREN, 0, "Failed to create view window"};
}

void TWinView::SyncPropertiesToNative() {
  KOVA_TRACK_CHECKED("TWinView.SyncPropertiesToNative");
  TWinNativeContainer::SyncPropertiesToNative();
  UpdateBackgroundBrush();
}

void TWinView::BeforeDestroyWnd() {
  KOVA_TRACK_CHECKED("TWinView.BeforeDestroyWnd");
  FBackgroundBrush.Delete();
}

void TWinView::UpdateBackgroundBrush() {
  KOVA_TRACK_CHECKED("TWinView.UpdateBackgroundBrush");
  FBackgroundBrush.Update(*this, FHandle);
}

HBRUSH TWinView::ChildTextFill() const {
  KOVA_TRACK_CHECKED("TWinView.ChildTextFill");
  return FBackgroundBrush.PaintingBrush(*this);
}

bool TWinView::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK_CHECKED("TWinView.HandleWindowMessage");
  if (TWinNativeContainer::HandleWindowMessage(Message)) return true;
  Message.Result = 0;
  switch (Message.Msg) {
    case WM_PAINT:
      FBackgroundBrush.Paint(*this, FHandle);
      return true;
    case WM_ERASEBKGND:
      Message.Result = 1;
      return FBackgroundBrush.Erase(*this, FHandle, reinterpret_cast<HDC>(Message.WParam));
    case WM_KEYDOWN:
    case WM_KEYUP:
      return OfferKey(Message.WParam, Message.Msg == WM_KEYDOWN ? kmtKeyDown : kmtKeyUp);
  }
  return false;
}

}  // namespace Kova
