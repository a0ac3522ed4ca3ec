/*
 * Makes the theater's top-level window, carries state, size and visibility changes to it, and
 * turns its messages into calls on the active stage. AfterConstruction creates the window;
 * WM_NCCREATE stores the theater in it, and from then on WndProc, WndBody and HandleMessage find
 * the object. BeforeDestruction releases the stages first, then the window. FHandle is the shared
 * state, and setters called without a window change only the base class. FNormalBounds links a
 * borderless maximize to the later restore, and FRepaintingWhileBusy makes RunWhenNotBusy post its
 * work instead of running it.
 */
#include "Kova.View.Win.Theater.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.AppEvents.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Library.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.PageControl.h"
#include "Kova.View.Win.AcceleratorKeySupport.h"
#include "Kova.View.Win.ContentView.h"
#include "Kova.View.Win.Points.h"
#include "Kova.View.Win.Stage.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
bool HasCaption(HWND AHandle) { return (GetWindowLongPtrW(AHandle, GWL_STYLE) & WS_CAPTION) != 0; }

// The window in front, active, with the keyboard focus.
void BringForward(HWND AHandle) {
  SetForegroundWindow(AHandle);
  SetActiveWindow(AHandle);
  BringWindowToTop(AHandle);
  SetFocus(AHandle);
}

// When set, the main window is not made, as on a machine that cannot give
// one, so that a test can see what a start does then.
constexpr char RefuseWindowVariable[] = "KOVA_REFUSE_THEATER_WINDOW";

bool WindowRefused() {
  const char* refused = std::getenv(RefuseWindowVariable);
  return refused && *refused;
}

// Per-monitor scaling of the frame, where the system offers it.
void EnableFrameScaling(HWND AHandle) {
  using TEnable = BOOL(WINAPI*)(HWND);
  // Looked up by name rather than linked: a user32 without this export would otherwise keep the
  // program from loading.
  const auto enable = reinterpret_cast<TEnable>(
      PlatformLibrary::Symbol(PlatformLibrary::Load("user32.dll"), "EnableNonClientDpiScaling"));
  if (enable) enable(AHandle);
}

// The 32-bit top-down bitmap of the client area and what it took to make it,
// released in reverse order whatever happens on the way.
class TClientCapture {
public:
  explicit TClientCapture(HWND AHandle) : FHandle(AHandle) {}
  TClientCapture(const TClientCapture&) = delete;
  TClientCapture& operator=(const TClientCapture&) = delete;
  // A bitmap cannot be deleted while it is selected into a device context, so the previous object
  // goes back first. Each test covers a Take that stopped halfway.
  ~TClientCapture() {
    if (FPrevious) SelectObject(FMemory, FPrevious);
    if (FSection) DeleteObject(FSection);
    if (FMemory) DeleteDC(FMemory);
    if (FWindowDC) ReleaseDC(FHandle, FWindowDC);
  }

  // False when a drawing step fails.
  bool Take(int AWidth, int AHeight) {
    // Every handle goes into its field at once, so an early return leaves the destructor exactly
    // what was acquired. Call Take once per object: a second call would overwrite handles still to
    // be released.
    FWindowDC = GetDC(FHandle);
    if (!FWindowDC) return false;
    FMemory = CreateCompatibleDC(FWindowDC);
    if (!FMemory) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = AWidth;
    // A negative height puts the top row first in memory, the order SaveScreenshot expects; a
    // positive one would give the picture upside down.
    info.bmiHeader.biHeight = -AHeight;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding: 3 pixels take 12 bytes, already a multiple of 4. The bits
    // can therefore be passed on without a row length.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    FSection = CreateDIBSection(FWindowDC, &info, DIB_RGB_COLORS, &FBits, nullptr, 0);
    if (!FSection) return false;
    FPrevious = SelectObject(FMemory, FSection);
    return BitBlt(FMemory, 0, 0, AWidth, AHeight, FWindowDC, 0, 0, SRCCOPY) != 0;
  }

