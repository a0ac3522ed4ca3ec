#include "Kova.View.Win.View.h"

#include "Kova.View.Win.Layout.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kViewClass[] = L"KovaView";
}  // namespace

bool TWinView::IsHandleAllocated() const {
  KOVA_TRACK("TWinView.IsHandleAllocated");
  return FHandle != nullptr;
}

void TWinView::SetVisible(bool Value) {
  KOVA_TRACK("TWinView.SetVisible");
  TKovaView::SetVisible(Value);
  TWinControlHelper::ApplyVisibility(FHandle, Value);
}

void TWinView::SetParent(TKovaControl* Value) {
  KOVA_TRACK("TWinView.SetParent");
  TKovaControl* oldParent = Parent();
  TKovaView::SetParent(Value);
  TWinControlHelper::FollowParent(this, oldParent);
}

void TWinView::DoAddChild(TKovaControl* AChild) {
  KOVA_TRACK("TWinView.DoAddChild");
  TWinControlHelper::AttachChildWindow(this, AChild);
  TKovaView::DoAddChild(AChild);
}

void TWinView::DoRemoveChild(TKovaControl* AChild) {
  KOVA_TRACK("TWinView.DoRemoveChild");
  TWinControlHelper::DetachChildWindow(AChild);
  TKovaView::DoRemoveChild(AChild);
}

void TWinView::DoBackgroundColorChanged() {
  KOVA_TRACK("TWinView.DoBackgroundColorChanged");
  UpdateBackgroundBrush();
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinView::UpdateBounds() {
  KOVA_TRACK("TWinView.UpdateBounds");
  TKovaView::UpdateBounds();
  TWinControlHelper::Position(FHandle, CoordinatesHelper());
}

void TWinView::BeginUpdate() {
  KOVA_TRACK("TWinView.BeginUpdate");
  TKovaView::BeginUpdate();
  TWinControlHelper::BeginUpdate(FHandle);
}

void TWinView::EndUpdate() {
  KOVA_TRACK("TWinView.EndUpdate");
  TKovaView::EndUpdate();
  if (!FHandle) return;
  TWinControlHelper::EndUpdate(FHandle);
  TWinLayout::ApplyChildrenAlphaBlend(this);
}

void TWinView::CreateWnd() {
  KOVA_TRACK("TWinView.CreateWnd");
  TKovaView::CreateWnd();
  if (FHandle) return;
  RegisterViewWindowClass();
  FHandle = TWinControlHelper::CreateContainerWindow(this, FCreating, kViewClass, WS_CHILD | WS_CLIPCHILDREN,
                                                     "Failed to create view window");
  if (!FHandle) return;
  UpdateBackgroundBrush();
  TWinControlHelper::CreateDescendantWindows(this);
}

void TWinView::DestroyWnd() {
  KOVA_TRACK("TWinView.DestroyWnd");
  if (FHandle) DestroyWindow(FHandle);
  FHandle = nullptr;
  FBackgroundBrush.Delete();
  TKovaView::DestroyWnd();
}

void TWinView::BeforeDestruction() {
  KOVA_TRACK("TWinView.BeforeDestruction");
  DestroyWnd();
  TKovaView::BeforeDestruction();
}

void TWinView::UpdateBackgroundBrush() {
  KOVA_TRACK("TWinView.UpdateBackgroundBrush");
  FBackgroundBrush.Update(*this, FHandle);
}

void TWinView::RegisterViewWindowClass() {
  KOVA_TRACK("TWinView.RegisterViewWindowClass");
  TWinControlHelper::RegisterContainerClass(kViewClass, ViewWndProc);
}

LRESULT CALLBACK TWinView::ViewWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK("TWinView.ViewWndProc");
  return TWinControlHelper::CallGuarded(ViewBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinView::ViewBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK("TWinView.ViewBody");
  auto* view = dynamic_cast<TWinView*>(TWinControlHelper::ControlFromHandle(AHandle));
  LRESULT result = 0;
  if (TWinControlHelper::HandleChildNotification(AHandle, AMsg, wParam, lParam,
                                                 view ? view->FBackgroundBrush.PaintingBrush(*view) : nullptr, result))
    return result;
  if (!view) return DefWindowProcW(AHandle, AMsg, wParam, lParam);
  switch (AMsg) {
    case WM_PAINT:
      view->FBackgroundBrush.Paint(*view, AHandle);
      return 0;
    case WM_ERASEBKGND:
      if (view->FBackgroundBrush.Erase(*view, AHandle, reinterpret_cast<HDC>(wParam))) return 1;
      break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      uint16_t key = LOWORD(wParam);
      if (TWinControlHelper::OfferKeyToStage(view, key, TWinControlHelper::GetCurrentShiftState(),
                                             AMsg == WM_KEYDOWN ? kmtKeyDown : kmtKeyUp))
        return 0;
      break;
    }
  }
  return DefWindowProcW(AHandle, AMsg, wParam, lParam);
}

}  // namespace Kova
