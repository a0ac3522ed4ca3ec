#pragma once
// TWinHotkeyManager: the hotkey manager on Windows. Making it makes a
// message-only window of the class "KovaHotkeyMessageWindow", titled "Kova
// Hotkey Window", that receives WM_HOTKEY; freeing it unregisters everything
// and destroys the window. Without the window nothing can be registered.
//  - Each registration with the system gets a Windows hotkey id of its own,
//    1 to 0xBFFF (the range the system leaves to applications): the ids count
//    up and start again at 1 after 0xBFFF, skipping those still registered
//    (with every id registered, the system is not asked and the registration
//    fails), and one the system refused stays used. Enabling a disabled
//    registration takes a new one.
//  - A registration id is mapped to a Windows id exactly while its hotkey is
//    registered with the system; WM_HOTKEY for a Windows id that is not mapped
//    is only logged.
//  - The modifiers go to the system as MOD_ALT, MOD_CONTROL, MOD_SHIFT and
//    MOD_WIN (Command); the key code is a Windows virtual-key code already.
// The bookkeeping is neutral; the system's calls (window, RegisterHotKey,
// UnregisterHotKey) are the unit's Win32 part. Natively the system is a
// recorder the tests read and steer. Main thread only, as WM_HOTKEY arrives
// on the thread that made the window.
#include <cstdint>
#include <map>
#include <vector>

#include "Kova.Core.HotkeyManager.h"

namespace Kova {

class TWinHotkeyManager : public TKovaHotkeyManager {
public:
  static constexpr uint32_t HotkeyMessage = 0x0312;  // WM_HOTKEY
  static constexpr int32_t LastWinHotkeyID = 0xBFFF;

  TWinHotkeyManager();

  // The message-only window; nil when it could not be made.
  void* MessageWindow() const { return FMessageWindow; }
  // The window's procedure: WM_HOTKEY runs the handler its Windows id maps
  // to and answers 0; everything else gets the system's default handling.
  intptr_t MessageWndProc(void* AWindow, uint32_t AMessage, uintptr_t wParam, intptr_t lParam);

#ifndef _WIN32
  // One call the recorder took: RegisterHotKey (with the MOD_* flags and the
  // key) or UnregisterHotKey.
  struct TSystemCall {
    bool Register = false;
    int32_t WinID = 0;
    uint32_t Modifiers = 0;
    uint32_t Key = 0;
  };
  // The calls so far, oldest first; the test clears them.
  static std::vector<TSystemCall>& SystemCalls();
  // While true, the system refuses every call.
  static bool& SystemRefuses();
  // While true, no message window can be made.
  static bool& NoMessageWindow();
#endif

protected:
  void BeforeDestruction() override;
  bool DoRegisterHotkey(const TKovaHotkey& AHotkey) override;
  bool DoUnregisterHotkey(const TKovaHotkey& AHotkey) override;

  // The next Windows id not registered; 0 when every one is.
  int32_t AllocateWinHotkeyID();
  static uint32_t ConvertModifiers(TShiftState AModifiers);

private:
  void DestroyMessageWindow();

  // The system's calls. The window keeps this manager in its user data.
  // AError is the system's error code of a failed call.
  static void* NewMessageWindow(TWinHotkeyManager* AManager);
  static void FreeMessageWindow(void* AWindow);
  static bool RegisterSystemHotkey(void* AWindow, int32_t AWinID, uint32_t AModifiers, uint32_t AKey,
                                   uint32_t& AError);
  static bool UnregisterSystemHotkey(void* AWindow, int32_t AWinID, uint32_t& AError);
  static intptr_t DefaultMessage(void* AWindow, uint32_t AMessage, uintptr_t wParam, intptr_t lParam);

  void* FMessageWindow = nullptr;
  std::map<int32_t, uint32_t> FHotkeyToID;
  std::map<uint32_t, int32_t> FIDToHotkey;
  int32_t FNextWinID = 1;
};

}  // namespace Kova
