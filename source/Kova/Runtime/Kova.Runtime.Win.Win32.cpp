#include "Kova.Runtime.Win.h"

#include <algorithm>
#include <utility>

#include "Kova.Platform.Windows.h"

#include <commctrl.h>

#include "Kova.Core.Platform.Win.HotkeyManager.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Dev.Win.Debugger.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Win.Monitor.h"
#include "Kova.View.Win.NotificationService.h"
#include "Kova.View.Win.Points.h"
#include "Kova.View.Win.Theater.h"
#include "zorit.tracking.h"

namespace Kova {

static_assert(TWinTrayIcon::CallbackMessage == WM_USER + 1);

namespace {

// The runtime whose window procedure the hook runs; set while one exists.
TWinRuntime* gWinRuntime = nullptr;

// Every class of ICC_WIN95_CLASSES and ICC_STANDARD_CLASSES.
constexpr DWORD kCommonControlClasses = 0x40FF;
static_assert(kCommonControlClasses == (ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES));

void LogRuntimeText(const std::string& AText) { DevLogger->Log(AText, LogRuntime); }

LRESULT CALLBACK GlobalTrayWndProc(HWND AWindow, UINT AMessage, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  TWinRuntime* runtime = gWinRuntime;
  if (!runtime) return DefWindowProcW(AWindow, AMessage, wParam, lParam);
  try {
    return runtime->TrayWndProc(AWindow, AMessage, wParam, lParam);
  } catch (...) {
    TApplication::Instance().HandleException(runtime, CurrentException());
    return 0;
  }
}

// What the search for another instance's main window is given and finds.
struct TEnumInfo {
  HWND TargetWindow = nullptr;
  std::wstring AppName;
};

// A main window of another process whose title holds the name (any title
// when the name is empty) ends the search.
BOOL CALLBACK EnumWindowsCallback(HWND AWindow, LPARAM AInfo) {
  KOVA_TRACK();
  auto& info = *reinterpret_cast<TEnumInfo*>(AInfo);
  wchar_t className[256] = {};
  GetClassNameW(AWindow, className, 256);
  if (FromWide(className) != TWinTheater::DefaultWindowClassName) return TRUE;
  DWORD process = 0;
  GetWindowThreadProcessId(AWindow, &process);
  if (process == GetCurrentProcessId()) return TRUE;
  wchar_t title[256] = {};
  GetWindowTextW(AWindow, title, 256);
  if (!info.AppName.empty() && std::wstring(title).find(info.AppName) == std::wstring::npos) return TRUE;
  info.TargetWindow = AWindow;
  return FALSE;
}

}  // namespace

TWinRuntime::TWinRuntime() {
  KOVA_TRACK();
  FPlatformName = "Windows";
  gWinRuntime = this;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), kCommonControlClasses};
  InitCommonControlsEx(&controls);
  DevLogger->PlatformDebugger = std::make_shared<TWinPlatformDebugger>(DevLogger);
  // Before any window exists: the scale is read once.
  TWinMonitor::EnableDpiAwareness();
  WinPointsHelper().UpdateScaleFactor();
}

void TWinRuntime::BeforeDestruction() {
  KOVA_TRACK();
  FTrayIcon.reset();
  UnhookWindow();
  if (FMutexHandle) CloseHandle(std::exchange(FMutexHandle, nullptr));
  if (gWinRuntime == this) gWinRuntime = nullptr;
  TKovaRuntime::BeforeDestruction();
}

std::string TWinRuntime::GetDeviceName() {
  KOVA_TRACK();
  wchar_t name[16] = {};
  DWORD size = 16;
  if (!GetComputerNameW(name, &size)) return TKovaRuntime::GetDeviceName();
  return FromWide(name);
}

bool TWinRuntime::GetIsWindows() {
  KOVA_TRACK();
  return true;
}

bool TWinRuntime::HandleCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK();
  return GetNavigation()->HandleCtrlAccelerator(AVirtualKey);
}

TTheater* TWinRuntime::CreateTheaterInstance() {
  KOVA_TRACK();
  return New<TWinTheater>(this);
}

TKovaNotificationService* TWinRuntime::CreateNotificationServiceInstance() {
  KOVA_TRACK();
  return New<TWinNotificationService>(this);
}

void TWinRuntime::InitializeHotkeyManager() {
  KOVA_TRACK();
  FHotkeyManager.reset(New<TWinHotkeyManager>());
}

void TWinRuntime::ConnectToTheater() {
  KOVA_TRACK();
  // Before the first destination is shown: a failure there leaves the menu working.
  SetupWindowHook();
  TKovaRuntime::ConnectToTheater();
}

void TWinRuntime::ConfigurePlatformUI() {
  KOVA_TRACK();
  ApplyBackgroundSettings();
}

void TWinRuntime::ApplyBackgroundSettings() {
  KOVA_TRACK();
  SetupWindowHook();
  if (!ShowInStatusArea()) {
    if (FTrayIcon) FTrayIcon->Hide();
    return;
  }
  if (!FTrayIcon) {
    FTrayIcon.reset(New<TWinTrayIcon>());
    FTrayIcon->SetOwnerWindow(static_cast<HWND>(FHookedWindow));
    FTrayIcon->OnRestoreClick = [this](TCoreObject*) { HandleTrayRestoreRequested(); };
    FTrayIcon->OnPauseAllClick = [this](TCoreObject*) { HandleTrayPauseAllRequested(); };
    FTrayIcon->OnResumeAllClick = [this](TCoreObject*) { HandleTrayResumeAllRequested(); };
    FTrayIcon->OnOpenLogFolderClick = [this](TCoreObject*) { HandleTrayOpenLogFolderRequested(); };
    FTrayIcon->OnExitClick = [this](TCoreObject*) { HandleTrayExitRequested(); };
  }
  FTrayIcon->Show();
}