  const uint8_t* Bits() const { return static_cast<const uint8_t*>(FBits); }

private:
  HWND FHandle;
  HDC FWindowDC = nullptr;
  HDC FMemory = nullptr;
  HBITMAP FSection = nullptr;
  HGDIOBJ FPrevious = nullptr;
  void* FBits = nullptr;
};
}  // namespace

void TWinTheater::AfterConstruction() {
  KOVA_TRACK();
  TTheater::AfterConstruction();
  RegisterWindowClass();
  const std::wstring className = ToWide(GetWindowClassName());
  // The last argument comes back in WM_NCCREATE, so messages sent before CreateWindowExW returns
  // already find the theater. Without WS_VISIBLE the window stays hidden until it is shown.
  HWND handle = WindowRefused() ? nullptr
                                 : CreateWindowExW(0, className.c_str(), L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                                   GetModuleHandleW(nullptr), this);
  if (!handle) throw Exception("TWinTheater.Create: Exception - Failed to create window");
  FHandle = handle;
}

void TWinTheater::BeforeDestruction() {
  KOVA_TRACK();
  while (!FStages.empty()) ReleaseStage(FStages.back());
  // WM_DESTROY arrives inside this call and is handled by HandleMessage, so the window must go
  // while the object is still whole.
  if (FHandle) DestroyWindow(FHandle);
  FHandle = nullptr;
  TTheater::BeforeDestruction();
}

std::string TWinTheater::GetWindowClassName() const {
  KOVA_TRACK();
  return DefaultWindowClassName;
}

TKovaStage* TWinTheater::CreateStageInstance() {
  KOVA_TRACK();
  return New<TWinStage>(this);
}

TKovaView* TWinTheater::CreateContentViewInstance() {
  KOVA_TRACK();
  return New<TWinContentView>(this);
}

void TWinTheater::SetActiveStage(TKovaStage* Value) {
  KOVA_TRACK();
  TTheater::SetActiveStage(Value);
  // WM_SIZE resizes the active stage only, so a stage that becomes active may have missed size
  // changes.
  ResizeActiveStage();
}

void TWinTheater::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  TTheater::SetCaption(Value);
  if (FHandle) SetWindowTextW(FHandle, ToWide(Value).c_str());
}

void TWinTheater::SetWindowState(TWindowState Value) {
  KOVA_TRACK();
  TTheater::SetWindowState(Value);
  if (!FHandle) return;
  switch (Value) {
    case wsNormal:
      // FNormalBounds is empty until a borderless maximize has filled it, and then SW_RESTORE
      // serves. Otherwise the saved rectangle is applied: (100, 50, 900, 650) gives back an 800 x
      // 600 window at 100, 50.
      if (HasCaption(FHandle) || IsRectEmpty(&FNormalBounds))
        ShowWindow(FHandle, SW_RESTORE);
      else
        SetWindowPos(FHandle, nullptr, FNormalBounds.left, FNormalBounds.top, FNormalBounds.right - FNormalBounds.left,
                     FNormalBounds.bottom - FNormalBounds.top, SWP_NOZORDER | SWP_SHOWWINDOW);
      break;
    case wsMinimized:
      ShowWindow(FHandle, SW_MINIMIZE);
      break;
    case wsMaximized:
      if (HasCaption(FHandle))
        ShowWindow(FHandle, SW_SHOWMAXIMIZED);
      else
        ApplyBorderlessMaximize();
      break;
  }
}

