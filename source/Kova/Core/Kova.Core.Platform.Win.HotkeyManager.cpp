/*
 * Keeps the link between registration ids and the Windows ids given to the system. Registering
 * allocates a Windows id, asks the system and records the pair in two maps, one for each
 * direction; WM_HOTKEY looks its id up in one, unregistering in the other. The two maps are
 * changed together and only after the system agreed, so they stay mirror images.
 */
#include "Kova.Core.Platform.Win.HotkeyManager.h"

#include <utility>

#include "Kova.Core.Logging.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

TWinHotkeyManager::TWinHotkeyManager() {
  KOVA_TRACK();
  FMessageWindow = NewMessageWindow(this);
}

intptr_t TWinHotkeyManager::MessageWndProc(void* AWindow, uint32_t AMessage, uintptr_t wParam, intptr_t lParam) {
  KOVA_TRACK();
  if (AMessage != HotkeyMessage) return DefaultMessage(AWindow, AMessage, wParam, lParam);
  const int32_t winID = static_cast<int32_t>(wParam);
  const auto found = FHotkeyToID.find(winID);
  if (found == FHotkeyToID.end())
    LogText(Format("Unknown hotkey ID received: %d", winID), LogHotkeys);
  else
    InvokeHandler(found->second);
  return 0;
}

int32_t TWinHotkeyManager::AllocateWinHotkeyID() {
  KOVA_TRACK();
  // After the wrap, ids still registered come round again: they are skipped.
  for (int32_t tries = 0; tries < LastWinHotkeyID; ++tries) {
    // The counter moves on even if the system later refuses the id. After 0xBFFF is handed out it
    // becomes 0xC000 and is set back to 1.
    const int32_t winID = FNextWinID++;
    if (FNextWinID > LastWinHotkeyID) FNextWinID = 1;
    if (!FHotkeyToID.count(winID)) return winID;
  }
  // Ids start at 1, so 0 is free to mean that none is left.
  return 0;
}

uint32_t TWinHotkeyManager::ConvertModifiers(TShiftState AModifiers) {
  KOVA_TRACK();
  // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN; no further flag.
  static const std::pair<TShiftStateItem, uint32_t> flags[] = {{ssAlt, 1}, {ssCtrl, 2}, {ssShift, 4}, {ssCommand, 8}};
  uint32_t modifiers = 0;
  // Ctrl with Shift, for example, gives 2 | 4 = 6.
  for (const auto& [item, flag] : flags)
    if (AModifiers.Contains(item)) modifiers |= flag;
  return modifiers;
}

bool TWinHotkeyManager::DoRegisterHotkey(const TKovaHotkey& AHotkey) {
  KOVA_TRACK();
  if (!FMessageWindow) {
    LogText("Cannot register hotkey: Message window not created", LogHotkeys);
    return false;
  }
  // Already registered counts as success; a second Windows id would overwrite the first in the map
  // and leave it registered with no way back to it.
  if (FIDToHotkey.count(AHotkey.ID)) return true;
  const int32_t winID = AllocateWinHotkeyID();
  if (!winID) {
    LogText(Format("Failed to register Windows hotkey: no free hotkey ID, Key=%d", AHotkey.Key), LogHotkeys);
    return false;
  }
  const uint32_t modifiers = ConvertModifiers(AHotkey.Modifiers);
  uint32_t error = 0;
  if (!RegisterSystemHotkey(FMessageWindow, winID, modifiers, AHotkey.Key, error)) {
    LogText(Format("Failed to register Windows hotkey: Error=%u, Key=%d, Mods=%u", error, AHotkey.Key, modifiers),
            LogHotkeys);
    return false;
  }
  FHotkeyToID[winID] = AHotkey.ID;
  FIDToHotkey[AHotkey.ID] = winID;
  return true;
}

bool TWinHotkeyManager::DoUnregisterHotkey(const TKovaHotkey& AHotkey) {
  KOVA_TRACK();
  if (!FMessageWindow) {
    LogText("Cannot unregister hotkey: Message window not created", LogHotkeys);
    return false;
  }
  const auto found = FIDToHotkey.find(AHotkey.ID);
  // Nothing is held with the system for this id, so there is nothing to undo.
  if (found == FIDToHotkey.end()) return true;
  const int32_t winID = found->second;
  uint32_t error = 0;
  if (!UnregisterSystemHotkey(FMessageWindow, winID, error)) {
    LogText(Format("Failed to unregister Windows hotkey: WinID=%d, Error=%u", winID, error), LogHotkeys);
    // The pair stays mapped, since the system still holds the hotkey and its messages must find
    // their handler.
    return false;
  }
  FHotkeyToID.erase(winID);
  FIDToHotkey.erase(found);
  return true;
}

void TWinHotkeyManager::DestroyMessageWindow() {
  KOVA_TRACK();
  // The member is cleared before the window goes, so from here on registering and unregistering
  // are refused.
  void* window = std::exchange(FMessageWindow, nullptr);
  FreeMessageWindow(window);
}

void TWinHotkeyManager::BeforeDestruction() {
  KOVA_TRACK();
  try {
    // Comes before the window is destroyed, because DoUnregisterHotkey fails without one.
    UnregisterAll();
    DestroyMessageWindow();
    FHotkeyToID.clear();
    FIDToHotkey.clear();
  } catch (...) {
    LogText("Exception in TWinHotkeyManager.Destroy: " + ExceptionMessage(CurrentException()), LogHotkeys);
  }
  // Finds no window any more: what the system kept is only logged and freed.
  TKovaHotkeyManager::BeforeDestruction();
}

}  // namespace Kova
