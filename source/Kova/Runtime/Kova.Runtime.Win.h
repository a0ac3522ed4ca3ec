#pragma once
// TWinRuntime: the runtime on Windows. Making it readies the process for
// Win32: the common controls (every class of ICC_WIN95_CLASSES and
// ICC_STANDARD_CLASSES), the logger's platform debugger, per-monitor DPI
// awareness and the screen scale, fixed once, before any window exists. Its
// theater is the Win32 main window; its hotkey manager owns a message-only
// window. Only under this runtime do the windows offer Ctrl shortcuts to the
// navigation.
//  - The main window is hooked as soon as the runtime connects to the
//    theater, before the first destination is shown, so the menu works also
//    when that first display fails. The hook sees the window's messages
//    before the theater: WM_COMMAND goes to the navigation's menu, then to
//    the notification-area icon; the icon's callback message goes to the
//    icon; WM_COPYDATA "ACTIVATE" (1124) from another instance restores a
//    minimised window, shows a hidden one, activates the theater and is
//    answered 1 (answered at once while a busy step repaints, the rest
//    done once the step is over); in background mode a close
//    hides the window to the icon or, without the icon, minimizes it (not
//    once the runtime terminates). Everything else passes on to the theater.
//  - The icon exists once ShowInStatusArea was on when the background
//    settings were applied; it is hidden, not freed, when the setting goes off.
//  - Single instance: the check holds the mutex "Global\KovaApp_<name with
//    blanks as _>" and answers true when another process holds it already
//    (asked again by its holder, it answers false and keeps the one handle);
//    the activation sends "ACTIVATE" to the main window of another process
//    whose title holds the application name, allowing that process to take
//    the foreground, and answers false when there is no such window.
//    Start-up calls neither; a
//    program that wants one instance calls both from StartupCallback.
//  - Freeing it removes the icon, unhooks the window and lets go of the
//    mutex before the base runtime's shutdown steps.
// Main thread only. Win32 only.
#include <cstdint>
#include <memory>
#include <string>

#include "Kova.Runtime.h"
#include "Kova.Services.Platform.Win.TrayIcon.h"

namespace Kova {

class TWinRuntime : public TKovaRuntime {
public:
  // WM_COPYDATA's dwData of an activation request.
  static constexpr uintptr_t ActivationRequest = 1124;

  TWinRuntime();

  std::string GetDeviceName() override;
  bool GetIsWindows() override;
  // Offered to the navigation.
  bool HandleCtrlAccelerator(uint16_t AVirtualKey) override;
  void SetStatusAreaTooltip(const std::string& AText) override;
  bool CheckForExistingInstance() override;
  bool ActivateOtherInstance() override;
  void HandleActivationRequest() override;

  // "Global\KovaApp_" and the name, every blank replaced by "_".
  static std::string InstanceMutexName(const std::string& AAppName);
  // The notification-area icon, nil until one is wanted.
  TWinTrayIcon* TrayIcon() const { return FTrayIcon.get(); }
  // The main window's procedure while it is hooked.
  intptr_t TrayWndProc(void* AWindow, uint32_t AMessage, uintptr_t wParam, intptr_t lParam);

protected:
  void BeforeDestruction() override;
  TTheater* CreateTheaterInstance() override;
  TKovaNotificationService* CreateNotificationServiceInstance() override;
  void ConnectToTheater() override;
  void ConfigurePlatformUI() override;
  void InitializeHotkeyManager() override;
  void ApplyBackgroundSettings() override;

private:
  void SetupWindowHook();
  void UnhookWindow();
  void HandleWindowClosing();
  void* TheaterWindow();

  std::unique_ptr<TWinTrayIcon, TFreeDeleter> FTrayIcon;
  intptr_t FOriginalWindowProc = 0;
  void* FHookedWindow = nullptr;
  void* FMutexHandle = nullptr;
};

}  // namespace Kova