void TWinTheater::ApplyBorderlessMaximize() {
  KOVA_TRACK();
  // Saved before the move; afterwards the window's rectangle would be the monitor's.
  GetWindowRect(FHandle, &FNormalBounds);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(FHandle, MONITOR_DEFAULTTONEAREST), &monitor)) {
    ShowWindow(FHandle, SW_SHOWMAXIMIZED);
    return;
  }
  // The whole monitor, not the work area: the window covers the taskbar.
  const RECT& target = monitor.rcMonitor;
  // Without SWP_NOSENDCHANGING the default handling of WM_WINDOWPOSCHANGING could cut the size to
  // the window's tracking limits. SWP_NOCOPYBITS drops the old client picture, so all of it is
  // painted anew.
  UINT flags = SWP_NOSENDCHANGING | SWP_NOCOPYBITS | SWP_SHOWWINDOW;
  if (!ActivateOnShow()) flags |= SWP_NOACTIVATE;
  if (!SetWindowPos(FHandle, HWND_TOP, target.left, target.top, target.right - target.left,
                    target.bottom - target.top, flags))
    DevLogger->Log(Format("TWinTheater.ApplyBorderlessMaximize: SetWindowPos failed (%u)",
                          static_cast<unsigned>(GetLastError())),
                   LogPlatform);
}

void TWinTheater::SetVisible(bool Value) {
  KOVA_TRACK();
  // Showing a visible window again neither raises nor activates it; that is what Activate is for.
  if (Value == Visible()) return;
  TTheater::SetVisible(Value);
  if (!FHandle) return;
  if (!Value) {
    ShowWindow(FHandle, SW_HIDE);
    return;
  }
  int command = ActivateOnShow() ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE;
  if (WindowState() == wsMinimized) command = SW_MINIMIZE;
  if (WindowState() == wsMaximized) command = SW_SHOWMAXIMIZED;
  ShowWindow(FHandle, command);
  if (ActivateOnShow() && WindowState() != wsMinimized) BringForward(FHandle);
  // Sends the pending WM_PAINT at once, so the first picture does not wait for the message loop.
  UpdateWindow(FHandle);
}

void TWinTheater::Activate() {
  KOVA_TRACK();
  TTheater::Activate();
  if (FHandle) BringForward(FHandle);
}

void TWinTheater::SetBounds(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight) {
  KOVA_TRACK();
  const TWinPointsHelper& points = WinPointsHelper();
  RECT bounds{points.PointsToPixels(ALeading), points.PointsToPixels(ATop), 0, 0};
  // The minimum of one pixel also protects FitIntoWorkArea, which divides by the width and the
  // height.
  bounds.right = bounds.left + std::max(points.PointsToPixels(AWidth), 1);
  bounds.bottom = bounds.top + std::max(points.PointsToPixels(AHeight), 1);
  if (FHandle) {
    bounds = FitIntoWorkArea(bounds);
    SetWindowPos(FHandle, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOZORDER);
  }
}

// Shrinks first, then moves. In a work area of 1920 x 1040 at 0, 0, a 2400 x 1040 window at 300,
// 100 gets the factor 0.8 and becomes 1920 x 832; its left is clamped to 0 and its top stays 100.
// An 800 pixel wide window at 1500 keeps its size and moves to 1120. Without monitor data the
// bounds come back unchanged.
RECT TWinTheater::FitIntoWorkArea(const RECT& ABounds) {
  KOVA_TRACK();
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromRect(&ABounds, MONITOR_DEFAULTTONEAREST), &monitor)) return ABounds;
  const RECT& work = monitor.rcWork;
  const LONG workWidth = work.right - work.left;
  const LONG workHeight = work.bottom - work.top;
  const LONG width = ABounds.right - ABounds.left;
  const LONG height = ABounds.bottom - ABounds.top;
  // Shrunk by one factor, so the window keeps its shape.
  const double shrink = std::min({1.0, static_cast<double>(workWidth) / width, static_cast<double>(workHeight) / height});
  // The cast cuts the fraction off, so rounding cannot push the window past the work area; a very
  // thin side still keeps one pixel.
  const LONG fittedWidth = std::max<LONG>(static_cast<LONG>(width * shrink), 1);
  const LONG fittedHeight = std::max<LONG>(static_cast<LONG>(height * shrink), 1);
  // std::clamp needs a lower limit no greater than the upper one; the inner max guarantees that.
  const LONG left = std::clamp<LONG>(ABounds.left, work.left, std::max(work.left, work.right - fittedWidth));
  const LONG top = std::clamp<LONG>(ABounds.top, work.top, std::max(work.top, work.bottom - fittedHeight));
  return RECT{left, top, left + fittedWidth, top + fittedHeight};
}

