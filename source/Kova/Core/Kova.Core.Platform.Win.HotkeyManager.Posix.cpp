#include "Kova.Core.Platform.Win.HotkeyManager.h"
#include "zorit.tracking.h"

namespace Kova {

// Natively the system is a recorder: it keeps every call, refuses while the
// test says so, and its message window is a token nothing receives on.
namespace {
// The system's answers to a refused registration and unregistration.
constexpr uint32_t kHotkeyAlreadyRegistered = 1409;
constexpr uint32_t kHotkeyNotRegistered = 1419;
}  // namespace

std::vector<TWinHotkeyManager::TSystemCall>& TWinHotkeyManager::SystemCalls() {
  KOVA_TRACK();
  static std::vector<TSystemCall> calls;
  return calls;
}

bool& TWinHotkeyManager::SystemRefuses() {
  KOVA_TRACK();
  static bool refuses = false;
  return refuses;
}

bool& TWinHotkeyManager::NoMessageWindow() {
  KOVA_TRACK();
  static bool noWindow = false;
  return noWindow;
}

void* TWinHotkeyManager::NewMessageWindow(TWinHotkeyManager* AManager) {
  KOVA_TRACK();
  return NoMessageWindow() ? nullptr : AManager;
}

void TWinHotkeyManager::FreeMessageWindow(void*) { KOVA_TRACK(); }

bool TWinHotkeyManager::RegisterSystemHotkey(void*, int32_t AWinID, uint32_t AModifiers, uint32_t AKey,
                                             uint32_t& AError) {
  KOVA_TRACK();
  SystemCalls().push_back({true, AWinID, AModifiers, AKey});
  if (!SystemRefuses()) return true;
  AError = kHotkeyAlreadyRegistered;
  return false;
}

bool TWinHotkeyManager::UnregisterSystemHotkey(void*, int32_t AWinID, uint32_t& AError) {
  KOVA_TRACK();
  SystemCalls().push_back({false, AWinID, 0, 0});
  if (!SystemRefuses()) return true;
  AError = kHotkeyNotRegistered;
  return false;
}

intptr_t TWinHotkeyManager::DefaultMessage(void*, uint32_t, uintptr_t, intptr_t) {
  KOVA_TRACK();
  return 0;
}

}  // namespace Kova