void TWinRuntime::SetStatusAreaTooltip(const std::string& AText) {
  KOVA_TRACK();
  if (FTrayIcon) FTrayIcon->UpdateTooltip(AText);
}

void* TWinRuntime::TheaterWindow() {
  KOVA_TRACK();
  TTheater* theater = GetTheater();
  return theater ? theater->GetNativeWindowHandle() : nullptr;
}

void TWinRuntime::SetupWindowHook() {
  KOVA_TRACK();
  if (FOriginalWindowProc) return;
  const auto window = static_cast<HWND>(TheaterWindow());
  if (!window) return;
  FHookedWindow = window;
  FOriginalWindowProc = GetWindowLongPtrW(window, GWLP_WNDPROC);
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GlobalTrayWndProc));
}

void TWinRuntime::UnhookWindow() {
  KOVA_TRACK();
  if (!FHookedWindow || !FOriginalWindowProc) return;
  SetWindowLongPtrW(static_cast<HWND>(FHookedWindow), GWLP_WNDPROC, FOriginalWindowProc);
  FHookedWindow = nullptr;
  FOriginalWindowProc = 0;
}

intptr_t TWinRuntime::TrayWndProc(void* AWindow, uint32_t AMessage, uintptr_t wParam, intptr_t lParam) {
  KOVA_TRACK();
  const auto window = static_cast<HWND>(AWindow);
  switch (AMessage) {
    case WM_CLOSE:
      if (RunInBackground() && !ShouldTerminate()) {
        HandleWindowClosing();
        return 0;
      }
      break;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data && data->dwData == ActivationRequest) {
        // The sender waits for the answer alone; the activation may wait for a busy step.
        if (TTheater* theater = GetTheater())
          theater->RunWhenNotBusy([this] { HandleActivationRequest(); });
        else
          HandleActivationRequest();
        return 1;
      }
      break;
    }
    case WM_COMMAND:
      if (GetNavigation()->HandleMenuCommand(LOWORD(wParam))) return 0;
      if (FTrayIcon && FTrayIcon->HandleCommand(LOWORD(wParam))) return 0;
      break;
    case TWinTrayIcon::CallbackMessage:
      if (FTrayIcon) FTrayIcon->HandleMessage(static_cast<uint32_t>(lParam));
      return 0;
    case WM_NCDESTROY: {
      // The window goes: the theater's procedure ends it, and nothing is left to unhook.
      const LONG_PTR original = std::exchange(FOriginalWindowProc, 0);
      FHookedWindow = nullptr;
      return CallWindowProcW(reinterpret_cast<WNDPROC>(original), window, AMessage, wParam, lParam);
    }
  }
  if (!FOriginalWindowProc) return DefWindowProcW(window, AMessage, wParam, lParam);
  return CallWindowProcW(reinterpret_cast<WNDPROC>(FOriginalWindowProc), window, AMessage, wParam, lParam);
}

void TWinRuntime::HandleWindowClosing() {
  KOVA_TRACK();
  TTheater* theater = GetTheater();
  if (!theater) return;
  if (ShowInStatusArea()) {
    // The program keeps running in the notification area.
    theater->Hide();
  } else if (theater->ActiveStage()) {
    ShowWindow(static_cast<HWND>(theater->GetNativeWindowHandle()), SW_MINIMIZE);
  }
}

void TWinRuntime::HandleActivationRequest() {
  KOVA_TRACK();
  // Activating a minimised window leaves it on the taskbar: it is restored first.
  const auto window = static_cast<HWND>(TheaterWindow());
  if (window && IsIconic(window)) ShowWindow(window, SW_RESTORE);
  TKovaRuntime::HandleActivationRequest();
}

std::string TWinRuntime::InstanceMutexName(const std::string& AAppName) {
  KOVA_TRACK();
  std::string name = AAppName;
  std::replace(name.begin(), name.end(), ' ', '_');
  return "Global\\KovaApp_" + name;
}

bool TWinRuntime::CheckForExistingInstance() {
  KOVA_TRACK();
  // This instance can be asked to come to the front from now on.
  SetupWindowHook();
  // The mutex is this process's already: it is the one instance.
  if (FMutexHandle) return false;
  FMutexHandle = CreateMutexW(nullptr, TRUE, ToWide(InstanceMutexName(AppName)).c_str());
  if (!FMutexHandle) {
    LogRuntimeText("Failed to create mutex");
    return false;
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;  // held until the runtime goes
  CloseHandle(std::exchange(FMutexHandle, nullptr));
  return true;
}

bool TWinRuntime::ActivateOtherInstance() {
  KOVA_TRACK();
  TEnumInfo info;
  info.AppName = ToWide(AppName);
  EnumWindows(EnumWindowsCallback, reinterpret_cast<LPARAM>(&info));
  if (!info.TargetWindow) {
    LogRuntimeText("Could not find window of other instance");
    return false;
  }
  // Windows lets only the foreground process hand the foreground on.
  DWORD process = 0;
  GetWindowThreadProcessId(info.TargetWindow, &process);
  AllowSetForegroundWindow(process);
  wchar_t text[] = L"ACTIVATE";
  COPYDATASTRUCT data{};
  data.dwData = ActivationRequest;
  data.cbData = sizeof(text);
  data.lpData = text;
  // Waits until the other instance has handled it.
  SendMessageW(info.TargetWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  return true;
}

}  // namespace Kova