void TWinTheater::SetPosition(KovaPoints ALeading, KovaPoints ATop) {
  KOVA_TRACK();
  const TWinPointsHelper& points = WinPointsHelper();
  if (FHandle)
    SetWindowPos(FHandle, nullptr, points.PointsToPixels(ALeading), points.PointsToPixels(ATop), 0, 0,
                 SWP_NOZORDER | SWP_NOSIZE);
}

void* TWinTheater::GetNativeWindowHandle() const {
  KOVA_TRACK();
  return FHandle;
}

KovaPoints TWinTheater::ClientWidth() const {
  KOVA_TRACK();
  return TWinControlHelper::ClientWidthInPoints(FHandle);
}

KovaPoints TWinTheater::ClientHeight() const {
  KOVA_TRACK();
  return TWinControlHelper::ClientHeightInPoints(FHandle);
}

bool TWinTheater::TakeScreenshot(const std::string& AIdentifier, const std::string& ADescription) {
  KOVA_TRACK();
  if (!FHandle) return false;
  RECT client{};
  GetClientRect(FHandle, &client);
  if (client.right < 1 || client.bottom < 1) return false;
  // Must outlive SaveScreenshot, since Bits points into the bitmap this object owns. If saving
  // raises, its destructor still releases everything.
  TClientCapture capture(FHandle);
  if (!capture.Take(client.right, client.bottom)) return false;
  const std::string path = SaveScreenshot(AIdentifier, capture.Bits(), client.right, client.bottom);
  DevLogger->Log(Format("TWinTheater.TakeScreenshot: %s (%s)", path, ADescription), LogScreens);
  return true;
}

void TWinTheater::RepaintWhileBusy() {
  KOVA_TRACK();
  if (!FHandle) return;
  FRepaintingWhileBusy = true;
  // Clears the flag even when painting raises; left set, it would send every later RunWhenNotBusy
  // through the queue.
  TScopeGuard done([this] { FRepaintingWhileBusy = false; });
  // Without RDW_INVALIDATE only areas already waiting for paint are drawn, so a call with nothing
  // pending costs little.
  RedrawWindow(FHandle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // A look at the queue for paint messages alone, which takes nothing from
  // it: the system puts what was painted on the screen, brings in what
  // uncovered the window meanwhile, and does not take the program for hung.
  // The input, the timers and the posted procedures wait for the loop; what
  // another sender sends comes in whatever the filter (see RunWhenNotBusy).
  MSG message;
  PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE | PM_QS_PAINT);
}

// AProc may run after the caller has returned, so it must hold its values itself and not refer to
// the caller's locals.
void TWinTheater::RunWhenNotBusy(std::function<void()> AProc) {
  KOVA_TRACK();
  if (FRepaintingWhileBusy)
    TApplication::Instance().PostToMainThread(std::move(AProc));
  else
    AProc();
}

void TWinTheater::DropQueuedInput() {
  KOVA_TRACK();
  // Bit 29 of lParam is set while Alt is down. A WM_SYSKEYDOWN can also come without it, when no
  // window has the focus.
  constexpr LPARAM AltHeld = 1 << 29;
  bool quit = false;
  MSG message;
  // Removed messages are never dispatched, which is what drops them. Several Alt+F4 presses end in
  // a single quit request.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT))
    if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 && (message.lParam & AltHeld)) quit = true;
  if (quit)
    TApplication::Instance().PostToMainThread([] {
      // The application is looked up when the procedure runs, as it may be gone by then; nothing
      // of the theater is captured.
      if (IViewApplication* application = CurrentViewApplication()) application->RequestQuit();
    });
}

void TWinTheater::BeginUpdate() {
  KOVA_TRACK();
  TWinControlHelper::BeginUpdate(FHandle);
}

