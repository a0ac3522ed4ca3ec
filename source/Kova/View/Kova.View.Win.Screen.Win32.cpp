/*
 * Gives the screen its window class, its erase behaviour and its repaint on a colour change, and
 * leaves the window's life to TWinNativeContainer. CreateWnd registers the class before the
 * container makes the window that DeclareWindow describes. Messages reach HandleWindowMessage,
 * which answers only the erase itself.
 */
#include "Kova.View.Win.Screen.h"

#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kScreenClass[] = L"KovaScreen";
}  // namespace

HWND TWinScreen::GetHandle() const {
  KOVA_TRACK();
  return FHandle;
}

void TWinScreen::CreateWnd() {
  KOVA_TRACK();
  // Every message is the screen's first (HandleWindowMessage).
  TWinControlHelper::RegisterContainerClass(kScreenClass, DefWindowProcW);
  TWinNativeContainer::CreateWnd();
}

void TWinScreen::BeginUpdate() {
  KOVA_TRACK();
  // Goes straight to TKovaScreen, past TWinNativeContainer, and so does EndUpdate; the two must
  // stay a pair.
  TKovaScreen::BeginUpdate();
}

void TWinScreen::EndUpdate() {
  KOVA_TRACK();
  TKovaScreen::EndUpdate();
}

TWinWindowDeclaration TWinScreen::DeclareWindow() const {
  KOVA_TRACK();
  return {kScreenClass, "", WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, "Failed to create screen window"};
}

TKovaControl* TWinScreen::GetNativeParentControl() const {
  KOVA_TRACK();
  return const_cast<TWinScreen*>(this);
}

void TWinScreen::DoBackgroundColorChanged() {
  KOVA_TRACK();
  TWinNativeContainer::DoBackgroundColorChanged();
  if (FHandle) ::InvalidateRect(FHandle, nullptr, TRUE);
}

uint64_t TWinScreen::GetNativeHandle() {
  KOVA_TRACK();
  return reinterpret_cast<uint64_t>(FHandle);
}

bool TWinScreen::HandleWindowMessage(TWinMessage& Message) {
  KOVA_TRACK();
  if (Message.Msg != WM_ERASEBKGND) return TWinNativeContainer::HandleWindowMessage(Message);
  // Only what the children leave free: the screen's colour, when it has one.
  if (Color() != 0) {
    RECT client{};
    GetClientRect(FHandle, &client);
    HBRUSH brush = CreateSolidBrush(TWinControlHelper::ColorRefOf(Color()));
    FillRect(reinterpret_cast<HDC>(Message.WParam), &client, brush);
    DeleteObject(brush);
  }
  // Reports the erase as done even when colour 0 painted nothing, so no default erase follows.
  Message.Result = 1;
  return true;
}

}  // namespace Kova
