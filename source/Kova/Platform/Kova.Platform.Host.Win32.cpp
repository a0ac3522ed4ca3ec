// The Win32 host. One message-only window of the main thread carries both the
// posted procedures and the timers, because modal loops (message boxes, menus,
// window moves) dispatch window messages but drop thread messages. Posted
// procedures wait in a FIFO; at most one wake message is in flight, so a burst
// of posts cannot exhaust the thread's message quota. Nothing raised inside
// the window procedure may cross back into user32.
#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>

#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Host.Posted.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Tracking.h"

namespace Kova {

namespace {
constexpr wchar_t kWindowClass[] = L"KovaHostWnd";
// Runs the posted procedures; Terminate sends one to wake GetMessageW.
constexpr UINT kWakeMessage = WM_APP + 0x4B1;

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Message boxes are captioned with the program's file name, without folder and extension.
std::wstring ProgramName() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  name.erase(0, name.find_last_of(L"\\/") + 1);
  const auto dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  return name;
}
}  // namespace

struct TApplication::TImpl {
  std::atomic<HWND> Window{nullptr};
  TPostedProcedures Posted;
  // At most one wake message in flight; reset before each run of the queue.
  std::mutex Lock;
  bool WakePending = false;
  std::atomic<bool> Terminated{false};
  // Main thread only.
  std::map<UINT_PTR, TPlatformTimer*> Timers;
  UINT_PTR NextTimerId = 1;

  // Creates the window on first use; main thread only. Nullptr if it cannot.
  HWND EnsureWindow() {
    if (HWND window = Window.load()) return window;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window) return nullptr;
    Window.store(window);
    // Procedures posted before the window existed had nothing to wake.
    PostMessageW(window, kWakeMessage, 0, 0);
    return window;
  }

  void Wake() {
    HWND window = Window.load();
    if (window && PostMessageW(window, kWakeMessage, 0, 0)) return;
    // No message in flight: the next post (or the window's creation) wakes the loop.
    std::lock_guard<std::mutex> lock(Lock);
    WakePending = false;
  }

  // A procedure that opens a modal loop lets the rest run inside it: posts
  // made meanwhile send a new wake message.
  void RunPosted(TApplication& app) {
    {
      std::lock_guard<std::mutex> lock(Lock);
      WakePending = false;
    }
    Posted.RunAll(app);
  }

  void FireTimer(UINT_PTR id) {
    const auto it = Timers.find(id);
    if (it != Timers.end()) it->second->Tick();
  }
};

namespace {
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TApplication& app = TApplication::Instance();
  try {
    switch (message) {
      case kWakeMessage:
        app.Impl().RunPosted(app);
        return 0;
      case WM_TIMER:
        app.Impl().FireTimer(wParam);
        return 0;
    }
  } catch (...) {
    // The callbacks are guarded already; this is the host's own failure (memory, locks).
    app.HandleException(nullptr, CurrentException());
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

TApplication::TApplication() : FImpl(std::make_unique<TImpl>()) {}

void TApplication::Initialize() {
  KOVA_PLATFORM_TRACK();
  if (!FImpl->EnsureWindow()) throw Exception(Format("Cannot create the application window (error %lu)", GetLastError()));
}

void TApplication::Run() {
  KOVA_PLATFORM_TRACK();
  Initialize();
  MSG msg;
  while (!FImpl->Terminated) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  FImpl->Terminated = false;
}

void TApplication::Terminate() {
  KOVA_PLATFORM_TRACK();
  FImpl->Terminated = true;
  // Set before the window is read: a Run that creates the window after this
  // load still sees the flag before it blocks.
  if (HWND window = FImpl->Window.load()) PostMessageW(window, kWakeMessage, 0, 0);
}

bool TApplication::Terminated() const { return FImpl->Terminated; }

void TApplication::ProcessMessages() {
  KOVA_PLATFORM_TRACK();
  Initialize();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      FImpl->Terminated = true;
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TApplication::PostToMainThread(TProcedure proc) {
  KOVA_PLATFORM_TRACK();
  FImpl->Posted.Push(std::move(proc));
  bool wake;
  {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    wake = !FImpl->WakePending;
    FImpl->WakePending = true;
  }
  if (wake) FImpl->Wake();
}

void TApplication::ShowMessage(const std::string& text) {
  KOVA_PLATFORM_TRACK();
  MessageBoxW(GetActiveWindow(), ToWide(text).c_str(), ProgramName().c_str(), MB_OK);
}

TConfirmResult TApplication::ShowConfirmation(const std::string& text, TConfirmResult ADefault) {
  KOVA_PLATFORM_TRACK();
  const UINT defaultButton = ADefault == crYes ? MB_DEFBUTTON1 : ADefault == crNo ? MB_DEFBUTTON2 : MB_DEFBUTTON3;
  switch (MessageBoxW(GetActiveWindow(), ToWide(text).c_str(), ProgramName().c_str(),
                      MB_YESNOCANCEL | MB_ICONQUESTION | defaultButton)) {
    case IDYES:
      return crYes;
    case IDNO:
      return crNo;
    default:
      // IDCANCEL, also for a dialog closed without a button, or no dialog at all.
      return crCancel;
  }
}

uintptr_t TPlatformTimer::StartPlatformTimer(TPlatformTimer* timer, uint32_t interval) {
  TApplication::TImpl& impl = TApplication::Instance().Impl();
  HWND window = impl.EnsureWindow();
  if (!window) return 0;
  const UINT_PTR id = impl.NextTimerId++;
  if (!SetTimer(window, id, interval, nullptr)) return 0;
  impl.Timers[id] = timer;
  return id;
}

void TPlatformTimer::StopPlatformTimer(uintptr_t id) {
  TApplication::TImpl& impl = TApplication::Instance().Impl();
  KillTimer(impl.Window.load(), id);
  impl.Timers.erase(id);
}

}  // namespace Kova
