/*
 * Makes the Windows calls behind the hotkey manager: a message-only window, hotkey registration
 * and default message handling. The window's user data points back to its manager, which is how
 * the window procedure passes a message on to MessageWndProc. Failed registrations hand the
 * system's error code to the caller, while window failures are logged here and give a null window.
 */
#include "Kova.Core.Logging.h"
#include "Kova.Core.Platform.Win.HotkeyManager.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "zorit.tracking.h"

namespace Kova {

// The neutral code spells these values out without the Windows headers; a mismatch stops the build
// here.
static_assert(TWinHotkeyManager::HotkeyMessage == WM_HOTKEY);
static_assert(MOD_ALT == 1 && MOD_CONTROL == 2 && MOD_SHIFT == 4 && MOD_WIN == 8);

namespace {

constexpr wchar_t kClassName[] = L"KovaHotkeyMessageWindow";

LRESULT CALLBACK GlobalMessageWndProc(HWND AWindow, UINT AMessage, WPARAM wParam, LPARAM lParam) {
  KOVA_TRACK();
  auto* manager = reinterpret_cast<TWinHotkeyManager*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA));
  // CreateWindowW already sends messages before NewMessageWindow has stored the manager, so those
  // get the default handling.
  if (!manager) return DefWindowProcW(AWindow, AMessage, wParam, lParam);
  try {
    return manager->MessageWndProc(AWindow, AMessage, wParam, lParam);
  } catch (...) {
    // An exception must not unwind through the system code that called this procedure: it is
    // reported here and the message answered with 0.
    TApplication::Instance().HandleException(manager, CurrentException());
    return 0;
  }
}

}  // namespace

void* TWinHotkeyManager::NewMessageWindow(TWinHotkeyManager* AManager) {
  KOVA_TRACK();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = GlobalMessageWndProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassW(&windowClass)) {
    const DWORD error = GetLastError();
    // The class is registered once per process, so a second manager finds it there and can use it.
    if (error != ERROR_CLASS_ALREADY_EXISTS) {
      LogText(Format("Failed to register hotkey window class: %lu", error), LogHotkeys);
      return nullptr;
    }
  }
  HWND window = CreateWindowW(kClassName, L"Kova Hotkey Window", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                              nullptr);
  if (!window) {
    LogText(Format("Failed to create hotkey message window: %lu", GetLastError()), LogHotkeys);
    return nullptr;
  }
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(AManager));
  return window;
}

void TWinHotkeyManager::FreeMessageWindow(void* AWindow) {
  KOVA_TRACK();
  // The window goes first, because a class cannot be unregistered while a window of it exists.
  if (AWindow) DestroyWindow(static_cast<HWND>(AWindow));
  // Refused while another manager's window still uses the class.
  UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
}

bool TWinHotkeyManager::RegisterSystemHotkey(void* AWindow, int32_t AWinID, uint32_t AModifiers, uint32_t AKey,
                                             uint32_t& AError) {
  KOVA_TRACK();
  if (RegisterHotKey(static_cast<HWND>(AWindow), AWinID, AModifiers, AKey)) return true;
  // Read straight after the failed call, before another system call can replace the code.
  AError = GetLastError();
  return false;
}

bool TWinHotkeyManager::UnregisterSystemHotkey(void* AWindow, int32_t AWinID, uint32_t& AError) {
  KOVA_TRACK();
  if (UnregisterHotKey(static_cast<HWND>(AWindow), AWinID)) return true;
  AError = GetLastError();
  return false;
}

intptr_t TWinHotkeyManager::DefaultMessage(void* AWindow, uint32_t AMessage, uintptr_t wParam, intptr_t lParam) {
  KOVA_TRACK();
  return DefWindowProcW(static_cast<HWND>(AWindow), AMessage, wParam, lParam);
}

}  // namespace Kova