void TWinTheater::EndUpdate() {
  KOVA_TRACK();
  TWinControlHelper::EndUpdate(FHandle);
  // The frame and the menu bar too: drawing was off while the frame was dragged.
  if (FHandle) RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

void TWinTheater::ApplyMinimumSize(MINMAXINFO& AInfo) const {
  KOVA_TRACK();
  if (!FHandle || (MinClientWidth <= 0 && MinClientHeight <= 0)) return;
  const TWinPointsHelper& points = WinPointsHelper();
  RECT frame{0, 0, points.PointsToPixels(std::max<KovaPoints>(MinClientWidth, 0)),
             points.PointsToPixels(std::max<KovaPoints>(MinClientHeight, 0))};
  // Grows the client rectangle by frame, caption and menu bar, which makes its left and top
  // negative. With 8 pixel borders and 31 pixels on top, 800 x 600 becomes (-8, -31, 808, 608), so
  // the differences below give 816 x 639.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_STYLE)), GetMenu(FHandle) != nullptr,
                     static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_EXSTYLE)));
  // Only raises the system's own minimum; an axis without a minimum of ours is left as it came.
  if (MinClientWidth > 0) AInfo.ptMinTrackSize.x = std::max<LONG>(AInfo.ptMinTrackSize.x, frame.right - frame.left);
  if (MinClientHeight > 0) AInfo.ptMinTrackSize.y = std::max<LONG>(AInfo.ptMinTrackSize.y, frame.bottom - frame.top);
}

void TWinTheater::ResizeActiveStage() {
  KOVA_TRACK();
  auto* stage = dynamic_cast<TWinStage*>(ActiveStage());
  // A stage has no window before AttachToTheater, and the cast above gives null when there is no
  // active stage.
  if (!stage || !FHandle || !stage->GetNativeHandle()) return;
  RECT client{};
  GetClientRect(FHandle, &client);
  MoveWindow(stage->GetNativeHandle(), 0, 0, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1),
             TRUE);
}

bool TWinTheater::ProcessAcceleratorKey(uint16_t AKey) {
  KOVA_TRACK();
  if (!ActiveStage()) return false;
  // The code posted with WM_APP is a virtual key from 'A' to 'Z', equal to the upper-case
  // character, so a plain cast is enough.
  return TWinAcceleratorKeySupport::ProcessAcceleratorKey(ActiveStage(), static_cast<char16_t>(AKey));
}

bool TWinTheater::ProcessTabNavigation(bool AForward) {
  KOVA_TRACK();
  TKovaPageControl* pages = FindPageControlRecursive(ActiveStage());
  if (!pages) return false;
  if (AForward)
    pages->SelectNextPage(true);
  else
    pages->SelectPreviousPage();
  // True even if the page stays the same: with a page control present, Ctrl+Tab does not reach the
  // stage's key handler.
  return true;
}

TKovaPageControl* TWinTheater::FindPageControlRecursive(TKovaControl* AControl) {
  KOVA_TRACK();
  if (!AControl) return nullptr;
  if (auto* pages = dynamic_cast<TKovaPageControl*>(AControl)) return pages;
  // A page control deep inside the first child wins over one directly in the second. One nested in
  // another page control is not reached, as the outer one is returned first.
  for (int i = 0; i < AControl->GetChildCount(); ++i)
    if (TKovaPageControl* found = FindPageControlRecursive(AControl->GetChild(i))) return found;
  return nullptr;
}

void TWinTheater::RegisterWindowClass() {
  KOVA_TRACK();
  const std::wstring className = ToWide(GetWindowClassName());
  WNDCLASSEXW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WndProc;
  windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.lpszClassName = className.c_str();
  TWinControlHelper::RegisterWindowClass(windowClass);
}

