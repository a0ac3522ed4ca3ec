/*
 * Puts the stage into the theater's native window as a child window and ties the two together.
 * AttachToTheater needs a theater that already has its window; it makes the child, stores the
 * stage on it and sets the first size by hand. From then on ChildBody finds the stage by the
 * handle, reports size changes to it and erases with its colour. Visibility, children and update
 * brackets go to the base class first and then to the native window.
 */
#include "Kova.View.Win.Stage.h"

#include <algorithm>

#include "Kova.View.Theater.h"
#include "Kova.View.Win.Monitor.h"
#include "Kova.View.Win.Points.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kStageClass[] = L"KovaStageChild";
}  // namespace

TWinStage::TWinStage(TKovaObject* AOwner) : TKovaStage(AOwner) {
  KOVA_TRACK();
  FMonitor = New<TWinMonitor>(this);
}

void TWinStage::BeforeDestruction() {
  KOVA_TRACK();
  // The window goes before the base class takes its part down, while messages can still find a
  // whole stage.
  if (FHandle) DestroyWindow(FHandle);
  FHandle = nullptr;
  TKovaStage::BeforeDestruction();
}

void TWinStage::AttachToTheater() {
  KOVA_TRACK();
  const auto parent = static_cast<HWND>(Theater() ? Theater()->GetNativeWindowHandle() : nullptr);
  // Without a theater, or with one that has no window yet, attaching throws before anything is
  // made.
  if (!parent) throw Exception("TWinStage.AttachToTheater: Exception - parent HWND is 0");
  RegisterChildWindowClass();
  RECT client{};
  GetClientRect(parent, &client);
  // The child covers the parent's client area but is at least 1 by 1 pixel, so a client area of 0
  // by 0 still gives a window with a size.
  FHandle = CreateWindowExW(0, kStageClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                            std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1), parent, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!FHandle) throw Exception("TWinStage.AttachToTheater: Exception - Failed to create child window");
  // Until this call messages find no stage for the handle, which is why ChildBody checks for null.
  TWinControlHelper::StoreControl(FHandle, this);
  // The window's size message came before the stage was stored, so the stage
  // learns its size from the next one; its pixel conversions need the size now.
  Coordinates().SetWidth(TWinControlHelper::ClientWidthInPoints(parent));
  Coordinates().SetHeight(TWinControlHelper::ClientHeightInPoints(parent));
}

void TWinStage::CreateNativeControl() { KOVA_TRACK(); }

void TWinStage::SetInSizeMove(bool AValue) {
  KOVA_TRACK();
  FIsInSizeMove = AValue;
}

KovaPoints TWinStage::GetClientWidth() const {
  KOVA_TRACK();
  return TWinControlHelper::ClientWidthInPoints(FHandle);
}

KovaPoints TWinStage::GetClientHeight() const {
  KOVA_TRACK();
  return TWinControlHelper::ClientHeightInPoints(FHandle);
}

void TWinStage::SetVisible(bool Value) {
  KOVA_TRACK();
  TKovaStage::SetVisible(Value);
  TWinControlHelper::ApplyVisibility(FHandle, Value);
}

void TWinStage::DoAddChild(TKovaControl* AChild) {
  KOVA_TRACK();
  // The base class takes the child in before its window is attached, and on removal lets it go
  // before the window is detached.
  TKovaStage::DoAddChild(AChild);
  TWinControlHelper::AttachChildWindow(this, AChild);
}

void TWinStage::DoRemoveChild(TKovaControl* AChild) {
  KOVA_TRACK();
  TKovaStage::DoRemoveChild(AChild);
  TWinControlHelper::DetachChildWindow(AChild);
}

void TWinStage::BeginUpdate() {
  KOVA_TRACK();
  TKovaStage::BeginUpdate();
  TWinControlHelper::BeginUpdate(FHandle);
}

void TWinStage::EndUpdate() {
  KOVA_TRACK();
  TKovaStage::EndUpdate();
  TWinControlHelper::EndUpdate(FHandle);
}

void TWinStage::Paint() {
  KOVA_TRACK();
  // One full redraw follows the drag.
  if (FIsInSizeMove) return;
  TKovaStage::Paint();
}

bool TWinStage::TakeScreenshot(const std::string& Identifier, const std::string& Description) {
  KOVA_TRACK();
  (void)Identifier, (void)Description;
  throw ENotImplemented("TWinStage.TakeScreenshot: screenshots are taken via Theater");
}

void TWinStage::RegisterChildWindowClass() {
  KOVA_TRACK();
  WNDCLASSEXW windowClass{};
  // Any change of width or height redraws the whole window, not just the uncovered strip.
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = ChildWndProc;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kStageClass;
  TWinControlHelper::RegisterWindowClass(windowClass);
}

LRESULT CALLBACK TWinStage::ChildWndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  return TWinControlHelper::CallGuarded(ChildBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinStage::ChildBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  switch (AMsg) {
    case WM_SIZE:
      // Minimising is left out, so the stage keeps its last size. Otherwise the message carries
      // the client size in pixels: at a scale of 0.6, a width of 600 becomes 1000 points.
      if (wParam != SIZE_MINIMIZED) {
        if (auto* stage = dynamic_cast<TWinStage*>(TWinControlHelper::ControlFromHandle(AHandle)))
          stage->DoSizeChanged(WinPointsHelper().PixelsToPoints(LOWORD(lParam)),
                               WinPointsHelper().PixelsToPoints(HIWORD(lParam)));
      }
      break;
    case WM_ERASEBKGND: {
      // An erase can arrive while the window is still being made; without a stage the colour
      // passed on is 0.
      const auto* stage = dynamic_cast<TWinStage*>(TWinControlHelper::ControlFromHandle(AHandle));
      return TWinControlHelper::EraseWithWindowColor(AHandle, reinterpret_cast<HDC>(wParam),
                                                     stage ? stage->Color() : 0);
    }
    case WM_MOUSEACTIVATE:
      // A click does not activate this window, but the mouse message itself is still delivered.
      return MA_NOACTIVATE;
    default: {
      LRESULT result = 0;
      // The stage offers no brush of its own to child controls; what the helper does not handle
      // goes on to the default procedure.
      if (TWinControlHelper::HandleChildNotification(AHandle, AMsg, wParam, lParam, nullptr, result)) return result;
    }
  }
  return DefWindowProcW(AHandle, AMsg, wParam, lParam);
}

}  // namespace Kova
