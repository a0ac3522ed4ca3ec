#include "Kova.View.Win.Screen.h"

#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kScreenClass[] = L"KovaScreen";
}  // namespace

HWND TWinScreen::GetHandle() const {
  KOVA_TRACK("TWinScreen.GetHandle");
  return FHandle;
}

bool TWinScreen::IsHandleAllocated() const {
  KOVA_TRACK("TWinScreen.IsHandleAllocated");
  return FHandle != nullptr;
}

void TWinScreen::SetVisible(bool Value) {
  KOVA_TRACK("TWinScreen.SetVisible");
  TKovaScreen::SetVisible(Value);
  TWinControlHelper::ApplyVisibility(FHandle, Value);
}

void TWinScreen::SetParent(TKovaControl* Value) {
  KOVA_TRACK("TWinScreen.SetParent");
  TKovaControl* oldParent = Parent();
  TKovaScreen::SetParent(Value);
  TWinControlHelper::FollowParent(this, oldParent);
}

void TWinScreen::DoAddChild(TKovaControl* AChild) {
  KOVA_TRACK("TWinScreen.DoAddChild");
  TWinControlHelper::AttachChildWindow(this, AChild);
  TKovaScreen::DoAddChild(AChild);
}

void TWinScreen::DoRemoveChild(TKovaControl* AChild) {
  KOVA_TRACK("TWinScreen.DoRemoveChild");
  TWinControlHelper::DetachChildWindow(AChild);
  TKovaScreen::DoRemoveChild(AChild);
}

void TWinScreen::UpdateBounds() {
  KOVA_TRACK("TWinScreen.UpdateBounds");
  TKovaScreen::UpdateBounds();
  TWinControlHelper::Position(FHandle, CoordinatesHelper());
}

void TWinScreen::CreateWnd() {
  KOVA_TRACK("TWinScreen.CreateWnd");
  if (FHandle) return;
  RegisterScreenWindowClass();
  FHandle = TWinControlHelper::CreateContainerWindow(this, FCreating, kScreenClass,
                                                     WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                                     "Failed to create screen window");
  if (FHandle) TWinControlHelper::CreateDescendantWindows(this);
}

void TWinScreen::DestroyWnd() {
  KOVA_TRACK("TWinScreen.DestroyWnd");
  // The descendants' windows go with it and their handles become 0.
  if (FHandle) DestroyWindow(FHandle);
  FHandle = nullptr;
}

void TWinScreen::BeforeDestruction() {
  KOVA_TRACK("TWinScreen.BeforeDestruction");
  DestroyWnd();
  TKovaScreen::BeforeDestruction();
}

TKovaControl* TWinScreen::GetNativeParentControl() const {
  KOVA_TRACK("TWinScreen.GetNativeParentControl");
  return const_cast<TWinScreen*>(this);
}

void TWinScreen::DoBackgroundColorChanged() {
  KOVA_TRACK("TWinScreen.DoBackgroundColorChanged");
  TKovaScreen::DoBackgroundColorChanged();
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

uint64_t TWinScreen::GetNativeHandle() {
  KOVA_TRACK("TWinScreen.GetNativeHandle");
  return reinterpret_cast<uint64_t>(FHandle);
}

void TWinScreen::RegisterScreenWindowClass() {
  KOVA_TRACK("TWinScreen.RegisterScreenWindowClass");
  TWinControlHelper::RegisterContainerClass(kScreenClass, ScreenWndProc);
}

LRESULT CALLBACK TWinScreen::ScreenWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK("TWinScreen.ScreenWndProc");
  return TWinControlHelper::CallGuarded(ScreenBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinScreen::ScreenBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK("TWinScreen.ScreenBody");
  // Only what the children leave free: the screen's colour, when it has one.
  if (AMsg == WM_ERASEBKGND) {
    const auto* screen = dynamic_cast<TWinScreen*>(TWinControlHelper::ControlFromHandle(AHandle));
    if (screen && screen->Color() != 0) {
      RECT client{};
      GetClientRect(AHandle, &client);
      HBRUSH brush = CreateSolidBrush(TWinControlHelper::ColorRefOf(screen->Color()));
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      DeleteObject(brush);
    }
    return 1;
  }
  LRESULT result = 0;
  if (TWinControlHelper::HandleChildNotification(AHandle, AMsg, wParam, lParam, nullptr, result)) return result;
  return DefWindowProcW(AHandle, AMsg, wParam, lParam);
}

}  // namespace Kova