LRESULT CALLBACK TWinTheater::WndProc(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  if (AMsg == WM_NCCREATE) {
    // The pointer must have gone in as a TWinTheater*, as AfterConstruction passes it: with
    // several base classes, a base pointer sent through void* would not cast back correctly.
    auto* theater = static_cast<TWinTheater*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    TWinControlHelper::StoreControl(AHandle, theater);
    theater->FHandle = AHandle;
    // The scaling call works only while WM_NCCREATE is handled, so it cannot move to
    // AfterConstruction.
    EnableFrameScaling(AHandle);
  }
  return TWinControlHelper::CallGuarded(WndBody, AHandle, AMsg, wParam, lParam);
}

LRESULT TWinTheater::WndBody(HWND AHandle, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  auto* theater = dynamic_cast<TWinTheater*>(TWinControlHelper::ControlFromHandle(AHandle));
  // Taken by messages that precede WM_NCCREATE, such as the first WM_GETMINMAXINFO, when no
  // theater is stored yet.
  if (!theater) return DefWindowProcW(AHandle, AMsg, wParam, lParam);
  return theater->HandleMessage(AMsg, wParam, lParam);
}

// A case that returns has finished its message; one that breaks goes on to DefWindowProcW at the
// end.
LRESULT TWinTheater::HandleMessage(UINT AMsg, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  TKovaStage* stage = ActiveStage();
  switch (AMsg) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_MOVE:
      // The signed casts keep positions left of or above the main monitor: a low word of 65336
      // means -200, not 65336.
      if (stage)
        stage->DoMoved(WinPointsHelper().PixelsToPoints(static_cast<int16_t>(LOWORD(lParam))),
                       WinPointsHelper().PixelsToPoints(static_cast<int16_t>(HIWORD(lParam))));
      break;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) ResizeActiveStage();
      break;
    case WM_GETMINMAXINFO:
      // The system fills the structure with its defaults before sending it, so fields not changed
      // here stay valid.
      ApplyMinimumSize(*reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_PAINT:
      // Only counted here. DefWindowProcW must still get the message, because it validates the
      // window; otherwise WM_PAINT would keep coming.
      TrackBurst(FBurstPaintStart, FBurstPaintCount, "WM_PAINT");
      break;
    case WM_CLOSE:
      return HandleClose(wParam, lParam);
    // The session ends: the process may be stopped as soon as this returns.
    case WM_ENDSESSION:
      // A zero wParam means the session does not end after all, so nothing is announced.
      if (wParam) RunWhenNotBusy([] { TApplicationEventService::Get().RaiseEvent(aeWillTerminate); });
      return 0;
    case WM_ACTIVATEAPP:
      RunWhenNotBusy([AEvent = wParam ? aeBecameActive : aeWillBecomeInactive] {
        TApplicationEventService::Get().RaiseEvent(AEvent);
      });
      break;
    case WM_ERASEBKGND:
      TrackBurst(FBurstEraseStart, FBurstEraseCount, "WM_ERASEBKGND");
      return TWinControlHelper::EraseWithWindowColor(FHandle, reinterpret_cast<HDC>(wParam), GetColor());
    case WM_SETCURSOR:
      // Outside the client area the default handling picks the cursor, such as the sizing arrows
      // on the frame.
      if (LOWORD(lParam) != HTCLIENT) break;
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return 1;
    case WM_KEYDOWN:
      if (HandleKeyDown(wParam)) return 0;
      break;
    case WM_KEYUP:
      if (stage && stage->OnKeyUp) {
        uint16_t key = LOWORD(wParam);
        stage->DoKeyUp(key, TWinControlHelper::GetCurrentShiftState());
        if (key == 0) return 0;
      }
      break;
    case WM_CHAR:
      if (stage && stage->OnKeyPress) {
        // A replaced character is not passed on: the default handling sees the message as it came.
        char16_t key = static_cast<char16_t>(LOWORD(wParam));
        stage->DoKeyPress(key);
        if (key == 0) return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      if (HandleSysKeyDown(wParam)) return 0;
      break;
    // Passed on, an Alt character that matches no menu item would make the system beep.
    case WM_SYSCHAR:
      return 0;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
      FIsInSizeMove = AMsg == WM_ENTERSIZEMOVE;
      // The stage is told before drawing is suspended and, at the end, before EndUpdate redraws;
      // the other way round it could still skip that last painting.
      if (auto* winStage = dynamic_cast<TWinStage*>(stage)) winStage->SetInSizeMove(FIsInSizeMove);
      if (FIsInSizeMove)
        BeginUpdate();
      else
        EndUpdate();
      break;
    case WM_APP:
      ProcessAcceleratorKey(LOWORD(wParam));
      return 0;
    default: {
      LRESULT result = 0;
      if (TWinControlHelper::HandleChildNotification(FHandle, AMsg, wParam, lParam, nullptr, result)) return result;
    }
  }
  return DefWindowProcW(FHandle, AMsg, wParam, lParam);
}

