/*
 * Keeps hotkey registrations in a map by id, in step with what the subclass has registered with
 * the system. RegisterHotkey adds an entry only after DoRegisterHotkey accepts it, and
 * UnregisterHotkey erases one only after DoUnregisterHotkey agrees. InvokeHandler starts from an
 * id and runs the handler on copies. FLock is not recursive, so methods that take it, such as
 * FindExistingHotkey and GenerateID, must be called while the thread does not hold it.
 */
#include "Kova.Core.HotkeyManager.h"

#include <utility>

#include "Kova.Core.Logging.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

uint32_t TKovaHotkeyManager::RegisterHotkey(uint16_t AKey, TShiftState AModifiers, THotkeyHandler AHandler,
                                            const std::string& ADescription) {
  KOVA_TRACK();
  if (!AHandler) {
    LogText("RegisterHotkey: Handler is nil", LogHotkeys);
    return 0;
  }
  // A disabled registration counts as well: its id comes back and it stays disabled.
  if (const uint32_t existing = FindExistingHotkey(AKey, AModifiers)) return existing;
  TKovaHotkey hotkey;
  hotkey.Key = AKey;
  hotkey.Modifiers = AModifiers;
  // Set before the system call, because DoRegisterHotkey receives the whole hotkey and
  // InvokeHandler is later called with this id. A refusal leaves a gap: if 2 is refused, the next
  // one gets 3.
  hotkey.ID = GenerateID();
  hotkey.Description = ADescription;
  hotkey.Enabled = true;
  if (!DoRegisterHotkey(hotkey)) {
    LogText(Format("Failed to register hotkey: Key=%d, Modifiers=%s", AKey, ModifiersToString(AModifiers)),
            LogHotkeys);
    return 0;
  }
  auto registration = std::make_unique<THotkeyRegistration>(hotkey, std::move(AHandler));
  std::lock_guard<std::mutex> lock(FLock);
  FRegistrations[hotkey.ID] = std::move(registration);
  return hotkey.ID;
}

bool TKovaHotkeyManager::UnregisterHotkey(uint32_t AID) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  const auto found = FRegistrations.find(AID);
  if (found == FRegistrations.end()) return false;
  // Runs with FLock held, as do the system calls in ChangeEnabled. An implementation must not call
  // back into methods that take the lock, such as GetHotkey.
  if (!DoUnregisterHotkey(found->second->Hotkey)) return false;
  FRegistrations.erase(found);
  return true;
}

void TKovaHotkeyManager::UnregisterAll() {
  KOVA_TRACK();
  std::vector<uint32_t> ids;
  {
    // The ids are copied first because UnregisterHotkey takes the lock itself and erases from the
    // map, which would invalidate the iterator of this loop.
    std::lock_guard<std::mutex> lock(FLock);
    for (const auto& entry : FRegistrations) ids.push_back(entry.first);
  }
  for (const uint32_t id : ids) UnregisterHotkey(id);
}

bool TKovaHotkeyManager::EnableHotkey(uint32_t AID) {
  KOVA_TRACK();
  return ChangeEnabled(AID, true);
}

bool TKovaHotkeyManager::DisableHotkey(uint32_t AID) {
  KOVA_TRACK();
  return ChangeEnabled(AID, false);
}

bool TKovaHotkeyManager::ChangeEnabled(uint32_t AID, bool AEnabled) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  const auto found = FRegistrations.find(AID);
  if (found == FRegistrations.end()) return false;
  TKovaHotkey& hotkey = found->second->Hotkey;
  if (hotkey.Enabled == AEnabled) return true;
  hotkey.Enabled = AEnabled;  // as wished, also when the system refuses the change
  return AEnabled ? DoRegisterHotkey(hotkey) : DoUnregisterHotkey(hotkey);
}

bool TKovaHotkeyManager::IsHotkeyRegistered(uint16_t AKey, TShiftState AModifiers) {
  KOVA_TRACK();
  return FindExistingHotkey(AKey, AModifiers) != 0;
}

bool TKovaHotkeyManager::GetHotkey(uint32_t AID, TKovaHotkey& AHotkey) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  const auto found = FRegistrations.find(AID);
  if (found == FRegistrations.end()) return false;
  AHotkey = found->second->Hotkey;
  return true;
}

std::vector<THotkeyRegistration*> TKovaHotkeyManager::GetRegistrations() {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  std::vector<THotkeyRegistration*> registrations;
  // The pointers dangle once their registration is unregistered; GetHotkey gives a copy instead.
  for (const auto& entry : FRegistrations) registrations.push_back(entry.second.get());
  return registrations;
}

void TKovaHotkeyManager::InvokeHandler(uint32_t AID) {
  KOVA_TRACK();
  THotkeyHandler handler;
  TKovaHotkey hotkey;
  {
    std::lock_guard<std::mutex> lock(FLock);
    const auto found = FRegistrations.find(AID);
    if (found == FRegistrations.end() || !found->second->Hotkey.Enabled || !found->second->Handler) return;
    // Copied so that the handler may unregister its own id: erasing the entry would otherwise
    // destroy the handler while it runs.
    handler = found->second->Handler;
    hotkey = found->second->Hotkey;
  }
  try {
    handler(hotkey);
  } catch (...) {
    LogText(Format("Exception in hotkey handler: ID=%u, Error=%s", AID, ExceptionMessage(CurrentException())),
            LogHotkeys);
  }
}

uint32_t TKovaHotkeyManager::GenerateID() {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  // Counting starts at 1, which leaves 0 free to mean no registration.
  return FNextID++;
}

uint32_t TKovaHotkeyManager::FindExistingHotkey(uint16_t AKey, TShiftState AModifiers) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  for (const auto& [id, registration] : FRegistrations)
    if (registration->Hotkey.Key == AKey && registration->Hotkey.Modifiers == AModifiers) return id;
  return 0;
}

std::string TKovaHotkeyManager::ModifiersToString(TShiftState AModifiers) {
  KOVA_TRACK();
  static const std::pair<TShiftStateItem, const char*> names[] = {
      {ssShift, "Shift+"}, {ssCtrl, "Ctrl+"}, {ssAlt, "Alt+"}, {ssCommand, "Cmd+"}};
  std::string text;
  for (const auto& [item, name] : names)
    if (AModifiers.Contains(item)) text += name;
  if (text.empty()) return "None";
  // Drops the last plus sign: Ctrl and Alt give "Ctrl+Alt+", which becomes "Ctrl+Alt".
  text.pop_back();
  return text;
}

void TKovaHotkeyManager::BeforeDestruction() {
  KOVA_TRACK();
  try {
    // Done here because a destructor of this class could no longer reach the subclass's
    // DoUnregisterHotkey. UnregisterAll takes the lock itself, so it has to come before the lock
    // below.
    UnregisterAll();
    std::lock_guard<std::mutex> lock(FLock);
    // Frees the entries that UnregisterAll had to leave because the system refused.
    FRegistrations.clear();
  } catch (...) {
    LogText("Exception in TKovaHotkeyManager.Destroy: " + ExceptionMessage(CurrentException()), LogHotkeys);
  }
  TCoreObject::BeforeDestruction();
}

}  // namespace Kova