// The order sets who wins: Ctrl accelerators, then page switching, then the stage's handler. True
// keeps the key from DefWindowProcW.
bool TWinTheater::HandleKeyDown(WPARAM wParam) {
  KOVA_TRACK();
  const TShiftState shift = TWinControlHelper::GetCurrentShiftState();
  const bool ctrl = shift.Contains(ssCtrl);
  if (TWinControlHelper::OfferCtrlAccelerator(LOWORD(wParam), shift)) return true;
  if (wParam == VK_TAB && ctrl && ProcessTabNavigation(!shift.Contains(ssShift))) return true;
  TKovaStage* stage = ActiveStage();
  if (!stage || !stage->OnKeyDown) return false;
  uint16_t key = LOWORD(wParam);
  stage->DoKeyDown(key, shift);
  return key == 0;
}

bool TWinTheater::HandleSysKeyDown(WPARAM wParam) {
  KOVA_TRACK();
  // F10 arrives as WM_SYSKEYDOWN without Alt too, and is left to the default handling.
  if (!TWinControlHelper::GetCurrentShiftState().Contains(ssAlt)) return false;
  if (wParam == VK_F4) {
    // The runtime decides between quitting, hiding and asking; no WM_CLOSE follows.
    if (IViewApplication* application = CurrentViewApplication()) application->RequestQuit();
    // Consumed even without an application, since DefWindowProcW would turn Alt+F4 into a close.
    return true;
  }
  if (wParam >= 'A' && wParam <= 'Z') {
    // Posted, not called, so this key message is finished before the button's click runs.
    PostMessageW(FHandle, WM_APP, wParam, 0);
    return true;
  }
  return false;
}

LRESULT TWinTheater::HandleClose(WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  IViewApplication* application = CurrentViewApplication();
  if (application && application->HidesOnClose()) {
    ShowWindow(FHandle, SW_HIDE);
    return 0;
  }
  // The stage handles the close while its windows still exist, and the logs are flushed before the
  // loop is told to quit.
  if (TKovaStage* stage = ActiveStage()) stage->ProcessWindowClose();
  DevLogger->FlushPendingLogs();
  PostQuitMessage(0);
  // Destroys the window; the framework procedures forget their handles as
  // their windows go.
  return DefWindowProcW(FHandle, WM_CLOSE, wParam, lParam);
}

void TWinTheater::TrackBurst(uint64_t& AStart, int& ACount, const char* AMessageName) {
  KOVA_TRACK();
  const uint64_t now = GetTickCount64();
  // AStart stays at the burst's first message, so counting starts over once more than 1000 ms have
  // passed since then.
  if (AStart == 0 || now - AStart > 1000) {
    AStart = now;
    ACount = 0;
  }
  ++ACount;
  // Keeps a flood out of the log: 60 messages in one burst write lines at 1, 20, 25 and 50 only.
  if (ACount == 1 || ACount == 20 || (ACount > 20 && ACount % 25 == 0))
    DevLogger->Log(Format("TWinTheater: %s burst %d (hwnd %p)", AMessageName, ACount, static_cast<void*>(FHandle)),
                   LogRender);
}

}  // namespace Kova
